#include "platform/Media.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace mq {

namespace {

thread_local int quietDepth = 0;
QtMessageHandler passOn = nullptr;

void FilterMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (quietDepth > 0 && type != QtFatalMsg) return;
  if (passOn) passOn(type, context, text);
}

class QtMediaPlayer : public IMediaPlayer {
 public:
  QtMediaPlayer() {
    QuietMediaScope quiet;
    player_ = std::make_unique<QMediaPlayer>();
    if (AudioOutputAvailable()) {
      audio_ = std::make_unique<QAudioOutput>();
      player_->setAudioOutput(audio_.get());
    }
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::EndOfMedia && OnEnded) OnEnded();
    });
  }
  ~QtMediaPlayer() override {
    QuietMediaScope quiet;
    ClearMediaSource(*player_, device_);
    player_.reset();
    audio_.reset();
  }

  bool Open(const QString& fileName, QString* error) override {
    Close();
    const QFileInfo fi(fileName);
    if (fileName.isEmpty() || !fi.isFile() || !fi.isReadable()) {
      if (error) *error = QStringLiteral("Cannot open the file \"%1\".").arg(fileName);
      return false;
    }
    if (!SetMediaSource(*player_, device_, fi.absoluteFilePath(), error)) return false;
    file_ = fileName;
    return true;
  }
  void Play() override {
    // Without a sound output the track stays silent: nothing plays.
    QuietMediaScope quiet;
    if (!file_.isEmpty() && player_->audioOutput()) player_->play();
  }
  void Stop() override {
    QuietMediaScope quiet;
    player_->stop();
  }
  void Close() override {
    ClearMediaSource(*player_, device_);
    file_.clear();
  }
  QString FileName() const override { return file_; }
  bool IsPlaying() const override { return player_->playbackState() == QMediaPlayer::PlayingState; }

 private:
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> audio_;
  std::unique_ptr<QFile> device_;  // the medium, opened here
  QString file_;
};

}  // namespace

QuietMediaScope::QuietMediaScope() { ++quietDepth; }
QuietMediaScope::~QuietMediaScope() { --quietDepth; }

bool SetMediaSource(QMediaPlayer& player, std::unique_ptr<QFile>& device, const QString& fileName,
                    QString* error) {
  QuietMediaScope quiet;
  ClearMediaSource(player, device);
  auto file = std::make_unique<QFile>(fileName);
  if (!file->open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot open the file \"%1\": %2").arg(fileName, file->errorString());
    return false;
  }
  // The URL only tells the back end the file's name and kind; the data come
  // from the device.
  player.setSourceDevice(file.get(), QUrl::fromLocalFile(fileName));
  device = std::move(file);
  if (player.error() != QMediaPlayer::NoError) {
    if (error) *error = player.errorString();
    ClearMediaSource(player, device);
    return false;
  }
  return true;
}

void ClearMediaSource(QMediaPlayer& player, std::unique_ptr<QFile>& device) {
  QuietMediaScope quiet;
  player.stop();
  player.setSource(QUrl());
  device.reset();
}

bool AudioOutputAvailable() {
  QuietMediaScope quiet;
  return !QMediaDevices::audioOutputs().isEmpty();
}

namespace {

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
  if (file_.isEmpty() && !playing_) return;
  playing_ = false;
  note("close");
  file_.clear();
}

void FakeMediaPlayer::Finish() {
  playing_ = false;
  if (OnEnded) OnEnded();
}

ScopedFakeMedia::ScopedFakeMedia() {
  SetMediaPlayerFactory([this] {
    auto p = std::make_unique<FakeMediaPlayer>(&log, &failOpen);
    last = p.get();
    return p;
  });
}

ScopedFakeMedia::~ScopedFakeMedia() { SetMediaPlayerFactory({}); }

void ChooseMediaBackend() {
  if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia*=false"));
  static bool installed = false;
  if (!installed) {
    installed = true;
    passOn = qInstallMessageHandler(FilterMessage);
  }
}

}  // namespace mq
