/*
 * The wallpaper stays the client's lowest child, lets mouse input through to what lies below it,
 * and follows the client's size through an event filter on the client. paintTo draws for both the
 * screen and Render.
 */
#include "platform/Wallpaper.h"

#include "platform/ScrollBox.h"

#include <QEvent>
#include <QPainter>

namespace mq {

TMDIWallpaper::TMDIWallpaper(QWidget* client) : QWidget(client) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  SetFillsParent(this, true);
  if (client) {
    client->installEventFilter(this);
    setGeometry(client->rect());
  }
  lower();
}

void TMDIWallpaper::SetPicture(const QImage& picture) {
  // The picture is held in the same format as the image Render paints into.
  picture_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
  update();
}

void TMDIWallpaper::SetColor(const QColor& c) {
  color_ = c;
  update();
}

bool TMDIWallpaper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    // Lowered again so that children added to the client since stay above it.
    lower();
  }
  return false;
}

void TMDIWallpaper::paintTo(QPainter& p) const {
  p.fillRect(rect(), color_);
  if (picture_.isNull()) return;
  const int tw = picture_.width(), th = picture_.height();
  for (int row = 0, y = 0; y < height(); ++row, y += th) {
    // With a 100-pixel tile, odd rows draw at x = -50, 50, 150 and so on.
    const int shift = (row % 2) ? -tw / 2 : 0;
    for (int x = shift; x < width(); x += tw) p.drawImage(x, y, picture_);
  }
}

QImage TMDIWallpaper::Render() const {
  // A widget of zero size still gives a valid one-pixel image.
  QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  QPainter p(&img);
  paintTo(p);
  return img;
}

void TMDIWallpaper::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintTo(p);
}

}  // namespace mq
