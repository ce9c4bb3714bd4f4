#include "platform/GridLines.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace mq {

namespace {
class TGridLinesDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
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
