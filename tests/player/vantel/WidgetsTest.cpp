// The players' platform widgets: the RTF reader, the caption strip, the tiled
// backdrop and the wave playback hook.
#include "platform/RichText.h"
#include "platform/TextAnim.h"
#include "platform/VideoPlayback.h"
#include "platform/Wallpaper.h"
#include "support/TestSupport.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

namespace {

// One stretch of text with a single character format, as gathered by Runs; the fields mirror what
// the RTF test checks.
struct TextRun {
  QString text;
  bool bold, italic, underline;
  double points;
  QColor color;  // invalid: default foreground
};

// Walks every block and, within it, every fragment, so each entry is a maximal run of text sharing
// one char format; runs are found later by exact text.
std::vector<TextRun> Runs(const QTextDocument& doc) {
  std::vector<TextRun> runs;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat c = f.charFormat();
      // The colour is kept only when the format sets a foreground brush, so text left in the
      // default colour gives an invalid QColor rather than black.
      runs.push_back({f.text(), c.fontWeight() == QFont::Bold, c.fontItalic(), c.fontUnderline(), c.fontPointSize(),
                      c.hasProperty(QTextFormat::ForegroundBrush) ? c.foreground().color() : QColor()});
    }
  return runs;
}

TEST(RtfReader, TextParagraphsAndCharacterFormats) {
  QTextDocument doc;
  QString error;
  ASSERT_TRUE(mq::ReadRtf(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "{\\*\\generator Some Writer;}\\f0\\fs20 Plain {\\b bold} {\\i\\cf2 blue italic}\\par"
      "\\ul under\\ulnone  \\fs40 big \\cf1 red\\plain  caf\\'e9 \\u8364? \\{x\\}\\par}",
      doc, &error))
      << error.toStdString();
  EXPECT_EQ(doc.toPlainText().toStdString(), "Plain bold blue italic\nunder big red caf\u00e9 \u20ac {x}\n");
  const auto runs = Runs(doc);
  // Returns the first run whose text matches exactly; if none matches it records a failure and
  // returns an empty TextRun so the remaining checks still run.
  auto find = [&](const QString& t) {
    for (const TextRun& r : runs)
      if (r.text == t) return r;
    ADD_FAILURE() << "no run " << t.toStdString();
    return TextRun{};
  };
  EXPECT_TRUE(find("bold").bold);
  EXPECT_FALSE(find("Plain ").bold);
  EXPECT_EQ(find("Plain ").points, 10);
  const TextRun blue = find("blue italic");
  EXPECT_TRUE(blue.italic);
  EXPECT_EQ(blue.color, QColor(0, 0, 255));
  EXPECT_TRUE(find("under").underline);
  EXPECT_EQ(find("big ").points, 20);
  EXPECT_EQ(find("red").color, QColor(255, 0, 0));
  EXPECT_FALSE(find("red").underline);
}

// A hundred thousand open groups must be refused with a message rather than followed.
TEST(RtfReader, RefusesNonRtfAndSurvivesHostileNesting) {
  QTextDocument doc;
  EXPECT_FALSE(mq::ReadRtf("plain text", doc));
  QString error;
  EXPECT_FALSE(mq::ReadRtf("{\\rtf1" + QByteArray(100000, '{'), doc, &error));
  EXPECT_FALSE(error.isEmpty());
  // Unbalanced closing groups and a cut-off escape read what is there.
  EXPECT_TRUE(mq::ReadRtf("{\\rtf1 a}}} b\\'", doc));
  EXPECT_EQ(doc.toPlainText(), "a b");
}

TEST(RichView, LoadsRtfOrPlainText) {
  mqtest::TempFolder dir;
  ASSERT_TRUE(mqtest::WriteFile(dir.file("a.rtf"), "{\\rtf1 Hello\\par World}"));
  // The single byte 0xE9 must come out as é.
  ASSERT_TRUE(mqtest::WriteFile(dir.file("b.txt"), "caf\xe9 plain"));  // Windows-1252
  mq::TRichView view;
  EXPECT_TRUE(view.isReadOnly());
  ASSERT_TRUE(view.LoadFromFile(dir.file("a.rtf")));
  EXPECT_EQ(view.toPlainText(), "Hello\nWorld");
  ASSERT_TRUE(view.LoadFromFile(dir.file("b.txt")));
  EXPECT_EQ(view.toPlainText(), QString::fromUtf8("caf\u00e9 plain"));
  QString error;
  EXPECT_FALSE(view.LoadFromFile(dir.file("missing.rtf"), &error));
  EXPECT_FALSE(error.isEmpty());
}

// Each style is rendered once, then advanced up to 200 steps or until it reports rest; the wave
// never rests, so for it the loop always takes all 200 steps.
TEST(CaptionStrip, StylesAnimateAndSettle) {
  for (auto style : {mq::TTextAnimStyle::taAll, mq::TTextAnimStyle::taWind, mq::TTextAnimStyle::taRandom,
                     mq::TTextAnimStyle::taWave}) {
    SCOPED_TRACE(int(style));
    mq::TTextAnimator strip;
    strip.resize(300, 44);
    strip.SetColor(Qt::black);
    strip.SetTextColor(Qt::white);
    strip.SetStyle(style);
    strip.SetText("Caption text");
    strip.SetActive(true);
    const QImage first = strip.Render();
    for (int i = 0; i < 200 && !strip.Settled(); ++i) strip.Advance();
    const QImage later = strip.Render();
    EXPECT_NE(first, later);  // the text moved or appeared
    if (style != mq::TTextAnimStyle::taWave) {
      EXPECT_TRUE(strip.Settled());
      strip.Advance();
      EXPECT_EQ(strip.Render(), later);  // at rest
    }
    if (style == mq::TTextAnimStyle::taRandom) {
      // The letters that blow in and those that pop up end in the same places.
      mq::TTextAnimator wind;
      wind.resize(300, 44);
      wind.SetColor(Qt::black);
      wind.SetTextColor(Qt::white);
      wind.SetText("Caption text");
      while (!wind.Settled()) wind.Advance();
      EXPECT_EQ(wind.Render(), later);
    }
    if (style == mq::TTextAnimStyle::taWave) {
      strip.Advance();
      EXPECT_NE(strip.Render(), later);  // the wave never rests
    }
  }
}

TEST(Backdrop, TilesInZigzagRows) {
  QWidget client;
  client.resize(40, 20);
  client.show();
  mq::TMDIWallpaper wall(&client);
  EXPECT_EQ(wall.size(), client.size());
  // A 10 x 10 tile on a 40 x 20 client gives two rows; with the second row shifted by 5 pixels, x
  // = 2 there falls in the red right half of a tile and x = 7 in the blue left half of the next.
  QImage tile(10, 10, QImage::Format_RGB32);
  tile.fill(Qt::red);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 5; ++x) tile.setPixel(x, y, qRgb(0, 0, 255));  // left half blue
  wall.SetPicture(tile);
  const QImage img = wall.Render();
  EXPECT_EQ(img.pixel(2, 2), qRgb(0, 0, 255));   // first row starts with a whole tile
  EXPECT_EQ(img.pixel(7, 2), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(2, 12), qRgb(255, 0, 0));  // second row shifted by half a tile
  EXPECT_EQ(img.pixel(7, 12), qRgb(0, 0, 255));
  client.resize(60, 30);
  // The backdrop follows its client's size.
  EXPECT_EQ(wall.size(), QSize(60, 30));
}

TEST(WavePlayback, HookReplacesThePlaying) {
  QStringList played;
  // The hook sees every file and its result becomes PlayWaveSync's result.
  mq::SetWavePlayer([&](const QString& f) {
    played << f;
    return f.endsWith(".wav");
  });
  EXPECT_TRUE(mq::PlayWaveSync("/show/ding.wav"));
  EXPECT_FALSE(mq::PlayWaveSync("/show/bad.xyz"));
  // Clearing the hook keeps this recording lambda, which refers to a local list, from outliving
  // the test.
  mq::SetWavePlayer({});
  EXPECT_EQ(played, (QStringList{"/show/ding.wav", "/show/bad.xyz"}));
}

}  // namespace
