#pragma once
// Drives modal dialogs from a test: OnNextModal<T>(fn) runs fn on the next
// modal dialog of type T once its exec() loop is running. It polls through the
// event loop (zero-delay single shots, no waiting on the clock) and gives up
// after a bounded number of turns, so a dialog that never opens fails the test
// instead of hanging it.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace mqtest {

template <class T>
void OnNextModal(std::function<void(T*)> fn, int turns = 2000) {
  QTimer::singleShot(0, [fn, turns] {
    if (T* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      fn(w);
      return;
    }
    if (turns > 0) OnNextModal<T>(fn, turns - 1);
  });
}

// Closes the next modal dialog of type T with accept() or reject().
template <class T>
void AnswerNextModal(bool accept, std::function<void(T*)> before = {}) {
  OnNextModal<T>([accept, before](T* d) {
    if (before) before(d);
    if (accept)
      d->accept();
    else
      d->reject();
  });
}

}  // namespace mqtest
