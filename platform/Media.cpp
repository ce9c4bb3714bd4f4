#include "platform/Media.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace mq {

namespace {

class QtMediaPlayer : public IMediaPlayer {
 public:
  QtMediaPlayer() {
    if (AudioOutputAvailable()) player_.setAudioOutput(&audio_);
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::EndOfMedia && OnEnded) OnEnded();
    });
  }
  ~QtMediaPlayer() override { player_.stop(); }

  bool Open(const QString& fileName, QString* error) override {
    Close();
    const QFileInfo fi(fileName);
    if (fileName.isEmpty() || !fi.isFile() || !fi.isReadable()) {
      if (error) *error = QStringLiteral("Cannot open the file \"%1\".").arg(fileName);
      return false;
    }
    player_.setSource(QUrl::fromLocalFile(fi.absoluteFilePath()));
    if (player_.error() != QMediaPlayer::NoError) {
      if (error) *error = player_.errorString();
      player_.setSource(QUrl());
      return false;
    }
    file_ = fileName;
    return true;
  }
  void Play() override {
    // Without a sound output the track stays silent: nothing plays.
    if (!file_.isEmpty() && player_.audioOutput()) player_.play();
  }
  void Stop() override { player_.stop(); }
  void Close() override {
    player_.stop();
    player_.setSource(QUrl());
    file_.clear();
  }
  QString FileName() const override { return file_; }
  bool IsPlaying() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }

 private:
  QMediaPlayer player_;
  QAudioOutput audio_;
  QString file_;
};

}  // namespace

bool AudioOutputAvailable() { return !QMediaDevices::audioOutputs().isEmpty(); }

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
}

}  // namespace mq
