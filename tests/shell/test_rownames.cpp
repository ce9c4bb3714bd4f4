// Row names that would leave the working folder: a project holding them is
// reported and not opened, and no reader of slide files joins them.
#include "imagetools/thumbs/ThumbExport.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "shell/MovraProject.h"
#include "showoptions/ShowOptions.h"
#include "shell/packages/ImagePackage.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "SlideRows.h"

using namespace mq;
using namespace mqtest;

TEST(RowNames, UnsafeNamesOfTheRowsThatAreRead) {
  TBigIniFile ini;
  ini.LoadFromText(
      "[Header]\nNumber=8\n"
      "[F]\n0=a.jpg\n1=../x.jpg\n2=/etc/passwd\n3=\n4=C:\\pics\\b.jpg\n5=..\n6=tab\there.jpg\n7=sub/c.jpg\n"
      "8=../beyond-the-count.jpg\n");
  EXPECT_EQ(options::UnsafeRowNames(ini),
            QStringList({"../x.jpg", "/etc/passwd", "C:\\pics\\b.jpg", "..", "tab\there.jpg", "sub/c.jpg"}));
  TBigIniFile none;
  none.LoadFromText("[Header]\nNumber=-4\n[F]\n0=../x.jpg\n");
  EXPECT_TRUE(options::UnsafeRowNames(none).isEmpty());
}

// The look at an options file's bytes that refuses far too many rows counts
// the rows of a section as the reader holds them: each number once, none that
// is no row number, none at or above Number; so it never counts more than
// the reader makes rows for.
TEST(RowNames, TheLookAtTheBytesCountsRowsAsTheReaderHoldsThem) {
  const struct {
    const char* what;
    const char* text;
    qsizetype rows;
  } cases[] = {
      {"plain", "[Header]\nNumber=5\n[F]\n0=a\n1=b\n2=c\n", 3},
      {"a number twice", "[Header]\nNumber=5\n[F]\n0=a\n0=b\n1=c\n", 2},
      {"no row numbers", "[Header]\nNumber=5\n[F]\n00=a\n01=b\nx=c\n 2 =d\n-1=e\n", 1},
      {"at or above Number", "[Header]\nNumber=2\n[F]\n0=a\n1=b\n2=c\n3=d\n", 2},
      {"capitals, hexadecimal, a section in two parts", "[header]\nNUMBER=0x10\n[f]\n0=a\n[Other]\n1=b\n[F]\n2=c\n", 2},
      {"Number after the rows", "[F]\n0=a\n1=b\n[Header]\nNumber=9\n", 2},
      {"no Number", "[F]\n0=a\n", 0},
      {"CR LF, another row section", "[Header]\r\nNumber=3\r\n[C]\r\n0=x\r\n1=y\r\n[F]\r\n0=a\r\n", 2},
      {"a section name with blanks inside", "[Header]\nNumber=3\n[ F ]\n0=a\n", 0},
      {"lines before any section", "0=a\n[Header]\nNumber=3\n", 0},
  };
  TempFolder t;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFile(t.file("project.ini"), c.text));
    const TBigIniFile ini(t.file("project.ini"));
    EXPECT_EQ(options::RowKeysAtLeast(t.file("project.ini")), c.rows);
    EXPECT_LE(c.rows, qsizetype(options::HeldRows(ini, ini.ReadInteger("Header", "Number", 0)).size()));
  }
  EXPECT_EQ(options::RowKeysAtLeast(t.file("missing.ini")), 0);
}

TEST(RowNames, AProjectWithRowsOutsideItsFolderIsReportedAndNotOpened) {
  ScopedFakeDialogs dlg;
  TempFolder t;
  WriteFile(t.file("x.jpg"), "outside");
  WriteFile(t.file("pics/ok.jpg"), "fine");
  WriteFile(t.file("pics/good.jpg"), "good");

  TMovraProject maker;
  maker.Start({});
  ASSERT_TRUE(maker.AddFile(t.file("pics/ok.jpg")));
  std::vector<TSlideRec> rows = maker.Slides.Rows();
  rows.push_back(Row("../x.jpg"));
  rows.push_back(Row("/etc/passwd"));
  maker.Slides.SetRows(rows);
  ASSERT_TRUE(maker.SaveAs(t.file("bad.mqp")));
  maker.Slides.SetRows({});
  ASSERT_TRUE(maker.AddFile(t.file("pics/good.jpg")));
  ASSERT_TRUE(maker.SaveAs(t.file("good.mqp")));
  maker.Shutdown();
  dlg.fake.calls.clear();

  TMovraProject p;
  p.Start({t.file("good.mqp")});
  const QString workingDir = p.WorkingDir;
  const QStringList before = QDir(p.SessionDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  EXPECT_FALSE(p.LoadProject(t.file("bad.mqp")));
  ASSERT_EQ(dlg.fake.Messages().size(), 1);
  const QString text = dlg.fake.Messages()[0];
  EXPECT_TRUE(text.contains(t.file("bad.mqp"))) << text.toStdString();
  EXPECT_TRUE(text.contains("\n../x.jpg")) << text.toStdString();
  EXPECT_TRUE(text.contains("\n/etc/passwd")) << text.toStdString();
  EXPECT_FALSE(text.contains("ok.jpg"));
  // The open project stays as it was, and nothing of the refused one is left.
  EXPECT_EQ(p.ProjectFileName, t.file("good.mqp"));
  EXPECT_EQ(p.WorkingDir, workingDir);
  ASSERT_EQ(p.Slides.Count(), 1);
  EXPECT_EQ(p.Slides.Row(0).FileName, "good.jpg");
  EXPECT_EQ(ReadFile(p.WorkingDir + "good.jpg"), "good");
  EXPECT_EQ(QDir(p.SessionDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
  p.Shutdown();

  // Named on the command line: reported, and a new project starts instead.
  dlg.fake.calls.clear();
  TMovraProject q;
  q.Start({t.file("bad.mqp")});
  EXPECT_EQ(dlg.fake.Messages().size(), 1);
  EXPECT_TRUE(q.ProjectFileName.isEmpty());
  EXPECT_EQ(q.Slides.Count(), 0);
  q.Shutdown();
}

TEST(RowNames, ThumbnailsAndPackagesJoinOnlyBareNames) {
  const std::vector<TSlideRec> rows = {Row("ok.jpg"), Row("../x.jpg"), Row("/etc/passwd.png"), Row("sub/y.gif"),
                                       Row("C:\\pics\\z.bmp"), Row(""), Row("..")};
  EXPECT_EQ(ThumbPictureFiles("/w/", rows), QStringList({"/w/ok.jpg"}));
  QStringList names;
  for (const TSlideRec& r : rows) names << r.FileName;
  EXPECT_EQ(PackageFileList("/w/", names), QStringList({"/w/ok.jpg"}));
}
