#include "player/common/MapWatch.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace mq {

namespace {
// How long an exposed window may go without a paint before it counts as drawn.
constexpr int kPaintWaitMs = 250;
}  // namespace

TMapWatch::TMapWatch(QWidget* window) : QObject(window), window_(window) {
  drawn_.setSingleShot(true);
  connect(&drawn_, &QTimer::timeout, this, [this] { mapped(); });
  window->installEventFilter(this);
  watchHandle();
}

TMapWatch::~TMapWatch() {
  if (exposed_ && !mapped_) qApp->removeEventFilter(this);
}

void TMapWatch::watchHandle() {
  QWindow* h = window_ ? window_->windowHandle() : nullptr;
  if (!h || h == handle_) return;
  if (handle_) handle_->removeEventFilter(this);
  handle_ = h;
  h->installEventFilter(this);
  if (h->isExposed()) exposed();
}

void TMapWatch::exposed() {
  if (exposed_ || mapped_) return;
  exposed_ = true;
  // The window is up; what it shows comes with the paint that follows. The
  // paints of its widgets pass through the application.
  qApp->installEventFilter(this);
  drawn_.start(kPaintWaitMs);
}

void TMapWatch::mapped() {
  if (mapped_) return;
  mapped_ = true;
  drawn_.stop();
  if (exposed_) qApp->removeEventFilter(this);
  if (window_) window_->removeEventFilter(this);
  if (handle_) handle_->removeEventFilter(this);
  if (OnMapped) OnMapped();
}

bool TMapWatch::eventFilter(QObject* watched, QEvent* event) {
  if (mapped_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Show:
      if (watched == window_) {
        // The native window exists once the widget shows.
        watchHandle();
        if (window_ && window_->isMinimized()) mapped();
      }
      break;
    case QEvent::Expose:
      if (watched == handle_ && handle_->isExposed()) exposed();
      break;
    case QEvent::Paint:
      // Counted once the paint has been done and handed to the screen.
      if (exposed_ && window_ && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_)
        drawn_.start(0);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace mq
