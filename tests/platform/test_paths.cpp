#include "platform/Paths.h"
#include "platform/Dialogs.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace mq;

TEST(Paths, BareNameSplitsOnBothSeparators) {
  const struct { const char* in; const char* out; } cases[] = {
      {"C:\\pics\\a.jpg", "a.jpg"}, {"/home/sam/b.png", "b.png"}, {"c.gif", "c.gif"},
      {"mixed/dir\\d.bmp", "d.bmp"}, {"trailing/", ""},          {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(BareName(c.in), QString(c.out)) << c.in;
  EXPECT_EQ(ExtractFileExt("C:\\x.y\\photo.JPG"), ".JPG");
  EXPECT_EQ(ExtractFileExt("noext"), "");
  EXPECT_EQ(ChangeFileExt("/a.b/c.scr", ".tmp"), "/a.b/c.tmp");
  EXPECT_EQ(ChangeFileExt("/a.b/c", ".tmp"), "/a.b/c.tmp");
}

TEST(Paths, ConfinedJoinRefusesEverythingThatLeavesTheFolder) {
  const char* refused[] = {"../x", "/etc/x", "a/../../x", "C:\\x", "", ".", "..", "a/..", "\\\\srv\\x",
                           "c:x", "a\\..\\..\\y", "x\ny", "./x"};
  for (const char* r : refused) EXPECT_FALSE(ConfinedJoin("/base", QString::fromUtf8(r)).has_value()) << r;
  const struct { const char* in; const char* out; } accepted[] = {
      {"a.jpg", "/base/a.jpg"}, {"sub/b.png", "/base/sub/b.png"}, {"sub\\c.png", "/base/sub/c.png"},
      {"..a", "/base/..a"},     {"a..b", "/base/a..b"}};
  for (const auto& a : accepted) EXPECT_EQ(ConfinedJoin("/base/", a.in).value_or("refused"), QString(a.out)) << a.in;
}

TEST(Paths, PlainFileNames) {
  EXPECT_TRUE(IsPlainFileName("a.jpg"));
  EXPECT_TRUE(IsPlainFileName("..a"));
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a\tb"}) EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  EXPECT_FALSE(IsPlainFileName(QString(QChar(0)) + "x"));
}

TEST(Paths, CaseInsensitiveLookupFindsTheRealName) {
  mqtest::TempFolder t;
  ASSERT_TRUE(mqtest::WriteFile(t.file("IMG/Options.ini"), "x"));
  EXPECT_EQ(FindFileCI(t.path(), "img"), t.path() + "/IMG");
  EXPECT_EQ(FindPathCI(t.path(), "img/options.INI"), t.path() + "/IMG/Options.ini");
  EXPECT_EQ(FindFileCI(t.path(), "missing"), "");
  EXPECT_EQ(FindFileCI(t.path(), "../x"), "");
  EXPECT_EQ(FindPathCI(t.path(), "img/../IMG/Options.ini"), "");
  // The exact name wins over a folded one.
  ASSERT_TRUE(mqtest::WriteFile(t.file("IMG/options.ini"), "y"));
  EXPECT_EQ(FindPathCI(t.path(), "IMG/options.ini"), t.path() + "/IMG/options.ini");
}

TEST(Paths, ShowFilesAreTheirBareNamesInTheShowFolder) {
  mqtest::TempFolder t;
  ASSERT_TRUE(mqtest::WriteFile(t.file("show/IMG/red.tga"), "inside"));
  ASSERT_TRUE(mqtest::WriteFile(t.file("show/secret.tga"), "outside"));
  const QString img = t.file("show/IMG");
  const struct { const char* name; QString want; } cases[] = {
      {"red.tga", img + "/red.tga"},
      {"C:\\Shows\\RED.TGA", img + "/red.tga"},
      {"sub/../../Red.Tga", img + "/red.tga"},
      {"../secret.tga", img + "/secret.tga"},  // not there: the load fails naming it
      {"/etc/passwd", img + "/passwd"},
      {"", ""},
      {"a/..", ""},
      {"C:\\Shows\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShowFilePath(img, c.name), c.want) << c.name;
}

// One index of a folder answers every look-up as FindFileCI does for the
// folder as it was read: the exact name first, else the folded one that comes
// first in code-unit order; names that are no plain file names find nothing.
TEST(Paths, FolderIndexAnswersAsFindFileCI) {
  mqtest::TempFolder t;
  for (const char* n : {"Sunset.JPG", "sunset.jpg", "SUNSET.jpg", "Beach.png", "Ünïcode.TGA", ".hidden"})
    ASSERT_TRUE(mqtest::WriteFile(t.file(QStringLiteral("show/") + n), "x"));
  ASSERT_TRUE(QDir().mkpath(t.file("show/Sub")));
  ASSERT_TRUE(QFile::link("nowhere", t.file("show/Dangling.jpg")));
  const QString show = t.file("show");
  const TFolderIndex index(show);
  EXPECT_EQ(index.Folder(), show + "/");
  EXPECT_EQ(index.Count(), 8);
  for (const char* name : {"sunset.jpg", "Sunset.JPG", "SUNSET.JPG", "sUnSeT.jPg", "beach.PNG", "ünïcode.tga",
                           "Ünïcode.tga", "ÜNÏCODE.TGA", ".HIDDEN", "sub", "dangling.JPG", "missing.jpg", "", "..",
                           "../show/Beach.png", "Sub/x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(index.Find(name), FindFileCI(show, name));
  }
  EXPECT_EQ(index.Find("SUNSET.JPG"), show + "/SUNSET.jpg");  // "SUNSET.jpg" < "Sunset.JPG" < "sunset.jpg"
  EXPECT_EQ(index.Find("ünïcode.tga"), "");                   // only ASCII letters fold
  EXPECT_EQ(ShowFilePath(index, "C:\\Pics\\BEACH.PNG"), show + "/Beach.png");
  EXPECT_EQ(ShowFilePath(index, "gone.jpg"), show + "/gone.jpg");
  // The folder as it was read: a file made since is not in the index.
  ASSERT_TRUE(mqtest::WriteFile(t.file("show/Later.jpg"), "x"));
  EXPECT_EQ(index.Find("later.jpg"), "");
  EXPECT_EQ(FindFileCI(show, "later.jpg"), show + "/Later.jpg");
  EXPECT_EQ(TFolderIndex(t.file("none")).Find("a.jpg"), "");
}

TEST(Paths, AsciiCaseOnly) {
  EXPECT_EQ(LowerAscii(QString::fromUtf8("ÄBC.JPG")), QString::fromUtf8("Äbc.jpg"));
  EXPECT_EQ(UpperAscii(QString::fromUtf8("straße")), QString::fromUtf8("STRAßE"));
  EXPECT_TRUE(SameTextAscii("Options.INI", "options.ini"));
}

// Names shown in messages, logs and on a terminal: what would break a line,
// move the text or steer the terminal is made visible; the rest stays.
TEST(Paths, VisibleControlsShowWhatWouldSteerTheText) {
  const struct {
    QString in;
    QString out;
  } cases[] = {
      {"plain name.jpg", "plain name.jpg"},
      {QString::fromUtf8("caf\u00e9 \u20ac\u65e5.jpg"), QString::fromUtf8("caf\u00e9 \u20ac\u65e5.jpg")},
      {"line\nfeed.txt", "line<U+000A>feed.txt"},
      {"tab\tcr\r", "tab<U+0009>cr<U+000D>"},
      {QString("esc") + QChar(0x1b) + "[2J", "esc<U+001B>[2J"},
      {QString("nul") + QChar(0) + "del" + QChar(0x7f), "nul<U+0000>del<U+007F>"},
      {QString("csi") + QChar(0x9b) + "nel" + QChar(0x85), "csi<U+009B>nel<U+0085>"},
      {QString("ls") + QChar(0x2028) + "ps" + QChar(0x2029), "ls<U+2028>ps<U+2029>"},
      {QString("rlo") + QChar(0x202e) + "gpj.exe", "rlo<U+202E>gpj.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VisibleControls(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(VisibleControls(c.out), c.out);  // showing twice changes nothing
  }
}

// A message that lists names shows ten of them, made visible, and counts the rest.
TEST(Paths, ListMessageShowsTenVisibleNames) {
  QStringList names{"first\nsecond.txt"};
  for (int i = 1; i < 12; ++i) names << QStringLiteral("n%1.jpg").arg(i);
  const QString m = ListMessage("Heading:", names);
  const QStringList lines = m.split(u'\n');
  ASSERT_EQ(lines.size(), 12);
  EXPECT_EQ(lines[0], "Heading:");
  EXPECT_EQ(lines[1], "first<U+000A>second.txt");
  EXPECT_EQ(lines[10], "n9.jpg");
  EXPECT_EQ(lines[11], "(and 2 more)");
}

// Without a screen a message box is lines on standard error: its line
// breaks stay, any other control character of the caption or the text (a
// show's caption, a name from a received file) is shown made visible.
TEST(Paths, HeadlessBoxesReachTheTerminalAsTheirOwnLines) {
  const struct {
    QString title, text, line;
  } cases[] = {
      {"Trip", "one\ntwo", "Trip: one\ntwo\n"},
      {"Trip", "one\n\rtwo\r\nthree", "Trip: one\ntwo\nthree\n"},
      {"Trip", "red\x1b[31mred", "Trip: red<U+001B>[31mred\n"},
      {"Trip", "over\rwritten", "Trip: over<U+000D>written\n"},
      {"Trip", "a\tb\x07", "Trip: a<U+0009>b<U+0007>\n"},
      {"\x1b]0;title\x07", "x", "<U+001B>]0;title<U+0007>: x\n"},
      {"T\nrip", QString::fromUtf8("a\u202eb"), "T<U+000A>rip: a<U+202E>b\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(VisibleControls(c.text).toStdString());
    QString err;
    {
      mqtest::StandardErrorCapture capture;
      Dialogs().Message(nullptr, c.title, c.text, MsgType::Custom, mbOK);
      err = capture.Text();
    }
    EXPECT_EQ(err, c.line);
  }
}
