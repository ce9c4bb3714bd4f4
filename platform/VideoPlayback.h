#pragma once
// Video playback into a display widget (the player's video slides), behind a
// small interface: programs get the Qt Multimedia player from
// CreateVideoPlayer(); tests install FakeVideoPlayer through ScopedFakeVideo.
//
// OnNotify runs in the user-interface thread when playing has finished or was
// cut short (end of the medium, an error), never inside a call of the
// player; GoesOn() then tells whether the video still has more to play, and
// Failure() why it stopped short. Failures are never thrown. OnClick runs
// for a click of the left button on the video picture.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace mq {

class IVideoPlayer {
 public:
  virtual ~IVideoPlayer() = default;
  // Opens the file for display in `display`; with fill the picture covers the
  // display's client area, otherwise it keeps its own proportions.
  virtual bool Open(const QString& fileName, QWidget* display, bool fill, QString* error = nullptr) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  // The position is below a known length: the video goes on.
  virtual bool GoesOn() const = 0;
  // Why the medium stopped short, as the media back end tells it ("" when it
  // played to its end or goes on).
  virtual QString Failure() const { return QString(); }
  std::function<void()> OnNotify;
  std::function<void()> OnClick;  // a click on the video picture
};

using VideoPlayerFactory = std::function<std::unique_ptr<IVideoPlayer>()>;
std::unique_ptr<IVideoPlayer> CreateVideoPlayer();
void SetVideoPlayerFactory(VideoPlayerFactory factory);  // empty restores Qt Multimedia

// Logs "open <file>", "play", "stop", "close"; Open fails for files in failOpen.
class FakeVideoPlayer : public IVideoPlayer {
 public:
  FakeVideoPlayer(QStringList* log, const QStringList* failOpen) : log_(log), failOpen_(failOpen) {}
  bool Open(const QString& fileName, QWidget* display, bool fill, QString* error = nullptr) override;
  void Play() override;
  void Stop() override;
  void Close() override;
  bool GoesOn() const override { return goesOn; }
  QString Failure() const override { return failure; }
  // Plays to the end: GoesOn() false, then OnNotify.
  void Finish();
  bool goesOn = false;
  QString failure;  // what Failure() tells
  QString file;

 private:
  QStringList* log_;
  const QStringList* failOpen_;
};

class ScopedFakeVideo {
 public:
  ScopedFakeVideo();
  ~ScopedFakeVideo();
  QStringList log;
  QStringList failOpen;
  FakeVideoPlayer* last = nullptr;
};

// Plays a wave file once and returns when it has ended (the window messages
// keep running meanwhile); false, with the reason, when it cannot be played.
bool PlayWaveSync(const QString& fileName, QString* error = nullptr);
// Tests replace the playing; an empty function restores it.
void SetWavePlayer(std::function<bool(const QString&)> player);

}  // namespace mq
