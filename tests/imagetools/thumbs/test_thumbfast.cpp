// The thumbnail's fast road: JPEG pictures decoded scaled down in the decoder
// must give thumbnails within 2 per channel of those made from the whole
// picture for photographs (and within 3 for hard line drawings), at sizes
// that do not divide evenly.
#include "imagetools/thumbs/ThumbExport.h"

#include "imaging/Graphic.h"
#include "imaging/PlatformGraphics.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace mq;
using mqtest::TempFolder;

namespace {

// Content like a photograph: smooth light, soft shapes and fine grain; or
// hard edges and thin lines, the worst case for a reduced decode.
QImage Photo(int w, int h, bool hardEdges, uint32_t seed) {
  std::mt19937 gen(seed);
  QImage img(w, h, QImage::Format_RGB32);
  std::vector<int> colR(static_cast<size_t>(w)), colG(colR), rowR(static_cast<size_t>(h)), rowG(rowR);
  for (int x = 0; x < w; ++x) {
    colR[size_t(x)] = int(200.0 * x / w);
    colG[size_t(x)] = int(30 * std::cos(7.0 * x / w));
  }
  for (int y = 0; y < h; ++y) {
    rowR[size_t(y)] = int(40 * std::sin(9.0 * y / h));
    rowG[size_t(y)] = int(180.0 * y / h);
  }
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int grain = int(gen() % 13) - 6;
      row[x] = qRgb(std::clamp(colR[size_t(x)] + rowR[size_t(y)] + grain, 0, 255),
                    std::clamp(rowG[size_t(y)] + colG[size_t(x)] + grain, 0, 255),
                    std::clamp(120 + (x + y) * 100 / (w + h) + grain, 0, 255));
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, !hardEdges);
  for (int i = 0; i < 12; ++i) {
    p.setPen(hardEdges ? QPen(QColor(int(gen() % 256), int(gen() % 256), int(gen() % 256)), 1 + gen() % 3)
                       : Qt::NoPen);
    p.setBrush(QColor(int(gen() % 256), int(gen() % 256), int(gen() % 256), hardEdges ? 255 : 120));
    p.drawEllipse(QPoint(int(gen() % uint32_t(w)), int(gen() % uint32_t(h))), int(w / 12 + gen() % uint32_t(w / 6)),
                  int(h / 12 + gen() % uint32_t(h / 6)));
  }
  return img;
}

int MaxChannelDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

}  // namespace

TEST(ThumbFast, ScaledDecodeKeepsTheSmallestScaleAboveTheBound) {
  TempFolder tmp;
  QByteArray jpg;
  ASSERT_TRUE(EncodeJpeg(Photo(1601, 1203, false, 1), 90, jpg, nullptr));
  struct Case {
    QSize atLeast, want;
  };
  // n / 8 of each side, rounded up by the decoder.
  const Case cases[] = {{{600, 600}, {801, 602}},   {{200, 150}, {201, 151}},     {{202, 150}, {401, 301}},
                        {{402, 10}, {801, 602}},   {{1601, 1}, {1601, 1203}},   {{5000, 5000}, {1601, 1203}},
                        {{}, {1601, 1203}}};
  for (const Case& c : cases) {
    QImage out;
    QSize full;
    ASSERT_TRUE(DecodeJpegAtLeast(jpg, c.atLeast, out, &full, nullptr));
    EXPECT_EQ(out.size(), c.want) << c.atLeast.width() << "x" << c.atLeast.height();
    EXPECT_EQ(full, QSize(1601, 1203));
  }
  QImage out;
  QString error;
  EXPECT_FALSE(DecodeJpegAtLeast("not a picture", QSize(10, 10), out, nullptr, &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(ThumbFast, ThumbnailsWithinTwoOfTheWholePicture) {
  TempFolder tmp;
  struct Case {
    int w, h;
    bool hard;
    int boxW, boxH;
    bool proportional;
  };
  const Case cases[] = {
      // Decoded at 1/8, 2/8, 4/8 and 8/8 of the size, with the bound met
      // closely and loosely.
      {2000, 1500, true, 12, 12, true}, {2001, 1503, false, 20, 20, true}, {1503, 2001, true, 40, 40, true}, {2000, 1500, true, 60, 60, false},
      {1600, 1200, false, 97, 61, true}, {1203, 907, true, 75, 50, true},  {640, 480, false, 150, 150, true},
      {1999, 1001, true, 30, 20, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString file = tmp.file(QStringLiteral("p%1.jpg").arg(n++));
    QByteArray jpg;
    ASSERT_TRUE(EncodeJpeg(Photo(c.w, c.h, c.hard, uint32_t(n)), 90, jpg, nullptr));
    ASSERT_TRUE(mqtest::WriteFile(file, jpg));
    TOptRec opt;
    opt.Width = c.boxW;
    opt.Height = c.boxH;
    opt.Proportional = c.proportional;
    QSize full;
    QSizeF extent;
    const QImage reduced = LoadThumbPicture(file, QSize(c.boxW, c.boxH), &full, &extent);
    const QImage whole = LoadPicture(file);
    ASSERT_FALSE(reduced.isNull());
    ASSERT_EQ(full, whole.size());
    const QSize size = ThumbSize(full, opt);
    for (int style : {10, 0, 3}) {
      const QImage fast = MakeThumbnail(reduced, size, style, clBlack, extent);
      const QImage slow = MakeThumbnail(whole, size, style, clBlack);
      ASSERT_EQ(fast.size(), slow.size());
      // Photographs stay within 2; drawings of one-pixel lines in pure
      // colours, the worst case for a reduced decode, within 3.
      EXPECT_LE(MaxChannelDifference(fast, slow), c.hard ? 3 : 2)
          << c.w << "x" << c.h << (c.hard ? " hard" : " soft") << " into " << size.width() << "x" << size.height()
          << " style " << style << " (decoded at " << reduced.width() << "x" << reduced.height() << ")";
    }
  }
}
