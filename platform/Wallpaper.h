#pragma once
// TMDIWallpaper: a backdrop widget that covers its parent (its client) with a
// picture in tiles of the picture's own size, every other row shifted by half
// a tile (zigzag). Without a picture it paints the parent's colour.
#include <QImage>
#include <QWidget>

namespace mq {

class TMDIWallpaper : public QWidget {
  Q_OBJECT
 public:
  // Placed below the client's other children, always filling the client.
  explicit TMDIWallpaper(QWidget* client);

  const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& picture);
  void SetColor(const QColor& c);
  QImage Render() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void paintTo(QPainter& p) const;
  QImage picture_;
  QColor color_{Qt::black};
};

}  // namespace mq
