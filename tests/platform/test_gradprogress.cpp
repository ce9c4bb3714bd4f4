/*
 * Checks the gradient progress bar: how its setters clamp or refuse values, how the filled width
 * and percent text follow from size, maximum and position, which colours Render paints where, and
 * that the percentage text keeps a readable contrast against both the fill and the back. Each test
 * builds its own bar, so no state is shared between them.
 */
#include "platform/GradProgress.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mq;

TEST(GradProgress, SettersFollowTheirRules) {
  TGradProgress g;
  EXPECT_EQ(g.width(), 150);
  EXPECT_EQ(g.height(), 16);
  EXPECT_EQ(g.Position(), 0);
  EXPECT_EQ(g.MaxValue(), 100);
  EXPECT_EQ(g.StartColor(), 0xFF0000u);
  EXPECT_EQ(g.EndColor(), 255u);
  // A position beyond MaxValue, or below zero, is refused and leaves the old one; lowering
  // MaxValue below the position pulls the position down to it.
  g.SetPosition(150);
  EXPECT_EQ(g.Position(), 0);
  g.SetPosition(-1);
  EXPECT_EQ(g.Position(), 0);
  g.SetPosition(80);
  g.SetMaxValue(50);
  EXPECT_EQ(g.Position(), 50);
  g.SetMaxValue(100);
  g.SetPosition(100);
  // At MaxValue a step leaves the position where it is.
  g.Stepit();
  EXPECT_EQ(g.Position(), 100);
  TGradProgress narrow;
  narrow.resize(20, 16);
  narrow.SetBevelWidth(10);  // 16 < 20: refused
  EXPECT_EQ(narrow.BevelWidth(), 1);
  // At height 16 a bevel of 8 is accepted where 10 was not.
  narrow.SetBevelWidth(8);
  EXPECT_EQ(narrow.BevelWidth(), 8);
}

TEST(GradProgress, FillWidthAndPercentText) {
  // The fill is width * pos / max, truncated: 200 * 33 / 100 = 66. A zero maximum gives -1, and a
  // zero width gives 0.
  const struct { int width, max, pos, fill; const char* text; } cases[] = {
      {150, 100, 0, 0, "0%"}, {150, 100, 100, 150, "100%"}, {150, 100, 50, 75, "50%"},
      {150, 0, 0, -1, "0%"},  {0, 100, 50, 0, "0%"},        {200, 100, 33, 66, "33%"}};
  for (const auto& c : cases) {
    TGradProgress g;
    g.resize(c.width, 16);
    g.SetMaxValue(c.max);
    g.SetPosition(c.pos);
    EXPECT_EQ(g.FilledWidth(), c.fill) << c.width << "/" << c.max << "/" << c.pos;
    EXPECT_EQ(g.PercentText(), QString(c.text));
    const QImage img = g.Render();  // must not crash at width 0 or MaxValue 0
    EXPECT_FALSE(img.isNull());
  }
}

TEST(GradProgress, RenderShowsTheGradientOverTheFilledPart) {
  TGradProgress g;
  g.resize(100, 20);
  g.SetShowPercent(false);
  g.SetStartColor(0x000000);       // black
  // Colours take red from the low byte, so 0xFF0000 is blue.
  g.SetEndColor(0x0000FF);         // red in the low byte
  g.SetBackColor(0x00FF00);        // lime
  g.SetPosition(50);               // a = 50
  const QImage img = g.Render();
  // Column 2 is the first inside the 1-pixel bevel: 255 * 2 / 50 rounded = 10.
  EXPECT_EQ(QColor(img.pixel(2, 10)), QColor(10, 0, 0));
  EXPECT_EQ(QColor(img.pixel(50, 10)), QColor(255, 0, 0));   // column a: EndColor
  EXPECT_EQ(QColor(img.pixel(70, 10)), QColor(0, 255, 0));   // after a: BackColor
  // The lowered bevel is gray at the top-left and white at the bottom-right.
  EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(128, 128, 128)); // lowered bevel: gray top-left
  EXPECT_EQ(QColor(img.pixel(99, 19)), QColor(255, 255, 255));
}

// A 6 by 4 bar with a 1-pixel bevel and a full position still renders an image.
TEST(GradProgress, WideBevelLeavesNoInsideWithoutFailing) {
  TGradProgress g;
  g.resize(6, 4);
  g.SetBevelWidth(1);
  g.SetPosition(100);
  EXPECT_FALSE(g.Render().isNull());
}

TEST(GradProgress, PercentageReadsOnEveryPartOfTheBar) {
  // The colours of the forms that show the percentage, empty, across the
  // fill's edge and full; the font is white, as those forms set it.
  struct Case {
    const char* name;
    TColor start, end;
    int width, height, position;
  };
  const Case cases[] = {
      {"library editor, empty", 0xFF8080, clNavy, 300, 18, 0},
      {"library editor, half", 0xFF8080, clNavy, 300, 18, 50},
      {"library editor, full", 0xFF8080, clNavy, 300, 18, 100},
      {"web export, empty", clNavy, 0xE6D8AD, 300, 16, 0},
      {"web export, half", clNavy, 0xE6D8AD, 300, 16, 50},
      {"web export, full", clNavy, 0xE6D8AD, 300, 16, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGradProgress g;
    g.resize(c.width, c.height);
    g.SetStartColor(c.start);
    g.SetEndColor(c.end);
    g.SetPosition(c.position);
    const QImage with = g.Render();
    g.SetShowPercent(false);
    const QImage without = g.Render();
    // The text's pixels, split by what lies below them: the fill or the back.
    const int fill = g.FilledWidth();
    double best[2] = {0, 0};
    int count[2] = {0, 0};
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x) {
        // Only pixels that the percentage changes are text; comparing both renders also keeps the
        // bevel and gradient out of the count.
        if (with.pixel(x, y) == without.pixel(x, y)) continue;
        // Column fill counts as fill, since that column is drawn in EndColor.
        const int part = x <= fill ? 0 : 1;
        ++count[part];
        best[part] = std::max(best[part], ContrastRatio(with.pixel(x, y), without.pixel(x, y)));
      }
    ASSERT_GT(count[0] + count[1], 20) << "no text drawn";
    for (int part = 0; part < 2; ++part)
      if (count[part] > 8) EXPECT_GE(best[part], kReadableContrast) << (part ? "over the back" : "over the fill");
  }
}

TEST(GradProgress, ReadableInkKeepsAColourThatReads) {
  EXPECT_EQ(ReadableInk(qRgb(255, 255, 255), qRgb(0, 0, 128)), qRgb(255, 255, 255));
  // Ink with too little contrast is swapped for black or white, whichever reads: white on light
  // gray becomes black, black on near-black becomes white.
  EXPECT_EQ(ReadableInk(qRgb(255, 255, 255), qRgb(240, 240, 240)), qRgb(0, 0, 0));
  EXPECT_EQ(ReadableInk(qRgb(0, 0, 0), qRgb(20, 20, 20)), qRgb(255, 255, 255));
  EXPECT_NEAR(ContrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0, 1e-9);
}
