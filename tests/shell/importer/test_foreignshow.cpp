/*
 * Tests the import of a foreign show: ConvertForeignShow turns the show's INI text into project
 * options, CheckForeignEntry gives each file entry a verdict, ForeignProjectFileName picks a free
 * project name beside the show, and BuildForeignProject combines them to pack a project and report
 * refused or oversized entries. Each test writes its files into a TempFolder, runs one of these
 * functions and checks the result. Built projects are checked by opening them with TMovraProject:
 * Start first, then LoadProject, and Shutdown at the end. SetTempDirOverride changes process-wide
 * state, so the one test that sets it resets it after each call.
 */
#include "shell/importer/ForeignShow.h"

#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "shell/MovraProject.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace mq;
using mqtest::ReadFile;
using mqtest::TempFolder;
using mqtest::WriteFile;

namespace {

// Declares Number=2 but lists three entries, so the tests can tell rows up to and including Number
// from rows past it. It ends lines with CRLF and carries an Extra key that the mapping does not
// copy.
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

// The row sections the converter writes, each keyed by the row number as text.
const QStringList kRowSections = {"F", "C", "T", "I", "B", "Stretch", "Center", "OnLoad",
                                  "OnComplete", "OnMouseOver", "OnMouseOut", "OnMouseClick"};

}  // namespace

// Source Options keys land in section O under the same names; some are copied and some are forced
// to fixed values.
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
    // The "<missing>" default tells a key that is absent from one that holds an empty value.
    EXPECT_EQ(o.ReadString("O", c.key, "<missing>"), c.value) << c.key;
    keys << c.key;
  }
  // No key outside the table, and the order of the steps.
  EXPECT_EQ(o.ReadSection("O"),
            QStringList({"Caption", "BookTitle", "BookAuthor", "CopyrightOwner", "OwnerWebSite", "BGColor",
                         "FormStyle", "Font", "StretchToWindowSize", "HideTools", "CenterInWindow", "ScreenCenter",
                         "AutoRun", "Compression", "Transition", "FormWidth", "FormHeight", "FormTop", "FormLeft"}));
  // The declared count is copied as text into the same Header section the project reads.
  EXPECT_EQ(o.ReadString("Header", "Number", ""), "2");
  // The source's own section names must not reach the output; only the short names above are
  // written.
  EXPECT_FALSE(o.SectionExists("Ignore"));
  EXPECT_FALSE(o.SectionExists("Options"));
  EXPECT_FALSE(o.SectionExists("Files"));
}

// Number=2 with three entries yields rows 0, 1 and 2: the loop runs from zero to Number inclusive.
TEST(ForeignShow, RowsRunFromZeroToNumberInclusive) {
  TempFolder t;
  WriteFile(t.file("show.qmvzt"), kFullShow);
  const TBigIniFile o = ConvertForeignShow(t.file("show.qmvzt"));
  const char* files[] = {"C:\\pics\\a.jpg", "C:\\pics\\b.jpg", "C:\\pics\\c.jpg"};
  const char* captions[] = {"a", "b", "c"};
  // Every row section gets the same keys, so a row never exists in one section and is missing from
  // another.
  for (const QString& s : kRowSections) EXPECT_EQ(o.ReadSection(s), QStringList({"0", "1", "2"})) << s.toStdString();
  for (int i = 0; i < 3; ++i) {
    const QString k = QString::number(i);
    EXPECT_EQ(o.ReadString("F", k, ""), files[i]);
    // The caption is the bare name without folder or extension: "C:\pics\a.jpg" gives "a".
    EXPECT_EQ(o.ReadString("C", k, ""), captions[i]);
    // Each row gets an interval of 10 and "No" for stretch and centre, whatever the source holds.
    EXPECT_EQ(o.ReadString("I", k, ""), "10");
    EXPECT_EQ(o.ReadString("Stretch", k, ""), "No");
    EXPECT_EQ(o.ReadString("Center", k, ""), "No");
    // These sections hold an empty value for each row rather than no key.
    for (const char* empty : {"T", "B", "OnLoad", "OnComplete", "OnMouseOver", "OnMouseOut", "OnMouseClick"})
      EXPECT_EQ(o.ReadString(empty, k, "<missing>"), "") << empty;
  }
  // The key after Number is not read.
  EXPECT_FALSE(o.ValueExists("F", "3"));
}

// Each case starts from a fresh file, so a missing part of the source shows up as a default in the
// output. The defaults are a Transition of 128 and an 800 x 600 form.
TEST(ForeignShow, MissingPartsGiveTheDefaultsAndNamesIgnoreCase) {
  struct Case {
    const char* name;
    QByteArray text;
    const char* number;
    int rows;  // -1: no row section at all
    const char* transition;
    const char* width;
  } cases[] = {
      {"empty", "", "0", -1, "128", "800"},
      {"only options", "[Options]\nCaption=x\n", "0", -1, "128", "800"},
      {"negative count", "[Header]\nNumber=-1\n[Files]\n0=a.jpg\n", "-1", -1, "128", "800"},
      {"lower-case names", "[options]\ntransition=5\nformwidth=640\n[HEADER]\nnumber=1\n[files]\n0=a.jpg\n1=b.png\n",
       "1", 2, "5", "640"},
      // Rows only for the entries the show holds, however many it declares.
      {"huge count", "[Header]\nNumber=2147483647\n", "99999", -1, "128", "800"},
      {"huge count, two entries", "[Header]\nNumber=300000\n[Files]\n0=a.jpg\n7=b.jpg\n000=c.jpg\nx=d.jpg\n", "99999", 2,
       "128", "800"},
  };
  // Each case gets its own TempFolder, so no file carries over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    WriteFile(t.file("s.qmvzt"), c.text);
    const TBigIniFile o = ConvertForeignShow(t.file("s.qmvzt"));
    EXPECT_EQ(o.ReadString("Header", "Number", ""), c.number);
    EXPECT_EQ(o.ReadString("O", "Transition", ""), c.transition);
    EXPECT_EQ(o.ReadString("O", "FormWidth", ""), c.width);
    EXPECT_EQ(o.ReadString("O", "FormHeight", ""), "600");
    // Caption is written even when the source has none, as an empty value.
    EXPECT_EQ(o.ReadString("O", "Caption", "<missing>"), QString(c.name) == "only options" ? "x" : "");
    EXPECT_EQ(o.ReadString("O", "StretchToWindowSize", ""), "0");
    // A negative count or a show with no entries writes no F or C section at all, not even an
    // empty one.
    if (c.rows < 0) {
      EXPECT_FALSE(o.SectionExists("F"));
      EXPECT_FALSE(o.SectionExists("C"));
    } else {
      // In the "huge count, two entries" case Number is cut to 99999, yet only two of the four
      // entries give rows, so the row count follows the entries present and not the declared
      // count.
      EXPECT_EQ(o.ReadSection("F").size(), c.rows);
      // Every row that is written carries the default interval, whichever keys it ended up under.
      for (const QString& key : o.ReadSection("F")) EXPECT_EQ(o.ReadString("I", key, ""), "10");
    }
  }
}

// The bytes are not UTF-8, so the caption only matches if the file is decoded as Windows-1252.
TEST(ForeignShow, WindowsTextIsReadAsSuch) {
  TempFolder t;
  WriteFile(t.file("s.qmvzt"), "[Options]\r\nCaption=Caf\xE9 \x80\r\n");  // Windows-1252
  EXPECT_EQ(ConvertForeignShow(t.file("s.qmvzt")).ReadString("O", "Caption", ""), QString::fromUtf8("Café €"));
}

// The name is the show's base name with ".mqp". While that is taken, " (2)", " (3)" and so on are
// added before the extension.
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
  // Given a target that exists, BuildForeignProject refuses rather than overwriting it. The error
  // text is filled in and the old content stays as it was.
  EXPECT_FALSE(BuildForeignProject(src, t.file("trip.mqp"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadFile(t.file("trip.mqp")), "old");
}

// Every refusal names the file and the reason.
TEST(ForeignShow, EveryRefusalSaysWhy) {
  // Each fixture forces one refusal: "plain-file" is a file used as the scratch folder, so
  // creating "mqimport" below it fails with ENOTDIR. "album.qmvzt" is a folder standing where the
  // show should be.
  TempFolder t;
  WriteFile(t.file("trip.qmvzt"), kFullShow);
  WriteFile(t.file("plain-file"), "no folder can be made below a file");
  WriteFile(t.file("taken.mqp"), "old");
  QDir().mkpath(t.file("album.qmvzt"));
  struct Case {
    const char* what;
    QString source, target, temp;
    QString error;
  } cases[] = {
      {"no name left", t.file("trip.qmvzt"), "", "",
       "The show " + t.file("trip.qmvzt") + " was not imported: every name for its project beside it is taken"},
      {"the project exists", t.file("trip.qmvzt"), t.file("taken.mqp"), "",
       "The project " + t.file("taken.mqp") + " exists already"},
      {"no such show", t.file("gone.qmvzt"), t.file("gone.mqp"), "",
       "Cannot open " + t.file("gone.qmvzt") + ": " + SystemErrorText(ENOENT)},
      {"a folder", t.file("album.qmvzt"), t.file("album.mqp"), "", "Cannot open " + t.file("album.qmvzt") + ": it is not a file"},
      {"no scratch folder", t.file("trip.qmvzt"), t.file("trip.mqp"), t.file("plain-file"),
       "Unable to create destination path (" + t.file("plain-file/mqimport") + "): " + SystemErrorText(ENOTDIR)},
  };
  // Each refusal must give exactly the expected text, and that text holds the full path and the
  // reason.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The override is cleared right after each call, so the next case and later tests use the
    // normal scratch folder.
    SetTempDirOverride(c.temp);
    QString error;
    EXPECT_FALSE(BuildForeignProject(c.source, c.target, &error));
    SetTempDirOverride(QString());
    EXPECT_EQ(error, c.error);
  }
  // No refusal may touch an existing project or leave a partial trip.mqp behind.
  EXPECT_EQ(ReadFile(t.file("taken.mqp")), "old");
  EXPECT_FALSE(QFileInfo::exists(t.file("trip.mqp")));
}

// Entries are found first as written and then by bare name in the show's folder, ignoring case.
// The project then stores each picture under its bare name.
TEST(ForeignShow, BuiltProjectOpensWithTheFoundFilesUnderBareNames) {
  TempFolder t;
  const QString src = t.file("shows/trip.qmvzt");
  WriteFile(src, kFullShow);
  WriteFile(t.file("shows/a.jpg"), "picture a");
  WriteFile(t.file("shows/B.JPG"), "picture b");  // found without regard to case
  WriteFile(t.file("elsewhere/c.jpg"), "picture c");
  // c.jpg is named by a path that exists as it stands.
  QByteArray text = kFullShow;
  // Entry 2 becomes an absolute path that exists on this machine, so it is taken as it stands
  // rather than looked up by bare name.
  text.replace("2=C:\\pics\\c.jpg", ("2=" + t.file("elsewhere/c.jpg")).toUtf8());
  WriteFile(src, text);

  const QString project = t.file("shows/trip.mqp");
  QString error;
  // ASSERT stops the test here, so nothing below runs against a project that was not built.
  ASSERT_TRUE(BuildForeignProject(src, project, &error)) << error.toStdString();
  // The scratch file the build writes beside the project must be gone once the build succeeds.
  EXPECT_FALSE(QFileInfo::exists(t.file("shows/trip.~temp")));

  TMovraProject p;
  // An empty argument list starts the project with nothing open; LoadProject then opens the built
  // file.
  p.Start({});
  ASSERT_TRUE(p.LoadProject(project));
  // Number 2: the open road reads the rows 0 and 1.
  ASSERT_EQ(p.Slides.Count(), 2);
  // The stored name keeps the entry's own spelling, "b.jpg", although the file on disk is "B.JPG".
  EXPECT_EQ(p.Slides.Row(0).FileName, "a.jpg");
  EXPECT_EQ(p.Slides.Row(1).FileName, "b.jpg");
  EXPECT_EQ(p.Slides.Row(0).Fields[0], "a");  // caption
  // FindFileCI is used because the case of the packed name on disk need not match the entry.
  EXPECT_EQ(ReadFile(FindFileCI(p.WorkingDir, "a.jpg")), "picture a");
  EXPECT_EQ(ReadFile(FindFileCI(p.WorkingDir, "b.jpg")), "picture b");
  // Row 2 lies past Number and is not a slide, yet its picture is packed and its F value is
  // written with the bare name.
  EXPECT_EQ(ReadFile(FindFileCI(p.WorkingDir, "c.jpg")), "picture c");
  TBigIniFile ini(p.OptionsFile());
  EXPECT_EQ(ini.ReadString("F", "2", ""), "c.jpg");
  EXPECT_EQ(ini.ReadString("O", "Caption", ""), "Trip");
  p.Shutdown();
}

// Each entry is checked against the folder that holds the show. Only regular files of a kind a
// slide can hold come back as Taken, and then the path found is set in the output argument.
TEST(ForeignShow, OnlyRegularFilesOfAddableKindsComeIn) {
  TempFolder t;
  const QString dir = t.file("shows");
  WriteFile(t.file("shows/a.jpg"), "picture a");
  WriteFile(t.file("shows/sub/rel.png"), "relative");
  WriteFile(t.file("shows/pics/sunset.JPG"), "sunset");
  WriteFile(t.file("shows/notes.txt"), "text");
  // A folder with a picture extension must not pass on its name alone.
  QDir().mkpath(t.file("shows/folder.jpg"));
  // The FIFO has a picture name, so only its file type can turn it away.
  ASSERT_EQ(::mkfifo(QFile::encodeName(t.file("shows/x.jpg")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(t.file("shows/a.jpg"), t.file("shows/link.jpg")));
  // The link leads to "shows/none", which does not exist, so the entry has no regular file behind
  // it.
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
      // Written by the other product: "\" separates folders, capitals do not count.
      {"pics\\sunset.JPG", TForeignEntry::Taken, t.file("shows/pics/sunset.JPG")},
      {"PICS\\Sunset.jpg", TForeignEntry::Taken, t.file("shows/pics/sunset.JPG")},
      {".\\pics\\sunset.JPG", TForeignEntry::Taken, t.file("shows/pics/sunset.JPG")},
      {"pics\\..\\..\\sunset.JPG", TForeignEntry::Outside, ""},
      {"pics\\gone.jpg", TForeignEntry::Missing, ""},
      // Absolute where they were written: not here, so not found (nothing leaves the folder).
      {"C:/gone/gone.png", TForeignEntry::Missing, ""},
      {"C:gone\\gone.png", TForeignEntry::Missing, ""},
      {"\\\\server\\share\\gone.png", TForeignEntry::Missing, ""},
      {"\\gone\\gone.png", TForeignEntry::Missing, ""},
      {t.file("shows/link.jpg"), TForeignEntry::Taken, QFileInfo(t.file("shows/a.jpg")).canonicalFilePath()},
  };
  // Presetting "untouched" shows that every verdict other than Taken clears the output path,
  // instead of leaving it as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.toStdString());
    QString file = "untouched";
    // The show's folder is passed with a trailing slash.
    EXPECT_EQ(CheckForeignEntry(c.entry, dir + "/", &file), c.verdict);
    EXPECT_EQ(file, c.file);
  }
}

// Rows 0 to 5 are checked. Refused ones are reported and dropped, later rows move up, and an empty
// entry keeps its row without a file.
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
  // Each report is the entry as written, followed by its reason in parentheses, in row order. The
  // empty entry at row 4 is not reported, and row 5, past Number, is still checked.
  EXPECT_EQ(refused, QStringList({"/etc/passwd (not a kind of file a slide can hold)",
                                  t.file("s/pics.jpg") + " (not a regular file)",
                                  t.file("s/x.jpg") + " (not a regular file)",
                                  "C:\\gone\\late.png (not found)"}));
  TMovraProject p;
  p.Start({});
  ASSERT_TRUE(p.LoadProject(t.file("s/s.mqp")));
  // The only rows left are a.jpg, found by its bare name from "C:\show\a.jpg", and the empty
  // entry.
  ASSERT_EQ(p.Slides.Count(), 2);
  EXPECT_EQ(p.Slides.Row(0).FileName, "a.jpg");
  EXPECT_EQ(p.Slides.Row(0).Fields[sfCaption], "a");
  EXPECT_EQ(p.Slides.Row(0).Fields[sfInterval], "10");
  EXPECT_EQ(p.Slides.Row(1).FileName, "");
  // Nothing of the refused entries is copied into the working folder.
  EXPECT_EQ(QDir(p.WorkingDir).entryList(QDir::Files, QDir::Name), QStringList({"a.jpg", "project.ini"}));
  const TBigIniFile ini(p.OptionsFile());
  // The kept rows are numbered again from 0 in every row section.
  EXPECT_EQ(ini.ReadSection("F"), QStringList({"0", "1"}));
  EXPECT_EQ(ini.ReadSection("C"), QStringList({"0", "1"}));
  p.Shutdown();
}

TEST(ForeignShow, ALongShowWithARefusedEntryConvertsInOnePass) {
  // Every row after the refused one moves up: done in one pass.
  TempFolder t;
  const QString src = t.file("s.qmvzt");
  // Number is 5000, but only two entries exist. Entry 1 is found by its bare name beside the show.
  WriteFile(src, "[Header]\nNumber=5000\n[Files]\n0=/etc/passwd\n1=C:\\x\\one.jpg\n");
  WriteFile(t.file("one.jpg"), "one");
  QString error;
  QStringList refused;
  ASSERT_TRUE(BuildForeignProject(src, t.file("s.mqp"), &error, &refused)) << error.toStdString();
  // Only the refused entry is reported. The thousands of declared rows that have no entry are
  // neither reported nor turned into rows.
  EXPECT_EQ(refused, QStringList{"/etc/passwd (not a kind of file a slide can hold)"});
}

// Links count by what they lead to, and a relative entry stays inside the
// show's folder; absolute entries, the format's normal case, are taken as
// regular files.
TEST(ForeignShow, LinksAndRelativeEntriesStayInsideTheShowsFolder) {
  TempFolder t;
  const QString dir = t.file("shows");
  WriteFile(t.file("shows/a.jpg"), "picture a");
  WriteFile(t.file("shows/notes.txt"), "text");
  WriteFile(t.file("secret/shadow"), "root:secret");
  WriteFile(t.file("elsewhere/real.jpg"), "picture elsewhere");
  QDir().mkpath(t.file("shows/sub"));
  auto link = [](const QString& target, const QString& at) { ASSERT_TRUE(QFile::link(target, at)) << at.toStdString(); };
  link(t.file("secret/shadow"), t.file("shows/link.jpg"));
  link(t.file("elsewhere/real.jpg"), t.file("shows/outjpg.jpg"));
  // A relative link is resolved from the folder that holds it, so "sub/rel.jpg" leads two levels
  // up, out of "shows".
  link(QStringLiteral("../../secret/shadow"), t.file("shows/sub/rel.jpg"));  // relative link leading out
  link(QStringLiteral("../a.jpg"), t.file("shows/sub/in.jpg"));              // relative link staying inside
  link(t.file("shows/notes.txt"), t.file("shows/text.jpg"));
  // A link to a folder, so an entry going through it leaves the show's folder although its text
  // does not.
  link(t.file("elsewhere"), t.file("shows/outdir"));
  link(t.file("elsewhere/real.jpg"), t.file("elsewhere/link2.jpg"));
  // An entry taken through a link gives the canonical path of the file it leads to.
  const QString a = QFileInfo(t.file("shows/a.jpg")).canonicalFilePath();
  struct Case {
    QString entry;
    TForeignEntry verdict;
    QString file;
  } cases[] = {
      {t.file("shows/link.jpg"), TForeignEntry::LinkOutside, ""},
      {"link.jpg", TForeignEntry::LinkOutside, ""},
      {"C:\\show\\LINK.JPG", TForeignEntry::LinkOutside, ""},  // found by its bare name, still a link out
      {"outjpg.jpg", TForeignEntry::LinkOutside, ""},          // a picture, but not the show's
      {"sub/rel.jpg", TForeignEntry::LinkOutside, ""},
      {"sub/in.jpg", TForeignEntry::Taken, a},
      {"text.jpg", TForeignEntry::NotAddable, ""},               // leads to a kind no slide holds
      {"../elsewhere/real.jpg", TForeignEntry::Outside, ""},
      {"sub/../../elsewhere/real.jpg", TForeignEntry::Outside, ""},
      {"..\\elsewhere\\real.jpg", TForeignEntry::Outside, ""},
      {"outdir/real.jpg", TForeignEntry::Outside, ""},           // through a folder link
      {"sub/../a.jpg", TForeignEntry::Taken, t.file("shows/sub/../a.jpg")},
      {t.file("elsewhere/real.jpg"), TForeignEntry::Taken, t.file("elsewhere/real.jpg")},
      {t.file("elsewhere/link2.jpg"), TForeignEntry::LinkOutside, ""},
  };
  // As before, any verdict but Taken must clear the preset path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.toStdString());
    QString file = "untouched";
    EXPECT_EQ(CheckForeignEntry(c.entry, dir + "/", &file), c.verdict);
    EXPECT_EQ(file, c.file);
  }

  // Refused entries are reported with the others and nothing of theirs is packed.
  WriteFile(t.file("shows/s.qmvzt"), ("[Header]\nNumber=3\n[Files]\n0=" + t.file("shows/link.jpg") +
                                      "\n1=../elsewhere/real.jpg\n2=a.jpg\n")
                                         .toUtf8());
  QString error;
  QStringList refused;
  ASSERT_TRUE(BuildForeignProject(t.file("shows/s.qmvzt"), t.file("shows/s.mqp"), &error, &refused))
      << error.toStdString();
  // Both ways out of the folder are reported, each with its own reason.
  EXPECT_EQ(refused, QStringList({t.file("shows/link.jpg") + " (a link to a file outside the show's folder)",
                                  "../elsewhere/real.jpg (outside the show's folder)"}));
  // The raw project bytes must contain neither outside file's text.
  const QByteArray packed = ReadFile(t.file("shows/s.mqp"));
  EXPECT_FALSE(packed.contains("root:secret"));
  EXPECT_FALSE(packed.contains("picture elsewhere"));
  TMovraProject p;
  p.Start({});
  ASSERT_TRUE(p.LoadProject(t.file("shows/s.mqp")));
  // Only a.jpg becomes a slide, since the two other entries were refused.
  ASSERT_EQ(p.Slides.Count(), 1);
  EXPECT_EQ(p.Slides.Row(0).FileName, "a.jpg");
  p.Shutdown();
}

// Two entries of one bare name that are different files are both kept, the
// second under a name of its own; one file named twice is copied once.
TEST(ForeignShow, EntriesOfOneBareNameAreAllKept) {
  TempFolder t;
  WriteFile(t.file("s/a/x.jpg"), "first");
  WriteFile(t.file("s/b/x.jpg"), "second");
  WriteFile(t.file("s/c/X.JPG"), "third");
  WriteFile(t.file("s/d/x (2).jpg"), "fourth");
  // Entries 0 and 2 name the same file. Entries 1 and 3 are different files whose bare names match
  // x.jpg when case is ignored. Entry 4's own name is the one entry 1 will be given.
  WriteFile(t.file("s/s.qmvzt"),
            "[Header]\nNumber=5\n[Files]\n0=a/x.jpg\n1=b/x.jpg\n2=a/x.jpg\n3=c/X.JPG\n4=d/x (2).jpg\n");
  QString error;
  QStringList refused;
  ASSERT_TRUE(BuildForeignProject(t.file("s/s.qmvzt"), t.file("s/s.mqp"), &error, &refused)) << error.toStdString();
  EXPECT_TRUE(refused.isEmpty()) << refused.join(u';').toStdString();
  TMovraProject p;
  p.Start({});
  ASSERT_TRUE(p.LoadProject(t.file("s/s.mqp")));
  QStringList names, captions;
  for (const TSlideRec& r : p.Slides.Rows()) {
    names << r.FileName;
    captions << r.Fields[sfCaption];
  }
  // The first x.jpg keeps its name, and the repeat of a/x.jpg reuses it. b/x.jpg becomes "x
  // (2).jpg". X.JPG then needs " (3)", because names are compared without case. "x (2).jpg" is
  // taken by then, so it gets its own " (2)".
  EXPECT_EQ(names, QStringList({"x.jpg", "x (2).jpg", "x.jpg", "X (3).JPG", "x (2) (2).jpg"}));
  // Captions come from each entry's own bare name, not from the name given in the project.
  EXPECT_EQ(captions, QStringList({"x", "x", "x", "X", "x (2)"}));
  // Checking the contents proves each name holds the file its entry named.
  EXPECT_EQ(ReadFile(p.WorkingDir + "x.jpg"), "first");
  EXPECT_EQ(ReadFile(p.WorkingDir + "x (2).jpg"), "second");
  EXPECT_EQ(ReadFile(p.WorkingDir + "X (3).JPG"), "third");
  EXPECT_EQ(ReadFile(p.WorkingDir + "x (2) (2).jpg"), "fourth");
  p.Shutdown();
}

// A show of the other product names its pictures relative to its own folder
// with "\": every slide comes in, and the report names only what is not there.
TEST(ForeignShow, RelativeEntriesWithBackslashesComeIn) {
  TempFolder t;
  WriteFile(t.file("s/pics/sunset.JPG"), "sunset");
  WriteFile(t.file("s/pics/Beach/dunes.png"), "dunes");
  WriteFile(t.file("s/s.qmvzt"),
            "[Header]\nNumber=3\n[Files]\n0=pics\\sunset.JPG\n1=pics\\beach\\DUNES.png\n2=C:\\pics\\x.png\n"
            "3=pics\\gone.jpg\n");
  QString error;
  QStringList refused;
  ASSERT_TRUE(BuildForeignProject(t.file("s/s.qmvzt"), t.file("s/s.mqp"), &error, &refused)) << error.toStdString();
  // Only missing entries are reported: the absolute Windows path is not here, and "pics\gone.jpg"
  // does not exist.
  EXPECT_EQ(refused, QStringList({"C:\\pics\\x.png (not found)", "pics\\gone.jpg (not found)"}));
  TMovraProject p;
  p.Start({});
  ASSERT_TRUE(p.LoadProject(t.file("s/s.mqp")));
  ASSERT_EQ(p.Slides.Count(), 2);
  // The stored name follows the entry's spelling, "DUNES.png", while the folder "beach" is matched
  // without regard to case.
  EXPECT_EQ(p.Slides.Row(0).FileName, "sunset.JPG");
  EXPECT_EQ(p.Slides.Row(1).FileName, "DUNES.png");
  EXPECT_EQ(ReadFile(p.WorkingDir + "sunset.JPG"), "sunset");
  EXPECT_EQ(ReadFile(p.WorkingDir + "DUNES.png"), "dunes");
  p.Shutdown();
}

// A picture of the show that no reader will display for its size comes in,
// and is named with the reason.
TEST(ForeignShow, PicturesTooLargeToShowAreNamed) {
  TempFolder t;
  // A 54-byte BMP header: 14 bytes of file header and 40 bytes of info header, with no pixel data
  // after it.
  QByteArray header(54, '\0');
  // Writes v little-endian, as BMP stores its numbers.
  auto put32 = [&](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) header[at + i] = char((v >> (8 * i)) & 0xff);
  };
  header[0] = 'B';
  header[1] = 'M';
  put32(10, 54);
  put32(14, 40);
  // The width and height fields, 30000 and 4000, are the size the test expects in the message.
  put32(18, 30000);
  put32(22, 4000);
  // One colour plane, 24 bits per pixel.
  header[26] = 1;
  header[28] = 24;
  WriteFile(t.file("shows/wide.bmp"), header);
  WriteFile(t.file("shows/small.jpg"), "small");
  // Number=1 makes rows 0 and 1, so both pictures are considered.
  WriteFile(t.file("shows/trip.qmvzt"), "[Header]\r\nNumber=1\r\n[Files]\r\n0=wide.bmp\r\n1=small.jpg\r\n");
  QString error;
  QStringList refused, tooLarge;
  ASSERT_TRUE(BuildForeignProject(t.file("shows/trip.qmvzt"), t.file("shows/trip.mqp"), &error, &refused, &tooLarge))
      << error.toStdString();
  // An oversized picture is not refused: it comes in and is only named in the second list.
  EXPECT_TRUE(refused.isEmpty());
  ASSERT_EQ(tooLarge.size(), 1);
  // The message starts with the picture's full path and a colon, then gives its size as "width x
  // height".
  EXPECT_TRUE(tooLarge[0].startsWith(t.file("shows/wide.bmp") + ": ")) << tooLarge[0].toStdString();
  EXPECT_TRUE(tooLarge[0].contains("30000 x 4000")) << tooLarge[0].toStdString();
}

TEST(ForeignShow, AFolderThatTakesNoNewFileIsToldWithTheReason) {
  TempFolder t;
  QDir().mkpath(t.file("writable"));
  QString why;
  // The folder exists and is writable, so the answer is yes.
  EXPECT_TRUE(FolderTakesNewFiles(t.file("writable"), &why));
  EXPECT_FALSE(FolderTakesNewFiles(t.file("absent"), &why));
  // The reason given is the system's text for the failed attempt.
  EXPECT_EQ(why, "No such file or directory");
  if (::geteuid() != 0) {  // root writes into any folder of a writable file system
    QDir().mkpath(t.file("locked"));
    // Mode 0555 clears every write bit, so creating a file in the folder fails.
    ASSERT_EQ(::chmod(QFile::encodeName(t.file("locked")).constData(), 0555), 0);
    EXPECT_FALSE(FolderTakesNewFiles(t.file("locked"), &why));
    EXPECT_EQ(why, "Permission denied");
  }
}
