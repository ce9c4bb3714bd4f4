#include "platform/GradProgress.h"

#include <gtest/gtest.h>

using namespace mq;

TEST(GradProgress, SettersFollowTheirRules) {
  TGradProgress g;
  EXPECT_EQ(g.width(), 150);
  EXPECT_EQ(g.height(), 16);
  EXPECT_EQ(g.Position(), 0);
  EXPECT_EQ(g.MaxValue(), 100);
  EXPECT_EQ(g.StartColor(), 0xFF0000u);
  EXPECT_EQ(g.EndColor(), 255u);
  g.SetPosition(150);
  EXPECT_EQ(g.Position(), 0);
  g.SetPosition(-1);
  EXPECT_EQ(g.Position(), 0);
  g.SetPosition(80);
  g.SetMaxValue(50);
  EXPECT_EQ(g.Position(), 50);
  g.SetMaxValue(100);
  g.SetPosition(100);
  g.Stepit();
  EXPECT_EQ(g.Position(), 100);
  TGradProgress narrow;
  narrow.resize(20, 16);
  narrow.SetBevelWidth(10);  // 16 < 20: refused
  EXPECT_EQ(narrow.BevelWidth(), 1);
  narrow.SetBevelWidth(8);
  EXPECT_EQ(narrow.BevelWidth(), 8);
}

TEST(GradProgress, FillWidthAndPercentText) {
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
  g.SetEndColor(0x0000FF);         // red in the low byte
  g.SetBackColor(0x00FF00);        // lime
  g.SetPosition(50);               // a = 50
  const QImage img = g.Render();
  // Column 2 is the first inside the 1-pixel bevel: 255 * 2 / 50 rounded = 10.
  EXPECT_EQ(QColor(img.pixel(2, 10)), QColor(10, 0, 0));
  EXPECT_EQ(QColor(img.pixel(50, 10)), QColor(255, 0, 0));   // column a: EndColor
  EXPECT_EQ(QColor(img.pixel(70, 10)), QColor(0, 255, 0));   // after a: BackColor
  EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(128, 128, 128)); // lowered bevel: gray top-left
  EXPECT_EQ(QColor(img.pixel(99, 19)), QColor(255, 255, 255));
}

TEST(GradProgress, WideBevelLeavesNoInsideWithoutFailing) {
  TGradProgress g;
  g.resize(6, 4);
  g.SetBevelWidth(1);
  g.SetPosition(100);
  EXPECT_FALSE(g.Render().isNull());
}
