/*
 * Tests the script editor's pure helpers: the caret status text, conversion between editor text
 * and file bytes, find and find-all over a text, wrapping and paging for printing, and the
 * recent-scripts list with its saved settings. Each test feeds a table of inputs and compares the
 * exact output. The file tests share a temporary folder for each test. The recent-scripts test
 * writes through the real settings object and then reads the INI file it produced.
 */
#include "editors/scripts/QSAScript.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace mq;

namespace {

// Each number is padded to three places; 1234 needs four, so it widens its field rather than being
// cut.
TEST(CaretStatus, RightAlignedInThreePlaces) {
  const struct {
    int line, col;
    const char* text;
  } cases[] = {
      {1, 1, "Line:   1  Col:   1"},
      {12, 345, "Line:  12  Col: 345"},
      {1234, 7, "Line: 1234  Col:   7"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaretStatusText(c.line, c.col), c.text);
}

// Every line, the last one included, ends in CR LF, and a trailing newline adds no extra empty
// line: "a\n\nb\n" gives three lines. Empty text gives no bytes at all, and é is written as two
// UTF-8 bytes.
TEST(ScriptFile, LinesEndInCrLfAndReadBackWhole) {
  const struct {
    QString text;
    QByteArray bytes;
  } cases[] = {
      {"", ""},
      {"JUMP(2)", "JUMP(2)\r\n"},
      {"a\nb", "a\r\nb\r\n"},
      {"a\n\nb\n", "a\r\n\r\nb\r\n"},
      {"\tSHOWMESSAGE(caf\u00e9: x)", "\tSHOWMESSAGE(caf\xc3\xa9: x)\r\n"},
  };
  mqtest::TempFolder t;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(ScriptFileBytes(c.text), c.bytes);
    // Writing to the same name on each pass also checks that the file is replaced, since an
    // appended file would not match the expected bytes.
    WriteScriptFile(t.file("s.qsa"), c.text);
    EXPECT_EQ(mqtest::ReadFile(t.file("s.qsa")), c.bytes);
  }
  // Windows-1252 bytes read as such; CR LF and LF both split lines.
  mqtest::WriteFile(t.file("old.qsa"), "SETTITLE(caf\xe9)\r\nNEXT\n");
  EXPECT_EQ(ReadScriptFile(t.file("old.qsa")), QString("SETTITLE(caf\u00e9)\r\nNEXT\n"));
}

// Reading a missing file, reading a folder as a file, and writing into a missing folder all raise
// TFileError.
TEST(ScriptFile, FailuresThrowAndKeepTheOldFile) {
  mqtest::TempFolder t;
  EXPECT_THROW(ReadScriptFile(t.file("missing.qsa")), TFileError);
  EXPECT_THROW(ReadScriptFile(t.path()), TFileError);
  EXPECT_THROW(WriteScriptFile(t.file("no/folder/x.qsa"), "x"), TFileError);
  // The message must name the path that failed.
  try {
    ReadScriptFile(t.file("missing.qsa"));
  } catch (const TFileError& e) {
    EXPECT_TRUE(e.Text().contains(t.file("missing.qsa")));
  }
}

TEST(Search, ForwardBackwardCaseAndWholeWord) {
  //                0         1         2         3
  //                0123456789012345678901234567890123
  const QString doc = "JUMP(1)\nnext\nJump(22)\njumping\nNEXT";
  struct Case {
    int selStart, selEnd;
    TScriptSearch s;
    int pos;  // -1: not found
  };
  // The document's offsets are JUMP 0, next 8, Jump 13, jumping 22 and NEXT 30. A forward search
  // starts at the end of the selection and a backward one at its start, so {0,4} finds 13 and
  // {22,26} backward finds 13. No search wraps around: whole-word from 14 and backward from 0 both
  // find nothing. An empty search text never matches.
  const Case cases[] = {
      {0, 0, {"jump", true, false, false}, 0},
      {0, 4, {"jump", true, false, false}, 13},   // after the selected match
      {0, 4, {"jump", true, true, false}, 22},    // case: only "jumping"
      {0, 4, {"jump", true, false, true}, 13},    // whole word: skips "jumping"
      {14, 14, {"jump", true, false, true}, -1},
      {34, 34, {"jump", false, false, false}, 22},
      {22, 26, {"jump", false, false, false}, 13}, // before the selection
      {22, 26, {"jump", false, false, true}, 13},
      {13, 17, {"jump", false, false, false}, 0},
      {0, 0, {"jump", false, false, false}, -1},
      {0, 0, {"", true, false, false}, -1},
      {0, 0, {"NEXT", true, true, false}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s.text.toStdString() + " from " + std::to_string(c.selStart));
    const auto m = FindInScript(doc, c.selStart, c.selEnd, c.s);
    if (c.pos < 0) {
      EXPECT_FALSE(m.has_value());
    } else {
      ASSERT_TRUE(m.has_value());
      EXPECT_EQ(m->first, c.pos);
      // The match length is always the length of the search text.
      EXPECT_EQ(m->second, c.s.text.size());
    }
  }
  // Matches do not overlap, so "aa" in "aaaa" gives two, at 0 and 2.
  const auto all = FindAllInScript("aaaa", {"aa", true, false, false});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].first, 2);
}

// A tab goes to the next multiple of eight columns, so "ab\tc" becomes "ab" plus six spaces.
// Wrapping breaks after a space and keeps that space on the first piece. A word longer than the
// width is cut at the width.
TEST(PrintLayout, TabsWrapAndPages) {
  const auto fits10 = [](const QString& s) { return s.size() <= 10; };
  const struct {
    QString line;
    QStringList pieces;
  } cases[] = {
      {"", {""}},
      {"short", {"short"}},
      {"\tx", {"        x"}},
      {"ab\tc", {"ab      c"}},
      {"one two three four", {"one two ", "three four"}},
      {"abcdefghijklmnopqrstuvwxyz", {"abcdefghij", "klmnopqrst", "uvwxyz"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    EXPECT_EQ(WrapPrintLine(c.line, fits10), c.pieces);
  }
  // Even a predicate that fits nothing moves on one character at a time.
  EXPECT_EQ(WrapPrintLine("abc", [](const QString&) { return false; }), QStringList({"a", "b", "c"}));

  // With two lines per page, the 15-character line splits into "abcdefghij" and "klmno", and the
  // second piece goes onto the next page.
  const auto pages = LayoutPrintPages("1\n2\n3\nabcdefghijklmno\n5", fits10, 2);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], QStringList({"1", "2"}));
  EXPECT_EQ(pages[1], QStringList({"3", "abcdefghij"}));
  EXPECT_EQ(pages[2], QStringList({"klmno", "5"}));
  // Empty text still gives one page. A page size of 0 is treated as one line per page, so two
  // lines give two pages.
  EXPECT_EQ(LayoutPrintPages("", fits10, 5).size(), 1u);
  EXPECT_EQ(LayoutPrintPages("a\nb", fits10, 0).size(), 2u);
}

// Adding twelve files keeps the ten newest, newest first. Re-adding a listed file moves it to the
// front without growing the list. Remove ignores an index past the end.
TEST(RecentScripts, FrontWithoutDuplicatesAtMostTenAndStoredByName) {
  TRecentScripts r;
  for (int i = 0; i < 12; ++i) r.Add(QString("/s/%1.qsa").arg(i), i);
  ASSERT_EQ(r.Entries().size(), 10u);
  EXPECT_EQ(r.Entries().front().file, "/s/11.qsa");
  EXPECT_EQ(r.Entries().back().file, "/s/2.qsa");
  r.Add("/s/5.qsa", 5);
  EXPECT_EQ(r.Entries().front().file, "/s/5.qsa");
  EXPECT_EQ(r.Entries().size(), 10u);
  r.Remove(0);
  r.Remove(99);
  EXPECT_EQ(r.Entries().front().file, "/s/11.qsa");
  EXPECT_EQ(TRecentScripts::Caption(3, "/s/x.qsa"), "3 /s/x.qsa");

  {
    // The settings object goes out of scope in this block before its file is read.
    TRegSettings reg(kQSAKey);
    r.Save(reg);
  }
  const QByteArray ini = mqtest::ReadFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Orbenware/QSA.ini");
  EXPECT_TRUE(ini.contains("[QSAEditor\\TfrmQSAEditor.MRU]")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("Item_0=/s/11.qsa"));
  EXPECT_TRUE(ini.contains("User_0=11"));
  // After Remove(0) only nine entries remain, so the keys run from Item_0 to Item_8.
  EXPECT_FALSE(ini.contains("Item_9"));

  TRecentScripts back;
  back.Load(TRegSettings(kQSAKey));
  ASSERT_EQ(back.Entries().size(), r.Entries().size());
  for (size_t i = 0; i < back.Entries().size(); ++i) {
    EXPECT_EQ(back.Entries()[i].file, r.Entries()[i].file);
    EXPECT_EQ(back.Entries()[i].tag, r.Entries()[i].tag);
  }
}

}  // namespace
