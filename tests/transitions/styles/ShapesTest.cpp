// The shared pieces: the stretching copy and the coverage mask.
#include <gtest/gtest.h>

#include <string>

#include "StyleTestSupport.h"
#include "transitions/styles/CoverageMask.h"
#include "transitions/styles/StretchCopy.h"

using namespace mq;
using namespace mqtest;

namespace {

// The columns of row 0 of dst after copying a 1-row strip: the source x of
// each pixel, or -1 where the old picture stayed.
std::vector<int> CopiedColumns(int srcW, SRect src, int dstW, SRect dst) {
  const QImage from = CodedNew(srcW, 1);
  QImage to = CodedOld(dstW, 1);
  StretchCopy(from, src, to, dst);
  std::vector<int> out;
  for (int x = 0; x < dstW; ++x) {
    const auto s = SourceOf(to.pixel(x, 0));
    out.push_back(s ? s->x() : -1);
  }
  return out;
}

std::string MaskText(const CoverageMask& m) {
  std::string s;
  for (int y = 0; y < m.Height(); ++y) {
    for (int x = 0; x < m.Width(); ++x) s += m.At(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

}  // namespace

TEST(StretchCopy, ColumnTables) {
  struct Case {
    const char* what;
    int srcW;
    SRect src;
    int dstW;
    SRect dst;
    std::vector<int> want;
  } cases[] = {
      {"same size", 6, {1, 0, 4, 1}, 6, {2, 0, 5, 1}, {-1, -1, 1, 2, 3, -1}},
      {"halved: centres of pairs", 8, {0, 0, 8, 1}, 4, {0, 0, 4, 1}, {1, 3, 5, 7}},
      {"doubled", 3, {0, 0, 3, 1}, 6, {0, 0, 6, 1}, {0, 0, 1, 1, 2, 2}},
      {"three onto five", 3, {0, 0, 3, 1}, 5, {0, 0, 5, 1}, {0, 0, 1, 2, 2}},
      {"mirrored destination", 4, {0, 0, 4, 1}, 4, {4, 0, 0, 1}, {3, 2, 1, 0}},
      {"mirrored source", 4, {4, 0, 0, 1}, 4, {0, 0, 4, 1}, {3, 2, 1, 0}},
      {"both reversed: no mirror", 4, {4, 0, 0, 1}, 4, {4, 0, 0, 1}, {0, 1, 2, 3}},
      {"destination clipped on both sides", 4, {0, 0, 4, 1}, 4, {-2, 0, 6, 1}, {1, 1, 2, 2}},
      {"source beyond the picture keeps the old pixels", 4, {2, 0, 6, 1}, 4, {0, 0, 4, 1}, {2, 3, -1, -1}},
      {"source left of the picture", 4, {-2, 0, 2, 1}, 4, {0, 0, 4, 1}, {-1, -1, 0, 1}},
      {"empty source: no copy", 4, {2, 0, 2, 1}, 4, {0, 0, 4, 1}, {-1, -1, -1, -1}},
      {"empty destination", 4, {0, 0, 4, 1}, 4, {1, 0, 1, 1}, {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(CopiedColumns(c.srcW, c.src, c.dstW, c.dst), c.want) << c.what;
}

TEST(StretchCopy, RowsFollowTheSameRule) {
  const QImage from = CodedNew(2, 4);
  QImage to = CodedOld(2, 4);
  StretchCopy(from, {0, 4, 2, 0}, to, {0, 0, 2, 2});  // rows reversed and halved
  EXPECT_EQ(SourceOf(to.pixel(1, 0)), QPoint(1, 2));
  EXPECT_EQ(SourceOf(to.pixel(0, 1)), QPoint(0, 0));
  EXPECT_FALSE(SourceOf(to.pixel(0, 2)));
}

TEST(CoverageMask, PolygonEdgesAndWinding) {
  struct Case {
    const char* what;
    std::vector<QPoint> pts;
    const char* want;
  } cases[] = {
      {"axis-aligned box is its rectangle", {{1, 1}, {4, 1}, {4, 3}, {1, 3}}, ".....\n.###.\n.###.\n.....\n"},
      {"same box wound the other way", {{1, 1}, {1, 3}, {4, 3}, {4, 1}}, ".....\n.###.\n.###.\n.....\n"},
      // The hypotenuse of (0,0),(4,0),(0,4) runs through the centres with
      // x + y = 3: a right edge, so those pixels stay out.
      {"right triangle", {{0, 0}, {4, 0}, {0, 4}}, "###..\n##...\n#....\n.....\n"},
      // Here the slanted edges are left edges and run through centres.
      {"left edge through centres is in", {{2, 0}, {5, 0}, {5, 4}, {2, 4}, {1, 3}, {1, 1}},
       ".####\n.####\n.####\n.####\n"},
      {"degenerate triangle is empty", {{0, 0}, {4, 0}, {2, 0}}, ".....\n.....\n.....\n.....\n"},
      {"partly outside is clipped", {{-3, -3}, {2, -3}, {2, 2}, {-3, 2}}, "##...\n##...\n.....\n.....\n"},
  };
  for (const Case& c : cases) {
    CoverageMask m(5, 4);
    m.AddPolygon(c.pts);
    EXPECT_EQ(MaskText(m), c.want) << c.what;
  }
  // Twice-wound square: the non-zero rule keeps it filled where even-odd would not.
  CoverageMask twice(4, 4);
  twice.AddPolygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}});
  EXPECT_EQ(MaskText(twice), "####\n####\n####\n####\n");
  // A centre exactly on an edge: (0,0)-(2,2)-(0,4) has its right edge through
  // the centres (0.5, 0.5) and (0.5, 3.5); right edges are out.
  CoverageMask onEdge(2, 4);
  onEdge.AddPolygon({{0, 0}, {1, 1}, {1, 3}, {0, 4}});
  EXPECT_EQ(MaskText(onEdge), "..\n#.\n#.\n..\n");
}

TEST(CoverageMask, RoundedRectangles) {
  // 8 x 8 with 8 x 8 corner ellipses is a disc.
  CoverageMask disc(8, 8);
  disc.AddRoundRect({0, 0, 8, 8}, 8, 8);
  EXPECT_EQ(MaskText(disc),
            "..####..\n.######.\n########\n########\n########\n########\n.######.\n..####..\n");
  // Ellipses larger than the rectangle are clamped to its size.
  CoverageMask clamped(8, 8);
  clamped.AddRoundRect({0, 0, 8, 8}, 100, 30);
  EXPECT_EQ(MaskText(clamped), MaskText(disc));
  // No ellipse: the plain rectangle, with reversed edges exchanged.
  CoverageMask plain(4, 3), rect(4, 3);
  plain.AddRoundRect({3, 2, 1, 0}, 0, 5);
  rect.AddRect({1, 0, 3, 2});
  EXPECT_EQ(MaskText(plain), MaskText(rect));
  EXPECT_EQ(MaskText(rect), ".##.\n.##.\n....\n");
}

TEST(CoverageMask, CombineAndCopyThrough) {
  CoverageMask a(4, 1), b(4, 1);
  a.AddRect({0, 0, 3, 1});
  b.AddRect({2, 0, 4, 1});
  CoverageMask o = a, n = a, x = a;
  o.Or(b);
  n.And(b);
  x.Xor(b);
  EXPECT_EQ(MaskText(o), "####\n");
  EXPECT_EQ(MaskText(n), "..#.\n");
  EXPECT_EQ(MaskText(x), "##.#\n");
  QImage dst = CodedOld(4, 1);
  x.CopyThrough(CodedNew(4, 1), dst);
  EXPECT_EQ(SourceOf(dst.pixel(0, 0)), QPoint(0, 0));
  EXPECT_FALSE(SourceOf(dst.pixel(2, 0)));
  EXPECT_EQ(SourceOf(dst.pixel(3, 0)), QPoint(3, 0));
}
