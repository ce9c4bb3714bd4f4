#pragma once
// The transition control: shows a picture and replaces it by a new one frame
// by frame in one of the numbered transition styles, in an animation thread or
// in a loop that keeps the event loop running. A background picture fills the
// client area behind the picture (tiled, stretched or centred); the picture
// sits at its own size (optionally centred) or stretched to the client area.
//
// Events are plain std::function members, called in the user-interface thread
// (never from the animation thread): assign a lambda, e.g.
//   imgSlide->OnComplete = [this](mq::TCustomPicReveal&) { ... };
// A handler may call Stop, Execute, Clear or change any property, the running
// transition included. An exception thrown by a handler run by the animation
// thread's hand-over ends the transition (no OnComplete) and is shown in an
// error box; in the unthreaded loop it reaches the caller of Execute.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "transitions/FramePipeline.h"

class QEventLoop;

namespace mq {

enum class TBackgroundMode : uint8_t { bmNone, bmTiled, bmStretched, bmCentered };
enum class TThreadPriority : uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };
// alNone keeps the control's own geometry; alClient makes it fill its parent.
enum class TAlign : uint8_t { alNone, alClient };

class TCustomPicReveal;
class TAnimateThread;

using TNotifyEvent = std::function<void(TCustomPicReveal& sender)>;
// (Sender, Picture: the new frame, Screen: the display bitmap).
using TCustomDrawEvent = std::function<void(TCustomPicReveal& sender, const QImage& picture, QImage& screen)>;
using TMouseEvent = std::function<void(TCustomPicReveal& sender, Qt::MouseButton button,
                                       Qt::KeyboardModifiers modifiers, int x, int y)>;
using TMouseMoveEvent = std::function<void(TCustomPicReveal& sender, Qt::KeyboardModifiers modifiers, int x, int y)>;

// Time as the animation sees it. Tests replace it so nothing sleeps.
struct TRevealTiming {
  std::function<uint32_t()> tick;   // milliseconds; default TickCount()
  // The animation thread's rest of a frame (called in that thread); default
  // a wait that Stop and destruction cut short.
  std::function<void(int ms)> sleep;
  // The unthreaded loop's wait between steps (user-interface thread); default
  // runs the event loop for up to ms milliseconds, left early by Stop, Manual
  // or the end of the transition.
  std::function<void(int ms)> wait;
};

class TCustomPicReveal : public QWidget {
  Q_OBJECT
 public:
  explicit TCustomPicReveal(QWidget* parent = nullptr);
  ~TCustomPicReveal() override;

  // Operations.
  void Execute();  // start a transition to Picture; nothing while Busy or with no picture
  void Stop();     // end a running transition at once, without OnComplete
  void Clear();    // empty the display bitmap; nothing while Busy

  // The picture the next Execute reveals (copied; a null image empties it).
  const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& picture);
  const QImage& BgPicture() const { return bgPicture_; }
  void SetBgPicture(const QImage& picture);

  TBackgroundMode BgMode() const { return bgMode_; }
  void SetBgMode(TBackgroundMode mode);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  bool Center() const { return center_; }
  void SetCenter(bool on);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool on);
  bool StretchFine() const { return stretchFine_; }
  void SetStretchFine(bool on);
  bool Threaded() const { return threaded_; }
  void SetThreaded(bool on) { threaded_ = on; }
  TThreadPriority ThreadPriority() const { return threadPriority_; }
  void SetThreadPriority(TThreadPriority p) { threadPriority_ = p; }
  bool Manual() const { return manual_; }
  void SetManual(bool on);
  // 0..127 name a style; the low 8 bits are kept, and a value above 127 shows
  // the old picture for the whole transition.
  int Style() const { return style_; }
  void SetStyle(int style) { style_ = uint8_t(style & 0xFF); }
  int Step() const { return step_; }
  void SetStep(int step);  // below 1 becomes 1, above 100 becomes 100
  int Delay() const { return delay_; }
  void SetDelay(int ms);   // 0..65535
  int Progress() const { return progress_; }
  void SetProgress(int value);  // composes a frame while Busy (Manual mode)
  bool Reverse() const { return reverse_; }
  void SetReverse(bool on) { reverse_ = on; }
  bool Busy() const { return busy_; }

  QColor Color() const { return color_; }
  void SetColor(const QColor& c);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);

  // The frame at the current progress (picture size) and the last composed
  // client area.
  const QImage& DisplayBitmap() const { return display_; }
  const QImage& ScreenBuffer() const { return screen_; }
  QRect PictureRect() const { return picRect_; }
  // Composes the client area into the screen buffer (colour, background,
  // picture), as a paint does, and returns it.
  const QImage& RenderScreen();

  // Random source of the random styles (not owned; nullptr restores the default).
  void SetRandomSource(IRandom* rng) { rng_ = rng; }
  void SetTiming(const TRevealTiming& timing);

  TNotifyEvent OnChange, OnProgress, OnComplete, OnMouseEnter, OnMouseLeave, OnClick, OnDblClick;
  TCustomDrawEvent OnBeforeNewFrame, OnAfterNewFrame, OnCustomDraw;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;

 protected:
  virtual void PictureChanged();
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TAnimateThread;
  struct StepReply {
    bool go = false;   // the thread may go on
    bool atEnd = false;
    int delay = 0;
  };

  void Prepare();
  void Animate();
  void RunLoop();
  void OneStep();
  bool AtEnd() const { return reverse_ ? progress_ == 0 : progress_ == 100; }
  void UpdateDisplay();
  void FinishTransition();
  void ReleaseFrames();
  void AwaitThread();
  void WakeLoop();
  void CalcPicRect();
  void AdjustSize();
  void BgPictureChanged();
  void InvalidateArea(const QRect& r);
  void PaintScreen();
  void FollowParent();
  uint32_t Tick() const;
  QRect StretchTarget() const;
  // The animation thread's hand-over, run in the user-interface thread.
  StepReply ThreadStep(TAnimateThread* thread);
  void ThreadEnded(TAnimateThread* thread);
  void AbortTransition(const QString& error);

  QImage picture_, bgPicture_;
  TBackgroundMode bgMode_ = TBackgroundMode::bmTiled;
  bool autoSize_ = true, center_ = false, stretch_ = false, stretchFine_ = false;
  bool threaded_ = true;
  TThreadPriority threadPriority_ = TThreadPriority::tpNormal;
  bool manual_ = false;
  uint8_t style_ = 51;
  uint16_t step_ = 4, delay_ = 40;
  uint8_t progress_ = 0;
  bool reverse_ = false, busy_ = false;
  QColor color_;
  TAlign align_ = TAlign::alNone;

  QImage display_;
  QRect picRect_;
  std::unique_ptr<TAnimateThread> thread_;
  bool painting_ = false, stopping_ = false, destroying_ = false, composing_ = false;
  QImage screen_;
  bool screenPainted_ = false;
  QImage oldFrame_, newFrame_;
  // A cleared display bitmap, kept for the next transition until the event
  // loop runs again.
  QImage spareDisplay_;
  bool spareTimerQueued_ = false;
  bool displayIsNewFrame_ = false;  // the display bitmap holds exactly the new frame
  uint64_t generation_ = 0;  // one per transition
  QRegion pendingRepaint_;
  QEventLoop* loop_ = nullptr;
  IRandom* rng_ = nullptr;
  TStdRandom ownRng_;
  TRevealTiming timing_;
};

// Publishes the properties and events of TCustomPicReveal; nothing of its own.
class TPicReveal : public TCustomPicReveal {
  Q_OBJECT
 public:
  explicit TPicReveal(QWidget* parent = nullptr) : TCustomPicReveal(parent) {}
};

// What the players' picture actions do to their slide control: show a picture
// at once (style 0, Execute, repaint), and clear it (stopping a running
// transition first when asked) and repaint.
void RevealAtOnce(TCustomPicReveal& control, const QImage& picture);
void ClearAndRepaint(TCustomPicReveal& control, bool stopFirst);

}  // namespace mq
