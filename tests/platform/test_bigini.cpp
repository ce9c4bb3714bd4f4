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

// The options file of a save, made straight from the rows, is byte for byte
// what the entries would give: the old file read into entries, the rows
// written into them, the entries written out.
TEST(ShowOptions, RowsTextIsWhatTheEntriesWouldWrite) {
  mqtest::TempFolder t;
  auto rows = [](int n, auto value) {
    std::vector<TSlideRec> r(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      r[size_t(i)].FileName = value(0, i);
      for (int f = 0; f < sfFieldCount; ++f) r[size_t(i)].Fields[size_t(f)] = value(f + 1, i);
    }
    return r;
  };
  auto every = [](int f, int i) { return QStringLiteral("field %1 of row %2").arg(f).arg(i); };
  auto none = [](int f, int i) { return f == 0 ? QStringLiteral("s%1.jpg").arg(i) : QString(); };
  auto special = [](int f, int i) {
    const QString v[] = {"  blanks both ends  ", QString::fromUtf8("\xc3\xa9\xe6\x97\xa5 [x] = ;#"), "a\r\nb\nc\rd",
                         "\t\"quoted\" \\", "[F]", "0=zero"};
    return v[(f + i) % 6];
  };
  const struct {
    const char* what;
    const char* file;  // nullptr: no file
    std::vector<TSlideRec> rows;
    bool screenSaver, cdFrontEnd;
  } cases[] = {
      {"no file, no rows", nullptr, {}, false, false},
      {"no file, rows", nullptr, rows(3, every), true, false},
      {"no rows, old rows erased", "[Header]\nNumber=2\n[F]\n0=a.jpg\n[C]\n0=x\n[O]\nCaption=c\n", {}, false, true},
      {"every field set, O before, others after",
       "[O]\nCaption=Show\nCompileSS=1\n[Header]\nNumber=9\n[Events]\nOnPlay=GOTO 2\n[F]\n0=old.jpg\n"
       "[a.jpg]\nZoom=2\n[ShowOrder]\n0=2\n[SlideShow]\nx=1\n",
       rows(4, every), false, true},
      {"empty fields, no O", "[Header]\nNumber=1\n[HTML]\nHeading=H\n", rows(5, none), true, true},
      {"O held without keys, other capitals", "[o]\n[header]\nnumber=3\n[f]\n0=a\n[c ]\n0=kept\n", rows(2, special),
       true, false},
      {"O after the rows' old place, CR LF", "[Header]\r\nNumber=2\r\n[F]\r\n0=a.jpg\r\n[O]\r\nCompression=1\r\n",
       rows(6, special), false, false},
      {"many rows", "[Header]\nNumber=0\n", rows(2000, every), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = t.file(QStringLiteral("%1.ini").arg(&c - cases));
    if (c.file) {
      ASSERT_TRUE(mqtest::WriteFile(path, c.file));
    }
    TBigIniFile entries(path);
    options::WriteSlideRows(entries, c.rows, c.screenSaver, c.cdFrontEnd);
    const std::optional<QByteArray> written = options::SlideRowsFileText(path, c.rows, c.screenSaver, c.cdFrontEnd);
    ASSERT_TRUE(written);
    const QByteArray& text = *written;
    EXPECT_EQ(text, entries.ToText().toUtf8());
    // And it reads back as the rows.
    TBigIniFile back;
    back.LoadFromText(QString::fromUtf8(text));
    EXPECT_EQ(back.ReadInteger("Header", "Number", -1), int(c.rows.size()));
    if (!c.rows.empty()) {
      const TSlideRec& last = c.rows.back();
      const QString key = QString::number(c.rows.size() - 1);
      EXPECT_EQ(back.ReadString("F", key, "-"), TBigIniFile::WrittenValue(last.FileName));
      EXPECT_EQ(back.ReadString("Ignore", key, "-"), TBigIniFile::WrittenValue(last.Fields[sfFieldCount - 1]));
    }
    EXPECT_EQ(back.ReadBool("O", "CompileSS", !c.screenSaver), c.screenSaver);
    EXPECT_EQ(back.ReadBool("O", "CompileVantel", !c.cdFrontEnd), c.cdFrontEnd);
  }
}

// An options file that is there but cannot be read gives no text: written
// anyway, the show's other sections would be lost.
TEST(ShowOptions, AnOptionsFileThatCannotBeReadGivesNoRowsText) {
  mqtest::TempFolder t;
  ASSERT_TRUE(QDir().mkpath(t.file("project.ini")));  // a folder where the file should be
  EXPECT_FALSE(options::SlideRowsFileText(t.file("project.ini"), {TSlideRec{}}, false, false));
  EXPECT_TRUE(options::SlideRowsFileText(t.file("missing.ini"), {TSlideRec{}}, false, false));
}
TEST(BigIni, SectionsLeftOutOfAReadAreAsIfErased) {
  const QString text = "[A]\nx=1\n[b]\ny=2\n[C]\nz=3\n[B]\nw=4\n[ b ]\nv=5\n";
  TBigIniFile erased, leftOut;
  erased.LoadFromText(text);
  erased.EraseSection("B");
  leftOut.LoadFromText(text, {"B"});
  EXPECT_EQ(leftOut.ToText(), erased.ToText());
  EXPECT_EQ(leftOut.ReadSections(), (QStringList{"A", "C", " b "}));
  EXPECT_FALSE(leftOut.SectionHeld("b"));
  EXPECT_EQ(leftOut.ReadString("C", "z", ""), "3");
  leftOut.WriteString("b", "new", "1");  // a new section, at the end
  EXPECT_EQ(leftOut.ReadSections(), (QStringList{"A", "C", " b ", "b"}));
}

// The open's one-pass read gives what the whole file read into the INI gives:
// the options without the row sections, and for every row HeldRows finds the
// value each section holds for it (the first of two equal keys, sections
// named in any capitals and given twice, keys with blanks, "\r\n", "\n" and
// a lone "\r" as line ends, keys that are not row numbers or lie beyond
// "Number").
TEST(ShowOptions, OneReadOfOptionsAndRowsIsTheWholeFilesRows) {
  mqtest::TempFolder t;
  const QByteArray cases[] = {
      "[Header]\nNumber=3\n[F]\n0=a.jpg\n1=b.jpg\n2=c.jpg\n[C]\n1=Bee\n[O]\nCompression=1\n",
      "[Header]\r\nNumber=4\r\n[f]\r\n 2 = two.jpg \r\n00=no\r\n1=x\r1=first\r\n[C]\r\n3=three\r\n"
      "[F]\r\n2=later\r\n5=beyond\r\n0=zero\r\n[Ignore]\r\n0=Yes\r\n",
      "0=before any section\n[Header]\nNumber=-5\n[F]\n0=a.jpg\n",
      "[Header]\nNumber=2\n[OnMouseClick]\n1=POPUP \"a = b\"\n[Stretch]\n0=No\n[Other]\n0=kept\n",
      "[Header]\nNumber=2\n",
      // A byte-order mark, UTF-8 names, and blanks beyond ASCII around keys
      // and section names (no-break and ideographic spaces), and ASCII's
      // vertical tab and form feed.
      "\xEF\xBB\xBF[Header]\nNumber=5\n[F]\n0=caf\xC3\xA9.jpg\n\xC2\xA0" "1\xC2\xA0=nbsp.jpg\n\x0B" "2\x0C=vt.jpg\n"
      "\xE3\x80\x80[C]\xE3\x80\x80\n3=Caption \xE2\x80\x94 dash\n4=same\n\xC2\xA0[O]\nCaption=x\n[T]\n1=same\n2=same\n",
      // Not UTF-8, so Windows-1252: a no-break space is a blank there too.
      "[Header]\nNumber=3\n[F]\n0=caf\xE9.jpg\n\xA0" "1=nbsp.jpg\n\xA0[C]\xA0\n2=\x93quoted\x94\n[O]\nCaption=\x80\n",
      // Equal values in a section, and one that differs only after them.
      "[Header]\nNumber=4\n[I]\n0=10\n1=10\n2=100\n3=10\n[B]\n0=\n1=x\n",
  };
  for (const QByteArray& text : cases) {
    SCOPED_TRACE(text.toStdString());
    ASSERT_TRUE(mqtest::WriteFile(t.file("project.ini"), text));
    const TBigIniFile whole(t.file("project.ini"));
    TBigIniFile options;
    std::vector<TSlideRec> rows;
    ASSERT_TRUE(options::ReadOptionsAndRows(t.file("project.ini"), options, rows));
    const std::vector<int> held =
        options::HeldRows(whole, whole.ReadInteger(options::kHeader, options::kNumber, 0));
    ASSERT_EQ(rows.size(), held.size());
    const QStringList& sections = options::RowSections();
    for (size_t j = 0; j < held.size(); ++j) {
      const QString key = QString::number(held[j]);
      EXPECT_EQ(rows[j].FileName, whole.ReadString(sections[0], key, QString())) << key.toStdString();
      for (int f = 0; f < sfFieldCount; ++f)
        EXPECT_EQ(rows[j].Fields[size_t(f)], whole.ReadString(sections[f + 1], key, QString())) << key.toStdString();
    }
    for (const QString& s : whole.ReadSections()) {
      const bool row = sections.contains(s, Qt::CaseInsensitive);
      EXPECT_EQ(options.SectionExists(s), !row) << s.toStdString();
      if (!row) EXPECT_EQ(options.ReadSectionValues(s), whole.ReadSectionValues(s)) << s.toStdString();
    }
  }
  // No file: nothing, and no failure.
  TBigIniFile options;
  std::vector<TSlideRec> rows{TSlideRec{}};
  EXPECT_TRUE(options::ReadOptionsAndRows(t.file("none.ini"), options, rows));
  EXPECT_TRUE(rows.empty());
}

// Sections of every size find their keys alike: in any ASCII capitals, the
// first of two equal keys, and after keys are deleted or added on either
// side of where a section starts keeping a table of its keys.
TEST(BigIni, KeysAreFoundAlikeInSectionsOfEverySize) {
  for (int n : {1, 15, 16, 17, 18, 40}) {
    SCOPED_TRACE(n);
    QString text = QStringLiteral("[S]\r\n");
    for (int i = 0; i < n; ++i) text += QStringLiteral("Key%1=v%1\r\nKEY%1=second\r\n").arg(i);
    text += QStringLiteral("Caf\u00C9=upper\r\ncaf\u00E9=lower\r\n");
    TBigIniFile ini;
    ini.LoadFromText(text);
    EXPECT_EQ(ini.ReadSection("S").size(), n + 2);
    for (int i = 0; i < n; ++i) EXPECT_EQ(ini.ReadString("s", QStringLiteral("kEy%1").arg(i), "-"), QStringLiteral("v%1").arg(i));
    // Only ASCII letters are lowered: these are two keys.
    EXPECT_EQ(ini.ReadString("S", QStringLiteral("CAF\u00C9"), "-"), "upper");
    EXPECT_EQ(ini.ReadString("S", QStringLiteral("caf\u00E9"), "-"), "lower");
    EXPECT_FALSE(ini.ValueExists("S", QStringLiteral("key%1").arg(n)));
    ini.DeleteKey("S", "KEY0");
    EXPECT_FALSE(ini.ValueExists("S", "key0"));
    for (int i = 1; i < n; ++i) EXPECT_TRUE(ini.ValueExists("S", QStringLiteral("key%1").arg(i))) << i;
    ini.WriteString("S", "key1", "new");
    ini.WriteString("S", "Added", "a");
    ini.WriteString("S", "Key0", "back");
    EXPECT_EQ(ini.ReadSection("S").size(), n + 3 + (n > 1 ? 0 : 1));
    EXPECT_EQ(ini.ReadString("S", "KEY0", "-"), "back");
    EXPECT_EQ(ini.ReadString("S", "added", "-"), "a");
    if (n > 1) EXPECT_EQ(ini.ReadString("S", "KEY1", "-"), "new");
  }
}
