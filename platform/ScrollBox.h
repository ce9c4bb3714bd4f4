#pragma once
// TScrollBox: an area whose children may be larger than what it shows. They
// live on Client(), which is at least as large as the visible part and grows
// to the right and bottom edges of every shown child, so a picture larger
// than the window can be scrolled to. A child that covers the client and
// follows its size marks itself with SetFillsParent and is left out of that
// measure.
#include <QScrollArea>

namespace mq {

// Marks a child that always covers its parent (a backdrop, a slide or video
// stretched over the area).
void SetFillsParent(QWidget* child, bool fills);

class TScrollBox : public QScrollArea {
  Q_OBJECT
 public:
  explicit TScrollBox(QWidget* parent = nullptr);

  QWidget* Client() const { return client_; }
  // The part of the client that shows, without the scroll bars. Before the
  // area is first shown its viewport has not been laid out: the size is then
  // the one it will have, from the area's own size and the scroll bars that
  // its children need.
  QSize VisibleSize() const;
  // The area's colour, behind its children.
  void SetColor(const QColor& c);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();
  QSize childrenExtent() const;  // right and bottom edges of the shown children
  QWidget* client_;
};

}  // namespace mq
