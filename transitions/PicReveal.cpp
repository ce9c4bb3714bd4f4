#include "transitions/PicReveal.h"

#include "platform/ScrollBox.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/System.h"

namespace mq {

namespace {

QThread::Priority ToQtPriority(TThreadPriority p) {
  switch (p) {
    case TThreadPriority::tpIdle: return QThread::IdlePriority;
    case TThreadPriority::tpLowest: return QThread::LowestPriority;
    case TThreadPriority::tpLower: return QThread::LowPriority;
    case TThreadPriority::tpNormal: return QThread::NormalPriority;
    case TThreadPriority::tpHigher: return QThread::HighPriority;
    case TThreadPriority::tpHighest: return QThread::HighestPriority;
    case TThreadPriority::tpTimeCritical: return QThread::TimeCriticalPriority;
  }
  return QThread::NormalPriority;
}

QString TextOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return QString::fromUtf8(ex.what());
  } catch (...) {
    return QStringLiteral("Unknown failure");
  }
}

// Runs a handler called from the event loop; a failure is shown, never passed on.
template <class F>
void Guarded(QWidget* w, F&& f) {
  try {
    f();
  } catch (...) {
    ShowErrorBox(TextOf(std::current_exception()), w);
  }
}

}  // namespace

// One animation thread per running transition. The thread hands every step to
// the user-interface thread and waits for it to be done; it never touches the
// control itself. Terminate wakes every wait of the thread, so a waiter in the
// user-interface thread can join it without serving anything.
class TAnimateThread {
 public:
  TAnimateThread(TCustomPicReveal* control, TRevealTiming timing, TThreadPriority priority)
      : control_(control), timing_(std::move(timing)), shared_(std::make_shared<Shared>()) {
    if (!timing_.tick) timing_.tick = [] { return TickCount(); };
    thread_.reset(QThread::create([this] { Body(); }));
    thread_->start(ToQtPriority(priority));
  }
  ~TAnimateThread() {
    Terminate();
    Join();
  }
  void Terminate() {
    {
      std::lock_guard<std::mutex> lock(shared_->m);
      shared_->terminated = true;
    }
    shared_->cv.notify_all();
  }
  void Join() {
    if (thread_) thread_->wait();
  }

 private:
  using StepReply = TCustomPicReveal::StepReply;
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    bool terminated = false;
    bool replied = false;
    uint64_t request = 0;
    StepReply reply;
  };

  // The synchronous hand-over: nothing when the thread was asked to end.
  std::optional<StepReply> RequestStep() {
    uint64_t id;
    {
      std::lock_guard<std::mutex> lock(shared_->m);
      if (shared_->terminated) return std::nullopt;
      shared_->replied = false;
      id = ++shared_->request;
    }
    std::shared_ptr<Shared> sh = shared_;
    TCustomPicReveal* control = control_;
    TAnimateThread* self = this;
    QMetaObject::invokeMethod(
        control,
        [sh, control, self, id] {
          {
            std::lock_guard<std::mutex> lock(sh->m);
            // A thread that was asked to end may already be gone.
            if (sh->terminated || sh->request != id) return;
          }
          const StepReply r = control->ThreadStep(self);
          {
            std::lock_guard<std::mutex> lock(sh->m);
            if (sh->request == id) {
              sh->reply = r;
              sh->replied = true;
            }
          }
          sh->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(shared_->m);
    shared_->cv.wait(lock, [&] { return shared_->terminated || shared_->replied; });
    if (shared_->terminated) return std::nullopt;
    return shared_->reply;
  }

  void Rest(int ms) {
    if (timing_.sleep) {
      timing_.sleep(ms);
      return;
    }
    std::unique_lock<std::mutex> lock(shared_->m);
    shared_->cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return shared_->terminated; });
  }

  void Body() {
    for (;;) {
      const uint32_t t0 = timing_.tick();
      const std::optional<StepReply> r = RequestStep();
      if (!r || !r->go) break;
      const uint32_t elapsed = timing_.tick() - t0;
      if (r->atEnd) break;
      if (elapsed < uint32_t(r->delay)) Rest(int(uint32_t(r->delay) - elapsed));
    }
    std::shared_ptr<Shared> sh = shared_;
    TCustomPicReveal* control = control_;
    TAnimateThread* self = this;
    // The end-of-thread notification, run in the user-interface thread.
    QMetaObject::invokeMethod(
        control,
        [sh, control, self] {
          {
            std::lock_guard<std::mutex> lock(sh->m);
            if (sh->terminated) return;  // already awaited by Stop, Execute or destruction
          }
          control->ThreadEnded(self);
        },
        Qt::QueuedConnection);
  }

  TCustomPicReveal* control_;
  TRevealTiming timing_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<QThread> thread_;
};

// ---------------------------------------------------------------------------

TCustomPicReveal::TCustomPicReveal(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  color_ = palette().color(QPalette::Window);
  resize(100, 100);
}

TCustomPicReveal::~TCustomPicReveal() {
  destroying_ = true;
  WakeLoop();
  AwaitThread();
  if (align_ == TAlign::alClient && parentWidget()) parentWidget()->removeEventFilter(this);
}

uint32_t TCustomPicReveal::Tick() const { return timing_.tick ? timing_.tick() : TickCount(); }

void TCustomPicReveal::SetTiming(const TRevealTiming& timing) { timing_ = timing; }

// --- properties -------------------------------------------------------------

void TCustomPicReveal::SetPicture(const QImage& picture) {
  picture_ = picture;
  PictureChanged();
}

void TCustomPicReveal::PictureChanged() {
  if (destroying_) return;
  if (!picture_.isNull() && autoSize_) AdjustSize();
  if (OnChange) OnChange(*this);
}

void TCustomPicReveal::SetBgPicture(const QImage& picture) {
  bgPicture_ = picture;
  BgPictureChanged();
}

void TCustomPicReveal::BgPictureChanged() {
  if (bgMode_ != TBackgroundMode::bmNone && !painting_) update();
}

void TCustomPicReveal::SetBgMode(TBackgroundMode mode) {
  if (mode == bgMode_) return;
  bgMode_ = mode;
  if (!bgPicture_.isNull() && !painting_) update();
}

void TCustomPicReveal::SetAutoSize(bool on) {
  if (on == autoSize_) return;
  autoSize_ = on;
  if (on) AdjustSize();
}

void TCustomPicReveal::SetCenter(bool on) {
  if (on == center_) return;
  center_ = on;
  if (!picture_.isNull()) {
    CalcPicRect();
    if (!display_.isNull() && !painting_) update();
  }
}

void TCustomPicReveal::SetStretch(bool on) {
  if (on == stretch_) return;
  stretch_ = on;
  if (!display_.isNull() && !painting_) update();
}

void TCustomPicReveal::SetStretchFine(bool on) {
  if (on == stretchFine_) return;
  stretchFine_ = on;
  if (!display_.isNull() && !painting_) update();
}

void TCustomPicReveal::SetManual(bool on) {
  if (on == manual_) return;
  manual_ = on;
  if (!busy_) {
    progress_ = reverse_ ? 100 : 0;
  } else if (!on) {
    Animate();
  } else {
    WakeLoop();
  }
}

void TCustomPicReveal::SetStep(int step) { step_ = uint16_t(std::clamp(step, 1, 100)); }

void TCustomPicReveal::SetDelay(int ms) { delay_ = uint16_t(std::clamp(ms, 0, 65535)); }

void TCustomPicReveal::SetColor(const QColor& c) {
  color_ = c;
  if (!painting_) update();
}

void TCustomPicReveal::SetAlign(TAlign a) {
  if (a == align_) return;
  QWidget* p = parentWidget();
  if (align_ == TAlign::alClient && p) p->removeEventFilter(this);
  align_ = a;
  SetFillsParent(this, a == TAlign::alClient);
  if (a == TAlign::alClient && p) {
    p->installEventFilter(this);
    FollowParent();
  }
}

void TCustomPicReveal::FollowParent() {
  if (align_ == TAlign::alClient && parentWidget()) setGeometry(parentWidget()->rect());
}

bool TCustomPicReveal::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) FollowParent();
  return QWidget::eventFilter(watched, event);
}

void TCustomPicReveal::AdjustSize() {
  if (!picture_.isNull() && align_ == TAlign::alNone) resize(picture_.size());
}

void TCustomPicReveal::CalcPicRect() {
  if (display_.isNull()) return;
  picRect_ = QRect(0, 0, display_.width(), display_.height());
  if (center_) picRect_.translate((width() - display_.width()) / 2, (height() - display_.height()) / 2);
}

QRect TCustomPicReveal::StretchTarget() const {
  return stretchFine_ ? AspectFitted(picRect_.size(), rect()) : rect();
}

// --- operations -------------------------------------------------------------

void TCustomPicReveal::Execute() {
  if (busy_ || picture_.isNull()) return;
  busy_ = true;
  const uint64_t gen = ++generation_;
  QPointer<TCustomPicReveal> self(this);
  try {
    Prepare();
    // The first frame's handlers may have stopped this transition or started
    // another one; either way there is nothing left to animate here.
    if (!self || generation_ != gen || !busy_) return;
    if (!manual_) Animate();
  } catch (...) {
    if (self && generation_ == gen && busy_) {
      AwaitThread();
      ReleaseFrames();
      busy_ = false;
      ++generation_;
    }
    throw;
  }
}

namespace {
// A bitmap that is drawn over completely before anyone sees it: the spare
// one when it fits, else a new one that is not filled first.
QImage FrameToOverwrite(int width, int height, QImage* spare = nullptr) {
  if (spare && spare->size() == QSize(width, height) && spare->format() == QImage::Format_RGB32 &&
      spare->isDetached()) {
    QImage reused = *spare;
    *spare = QImage();
    return reused;
  }
  if (spare) *spare = QImage();
  QImage img(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
  if (width > 0 && height > 0 && img.isNull())
    throw std::runtime_error("Not enough memory for a frame of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels");
  return img;
}
}  // namespace

void TCustomPicReveal::Prepare() {
  const int W = picture_.width(), H = picture_.height();
  const int start = reverse_ ? 100 : 0;
  // The first frame below copies the old frame over the whole display
  // bitmap, unless the progress already stands at its start value.
  const bool firstFrameCovers = progress_ != start;
  if (firstFrameCovers && !display_.isNull() && !display_.isDetached()) {
    // Shared with the last picture: a bitmap of its own, not a copy.
    display_ = FrameToOverwrite(W, H, &spareDisplay_);
  } else if (display_.size() != QSize(W, H)) {
    if (firstFrameCovers) {
      display_ = FrameToOverwrite(W, H, &spareDisplay_);
    } else {
      QImage d = AllocateFrame(W, H, color_.rgb());
      if (!display_.isNull()) {
        QPainter p(&d);
        p.drawImage(0, 0, display_);
      }
      display_ = d;
    }
  }
  spareDisplay_ = QImage();
  CalcPicRect();

  // The old frame is the picture area as it was on screen.
  if (!screenPainted_ || screen_.isNull()) {
    screen_ = AllocateFrame(width(), height(), color_.rgb());
    screenPainted_ = !screen_.isNull();
  }
  const QRect src = !stretch_ ? picRect_ : (stretchFine_ ? AspectFitted(picRect_.size(), rect()) : rect());
  if (src.size() == QSize(W, H) && screen_.format() == QImage::Format_RGB32 && screen_.rect().contains(src)) {
    // The same pixels as drawing that part of the screen buffer, without
    // filling a new bitmap first; the whole buffer is shared, not copied
    // (the next paint composes into a buffer of its own).
    oldFrame_ = src == screen_.rect() ? screen_ : screen_.copy(src);
  } else {
    oldFrame_ = AllocateFrame(W, H, color_.rgb());
    if (!screen_.isNull() && src.width() > 0 && src.height() > 0 && src.intersects(screen_.rect())) {
      QPainter p(&oldFrame_);
      p.drawImage(QRect(0, 0, W, H), screen_, src);
    }
  }

  if (picture_.format() == QImage::Format_RGB32) {
    // An opaque picture drawn at (0, 0) over a bitmap of its own size is the
    // picture itself: share it (nothing writes into the new frame).
    newFrame_ = picture_;
  } else {
    newFrame_ = AllocateFrame(W, H, color_.rgb());
    QPainter p(&newFrame_);
    p.drawImage(0, 0, picture_);
  }
  SetProgress(start);
}

void TCustomPicReveal::Animate() {
  if (threaded_) {
    AwaitThread();  // a thread left from before ends before a new one starts
    thread_ = std::make_unique<TAnimateThread>(this, timing_, threadPriority_);
    return;
  }
  RunLoop();
}

void TCustomPicReveal::OneStep() {
  if (reverse_)
    SetProgress(progress_ < step_ ? 0 : progress_ - step_);
  else
    SetProgress(progress_ + step_);
}

void TCustomPicReveal::RunLoop() {
  QPointer<TCustomPicReveal> self(this);
  const uint64_t gen = generation_;
  auto ended = [&] { return !self || generation_ != gen || !busy_; };
  for (;;) {
    const uint32_t t0 = Tick();
    OneStep();
    if (ended()) return;
    if (AtEnd()) {
      FinishTransition();
      return;
    }
    if (manual_ || stopping_) return;
    // Let events run until more than Delay milliseconds have passed; the
    // wait blocks in the event loop, it does not spin.
    for (;;) {
      const uint32_t elapsed = Tick() - t0;
      const int remaining = int(delay_) + 1 - int(std::min<uint32_t>(elapsed, 70000u));
      if (timing_.wait) {
        const auto wait = timing_.wait;  // the hook may destroy the control
        wait(std::max(remaining, 0));
      } else if (remaining <= 0) {
        QCoreApplication::processEvents();
      } else {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(remaining);
        QEventLoop* outer = loop_;
        loop_ = &loop;
        loop.exec();
        if (!self) return;
        loop_ = outer;
      }
      if (ended()) return;
      if (manual_ || stopping_) return;
      if (Tick() - t0 > uint32_t(delay_)) break;
    }
  }
}

void TCustomPicReveal::WakeLoop() {
  if (loop_) loop_->quit();
}

void TCustomPicReveal::AwaitThread() {
  if (!thread_) return;
  std::unique_ptr<TAnimateThread> t = std::move(thread_);
  t->Terminate();
  t->Join();
}

TCustomPicReveal::StepReply TCustomPicReveal::ThreadStep(TAnimateThread* thread) {
  StepReply r;
  if (thread != thread_.get() || !busy_ || manual_ || stopping_ || destroying_) return r;
  QPointer<TCustomPicReveal> self(this);
  try {
    OneStep();
  } catch (...) {
    const QString text = TextOf(std::current_exception());
    if (self) AbortTransition(text);
    return r;
  }
  if (!self) return r;
  r.go = true;
  r.atEnd = AtEnd();
  r.delay = delay_;
  return r;
}

void TCustomPicReveal::ThreadEnded(TAnimateThread* thread) {
  if (thread != thread_.get()) return;
  Guarded(this, [&] { FinishTransition(); });
}

void TCustomPicReveal::AbortTransition(const QString& error) {
  Stop();
  ShowErrorBox(error, this);
}

void TCustomPicReveal::SetProgress(int value) {
  value = std::clamp(value, 0, 100);
  if (!busy_ || value == progress_) return;
  if (value < progress_ && !painting_) InvalidateArea(QRect(0, 0, display_.width(), display_.height()));
  progress_ = uint8_t(value);
  QPointer<TCustomPicReveal> self(this);
  UpdateDisplay();
  if (self && !destroying_ && OnProgress) OnProgress(*this);
}

void TCustomPicReveal::UpdateDisplay() {
  if (newFrame_.isNull() || oldFrame_.isNull()) return;
  displayIsNewFrame_ = false;
  const uint64_t gen = generation_;
  QPointer<TCustomPicReveal> self(this);
  auto gone = [&] { return !self || generation_ != gen || !busy_; };
  struct Flag {
    bool& f;
    bool was;
    explicit Flag(bool& flag) : f(flag), was(flag) { f = true; }
    ~Flag() { f = was; }
  };
  {
    Flag composing(composing_);
    DrawFrameAt00(display_, oldFrame_);
  }
  if (OnBeforeNewFrame) {
    OnBeforeNewFrame(*this, newFrame_, display_);
    if (gone()) return;
  }
  FrameRequest req;
  req.style = style_;
  req.progress = progress_;
  req.step = step_;
  req.reverse = reverse_;
  req.rng = rng_ ? rng_ : &ownRng_;
  if (style_ == 0 && OnCustomDraw) {
    req.customDraw = [this](const QImage& nf, QImage& d) { OnCustomDraw(*this, nf, d); };
  }
  // Copies held for the length of the frame, so a handler that stops the
  // transition cannot pull the bitmaps from under the composition.
  const QImage oldF = oldFrame_, newF = newFrame_;
  FrameOutcome out;
  {
    Flag composing(composing_);
    out = ComposeNewFrame(oldF, newF, display_, req);
  }
  if (gone() || !out.composed) return;
  progress_ = uint8_t(out.progress);
  // A frame at 100 is the new frame itself, unless a handler draws on it.
  displayIsNewFrame_ = out.progress == 100 && !OnAfterNewFrame;
  for (const QRect& r : out.invalidations) InvalidateArea(r);
  if (OnAfterNewFrame) {
    OnAfterNewFrame(*this, newFrame_, display_);
    if (!self) return;
  }
  if (!painting_ && isVisible() && !pendingRepaint_.isEmpty()) {
    const QRegion r = pendingRepaint_;
    pendingRepaint_ = QRegion();
    repaint(r);
  } else {
    pendingRepaint_ = QRegion();
  }
}

void TCustomPicReveal::InvalidateArea(const QRect& area) {
  QRect r = area;
  if (stretch_) {
    const QRect t = StretchTarget();
    const int pw = picRect_.width(), ph = picRect_.height();
    if (pw <= 0 || ph <= 0) {
      r = t;
    } else {
      const int l = t.left() + MulDiv(area.left(), t.width(), pw);
      const int rr = t.left() + MulDiv(area.left() + area.width(), t.width(), pw);
      const int tp = t.top() + MulDiv(area.top(), t.height(), ph);
      const int b = t.top() + MulDiv(area.top() + area.height(), t.height(), ph);
      r = QRect(QPoint(std::min(l, rr), std::min(tp, b)), QPoint(std::max(l, rr) - 1, std::max(tp, b) - 1));
    }
  } else {
    r = r.normalized();
    if (center_) r.translate(picRect_.topLeft());
    r &= picRect_;
  }
  if (destroying_ || r.isEmpty()) return;
  update(r);
  pendingRepaint_ += r;
}

void TCustomPicReveal::FinishTransition() {
  AwaitThread();
  if (!stopping_ && manual_) return;  // stays Busy with its frames, waiting for the caller
  busy_ = false;
  ++generation_;
  // A run that ended on the new frame leaves the display bitmap equal to it:
  // share the picture instead of keeping a second copy of its pixels.
  if (!stopping_ && displayIsNewFrame_ && display_.size() == newFrame_.size() &&
      display_.format() == newFrame_.format())
    display_ = newFrame_;
  displayIsNewFrame_ = false;
  ReleaseFrames();
  WakeLoop();
  if (!destroying_ && !stopping_ && OnComplete) OnComplete(*this);
}

void TCustomPicReveal::ReleaseFrames() {
  newFrame_ = QImage();
  oldFrame_ = QImage();
}

void TCustomPicReveal::Stop() {
  if (!busy_ || stopping_) return;
  stopping_ = true;
  WakeLoop();
  try {
    AwaitThread();
    FinishTransition();
  } catch (...) {
    stopping_ = false;
    throw;
  }
  stopping_ = false;
}

void TCustomPicReveal::Clear() {
  if (busy_ || display_.isNull() || painting_ || composing_) return;
  // The players clear the control right before the next Execute: its bitmap
  // then serves the next transition instead of a new one. Kept until the
  // event loop runs again at most.
  spareDisplay_ = display_;
  display_ = QImage();
  if (!spareTimerQueued_) {
    spareTimerQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      spareTimerQueued_ = false;
      spareDisplay_ = QImage();
    });
  }
  update();
}

// --- painting ---------------------------------------------------------------

void TCustomPicReveal::PaintScreen() {
  if (screen_.size() != size()) {
    screen_ = AllocateFrame(width(), height(), color_.rgb());
  } else if (!screen_.isDetached()) {
    // Shared with the running transition's old frame. An opaque colour
    // covers every pixel below, so the old contents need not be copied.
    screen_ = color_.alpha() == 255 ? FrameToOverwrite(width(), height()) : screen_.copy();
  }
  if (screen_.isNull()) return;
  CalcPicRect();  // a hidden control gets no resize events
  QPainter p(&screen_);
  const QRect client = rect();
  p.fillRect(client, color_);
  if (!bgPicture_.isNull() && bgPicture_.width() > 0 && bgPicture_.height() > 0) {
    switch (bgMode_) {
      case TBackgroundMode::bmNone: break;
      case TBackgroundMode::bmTiled:
        // One textured fill starting at the top-left corner: the same pixels
        // as rows and columns of copies, whatever the size of the picture.
        p.setBrushOrigin(0, 0);
        p.fillRect(client, QBrush(bgPicture_));
        break;
      case TBackgroundMode::bmStretched: p.drawImage(client, bgPicture_); break;
      case TBackgroundMode::bmCentered:
        p.drawImage((width() - bgPicture_.width()) / 2, (height() - bgPicture_.height()) / 2, bgPicture_);
        break;
    }
  }
  if (!display_.isNull()) {
    if (!stretch_) {
      p.drawImage(picRect_.topLeft(), display_);
    } else {
      const QRect t = stretchFine_ ? AspectFitted(display_.size(), client) : client;
      if (!t.isEmpty()) p.drawImage(t, display_);
    }
  }
  screenPainted_ = true;
}

const QImage& TCustomPicReveal::RenderScreen() {
  PaintScreen();
  return screen_;
}

void TCustomPicReveal::paintEvent(QPaintEvent* event) {
  if (painting_) return;
  painting_ = true;
  Guarded(this, [&] {
    PaintScreen();
    if (!screen_.isNull()) {
      QPainter p(this);
      const QRect r = event->rect();
      p.drawImage(r, screen_, r);
    }
  });
  painting_ = false;
}

void TCustomPicReveal::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!picture_.isNull()) {
    CalcPicRect();
    if (!display_.isNull() && !painting_) update();
  }
}

// --- mouse ------------------------------------------------------------------

void TCustomPicReveal::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (OnMouseEnter) Guarded(this, [&] { OnMouseEnter(*this); });
}

void TCustomPicReveal::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (OnMouseLeave) Guarded(this, [&] { OnMouseLeave(*this); });
}

void TCustomPicReveal::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (OnMouseDown) Guarded(this, [&] { OnMouseDown(*this, event->button(), event->modifiers(), pos.x(), pos.y()); });
}

void TCustomPicReveal::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  QPointer<TCustomPicReveal> self(this);
  if (OnMouseUp) Guarded(this, [&] { OnMouseUp(*this, event->button(), event->modifiers(), pos.x(), pos.y()); });
  if (self && event->button() == Qt::LeftButton && rect().contains(pos) && OnClick)
    Guarded(this, [&] { OnClick(*this); });
}

void TCustomPicReveal::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (OnMouseMove) Guarded(this, [&] { OnMouseMove(*this, event->modifiers(), pos.x(), pos.y()); });
}

void TCustomPicReveal::mouseDoubleClickEvent(QMouseEvent* event) {
  if (OnDblClick && event->button() == Qt::LeftButton) Guarded(this, [&] { OnDblClick(*this); });
}

void RevealAtOnce(TCustomPicReveal& control, const QImage& picture) {
  control.SetStyle(0);
  control.SetPicture(picture);
  control.Execute();
  control.update();
}

void ClearAndRepaint(TCustomPicReveal& control, bool stopFirst) {
  if (stopFirst) control.Stop();
  control.Clear();
  control.update();
}

}  // namespace mq
