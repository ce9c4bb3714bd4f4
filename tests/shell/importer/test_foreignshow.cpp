#include "shell/importer/ForeignShow.h"

#include "platform/Paths.h"
#include "shell/MovraProject.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace mq;
using mqtest::ReadFile;
using mqtest::TempFolder;
using mqtest::WriteFile;

namespace {

const QByteArray kFullShow =
    "[Options]\r\n"
    "Caption=Trip\r\n"
    "BookTitle=Summer\r\n"
    "BookAuthor=Sam\r\n"
    "CopyrightOwner=Sam S.\r\n"
    "OwnerWebSite=http://example.org/\r\n"
    "BGColor=$00FF0000\r\n"
    "FormStyle=2\r\n"
    "Font=Arial,10\r\n"
    "StretchToWindowSize=1\r\n"
    "HideTools=0\r\n"
    "CenterInWindow=1\r\n"
    "ScreenCenter=1\r\n"
    "AutoRun=0\r\n"
    "Compression=0\r\n"
    "Transition=17\r\n"
    "FormWidth=1024\r\n"
    "FormHeight=768\r\n"
    "FormTop=50\r\n"
    "FormLeft=60\r\n"
    "Extra=kept out\r\n"
    "[Header]\r\n"
    "Number=2\r\n"
    "[Files]\r\n"
    "0=C:\\pics\\a.jpg\r\n"
    "1=C:\\pics\\b.jpg\r\n"
    "2=C:\\pics\\c.jpg\r\n";

const QStringList kRowSections = {"F", "C", "T", "I", "B", "Stretch", "Center", "OnLoad",
                                  "OnComplete", "OnMouseOver", "OnMouseOut", "OnMouseClick"};

}  // namespace

TEST(ForeignShow, OptionsMapKeyByKeyWithTheFixedValues) {
  TempFolder t;
  WriteFile(t.file("show.qmvzt"), kFullShow);
  const TBigIniFile o = ConvertForeignShow(t.file("show.qmvzt"));
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"Caption", "Trip"}, {"BookTitle", "Summer"}, {"BookAuthor", "Sam"}, {"CopyrightOwner", "Sam S."},
      {"OwnerWebSite", "http://example.org/"}, {"BGColor", "$00FF0000"}, {"FormStyle", "2"}, {"Font", "Arial,10"},
      {"StretchToWindowSize", "1"}, {"HideTools", "0"}, {"CenterInWindow", "1"},
      // Fixed, whatever the source says.
      {"ScreenCenter", "0"}, {"AutoRun", "1"}, {"Compression", "2"}, {"FormTop", "0"}, {"FormLeft", "0"},
      {"Transition", "17"}, {"FormWidth", "1024"}, {"FormHeight", "768"},
  };
  QStringList keys;
  for (const Case& c : cases) {
    EXPECT_EQ(o.ReadString("O", c.key, "<missing>"), c.value) << c.key;
    keys << c.key;
  }
  // No key outside the table, and the order of the steps.
  EXPECT_EQ(o.ReadSection("O"),
            QStringList({"Caption", "BookTitle", "BookAuthor", "CopyrightOwner", "OwnerWebSite", "BGColor",
                         "FormStyle", "Font", "StretchToWindowSize", "HideTools", "CenterInWindow", "ScreenCenter",
                         "AutoRun", "Compression", "Transition", "FormWidth", "FormHeight", "FormTop", "FormLeft"}));
  EXPECT_EQ(o.ReadString("Header", "Number", ""), "2");
  EXPECT_FALSE(o.SectionExists("Ignore"));
  EXPECT_FALSE(o.SectionExists("Options"));
  EXPECT_FALSE(o.SectionExists("Files"));
}

TEST(ForeignShow, RowsRunFromZeroToNumberInclusive) {
  TempFolder t;
  WriteFile(t.file("show.qmvzt"), kFullShow);
  const TBigIniFile o = ConvertForeignShow(t.file("show.qmvzt"));
  const char* files[] = {"C:\\pics\\a.jpg", "C:\\pics\\b.jpg", "C:\\pics\\c.jpg"};
  const char* captions[] = {"a", "b", "c"};
  for (const QString& s : kRowSections) EXPECT_EQ(o.ReadSection(s), QStringList({"0", "1", "2"})) << s.toStdString();
  for (int i = 0; i < 3; ++i) {
    const QString k = QString::number(i);
    EXPECT_EQ(o.ReadString("F", k, ""), files[i]);
    EXPECT_EQ(o.ReadString("C", k, ""), captions[i]);
    EXPECT_EQ(o.ReadString("I", k, ""), "10");
    EXPECT_EQ(o.ReadString("Stretch", k, ""), "No");
    EXPECT_EQ(o.ReadString("Center", k, ""), "No");
    for (const char* empty : {"T", "B", "OnLoad", "OnComplete", "OnMouseOver", "OnMouseOut", "OnMouseClick"})
      EXPECT_EQ(o.ReadString(empty, k, "<missing>"), "") << empty;
  }
  // The key after Number is not read.
  EXPECT_FALSE(o.ValueExists("F", "3"));
}

TEST(ForeignShow, MissingPartsGiveTheDefaultsAndNamesIgnoreCase) {
  struct Case {
    const char* name;
    QByteArray text;
    const char* number;
    int rows;  // -1: no row section at all
    const char* transition;
    const char* width;
  } cases[] = {
      {"empty", "", "0", 1, "128", "800"},
      {"only options", "[Options]\nCaption=x\n", "0", 1, "128", "800"},
      {"negative count", "[Header]\nNumber=-1\n[Files]\n0=a.jpg\n", "-1", -1, "128", "800"},
      {"lower-case names", "[options]\ntransition=5\nformwidth=640\n[HEADER]\nnumber=1\n[files]\n0=a.jpg\n1=b.png\n",
       "1", 2, "5", "640"},
      {"huge count", "[Header]\nNumber=2147483647\n", "99999", 100000, "128", "800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    WriteFile(t.file("s.qmvzt"), c.text);
    const TBigIniFile o = ConvertForeignShow(t.file("s.qmvzt"));
    EXPECT_EQ(o.ReadString("Header", "Number", ""), c.number);
    EXPECT_EQ(o.ReadString("O", "Transition", ""), c.transition);
    EXPECT_EQ(o.ReadString("O", "FormWidth", ""), c.width);
    EXPECT_EQ(o.ReadString("O", "FormHeight", ""), "600");
    EXPECT_EQ(o.ReadString("O", "Caption", "<missing>"), QString(c.name) == "only options" ? "x" : "");
    EXPECT_EQ(o.ReadString("O", "StretchToWindowSize", ""), "0");
    if (c.rows < 0) {
      EXPECT_FALSE(o.SectionExists("F"));
      EXPECT_FALSE(o.SectionExists("C"));
    } else {
      EXPECT_EQ(o.ReadSection("F").size(), c.rows);
      EXPECT_EQ(o.ReadString("I", QString::number(c.rows - 1), ""), "10");
    }
  }
}

TEST(ForeignShow, WindowsTextIsReadAsSuch) {
  TempFolder t;
  WriteFile(t.file("s.qmvzt"), "[Options]\r\nCaption=Caf\xE9 \x80\r\n");  // Windows-1252
  EXPECT_EQ(ConvertForeignShow(t.file("s.qmvzt")).ReadString("O", "Caption", ""), QString::fromUtf8("Café €"));
}

TEST(ForeignShow, ProjectNameNeverTakesAnExistingFile) {
  TempFolder t;
  const QString src = t.file("trip.qmvzt");
  EXPECT_EQ(ForeignProjectFileName(src), t.file("trip.mqp"));
  WriteFile(t.file("trip.mqp"), "old");
  EXPECT_EQ(ForeignProjectFileName(src), t.file("trip (2).mqp"));
  WriteFile(t.file("trip (2).mqp"), "old 2");
  EXPECT_EQ(ForeignProjectFileName(src), t.file("trip (3).mqp"));

  QString error;
  WriteFile(src, kFullShow);
  EXPECT_FALSE(BuildForeignProject(src, t.file("trip.mqp"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadFile(t.file("trip.mqp")), "old");
}

TEST(ForeignShow, BuiltProjectOpensWithTheFoundFilesUnderBareNames) {
  TempFolder t;
  const QString src = t.file("shows/trip.qmvzt");
  WriteFile(src, kFullShow);
  WriteFile(t.file("shows/a.jpg"), "picture a");
  WriteFile(t.file("shows/B.JPG"), "picture b");  // found without regard to case
  WriteFile(t.file("elsewhere/c.jpg"), "picture c");
  // c.jpg is named by a path that exists as it stands.
  QByteArray text = kFullShow;
  text.replace("2=C:\\pics\\c.jpg", ("2=" + t.file("elsewhere/c.jpg")).toUtf8());
  WriteFile(src, text);

  const QString project = t.file("shows/trip.mqp");
  QString error;
  ASSERT_TRUE(BuildForeignProject(src, project, &error)) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(t.file("shows/trip.~temp")));

  TMovraProject p;
  p.Start({});
  ASSERT_TRUE(p.LoadProject(project));
  // Number 2: the open road reads the rows 0 and 1.
  ASSERT_EQ(p.Slides.Count(), 2);
  EXPECT_EQ(p.Slides.Row(0).FileName, "a.jpg");
  EXPECT_EQ(p.Slides.Row(1).FileName, "b.jpg");
  EXPECT_EQ(p.Slides.Row(0).Fields[0], "a");  // caption
  EXPECT_EQ(ReadFile(FindFileCI(p.WorkingDir, "a.jpg")), "picture a");
  EXPECT_EQ(ReadFile(FindFileCI(p.WorkingDir, "b.jpg")), "picture b");
  EXPECT_EQ(ReadFile(FindFileCI(p.WorkingDir, "c.jpg")), "picture c");
  TBigIniFile ini(p.OptionsFile());
  EXPECT_EQ(ini.ReadString("F", "2", ""), "c.jpg");
  EXPECT_EQ(ini.ReadString("O", "Caption", ""), "Trip");
  p.Shutdown();
}

TEST(ForeignShow, OnlyRegularFilesOfAddableKindsComeIn) {
  TempFolder t;
  const QString dir = t.file("shows");
  WriteFile(t.file("shows/a.jpg"), "picture a");
  WriteFile(t.file("shows/sub/rel.png"), "relative");
  WriteFile(t.file("shows/notes.txt"), "text");
  QDir().mkpath(t.file("shows/folder.jpg"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(t.file("shows/x.jpg")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(t.file("shows/a.jpg"), t.file("shows/link.jpg")));
  ASSERT_TRUE(QFile::link(t.file("shows/none"), t.file("shows/dangling.jpg")));
  struct Case {
    QString entry;
    TForeignEntry verdict;
    QString file;  // for Taken
  } cases[] = {
      {"/etc/passwd", TForeignEntry::NotAddable, ""},
      {t.file("shows/notes.txt"), TForeignEntry::NotAddable, ""},
      {t.file("shows/folder.jpg"), TForeignEntry::NotRegular, ""},
      {"C:\\pics\\folder.jpg", TForeignEntry::NotRegular, ""},  // its bare name is the folder
      {t.file("shows/x.jpg"), TForeignEntry::NotRegular, ""},   // a FIFO: reading it would hang
      {t.file("shows/dangling.jpg"), TForeignEntry::NotRegular, ""},
      {"C:\\pics\\", TForeignEntry::NoFileName, ""},
      {"..", TForeignEntry::NoFileName, ""},
      {"C:\\gone\\gone.png", TForeignEntry::Missing, ""},
      {"", TForeignEntry::Empty, ""},
      {t.file("shows/a.jpg"), TForeignEntry::Taken, t.file("shows/a.jpg")},
      {"D:\\old\\A.JPG", TForeignEntry::Taken, t.file("shows/a.jpg")},  // bare name, case ignored
      {"sub/rel.png", TForeignEntry::Taken, t.file("shows/sub/rel.png")},  // below the show's folder
      {t.file("shows/link.jpg"), TForeignEntry::Taken, t.file("shows/link.jpg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.toStdString());
    QString file = "untouched";
    EXPECT_EQ(CheckForeignEntry(c.entry, dir + "/", &file), c.verdict);
    EXPECT_EQ(file, c.file);
  }
}

TEST(ForeignShow, RefusedEntriesAreReportedAndGetNoRow) {
  TempFolder t;
  WriteFile(t.file("s/a.jpg"), "picture a");
  QDir().mkpath(t.file("s/pics.jpg"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(t.file("s/x.jpg")).constData(), 0600), 0);
  const QString src = t.file("s/s.qmvzt");
  // Number 5: the rows 0 to 4 are opened, row 5 is the one past them.
  WriteFile(src, ("[Header]\nNumber=5\n[Files]\n0=/etc/passwd\n1=" + t.file("s/pics.jpg") + "\n2=" +
                  t.file("s/x.jpg") + "\n3=C:\\show\\a.jpg\n4=\n5=C:\\gone\\late.png\n")
                     .toUtf8());
  QString error;
  QStringList refused;
  ASSERT_TRUE(BuildForeignProject(src, t.file("s/s.mqp"), &error, &refused)) << error.toStdString();
  EXPECT_EQ(refused, QStringList({"/etc/passwd (not a kind of file a slide can hold)",
                                  t.file("s/pics.jpg") + " (not a regular file)",
                                  t.file("s/x.jpg") + " (not a regular file)",
                                  "C:\\gone\\late.png (not found)"}));
  TMovraProject p;
  p.Start({});
  ASSERT_TRUE(p.LoadProject(t.file("s/s.mqp")));
  ASSERT_EQ(p.Slides.Count(), 2);
  EXPECT_EQ(p.Slides.Row(0).FileName, "a.jpg");
  EXPECT_EQ(p.Slides.Row(0).Fields[sfCaption], "a");
  EXPECT_EQ(p.Slides.Row(0).Fields[sfInterval], "10");
  EXPECT_EQ(p.Slides.Row(1).FileName, "");
  EXPECT_EQ(QDir(p.WorkingDir).entryList(QDir::Files, QDir::Name), QStringList({"a.jpg", "project.ini"}));
  const TBigIniFile ini(p.OptionsFile());
  EXPECT_EQ(ini.ReadSection("F"), QStringList({"0", "1"}));
  EXPECT_EQ(ini.ReadSection("C"), QStringList({"0", "1"}));
  p.Shutdown();
}
