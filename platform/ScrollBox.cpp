/*
 * Keeps client_ as large as the larger of the viewport and the right and bottom edges of the
 * client's shown children, so the scroll area can reach every child. The constructor watches the
 * client and the viewport, and each child is watched as the client gains it. Moves, resizes,
 * shows, hides and layout requests of any of them end in fit().
 */
#include "platform/ScrollBox.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>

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
  // Off, so that the client's size is set only by fit() and not by the viewport.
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
        // Each new child is watched, so its moves, resizes, shows and hides trigger fit().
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
      // The client's own resizes are skipped, since fit() causes them.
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

QSize TScrollBox::childrenExtent() const {
  QSize need(0, 0);
  for (QObject* o : client_->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isHidden() || w->property(kFillsParent).toBool()) continue;
    const QRect g = w->geometry();
    // right() is one less than the edge: a child at x 10 and 100 wide has right() 109, so it needs
    // 110.
    need = need.expandedTo(QSize(g.right() + 1, g.bottom() + 1));
  }
  return need;
}

QSize TScrollBox::VisibleSize() const {
  if (viewport()->isVisible()) return viewport()->size();
  QSize area = contentsRect().size();
  const QSize need = childrenExtent();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // With an area of 400x300, a scroll bar of 16 and a need of 500x200, the horizontal bar leaves
  // 284 in height. That still fits 200, so no vertical bar is taken and the result is 400x284.
  bool across = need.width() > area.width();
  if (across) area.rheight() -= bar;
  if (need.height() > area.height()) {
    area.rwidth() -= bar;
    // A vertical bar narrows the area, which can make a horizontal bar necessary after all.
    if (!across && need.width() > area.width()) area.rheight() -= bar;
  }
  return area.expandedTo(QSize(0, 0));
}

void TScrollBox::fit() {
  const QSize need = childrenExtent().expandedTo(viewport()->size());
  if (client_->size() != need) client_->resize(need);
}

}  // namespace mq
