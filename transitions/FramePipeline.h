#pragma once
// One frame of a transition, without any widget: the display bitmap holds the
// old picture on entry and receives the frame at the given progress. The
// transition control calls ComposeNewFrame between its own events; tests and
// benchmarks call ComposeFrame directly.
#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "transitions/StyleCatalogue.h"

namespace mq {

// The default random source: a Mersenne twister seeded from the system.
class TStdRandom : public IRandom {
 public:
  TStdRandom();
  explicit TStdRandom(uint32_t seed) : engine_(seed) {}
  int Random(int n) override;
 private:
  std::mt19937 engine_;
};

// Draws one frame of style 0 in place of the instant switch:
// (new frame, display bitmap); the display bitmap holds the old picture.
using TCustomFrameDraw = std::function<void(const QImage& newFrame, QImage& display)>;

struct FrameRequest {
  int style = 0;      // 0..255; above 127 draws nothing
  int progress = 0;   // 0..100
  int step = 1;       // 1..100
  bool reverse = false;
  IRandom* rng = nullptr;        // the default source when none is given
  TCustomFrameDraw customDraw;   // style 0 only
};

struct FrameOutcome {
  // False for styles above 127: the display keeps the old picture, nothing is
  // invalidated and no after-frame event follows.
  bool composed = false;
  // The progress the control takes after the frame. Style 0 without a custom
  // drawing jumps to the end of the run: 100 forward (the new picture shows),
  // 0 in reverse (the old picture shows).
  int progress = 0;
  // Rectangles of the picture to invalidate, in order: copies made before the
  // last one, then the last one (the whole picture for most styles).
  std::vector<QRect> invalidations;
};

// Steps 3 to 6 of a frame: geometry, the style's own part, the finish.
// display must hold the old picture, at the new frame's size, on entry.
FrameOutcome ComposeNewFrame(const QImage& oldFrame, const QImage& newFrame, QImage& display,
                             const FrameRequest& request);

// Copies src onto dst at (0, 0): row by row when both are 32-bit bitmaps of
// one size, else through a painter.
void DrawFrameAt00(QImage& dst, const QImage& src);

// The whole frame as a pure function: a copy of the old frame with the new
// one composed over it by style at progress.
QImage ComposeFrame(const QImage& oldFrame, const QImage& newFrame, int style, int progress, int step,
                    IRandom& rng);

// A Format_RGB32 bitmap of the given size filled with colour; throws
// std::runtime_error when it cannot be allocated.
QImage AllocateFrame(int width, int height, QRgb fill);

// The rectangle of size s fitted into target t keeping s's aspect ratio,
// centred in t. Empty (at t's top-left corner) when s or t is empty.
QRect AspectFitted(const QSize& s, const QRect& t);

}  // namespace mq
