#pragma once
// Grid lines for report-style lists, drawn by an item delegate on top of the
// style's own painting: the selection keeps the palette's highlight colours
// (an item style sheet would replace them).
class QAbstractItemView;

namespace mq {

void ShowGridLines(QAbstractItemView* view);

}  // namespace mq
