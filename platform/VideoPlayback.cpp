#include "platform/VideoPlayback.h"

#include "platform/Media.h"
#include "platform/ScrollBox.h"

#include <QAudioOutput>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>
#include <QVideoWidget>

namespace mq {

namespace {

// A click on the video picture, as a click on a slide picture is one: the
// left button pressed and released on the picture. Another button, or a
// release after the pointer was dragged off the picture, is no click. Its
// handler runs once the release has been delivered, never inside it: what
// the click does (another slide, the end of the show) closes the video and
// takes its picture widget away, and Qt would still be delivering the event
// to that widget.
class ClickFilter : public QObject {
 public:
  std::function<void()> onClick;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      pressed_ = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
    } else if (e->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(e);
      auto* w = qobject_cast<QWidget*>(watched);
      const bool click = pressed_ && m->button() == Qt::LeftButton && w && w->rect().contains(m->position().toPoint());
      if (m->button() == Qt::LeftButton) pressed_ = false;
      if (click && onClick)
        QMetaObject::invokeMethod(
            this,
            [this] {
              if (onClick) onClick();
            },
            Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool pressed_ = false;
};

// Keeps a video placed on its display area as that area changes size.
class ResizeFilter : public QObject {
 public:
  std::function<void()> onResize;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize && onResize) onResize();
    return false;
  }
};

class QtVideoPlayer : public IVideoPlayer {
 public:
  QtVideoPlayer() {
    // The end of a medium is told once per play: stopping a medium that has
    // ended makes the media back end report its end again, and a handler
    // that stops it on that report would run in a loop.
    medium_.OnStatus = [this](int s) {
      if (s != QMediaPlayer::EndOfMedia && s != QMediaPlayer::InvalidMedia) return;
      tellEnd();
    };
    medium_.OnError = [this] { tellEnd(); };
    filter_.onClick = [this] {
      if (OnClick) OnClick();
    };
  }
  ~QtVideoPlayer() override { Close(); }

  bool Open(const QString& fileName, QWidget* display, bool fill, QString* error) override {
    Close();
    endTold_ = false;
    if (const QString problem = MediaFileProblem(fileName); !problem.isEmpty()) {
      if (error) *error = problem;
      return false;
    }
    if (display) {
      widget_ = new QVideoWidget(display);
      widget_->setObjectName(QStringLiteral("mpvDisplay"));
      widget_->setAspectRatioMode(fill ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio);
      widget_->installEventFilter(&filter_);
      display_ = display;
      if (fill) {
        // Stretched over the whole display area, also when it changes size.
        widget_->setGeometry(display->rect());
        SetFillsParent(widget_.data(), true);
        resize_.onResize = [this] {
          if (widget_ && display_) widget_->setGeometry(display_->rect());
        };
        display->installEventFilter(&resize_);
        widget_->show();
      } else {
        // At its own size in the top-left corner, once the stream tells it,
        // but never beyond the display: a larger video shows whole, scaled
        // down, rather than over what lies beside the display.
        // The media back end may announce a new size while it holds the
        // sink's lock (stopping at the end of the stream does): the size is
        // read once that call has returned.
        QVideoWidget* w = widget_.data();
        auto place = [w, display] {
          const QSize size = w->videoSink()->videoSize();
          if (size.isEmpty()) return false;
          const QSize room = display->size();
          const bool fits = size.width() <= room.width() && size.height() <= room.height();
          w->setGeometry(QRect(QPoint(0, 0), fits ? size : size.scaled(room, Qt::KeepAspectRatio)));
          return true;
        };
        QObject::connect(
            w->videoSink(), &QVideoSink::videoSizeChanged, w,
            [w, place] {
              if (place()) w->show();
            },
            Qt::QueuedConnection);
        resize_.onResize = [this, place] {
          if (widget_ && display_) place();
        };
        display->installEventFilter(&resize_);
      }
      medium_.Player().setVideoOutput(widget_.data());
    }
    if (!medium_.Open(fileName, error)) {
      Close();
      return false;
    }
    return true;
  }
  void Play() override {
    endTold_ = false;
    QuietMediaScope quiet;
    medium_.Player().play();
  }
  void Stop() override {
    QuietMediaScope quiet;
    medium_.Player().stop();
  }
  void Close() override {
    medium_.Close();
    if (display_) display_->removeEventFilter(&resize_);
    display_ = nullptr;
    resize_.onResize = nullptr;
    medium_.Player().setVideoOutput(static_cast<QObject*>(nullptr));
    // Close may run inside an event that Qt is delivering to the picture
    // widget (a key or pointer event that ends the show): the widget goes
    // once that delivery is over.
    if (QVideoWidget* w = widget_.data()) {
      widget_ = nullptr;
      w->removeEventFilter(&filter_);
      w->hide();
      w->deleteLater();
    }
  }
  bool GoesOn() const override {
    const QMediaPlayer& p = medium_.Player();
    const qint64 length = p.duration();
    return length > 0 && p.position() < length && p.mediaStatus() != QMediaPlayer::EndOfMedia &&
           p.error() == QMediaPlayer::NoError;
  }
  QString Failure() const override { return medium_.Failure(); }

 private:
  void tellEnd() {
    if (endTold_) return;
    endTold_ = true;
    if (OnNotify) OnNotify();
  }
  TQtMedium medium_;
  bool endTold_ = false;           // the end of the medium that plays has been told
  QPointer<QVideoWidget> widget_;
  QPointer<QWidget> display_;
  ClickFilter filter_;
  ResizeFilter resize_;
};

VideoPlayerFactory& Factory() {
  static VideoPlayerFactory f;
  return f;
}

std::function<bool(const QString&)>& WaveOverride() {
  static std::function<bool(const QString&)> f;
  return f;
}

}  // namespace

std::unique_ptr<IVideoPlayer> CreateVideoPlayer() {
  if (Factory()) return Factory()();
  return std::make_unique<QtVideoPlayer>();
}

void SetVideoPlayerFactory(VideoPlayerFactory factory) { Factory() = std::move(factory); }

bool FakeVideoPlayer::Open(const QString& fileName, QWidget*, bool fill, QString* error) {
  if (log_) *log_ << QStringLiteral("open %1%2").arg(fileName, fill ? QStringLiteral(" fill") : QString());
  if (fileName.isEmpty() || (failOpen_ && failOpen_->contains(fileName))) {
    if (error) *error = QStringLiteral("Cannot open the file \"%1\".").arg(fileName);
    return false;
  }
  file = fileName;
  goesOn = true;
  return true;
}

void FakeVideoPlayer::Play() {
  if (log_) *log_ << QStringLiteral("play");
}

void FakeVideoPlayer::Stop() {
  if (log_) *log_ << QStringLiteral("stop");
}

void FakeVideoPlayer::Close() {
  if (log_ && !file.isEmpty()) *log_ << QStringLiteral("close");
  file.clear();
  goesOn = false;
}

void FakeVideoPlayer::Finish() {
  goesOn = false;
  if (OnNotify) OnNotify();
}

ScopedFakeVideo::ScopedFakeVideo() {
  SetVideoPlayerFactory([this] {
    auto p = std::make_unique<FakeVideoPlayer>(&log, &failOpen);
    last = p.get();
    return p;
  });
}

ScopedFakeVideo::~ScopedFakeVideo() { SetVideoPlayerFactory({}); }

bool PlayWaveSync(const QString& fileName, QString* error) {
  if (WaveOverride()) {
    if (WaveOverride()(fileName)) return true;
    if (error) *error = QStringLiteral("Cannot play \"%1\".").arg(fileName);
    return false;
  }
  auto player = CreateMediaPlayer();
  if (!player->Open(fileName, error)) return false;
  QEventLoop loop;
  player->OnEnded = [&loop] { loop.quit(); };
  QTimer watch;  // a medium that stops without reaching its end ends the wait too
  watch.setInterval(100);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!player->IsPlaying()) loop.quit();
  });
  player->Play();
  watch.start();
  loop.exec();
  player->OnEnded = nullptr;
  player->Close();
  return true;
}

void SetWavePlayer(std::function<bool(const QString&)> player) { WaveOverride() = std::move(player); }

}  // namespace mq
