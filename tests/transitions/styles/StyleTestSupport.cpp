/*
 * Builds coded test pictures whose pixels carry their own position, reads a display pixel back to
 * its source, and supplies a seeded generator. Compose makes one frame as the pipeline would: a
 * copy of the old picture, the catalogue style drawn over it, and the whole new picture at
 * progress 100.
 */
#include "StyleTestSupport.h"

namespace mqtest {

QImage CodedNew(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x & 255, y & 255, 0xA0));
  return img;
}

QImage CodedOld(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x & 255, y & 255, 0x30));
  return img;
}

std::optional<QPoint> SourceOf(QRgb p) {
  // Only blue tells the two pictures apart; red and green hold x and y modulo 256, so on pictures
  // wider or taller than 256 the point read back wraps.
  if (qBlue(p) != 0xA0) return std::nullopt;
  return QPoint(qRed(p), qGreen(p));
}

int SeededRandom::Random(int n) {
  state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
  // The state advances before the n check, so every call moves the sequence on, even one with n <=
  // 0.
  if (n <= 0) return 0;
  return int((state_ >> 33) % uint64_t(n));
}

Frame Compose(int style, const QImage& oldPic, const QImage& newPic, int progress, int step,
              mq::IRandom& rng) {
  Frame f;
  f.display = oldPic.copy();
  const mq::StyleInput in{oldPic, newPic, progress, step,
                          mq::FrameGeometry::Compute(newPic.width(), newPic.height(), progress, step), rng};
  f.result = mq::RunCatalogueStyle(style, in, f.display);
  if (progress == 100) f.display = newPic.copy();
  return f;
}

}  // namespace mqtest
