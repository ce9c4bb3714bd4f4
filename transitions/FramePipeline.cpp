/*
 * Builds one transition frame into a display bitmap without any widget. ComposeNewFrame clamps the
 * request and handles style 0 itself, either as an instant switch or a custom drawing. Styles up
 * to 127 go to RunCatalogueStyle. A frame at progress 100 is then overwritten by the new picture,
 * and the rectangles to invalidate are reported. ComposeFrame wraps this as a pure function by
 * first building a display from the old frame.
 */
#include "transitions/FramePipeline.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/Numbers.h"

namespace mq {

TStdRandom::TStdRandom() : engine_(std::random_device{}()) {}

int TStdRandom::Random(int n) {
  // A non-positive n yields 0 without drawing from the engine; otherwise the result lies in
  // 0..n-1.
  if (n <= 0) return 0;
  return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}

QImage AllocateFrame(int width, int height, QRgb fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  QImage img(width, height, QImage::Format_RGB32);
  // Negative sizes clamp to 0 and give a null image without throwing; only a failed allocation of
  // a positive size throws.
  if (width > 0 && height > 0 && img.isNull())
    throw std::runtime_error("Not enough memory for a frame of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels");
  if (!img.isNull()) img.fill(fill);
  return img;
}

void DrawFrameAt00(QImage& dst, const QImage& src) {
  if (dst.isNull() || src.isNull()) return;
  // Each row is width*4 bytes, for example 2560 for a 640-wide bitmap; the painter path uses
  // Source mode, so pixels are replaced rather than blended.
  if (dst.size() == src.size() && dst.format() == src.format() && dst.depth() == 32) {
    const qsizetype row = qsizetype(dst.width()) * 4;
    for (int y = 0; y < dst.height(); ++y) std::memcpy(dst.scanLine(y), src.constScanLine(y), size_t(row));
    return;
  }
  QPainter painter(&dst);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, src);
}

QRect AspectFitted(const QSize& s, const QRect& t) {
  const int sw = s.width(), sh = s.height(), tw = t.width(), th = t.height();
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return QRect(t.topLeft(), QSize(0, 0));
  int w, h;
  // The smaller scale factor wins. For s=400x300 and t=200x200, 200/300 > 200/400, so w=200 and
  // h=MulDiv(300,200,400)=150, placed 25 pixels down.
  if (double(th) / sh > double(tw) / sw) {
    w = MulDiv(sw, tw, sw);
    h = MulDiv(sh, tw, sw);
  } else {
    w = MulDiv(sw, th, sh);
    h = MulDiv(sh, th, sh);
  }
  return QRect(t.left() + (tw - w) / 2, t.top() + (th - h) / 2, w, h);
}

FrameOutcome ComposeNewFrame(const QImage& oldFrame, const QImage& newFrame, QImage& display,
                             const FrameRequest& request) {
  FrameOutcome out;
  const int p = std::clamp(request.progress, 0, 100);
  out.progress = p;
  // Styles above 127 return composed=false with the clamped progress, an untouched display and no
  // invalidations.
  if (request.style > 127) return out;
  out.composed = true;
  const int W = newFrame.width(), H = newFrame.height();
  const QRect whole(0, 0, W, H);
  if (W <= 0 || H <= 0) {
    out.invalidations.push_back(whole);
    return out;
  }

  if (request.style == 0) {
    if (request.customDraw) {
      request.customDraw(newFrame, display);
      // A handler that replaced the bitmap gets it back at the picture's size.
      if (display.size() != newFrame.size() || display.format() != QImage::Format_RGB32) {
        QImage fixed = AllocateFrame(W, H, 0xFF000000u);
        {
          QPainter painter(&fixed);
          painter.drawImage(0, 0, display);
        }
        display = fixed;
      }
    } else if (request.reverse) {
      out.progress = 0;  // the old picture, already in the display, is the end of a reverse run
    } else {
      out.progress = 100;
    }
    // With a custom drawing the clamped request progress stands, so at 100 the new picture is
    // copied over whatever the handler drew.
    if (out.progress == 100) DrawFrameAt00(display, newFrame);
    out.invalidations.push_back(whole);
    return out;
  }

  TStdRandom fallback;
  IRandom& rng = request.rng ? *request.rng : fallback;
  const int step = std::clamp(request.step, 1, 100);
  StyleInput in{oldFrame, newFrame, p, step, FrameGeometry::Compute(W, H, p, step), rng};
  StyleResult r = RunCatalogueStyle(request.style, in, display);
  if (p == 100) DrawFrameAt00(display, newFrame);
  out.invalidations = std::move(r.earlyInvalidations);
  // A null rectangle from the style means the whole picture.
  out.invalidations.push_back(r.invalidate.isNull() ? whole : r.invalidate);
  return out;
}

QImage ComposeFrame(const QImage& oldFrame, const QImage& newFrame, int style, int progress, int step,
                    IRandom& rng) {
  // Any part of the display that the old frame does not cover stays black.
  QImage display = AllocateFrame(newFrame.width(), newFrame.height(), 0xFF000000u);
  DrawFrameAt00(display, oldFrame.convertToFormat(QImage::Format_RGB32));
  FrameRequest req;
  req.style = style;
  req.progress = progress;
  req.step = step;
  req.rng = &rng;
  ComposeNewFrame(oldFrame, newFrame, display, req);
  return display;
}

}  // namespace mq
