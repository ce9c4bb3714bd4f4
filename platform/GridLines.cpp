#include "platform/GridLines.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace mq {

namespace {
class TGridLinesDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // One more pixel each way for the lines, so they never cover the text's
  // descenders or underscores.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(1, 1);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem inner(option);
    inner.rect.adjust(0, 0, -1, -1);
    QStyledItemDelegate::paint(p, inner, index);
    p->save();
    p->setPen(option.palette.color(QPalette::Mid));
    const QRect r = option.rect;
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
    p->restore();
  }
};
}  // namespace

void ShowGridLines(QAbstractItemView* view) { view->setItemDelegate(new TGridLinesDelegate(view)); }

}  // namespace mq
