#pragma once
// Playing one sound or music file at a time (wave files, MIDI, MP3 ...), as
// the show music, previews and sound actions need it. Programs get players
// from CreateMediaPlayer(): by default a Qt Multimedia player; tests install
// a FakeMediaPlayer through ScopedFakeMedia and read what was played.
//
// A player holds one medium. Open() names it (false with the reason when the
// file cannot be played), Play() starts it from the current position, Stop()
// halts it, Close() forgets it. Failures are never thrown: callers skip a
// medium that fails. OnEnded runs in the UI thread when a medium plays to its
// end.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFile;
class QMediaPlayer;

namespace mq {

class IMediaPlayer {
 public:
  virtual ~IMediaPlayer() = default;
  virtual bool Open(const QString& fileName, QString* error = nullptr) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  virtual QString FileName() const = 0;  // "" when closed
  virtual bool IsPlaying() const = 0;
  std::function<void()> OnEnded;
};

using MediaPlayerFactory = std::function<std::unique_ptr<IMediaPlayer>()>;

std::unique_ptr<IMediaPlayer> CreateMediaPlayer();

// Programs call this first thing in main(): the ffmpeg back end of Qt
// Multimedia, unless QT_MEDIA_BACKEND says otherwise (the GStreamer one
// crashes without its base plug-ins). It also keeps Qt Multimedia's own chatter
// ("listing codecs", the sound server it could not reach, the hardware
// decoders it looked for) off standard error: its logging categories are off
// (QT_LOGGING_RULES still turns them on), and what it logs without a category
// while the media layer calls it (QuietMediaScope) is dropped. The programs'
// own lines never go through Qt's messages, so they all still show, and so do
// the messages of the rest of Qt.
void ChooseMediaBackend();

// While one lives in a thread, the messages Qt logs in that thread are held
// back (fatal ones excepted): the media layer wraps its calls of Qt
// Multimedia in one. Takes effect once ChooseMediaBackend has run.
class QuietMediaScope {
 public:
  QuietMediaScope();
  ~QuietMediaScope();
  QuietMediaScope(const QuietMediaScope&) = delete;
  QuietMediaScope& operator=(const QuietMediaScope&) = delete;
};

// Gives a local file to a media player as a file opened here (the player
// reads the device; device keeps it open until it is reset or replaced). A
// file URL would not do: the ffmpeg back end hands the URL's percent-encoded
// path on to FFmpeg, which then looks for a file named with the %XX escapes,
// so a name that is not plain ASCII ("tüne.wav") never opened. False, with
// the reason, when the file cannot be opened or the player refuses it.
bool SetMediaSource(QMediaPlayer& player, std::unique_ptr<QFile>& device, const QString& fileName,
                    QString* error);
// Forgets the player's medium and closes the device.
void ClearMediaSource(QMediaPlayer& player, std::unique_ptr<QFile>& device);

// Whether the system offers a sound output. Without one the media back end
// of Debian 12 crashes in its render thread as soon as sound would play, so
// the players then stay silent instead.
bool AudioOutputAvailable();
// Replaces the factory; an empty one restores the Qt Multimedia player.
void SetMediaPlayerFactory(MediaPlayerFactory factory);

// Records its calls in a log shared by all fakes of one ScopedFakeMedia:
// "open <file>", "play <file>", "stop <file>", "close <file>". Open fails for
// the files listed in failOpen (and for "" always).
class FakeMediaPlayer : public IMediaPlayer {
 public:
  FakeMediaPlayer(QStringList* log, const QStringList* failOpen) : log_(log), failOpen_(failOpen) {}
  bool Open(const QString& fileName, QString* error = nullptr) override;
  void Play() override;
  void Stop() override;
  void Close() override;
  QString FileName() const override { return file_; }
  bool IsPlaying() const override { return playing_; }
  // Plays the medium to its end: stops and runs OnEnded.
  void Finish();

 private:
  void note(const char* what);
  QStringList* log_;
  const QStringList* failOpen_;
  QString file_;
  bool playing_ = false;
};

class ScopedFakeMedia {
 public:
  ScopedFakeMedia();
  ~ScopedFakeMedia();
  QStringList log;
  QStringList failOpen;
  FakeMediaPlayer* last = nullptr;  // the player created last
};

}  // namespace mq
