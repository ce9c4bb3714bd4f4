#pragma once
// Pictures, a seeded generator and a stand-in for the frame pipeline for the
// style catalogue tests.
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <optional>
#include <vector>

#include "transitions/StyleCatalogue.h"

namespace mqtest {

// New picture: every pixel names its own position (red = x, green = y,
// blue = 0xA0), so the source of a display pixel can be read back.
QImage CodedNew(int w, int h);
// Old picture: blue 0x30 and the position as well, distinct from every new pixel.
QImage CodedOld(int w, int h);
// Where a display pixel of a coded picture came from: nullopt for the old picture.
std::optional<QPoint> SourceOf(QRgb pixel);

// A small linear congruential generator; two with the same seed agree.
class SeededRandom : public mq::IRandom {
 public:
  explicit SeededRandom(uint32_t seed) : state_(seed) {}
  int Random(int n) override;
 private:
  uint64_t state_;
};

// Always the same answer (clamped to n - 1).
class FixedRandom : public mq::IRandom {
 public:
  explicit FixedRandom(int v) : v_(v) {}
  int Random(int n) override { return n <= 0 ? 0 : (v_ < n ? v_ : n - 1); }
 private:
  int v_;
};

struct Frame {
  QImage display;
  mq::StyleResult result;
};

// One frame as the pipeline composes it: the old picture, the style, and at
// progress 100 the whole new picture.
Frame Compose(int style, const QImage& oldPic, const QImage& newPic, int progress, int step,
              mq::IRandom& rng);

}  // namespace mqtest
