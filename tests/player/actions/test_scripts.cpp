// Script files: one action per line, lines with a colon skipped.
#include "platform/Dialogs.h"
#include "player/actions/ActionInterpreter.h"
#include "player/actions/FakeActionHost.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace mq;

// Each case writes its bytes to s.qsa and runs the file. SHOWMESSAGE lines become message boxes
// and SETTITLE lines become host calls. Lines with a colon, blank lines and lines naming no verb
// are skipped. A lone CP-1252 byte and the UTF-8 pair both decode to "café".
TEST(Scripts, RunEveryLineWithoutAColon) {
  const struct { const char* name; QByteArray bytes; QStringList shown; QStringList calls; } cases[] = {
      {"lf", "SHOWMESSAGE(one)\n\nSHOWMESSAGE(Note: two)\nSHOWMESSAGE(three)\n", {"one", "three"}, {}},
      {"crlf", "SHOWMESSAGE(one)\r\n\r\nSHOWMESSAGE(Note: two)\r\nSHOWMESSAGE(three)\r\n", {"one", "three"}, {}},
      {"blanks", "  SHOWMESSAGE(x)  \r\n\t\r\n   \nSETTITLE(t)", {"x"}, {"SetTitle(t)"}},
      {"colons", "OPENURL(http://example.com)\nSHELL(C:\\a.exe)\nSETTITLE(a)", {}, {"SetTitle(a)"}},
      {"cp1252", "SHOWMESSAGE(caf\xe9)\n", {QString::fromUtf8("café")}, {}},
      {"utf8", "SHOWMESSAGE(caf\xc3\xa9)\n", {QString::fromUtf8("café")}, {}},
      {"unknown", "hello world\nFOO(x)\nSHOWMESSAGE(y)", {"y"}, {}},
      {"empty", "", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mqtest::TempFolder tmp;
    const QString path = tmp.file("s.qsa");
    ASSERT_TRUE(mqtest::WriteFile(path, c.bytes));
    FakeActionHost host;
    // Script lines resolve file names against this folder.
    host.imgDir = tmp.path() + "/";
    TActionInterpreter ai(host, TActionDialect::Player);
    ScopedFakeDialogs dlg;
    ai.RunScriptFile(path);
    EXPECT_EQ(dlg.fake.Messages(), c.shown);
    EXPECT_EQ(host.calls, c.calls);
  }
}

TEST(Scripts, AFailingLineEndsTheScriptAndReachesTheCaller) {
  mqtest::TempFolder tmp;
  // s.qsa fails at its second line; self.qsa ends by running itself.
  mqtest::WriteFile(tmp.file("s.qsa"), "SHOWMESSAGE(a)\nTEXT(missing.txt)\nSHOWMESSAGE(b)\n");
  mqtest::WriteFile(tmp.file("self.qsa"), "SETTITLE(again)\nRUNSCRIPT(self.qsa)\n");
  FakeActionHost host;
  host.imgDir = tmp.path() + "/";
  TActionInterpreter ai(host, TActionDialect::Player);
  ScopedFakeDialogs dlg;
  // The upper-case "S.QSA" finds s.qsa. Only "a" is shown before the error box naming missing.txt,
  // "b" never appears, and the failure makes the call return false.
  EXPECT_FALSE(ai.RunActionReported("RUNSCRIPT(S.QSA)"));
  ASSERT_EQ(dlg.fake.Messages().size(), 2);
  EXPECT_EQ(dlg.fake.Messages()[0], "a");
  EXPECT_TRUE(dlg.fake.Messages()[1].contains("missing.txt"));

  // A script that runs itself stops at the nesting bound with one error box.
  dlg.fake.calls.clear();
  host.calls.clear();
  // Each nested level records one SetTitle(again), and the failure passes up through every level
  // with only one box between them.
  EXPECT_FALSE(ai.RunActionReported("RUNSCRIPT(self.qsa)"));
  EXPECT_EQ(host.calls.size(), kMaxActionDepth - 1);  // the first RUNSCRIPT is one level
  EXPECT_EQ(dlg.fake.Messages().size(), 1);

  // In the screen saver the same TEXT line does nothing and the script goes on.
  dlg.fake.calls.clear();
  // The screen saver interpreter shares the same host; the TEXT line is a no-op there, so both
  // messages show.
  TActionInterpreter saver(host, TActionDialect::ScreenSaver);
  saver.RunScriptFile(tmp.file("s.qsa"));
  EXPECT_EQ(dlg.fake.Messages(), (QStringList{"a", "b"}));
}
