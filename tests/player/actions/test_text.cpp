// The text side of the action language: taking an action text apart, the
// comma-text rule, ReplaceAll and the macros.
#include "platform/Dialogs.h"
#include "platform/System.h"
#include "player/actions/ActionInterpreter.h"
#include "player/actions/CommaText.h"
#include "player/actions/FakeActionHost.h"
#include "player/actions/uTools.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <set>

using namespace mq;

TEST(ActionParse, NameAndParametersFollowTheCountingRule) {
  // The parameter count is the text's length less the name's and two, so
  // blanks around the name pull the ")" and what follows into the parameters.
  const struct { const char* text; const char* name; const char* shown; } cases[] = {
      {"SHOWMESSAGE(Hi)", "SHOWMESSAGE", "Hi"},
      {"showmessage( Hello )", "SHOWMESSAGE", "Hello"},
      {"ShowMessage(Hello)", "SHOWMESSAGE", "Hello"},
      {"SHOWMESSAGE (Hello)", "SHOWMESSAGE", "Hello)"},
      {"showmessage ( Hello )", "SHOWMESSAGE", "Hello )"},
      {"  SHOWMESSAGE(Hi)", "SHOWMESSAGE", "Hi)"},
      {"SHOWMESSAGE(Hi) tail", "SHOWMESSAGE", "Hi) tai"},
      {"SHOWMESSAGE(a, b  c)", "SHOWMESSAGE", "a, b  c"},
      {"SHOWMESSAGE(a(b)c)", "SHOWMESSAGE", "a(b)c"},
      {"SHOWMESSAGE(", "SHOWMESSAGE", ""},
      {"SHOWMESSAGE()", "SHOWMESSAGE", ""},
      {"\tSHOWMESSAGE\t(x)", "SHOWMESSAGE", "x)"},
  };
  // E.g. "SHOWMESSAGE (Hello)" has 19 characters, and 19 - 11 - 2 = 6 characters after "(" give
  // "Hello)". Likewise, "SHOWMESSAGE(Hi) tail" has 20 characters, which gives 7: "Hi) tai".
  // Surrounding blanks are then trimmed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseActionText(c.text).name, c.name);
    FakeActionHost host;
    TActionInterpreter ai(host, TActionDialect::Player);
    ScopedFakeDialogs dlg;
    ai.RunAction(c.text);
    ASSERT_EQ(dlg.fake.Messages(), QStringList{c.shown});
    // The box takes its title from the show caption the fake host reports.
    EXPECT_EQ(dlg.fake.calls[0].title, "My Show");
  }
}

// No parenthesis, no name, a blank inside the name, an unknown or longer name, and blank text all
// yield nothing; none of them throws.
TEST(ActionParse, TextsThatNameNoVerbDoNothing) {
  const char* cases[] = {"", "SHOWMESSAGE", "SHOWMESSAGE Hi", "(Hi)", "SHOW MESSAGE(Hi)", "FOO(bar)",
                         "SHOWMESSAGEX(Hi)", "X(", "   "};
  for (const char* t : cases) {
    SCOPED_TRACE(t);
    FakeActionHost host;
    TActionInterpreter ai(host, TActionDialect::Player);
    ScopedFakeDialogs dlg;
    EXPECT_NO_THROW(ai.RunAction(t));
    EXPECT_TRUE(dlg.fake.calls.empty());
    EXPECT_TRUE(host.calls.isEmpty());
  }
}

// Commas and whitespace separate items, and blanks around a comma belong to no item. Double quotes
// group text, with "" standing for one quote. A leading or doubled comma gives an empty item, but
// a trailing comma adds none. An unclosed quote runs to the end, and text right after a closing
// quote starts a new item.
TEST(CommaText, SplitsByTheCommaTextRule) {
  const struct { const char* in; QStringList out; } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a b  c", {"a", "b", "c"}},
      {"a\tb\nc", {"a", "b", "c"}},
      {"a , b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"a,", {"a"}},
      {"a, ,b", {"a", "", "b"}},
      {"", {}},
      {"   ", {}},
      {"\"x, y\",z", {"x, y", "z"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\"", {""}},
      {"\"ab\"cd", {"ab", "cd"}},
      {"\"open, to the end", {"open, to the end"}},
      {"load, my song.mp3", {"load", "my", "song.mp3"}},
      {"1,2,3,4,\"\"", {"1", "2", "3", "4", ""}},
      {"\"1\",\"2\",\"3\",\"4\",\"SHOWMESSAGE(a, b)\",\"\"", {"1", "2", "3", "4", "SHOWMESSAGE(a, b)", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitParameterItems(c.in), c.out) << c.in;
}

TEST(CommaText, FileNameItemsAreJoinedWithOneBlankEach) {
  const QStringList items = SplitParameterItems("load, my  song.mp3");
  // The items are "load", "my" and "song.mp3". Joining from index 1 gives "my song.mp3 ", with a
  // blank after every item including the last; a start past the end gives "". Blanks inside a
  // quoted item are kept.
  EXPECT_EQ(JoinItemsWithBlanks(items, 1), "my song.mp3 ");
  EXPECT_EQ(JoinItemsWithBlanks(items, 3), "");
  EXPECT_EQ(JoinItemsWithBlanks(SplitParameterItems("\"a  b\""), 0), "a  b ");
}

// Matching ignores case, and without rfReplaceAll only the first match is replaced. Replacement
// text is never searched again ("aaa" gives "aaaaaa"), matches do not overlap ("abab" with "aba"
// gives "-b"), and an empty pattern leaves the text unchanged.
TEST(ReplaceAll, SearchesTheOriginalTextWithoutRegardToCase) {
  const struct { QString text, pattern, repl; unsigned flags; QString out; } cases[] = {
      {"abcABC", "b", "x", rfReplaceAll, "axcAxC"},
      {"abcABC", "B", "x", 0, "axcABC"},
      {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"},
      {"XX", "x", "xx", rfReplaceAll, "xxxx"},
      {"%windows%/%WINDOWS%", "%Windows%", "W", rfReplaceAll, "W/W"},
      {"abc", "", "x", rfReplaceAll, "abc"},
      {"", "a", "x", rfReplaceAll, ""},
      {"abab", "aba", "-", rfReplaceAll, "-b"},
      // Upper-casing "ß" gives two letters: positions must come from the text itself.
      {QString::fromUtf8("straße %a%, %A%"), "%a%", "1", rfReplaceAll, QString::fromUtf8("straße 1, 1")},
      {QString::fromUtf8("ßßx"), "X", "y", rfReplaceAll, QString::fromUtf8("ßßy")},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.repl, c.flags), c.out) << qPrintable(c.text);
}

class Macros : public ::testing::Test {
 protected:
  // Fixed folders, four slides and a 40x30 picture, so expansions and random ranges can be checked
  // against known values.
  void SetUp() override {
    host.imgDir = "/show/IMG/";
    host.tempFolder = "/tmp/t/";
    host.programFolder = "/opt/show/";
    host.slides = {"/show/IMG/a.jpg", "/show/IMG/b.jpg", "/show/IMG/c.jpg", "/show/IMG/d.jpg"};
    host.picture = QImage(40, 30, QImage::Format_RGB32);
  }
  // Clears any tick source a test installed so its fake clock does not reach later tests.
  void TearDown() override { SetTickCountSource({}); }
  FakeActionHost host;
  TActionInterpreter ai{host, TActionDialect::Player};
};

TEST_F(Macros, ExpandInOrderAndWithoutRegardToCase) {
  // "%Window%" expands like "%Windows%". Unknown macros and lone percent signs stay as they are,
  // and in "%%System%%" only the inner macro is replaced.
  const struct { QString in, out; } cases[] = {
      {"%ThisTemp%a.txt", "/show/IMG/a.txt"},
      {"%thistemp%|%THISTEMP%", "/show/IMG/|/show/IMG/"},
      {"%Windows%|%windows%|%WINDOWS%|%Window%", "/usr/share/|/usr/share/|/usr/share/|/usr/share/"},
      {"%System%explorer", "/usr/bin/explorer"},
      {"%TempDir%", "/tmp/t/"},
      {"%This%", "/n,/e,\"/opt/show/\""},
      {"%Root%", "/n,/e,/root,\"/opt/show/\""},
      // "%ThisTemp%" goes before "%This%", which it begins with.
      {"%This%%ThisTemp%", "/n,/e,\"/opt/show/\"/show/IMG/"},
      {"%Username%", GetLogonUserName()},
      {"%ComputerName%", GetLocalComputerName()},
      {"100% %Unknown% 50%", "100% %Unknown% 50%"},
      {"no macro", "no macro"},
      {"%%System%%", "%/usr/bin/%"},
  };
  for (const auto& c : cases) EXPECT_EQ(ai.ExpandMacros(c.in), c.out) << qPrintable(c.in);
}

// Macro text inside a substituted value stays literal: "/x/%System%/" is not expanded a second
// time.
TEST_F(Macros, ValuesAreNeverSearchedAgain) {
  host.imgDir = "/x/%System%/";
  host.programFolder = "/p/%TempDir%/";
  EXPECT_EQ(ai.ExpandMacros("%ThisTemp%"), "/x/%System%/");
  EXPECT_EQ(ai.ExpandMacros("%This% %TempDir%"), "/n,/e,\"/p/%TempDir%/\" /tmp/t/");
}

// With no picture and no slides, the random picture coordinates and slide index give 0 and the
// random file gives "".
TEST_F(Macros, ValuesThatCannotBeComputedGiveZeroOrEmpty) {
  host.picture = QImage();
  host.slides.clear();
  ScopedFakeDialogs dlg;
  ai.RunAction("SHOWMESSAGE(Welcome %RandomIX%/%RandomIY% [%RandomFile%] %RandomIDX%)");
  EXPECT_EQ(dlg.fake.Messages(), QStringList{"Welcome 0/0 [] 0"});
  // Such a macro empties nothing else: the first slide's OnLoad keeps its text.
  ai.RunAction("SETTITLE(%ThisTemp%)");
  EXPECT_EQ(host.title, "/show/IMG/");
}

// The fake clock advances 7 ticks per round over 400 rounds. X and Y stay below 800 and 600, IX
// and IY stay inside the 40x30 picture, and all four indices and slide files turn up.
TEST_F(Macros, RandomValuesStayInRangeAndCoverIt) {
  std::set<QString> idx, files;
  uint32_t tick = 1000;
  SetTickCountSource([&] { return tick; });
  for (int i = 0; i < 400; ++i, tick += 7) {
    idx.insert(ai.ExpandMacros("%RandomIDX%"));
    files.insert(ai.ExpandMacros("%RandomFile%"));
    const int x = ai.ExpandMacros("%RandomX%").toInt(), y = ai.ExpandMacros("%RandomY%").toInt();
    const int ix = ai.ExpandMacros("%RandomIX%").toInt(), iy = ai.ExpandMacros("%RandomIY%").toInt();
    ASSERT_TRUE(x >= 0 && x < 800 && y >= 0 && y < 600) << x << "," << y;
    ASSERT_TRUE(ix >= 0 && ix < 40 && iy >= 0 && iy < 30) << ix << "," << iy;
  }
  EXPECT_EQ(idx, (std::set<QString>{"0", "1", "2", "3"}));
  EXPECT_EQ(files, (std::set<QString>(host.slides.begin(), host.slides.end())));
}

// A constant tick gives identical text from two expansions, since each expansion seeds the
// generator afresh.
TEST_F(Macros, GeneratorIsReseededFromTheClockAtEveryExpansion) {
  SetTickCountSource([] { return 4242u; });
  const QString a = ai.ExpandMacros("%RandomX% %RandomY% %RandomIDX%");
  const QString b = ai.ExpandMacros("%RandomX% %RandomY% %RandomIDX%");
  EXPECT_EQ(a, b);
}

// JUMP stops and clears first, then shows a slide whose index lies within the four slides.
TEST_F(Macros, JumpToARandomSlide) {
  ai.RunAction("JUMP(%RandomIDX%)");
  ASSERT_EQ(host.calls.size(), 2);
  EXPECT_EQ(host.calls[0], "StopAndClearSlide()");
  EXPECT_TRUE(host.calls[1].startsWith("ShowSlideAt(")) << qPrintable(host.calls[1]);
  EXPECT_GE(host.slideIndex, 0);
  EXPECT_LT(host.slideIndex, 4);
}

// A temp folder path longer than the limit gives "", while a short one gains a trailing slash. A
// user name over 20 characters or a computer name over 15 gives "".
TEST(UTools, FoldersAndNamesKeepTheirLengthLimits) {
  EXPECT_EQ(GetWindowsDir(), "/usr/share");
  EXPECT_EQ(GetSystemDir(), "/usr/bin");
  const QString longDir = "/tmp/" + QString(300, u'd');
  SetTempDirOverride(longDir);
  EXPECT_EQ(GetTempDir(), "");
  SetTempDirOverride("/tmp/short");
  EXPECT_EQ(GetTempDir(), "/tmp/short/");
  // An empty override returns the temp folder to its normal source.
  SetTempDirOverride("");
  const QString user = UserName();
  EXPECT_EQ(GetLogonUserName(), user.size() <= 20 ? user : QString());
  const QString host = ComputerName();
  EXPECT_EQ(GetLocalComputerName(), host.size() <= 15 ? host : QString());
}

TEST(ActionTool, ParsePrintsNameParametersAndItems) {
  // The blank after "popup" shifts the counting rule, so the parameters keep the final ")".
  // %ThisTemp% expands to "/img/", and the unquoted blanks split "/img/my" from "pic.png)".
  const auto r = mqtest::Run(QStringLiteral(MQ_BIN_DIR "/../devtools/mqtool"),
                             {"action", "parse", "popup (10, 20,\"a, b\" %ThisTemp%my  pic.png)"});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(QString::fromUtf8(r.out), "name: POPUP\n"
                                      "parameters: 10, 20,\"a, b\" /img/my  pic.png)\n"
                                      "item 1: 10\nitem 2: 20\nitem 3: a, b\nitem 4: /img/my\nitem 5: pic.png)\n");
  // A parse with no action text exits with status 2.
  EXPECT_EQ(mqtest::Run(QStringLiteral(MQ_BIN_DIR "/../devtools/mqtool"), {"action", "parse"}).exitCode, 2);
}
