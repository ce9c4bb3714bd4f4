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
#include <QObject>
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
// the messages of the rest of Qt. FFmpeg's own log ("Format avi detected
// only with low score", "Packet corrupt") is silenced as soon as the back
// end has loaded it: players tell a medium they skip in a line of their own.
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

// One Qt Multimedia player and the medium it reads, as every player of the
// media layer (music, wave files, video) drives it. The medium is handed to
// the back end as a file opened here (the player reads the device, which
// stays open until the medium is closed or replaced). A file URL would not
// do: the ffmpeg back end hands the URL's percent-encoded path on to FFmpeg,
// which then looks for a file named with the %XX escapes, so a name that is
// not plain ASCII ("tüne.wav") never opened.
//
// The back end reports a medium it cannot read (an empty file, a text file,
// a bare header) while it is still opening it, inside setSourceDevice. A
// handler that closed the medium there pulled the back end's decoder away
// under that call, and the process died. So the player's reports (its status
// changes and errors) reach OnStatus and OnError only once the call into the
// back end has returned, and only while the medium they belong to is still
// the one open: a report of a medium closed or replaced meanwhile is dropped.
class TQtMedium {
 public:
  // The player gets a sound output only where the system offers one.
  TQtMedium();
  ~TQtMedium();
  TQtMedium(const TQtMedium&) = delete;
  TQtMedium& operator=(const TQtMedium&) = delete;

  QMediaPlayer& Player() { return *player_; }
  const QMediaPlayer& Player() const { return *player_; }
  bool HasSound() const;
  // Closes what was open, then hands the file over. False, with the reason
  // naming the file, when it is not there, cannot be read, or the back end
  // refuses it; nothing is open then.
  bool Open(const QString& fileName, QString* error);
  // Stops the player, forgets its medium and closes the device.
  void Close();
  // Why the back end gave up on the medium open now ("" while it has not).
  QString Failure() const;

  std::function<void(int status)> OnStatus;  // a QMediaPlayer::MediaStatus
  std::function<void()> OnError;

 private:
  template <typename F>
  void later(F&& f);
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QObject> audio_;  // the QAudioOutput
  std::unique_ptr<QFile> device_;
  std::unique_ptr<QObject> context_;  // receives the reports put off until the back end has returned
  quint64 medium_ = 0;                // counts the media handed over and closed
};

// Why a file that a player is to open cannot be: "" when it is a readable
// file. Tells a file that is not there from one that cannot be read.
QString MediaFileProblem(const QString& fileName);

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
