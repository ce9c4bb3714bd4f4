#include "platform/ScrollBox.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

namespace mq {

namespace {
constexpr char kFillsParent[] = "mqFillsParent";
}

void SetFillsParent(QWidget* child, bool fills) {
  if (!child) return;
  child->setProperty(kFillsParent, fills);
  // The area measures its children again now that this one no longer counts
  // (or counts again).
  if (QWidget* p = child->parentWidget()) QCoreApplication::postEvent(p, new QEvent(QEvent::LayoutRequest));
}

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent), client_(new QWidget) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setWidget(client_);
  client_->installEventFilter(this);
  viewport()->installEventFilter(this);
  fit();
}

void TScrollBox::SetColor(const QColor& c) {
  for (QWidget* w : {static_cast<QWidget*>(this), viewport(), client_}) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
  }
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (watched == client_) {
        if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) w->installEventFilter(this);
      }
      break;
    case QEvent::ChildRemoved:
      if (watched == client_) fit();
      break;
    case QEvent::LayoutRequest:
      if (watched == client_) fit();
      break;
    case QEvent::Resize:
      if (watched != client_) fit();
      break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
      if (watched != client_ && watched != viewport()) fit();
      break;
    default:
      break;
  }
  return QScrollArea::eventFilter(watched, event);
}

void TScrollBox::fit() {
  QSize need = viewport()->size();
  for (QObject* o : client_->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isHidden() || w->property(kFillsParent).toBool()) continue;
    const QRect g = w->geometry();
    need = need.expandedTo(QSize(g.right() + 1, g.bottom() + 1));
  }
  if (client_->size() != need) client_->resize(need);
}

}  // namespace mq
