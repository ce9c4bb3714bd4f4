#pragma once
// The moment a show window first reaches the screen. A player switches its
// slide timer on as soon as the first slide's transition ends, which is
// during start-up, before the window manager has put the window up; the
// timer holds back until then, so that the first slide is on the screen for
// its whole interval.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;
class QWindow;

namespace mq {

class TMapWatch : public QObject {
 public:
  explicit TMapWatch(QWidget* window);
  ~TMapWatch() override;
  // The window has been exposed on the screen and drawn there (or shown
  // minimized, where there is nothing to wait for); stays true from then on.
  bool Mapped() const { return mapped_; }
  // Runs once, when Mapped() becomes true.
  std::function<void()> OnMapped;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchHandle();
  void exposed();
  void mapped();
  QPointer<QWidget> window_;
  QPointer<QWindow> handle_;
  QTimer drawn_;  // after the first paint once exposed (or a short wait without one)
  bool exposed_ = false;
  bool mapped_ = false;
};

}  // namespace mq
