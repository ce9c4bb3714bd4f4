/*
 * Plays media files through Qt Multimedia while keeping the console quiet and making late reports
 * harmless. TQtMedium owns the player, its audio output and the opened file device. Every Open and
 * Close bumps a counter, and status and error reports are queued through later, which drops any
 * whose counter no longer matches. QtMediaPlayer wraps one TQtMedium behind IMediaPlayer, and
 * CreateMediaPlayer hands these out unless a factory is set, as ScopedFakeMedia does with
 * FakeMediaPlayer. QuietMediaScope, with the handler ChooseMediaBackend installs, drops Qt's
 * messages during media calls.
 */
#include "platform/Media.h"
#include "platform/BytePath.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <dlfcn.h>
#include <link.h>
#include <cstring>

namespace mq {

namespace {

// This is a nesting count of open QuietMediaScope objects on this thread; messages stay quiet
// while it is above zero.
thread_local int quietDepth = 0;
// This holds the handler that was installed before FilterMessage, and it receives every message
// that is not dropped.
QtMessageHandler passOn = nullptr;

void FilterMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Fatal messages always pass through, even inside a quiet scope.
  if (quietDepth > 0 && type != QtFatalMsg) return;
  if (passOn) passOn(type, context, text);
}

// FFmpeg logs to standard error unless told otherwise; the back end never
// tells it. Its log level is set through the library the back end loaded,
// once it has been loaded: the program itself does not link FFmpeg.
int FindAvUtil(dl_phdr_info* info, size_t, void* out) {
  const char* name = info->dlpi_name;
  if (name && std::strstr(name, "/libavutil.so")) {
    *static_cast<std::string*>(out) = name;
    // Returning 1 stops dl_iterate_phdr at the first match. The substring test also matches
    // versioned names such as libavutil.so.N.
    return 1;
  }
  return 0;
}

void SilenceBackendLog() {
  static bool done = false;
  if (done) return;
  std::string path;
  dl_iterate_phdr(FindAvUtil, &path);
  if (path.empty()) return;  // not loaded yet: the next player tries again
  // done is set before the lookup, so a failed dlopen or dlsym is not retried.
  done = true;
  // RTLD_NOLOAD only returns a handle to a library already loaded, and dlclose drops just that
  // extra reference.
  void* lib = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!lib) return;
  if (auto setLevel = reinterpret_cast<void (*)(int)>(dlsym(lib, "av_log_set_level"))) setLevel(-8);  // AV_LOG_QUIET
  dlclose(lib);
}

class QtMediaPlayer : public IMediaPlayer {
 public:
  QtMediaPlayer() {
    // Only the end of the medium is passed on; other statuses are ignored here.
    medium_.OnStatus = [this](int s) {
      if (s == QMediaPlayer::EndOfMedia && OnEnded) OnEnded();
    };
  }

  bool Open(const QString& fileName, QString* error) override {
    // Closing first means that a failed open leaves nothing open and FileName empty.
    Close();
    if (!medium_.Open(fileName, error)) return false;
    file_ = fileName;
    return true;
  }
  void Play() override {
    // Without a sound output the track stays silent: nothing plays.
    QuietMediaScope quiet;
    // Nothing plays until a file is open and an audio output exists.
    if (!file_.isEmpty() && medium_.HasSound()) medium_.Player().play();
  }
  void Stop() override {
    QuietMediaScope quiet;
    medium_.Player().stop();
  }
  void Close() override {
    medium_.Close();
    file_.clear();
  }
  QString FileName() const override { return file_; }
  // This reports the player's own state, so a track that reached its end no longer counts as
  // playing.
  bool IsPlaying() const override { return medium_.Player().playbackState() == QMediaPlayer::PlayingState; }

 private:
  TQtMedium medium_;
  QString file_;
};

}  // namespace

QuietMediaScope::QuietMediaScope() { ++quietDepth; }
QuietMediaScope::~QuietMediaScope() { --quietDepth; }

// An empty result means the name refers to an existing regular file.
QString MediaFileProblem(const QString& fileName) {
  if (fileName.isEmpty()) return QStringLiteral("No file is named.");
  // By the name's exact bytes (platform/BytePath); shown readably.
  const QString shown = DisplayFileName(fileName);
  const std::optional<TPathStat> st = StatPath(fileName);
  if (!st && !PathExists(fileName)) return QStringLiteral("The file \"%1\" is not there.").arg(shown);
  // The name exists but cannot be stat'ed, which is reported as a link that leads nowhere.
  if (!st) return QStringLiteral("The file \"%1\" is a link to nothing.").arg(shown);
  if (!st->isFile) return QStringLiteral("\"%1\" is no file.").arg(shown);
  return QString();
}

TQtMedium::TQtMedium() : context_(std::make_unique<QObject>()) {
  QuietMediaScope quiet;
  player_ = std::make_unique<QMediaPlayer>();
  // An audio output is attached only when the system lists one; HasSound tells the two cases
  // apart.
  if (AudioOutputAvailable()) {
    auto audio = std::make_unique<QAudioOutput>();
    player_->setAudioOutput(audio.get());
    // The player was handed the raw pointer while audio still owned it, and ownership then moves
    // to audio_.
    audio_ = std::move(audio);
  }
  SilenceBackendLog();
  // context_ is the receiver, so resetting it cuts these connections and drops the calls already
  // queued on it.
  QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, context_.get(),
                   [this](QMediaPlayer::MediaStatus s) {
                     later([this, s] {
                       if (OnStatus) OnStatus(int(s));
                     });
                   });
  QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, context_.get(),
                   [this](QMediaPlayer::Error, const QString&) {
                     later([this] {
                       if (OnError) OnError();
                     });
                   });
}

TQtMedium::~TQtMedium() {
  QuietMediaScope quiet;
  context_.reset();  // no report put off is delivered any more
  // The player is stopped and its device released before the player itself goes, and the player
  // goes before the audio output it uses.
  Close();
  player_.reset();
  audio_.reset();
}

template <typename F>
void TQtMedium::later(F&& f) {
  // The counter is captured now and compared when the call runs. A report from before a later Open
  // or Close is dropped, and the queued connection delivers it only after the signal returns.
  const quint64 medium = medium_;
  QMetaObject::invokeMethod(
      context_.get(),
      [this, medium, f = std::forward<F>(f)] {
        if (medium == medium_) f();
      },
      Qt::QueuedConnection);
}

bool TQtMedium::HasSound() const { return audio_ != nullptr; }

bool TQtMedium::Open(const QString& fileName, QString* error) {
  Close();
  const QString problem = MediaFileProblem(fileName);
  if (!problem.isEmpty()) {
    if (error) *error = problem;
    return false;
  }
  QuietMediaScope quiet;
  const QString path = QFileInfo(fileName).absoluteFilePath();
  auto file = std::make_unique<QFile>();
  QString why;
  if (!OpenFile(*file, path, QIODevice::ReadOnly, &why)) {
    if (error) *error = QStringLiteral("Cannot read the file \"%1\": %2").arg(DisplayFileName(fileName), why);
    return false;
  }
  // The device lives as long as the back end may read it; the URL only tells
  // the back end the file's name and kind.
  device_ = std::move(file);
  // This bump follows the one inside Close: at counter 4, Close makes 5 and this makes 6, so
  // reports queued at 5 by the stop and clear are dropped.
  ++medium_;
  player_->setSourceDevice(device_.get(), QUrl::fromLocalFile(path));
  SilenceBackendLog();
  // An error straight after setting the source undoes the open, which also releases the device.
  if (player_->error() != QMediaPlayer::NoError) {
    if (error) *error = QStringLiteral("Cannot play \"%1\": %2").arg(fileName, player_->errorString());
    Close();
    return false;
  }
  return true;
}

void TQtMedium::Close() {
  QuietMediaScope quiet;
  ++medium_;  // the reports of what was open are dropped
  if (player_) {
    player_->stop();
    // The source is cleared before device_ is reset, so the back end no longer refers to the
    // device when it is destroyed.
    player_->setSource(QUrl());
  }
  device_.reset();
}

QString TQtMedium::Failure() const {
  // The player's error comes first, then media the back end could not use; otherwise the result is
  // empty.
  if (player_->error() != QMediaPlayer::NoError) return player_->errorString();
  if (player_->mediaStatus() == QMediaPlayer::InvalidMedia) return QStringLiteral("the file holds no medium that can be played");
  return QString();
}

bool AudioOutputAvailable() {
  QuietMediaScope quiet;
  return !QMediaDevices::audioOutputs().isEmpty();
}

namespace {

// When this function is empty, CreateMediaPlayer makes real players.
MediaPlayerFactory& Factory() {
  static MediaPlayerFactory f;
  return f;
}

}  // namespace

std::unique_ptr<IMediaPlayer> CreateMediaPlayer() {
  if (Factory()) return Factory()();
  return std::make_unique<QtMediaPlayer>();
}

void SetMediaPlayerFactory(MediaPlayerFactory factory) { Factory() = std::move(factory); }

void FakeMediaPlayer::note(const char* what) {
  if (log_) log_->append(QString::fromLatin1(what) + u' ' + file_);
}

bool FakeMediaPlayer::Open(const QString& fileName, QString* error) {
  if (!file_.isEmpty()) Close();
  // Empty names and names listed in failOpen fail, and the log gets "fail <name>".
  if (fileName.isEmpty() || (failOpen_ && failOpen_->contains(fileName))) {
    if (log_) log_->append(QStringLiteral("fail ") + fileName);
    if (error) *error = QStringLiteral("Cannot open the file \"%1\".").arg(fileName);
    return false;
  }
  file_ = fileName;
  note("open");
  return true;
}

void FakeMediaPlayer::Play() {
  if (file_.isEmpty()) return;
  playing_ = true;
  note("play");
}

void FakeMediaPlayer::Stop() {
  playing_ = false;
  note("stop");
}

void FakeMediaPlayer::Close() {
  // With nothing open and nothing playing this is a no-op, so closing twice logs "close" once.
  if (file_.isEmpty() && !playing_) return;
  playing_ = false;
  note("close");
  file_.clear();
}

// This stands in for the player reaching its end: playing stops and OnEnded runs as the real
// player's end of medium would.
void FakeMediaPlayer::Finish() {
  playing_ = false;
  if (OnEnded) OnEnded();
}

ScopedFakeMedia::ScopedFakeMedia() {
  SetMediaPlayerFactory([this] {
    auto p = std::make_unique<FakeMediaPlayer>(&log, &failOpen);
    // last points at the newest player, which the caller owns.
    last = p.get();
    return p;
  });
}

// Clearing the factory makes CreateMediaPlayer return real players again.
ScopedFakeMedia::~ScopedFakeMedia() { SetMediaPlayerFactory({}); }

void ChooseMediaBackend() {
  // A back end the user has already chosen is kept.
  if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia*=false"));
  // Installing the handler only once keeps passOn from ever becoming FilterMessage itself, which
  // would pass every message back to FilterMessage endlessly.
  static bool installed = false;
  if (!installed) {
    installed = true;
    passOn = qInstallMessageHandler(FilterMessage);
  }
}

}  // namespace mq
