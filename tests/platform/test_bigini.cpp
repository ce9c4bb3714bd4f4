#include "platform/BigIni.h"
#include "showoptions/ShowOptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace mq;

namespace {
const char* kSample =
    "stray=before any section\r\n"
    "[Header]\r\n"
    "Number=3\r\n"
    "\r\n"
    "[O]\r\n"
    "Caption=a=b=c\r\n"
    "BookTitle=  \"quoted\" and blanks  \r\n"
    "ShowSpeed=$1F\r\n"
    "Transition=0x1F\r\n"
    "FormTop=-1\r\n"
    "FormLeft=abc\r\n"
    "AutoRun=0\r\n"
    "FullScreen=7\r\n"
    "no equals sign here\r\n"
    "[Empty]\r\n";
}

TEST(BigIni, ReadingTable) {
  TBigIniFile ini;
  ini.LoadFromText(kSample);
  const struct { const char* sec; const char* key; const char* want; } texts[] = {
      {"o", "CAPTION", "a=b=c"},
      {"O", "booktitle", "  \"quoted\" and blanks  "},
      {"header", "number", "3"},
      {"O", "stray", "<default>"},
      {"Nosuch", "x", "<default>"},
  };
  for (const auto& t : texts) EXPECT_EQ(ini.ReadString(t.sec, t.key, "<default>"), QString(t.want)) << t.key;
  const struct { const char* key; int want; } numbers[] = {
      {"ShowSpeed", 31}, {"Transition", 31}, {"FormTop", -1}, {"FormLeft", 99}, {"Missing", 99}};
  for (const auto& n : numbers) EXPECT_EQ(ini.ReadInteger("O", n.key, 99), n.want) << n.key;
  EXPECT_FALSE(ini.ReadBool("O", "AutoRun", true));
  EXPECT_TRUE(ini.ReadBool("O", "FullScreen", false));
  EXPECT_TRUE(ini.ReadBool("O", "FormLeft", true));  // not a number: the default
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_EQ(ini.ReadSections(), (QStringList{"Header", "O"}));
}

TEST(BigIni, WritingKeepsOrderRewritesInPlaceAndDropsEmptySections) {
  mqtest::TempFolder t;
  const QString path = t.file("project.ini");
  ASSERT_TRUE(mqtest::WriteFile(path, "[A]\nx=1\ny=2\n[B]\nz=3\n"));
  TBigIniFile ini(path);
  ini.WriteString("a", "X", "changed");  // in place, original spelling kept
  ini.WriteString("A", "new", "at end of A");
  ini.WriteString("C", "k", "new section at the end");
  ini.WriteString("D", "k", "v");
  ini.EraseSection("d");
  ini.WriteString("E", "line", "one\r\ntwo\nthree\rfour");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(mqtest::ReadFile(path),
            "[A]\nx=changed\ny=2\nnew=at end of A\n\n[B]\nz=3\n\n[C]\nk=new section at the end\n\n"
            "[E]\nline=one two three four\n\n");
}

TEST(BigIni, LongValuesAreNeverCut) {
  mqtest::TempFolder t;
  const QString path = t.file("o.ini");
  const QString longValue = QString("SHOWMESSAGE(") + QString(300, 'x') + ")";
  {
    TBigIniFile ini(path);
    ini.WriteString("OnLoad", "0", longValue);
    ASSERT_TRUE(ini.UpdateFile());
  }
  TBigIniFile again(path);
  EXPECT_EQ(again.ReadString("OnLoad", "0", ""), longValue);
}

TEST(BigIni, NumberedMusicList) {
  TBigIniFile ini;
  ini.WriteNumberedList("BGMusic", {"/m/a.mid", "/m/b.wav", "/m/c.mp3"});
  EXPECT_EQ(ini.ToText(), "[BGMusic]\nCount=3\n1=/m/a.mid\n2=/m/b.wav\n3=/m/c.mp3\n\n");
  EXPECT_EQ(ini.ReadNumberedList("bgmusic"), (QStringList{"/m/a.mid", "/m/b.wav", "/m/c.mp3"}));
  ini.WriteNumberedList("BGMusic", {});
  EXPECT_EQ(ini.ToText(), "[BGMusic]\nCount=0\n\n");
  // A count larger than the stored keys gives empty entries; a huge one is bounded.
  ini.LoadFromText("[BGMusic]\nCount=3\n1=a\n");
  EXPECT_EQ(ini.ReadNumberedList("BGMusic"), (QStringList{"a", "", ""}));
  ini.LoadFromText("[BGMusic]\nCount=2147483647\n");
  EXPECT_EQ(ini.ReadNumberedList("BGMusic", 1000).size(), 1000);
  ini.LoadFromText("[BGMusic]\nCount=-5\n");
  EXPECT_TRUE(ini.ReadNumberedList("BGMusic").isEmpty());
}

TEST(BigIni, CrlfAndLfReadAlikeAndWindows1252Decodes) {
  mqtest::TempFolder t;
  ASSERT_TRUE(mqtest::WriteFile(t.file("a.ini"), "[O]\r\nCaption=Caf\xe9\r\n"));
  ASSERT_TRUE(mqtest::WriteFile(t.file("b.ini"), "[O]\nCaption=Caf\xc3\xa9\n"));
  EXPECT_EQ(TBigIniFile(t.file("a.ini")).ReadString("O", "Caption", ""), QString::fromUtf8("Café"));
  EXPECT_EQ(TBigIniFile(t.file("b.ini")).ReadString("O", "Caption", ""), QString::fromUtf8("Café"));
}

// A key is written only when it reads back as the same key.
TEST(BigIni, KeysThatCouldNotBeReadBackAreRefused) {
  struct Case {
    QString key;
    bool written;
    QString readAs;  // the key that names the value after a reload
  };
  const std::vector<Case> cases = {
      {"plain", true, "plain"},     {"k=ey", false, ""},       {"[S]", false, ""},   {"  [x", false, ""},
      {"a\nb", false, ""},          {"a\r\nb", false, ""},     {"", false, ""},      {"   ", false, ""},
      {"  padded ", true, "padded"}, {"x[y]", true, "x[y]"},   {"a;b", true, "a;b"},
  };
  mqtest::TempFolder t;
  TBigIniFile ini(t.file("k.ini"));
  for (const Case& c : cases) EXPECT_EQ(ini.WriteString("S", c.key, "v"), c.written) << c.key.toStdString();
  ASSERT_TRUE(ini.UpdateFile());
  TBigIniFile back(t.file("k.ini"));
  QStringList expected;
  for (const Case& c : cases)
    if (c.written) expected << c.readAs;
  EXPECT_EQ(back.ReadSection("S"), expected);
  EXPECT_EQ(back.ReadSections(), QStringList{"S"});  // no key became a section
  for (const Case& c : cases)
    if (c.written) {
      EXPECT_EQ(back.ReadString("S", c.key, "missing"), "v") << c.key.toStdString();
    }
}

TEST(ShowOptions, TransitionLabels) {
  const struct { int item; const char* label; } cases[] = {
      {0, "Image Transition 1"},   {66, "Image Transition 67"}, {67, "Image Transition 68"},
      {68, "Image Transition 68"}, {69, "Image Transition 69"}, {127, "Image Transition 127"},
      {128, "Random"},             {129, "None"},               {130, ""}, {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(options::TransitionLabel(c.item), QString(c.label)) << c.item;
  EXPECT_EQ(options::TransitionLabels().size(), options::kTransitionCount);
}

TEST(ShowOptions, AuthoringDefaults) {
  const struct { const char* key; const char* def; } cases[] = {
      {"AutoRun", "1"},    {"CaptionStyle", "csWind"}, {"CaptionPosition", "cpTop"}, {"ShowSpeed", "5"},
      {"Transition", "127"}, {"TransitionSpeed", "4"}, {"FormWidth", "1024"},       {"FormHeight", "768"},
      {"WindowState", "wsNormal"}, {"Compression", "2"}, {"VantelName", "Start"},  {"CreateAutorun", "1"},
      {"caption", ""}};
  for (const auto& c : cases) EXPECT_EQ(options::ShowOptionDefault(c.key), QString(c.def)) << c.key;
  EXPECT_EQ(options::RowSections().size(), 13);
}
