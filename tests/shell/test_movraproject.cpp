// The project model: folders, New/Open/Save, the commands on the rows.
#include "tests/container/ContainerPy.h"
#include "support/TestSupport.h"
#include "platform/BigIni.h"
#include "platform/BytePath.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/TreeScan.h"
#include "shell/MovraProject.h"
#include "showoptions/ShowOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SlideRows.h"

using namespace mq;
using namespace mqtest;

namespace {

// A started project with a few slide files in its working folder.
struct Fixture {
  ScopedFakeDialogs dlg;
  TempFolder src;
  TMovraProject p;
  Fixture() { p.Start({}); }
  ~Fixture() { p.Shutdown(); }
  QString source(const QString& name, const QByteArray& bytes = QByteArray("data")) {
    const QString path = src.file(name);
    WriteFile(path, bytes);
    return path;
  }
};

QStringList PythonNames(const QString& archive) {
  const ProcessResult r = RunPython(kContainerReader, {archive});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  QStringList names;
  const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
  for (int i = 1; i < lines.size(); ++i) names << lines[i].section(u'|', 0, 0);
  return names;
}

}  // namespace

TEST(MovraProject, StartMakesOneScratchFolderAndShutdownRemovesIt) {
  ScopedFakeDialogs dlg;
  TMovraProject p;
  p.Start({});
  EXPECT_TRUE(p.SessionDir.startsWith(TempDir()));
  EXPECT_TRUE(p.SessionDir.endsWith(u'/'));
  EXPECT_TRUE(QFileInfo(p.SessionDir).isDir());
  EXPECT_EQ(p.WorkingDir, p.SessionDir);
  EXPECT_TRUE(p.ProjectFileName.isEmpty());
  EXPECT_EQ(p.Caption, QStringLiteral("Movra Quindle"));
  EXPECT_EQ(p.ScratchArchiveFile, TempDir() + "temp.cab");
  EXPECT_TRUE(p.PlayerStubFile.endsWith("/stub.bin"));
  // Only one scratch folder is left after New threw the first away.
  EXPECT_EQ(QDir(TempDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
  const QString session = p.SessionDir;
  WriteFile(session + "sub/deep.txt", "x");
  p.Shutdown();
  EXPECT_FALSE(QFileInfo::exists(session));
}

TEST(MovraProject, SaveAndOpenRoundTripKeepsEveryFieldWhole) {
  Fixture f;
  const QString longAction = QString(1000, u'x') + "END";
  ASSERT_TRUE(f.p.AddFile(f.source("b.jpg", RandomBytes(4000, 3))));
  ASSERT_TRUE(f.p.AddFile(f.source("A.jpg", "jpeg A")));
  ASSERT_TRUE(f.p.AddFile(f.source("clip.MID", "midi")));
  std::vector<TSlideRec> rows = {Row("b.jpg", "v"), Row("A.jpg"), Row("clip.MID", "w")};
  rows[0].Fields[sfOnMouseClick] = longAction;
  rows[0].Fields[sfCaption] = "caption with = and ; and [brackets]";
  f.p.Slides.SetRows(rows);
  f.p.CompileAsScreenSaver = true;
  WriteFile(f.p.WorkingDir + "HTMLExport.ini", "[H]\nTitle=x\n");
  {
    TBigIniFile ini(f.p.WorkingDir + "project.ini");
    ini.WriteString("O", "Caption", "My show");
    ini.WriteString("BGMusic", "Count", "0");
    ini.WriteString("F", "7", "stale.jpg");
    ini.WriteString("ShowOrder", "0", "old");
    ASSERT_TRUE(ini.UpdateFile());
  }
  const QString project = f.src.file("show.mqp");
  ASSERT_TRUE(f.p.SaveAs(f.src.file("show")));  // ".mqp" added
  EXPECT_EQ(f.p.ProjectFileName, project);
  EXPECT_FALSE(f.p.Modified);
  EXPECT_EQ(f.p.MRU.Items().value(0), project);
  EXPECT_EQ(PythonNames(project), (QStringList{"A.jpg", "b.jpg", "clip.MID", "HTMLExport.ini", "project.ini"}));

  // A shorter list: the stale keys go.
  f.p.Slides.SetRows({rows[0], rows[2]});
  ASSERT_TRUE(f.p.Save());
  TBigIniFile saved(f.p.WorkingDir + "project.ini");
  EXPECT_EQ(saved.ReadString("Header", "Number", ""), "2");
  EXPECT_EQ(saved.ReadSection("F"), (QStringList{"0", "1"}));
  EXPECT_FALSE(saved.SectionExists("ShowOrder"));
  EXPECT_EQ(saved.ReadString("O", "Caption", ""), "My show");
  EXPECT_EQ(saved.ReadString("O", "CompileSS", ""), "1");
  EXPECT_EQ(saved.ReadString("O", "CompileVantel", ""), "0");

  TMovraProject q;
  q.Start({project});
  EXPECT_EQ(q.ProjectFileName, project);
  EXPECT_EQ(q.Caption, "show.mqp - Movra Quindle");
  EXPECT_TRUE(q.CompileAsScreenSaver);
  EXPECT_FALSE(q.Modified);
  ASSERT_EQ(q.Slides.Count(), 2);
  EXPECT_EQ(q.Slides.Row(0), rows[0]);
  EXPECT_EQ(q.Slides.Row(1), rows[2]);
  EXPECT_EQ(q.Slides.Row(0).Fields[sfOnMouseClick], longAction);
  EXPECT_TRUE(q.WorkingDir.startsWith(q.SessionDir + "show.mqp"));
  EXPECT_EQ(ReadFile(q.WorkingDir + "b.jpg"), RandomBytes(4000, 3));
  q.Shutdown();
}

TEST(MovraProject, WorkingFolderNameIsFileNameThenTickCount) {
  Fixture f;
  ASSERT_TRUE(f.p.AddFile(f.source("a.jpg")));
  ASSERT_TRUE(f.p.SaveAs(f.src.file("show.mqp")));
  SetTickCountSource([] { return 58394u; });
  TMovraProject q;
  q.Start({f.src.file("show.mqp")});
  SetTickCountSource({});
  EXPECT_EQ(q.SessionDir, TempDir() + "58394/");
  EXPECT_EQ(q.WorkingDir, q.SessionDir + "show.mqp58394/");
  q.Shutdown();
}

TEST(MovraProject, OpensAContainerFromTheIndependentWriter) {
  Fixture f;
  const QString ini = f.source("project.ini", "[Header]\nNumber=2\n[F]\n0=pic.jpg\n1=song.mid\n[C]\n0=Hello\n");
  const QString pic = f.source("pic.jpg", RandomBytes(300, 9));
  const QString song = f.source("song.mid", "MThd");
  const QString mqp = f.src.file("py.mqp");
  ASSERT_EQ(RunPython(kContainerWriter, {mqp, "plain", "pic.jpg=" + pic + ":raw", "project.ini=" + ini,
                                         "song.mid=" + song})
                .exitCode,
            0);
  ASSERT_TRUE(f.p.LoadProject(mqp));
  ASSERT_EQ(f.p.Slides.Count(), 2);
  EXPECT_EQ(f.p.Slides.Row(0).FileName, "pic.jpg");
  EXPECT_EQ(f.p.Slides.Row(0).Fields[sfCaption], "Hello");
  EXPECT_EQ(ReadFile(f.p.WorkingDir + "pic.jpg"), RandomBytes(300, 9));
  EXPECT_TRUE(f.dlg.fake.Messages().isEmpty());
}

// Rows are made only for what the options file holds, whatever "Number"
// declares: no empty rows for the keys that are not there.
TEST(MovraProject, OpeningMakesRowsOnlyForTheRowsTheFileHolds) {
  Fixture f;
  const QString ini = f.source("project.ini",
                               "[Header]\nNumber=2000000000\n[F]\n0=pic.jpg\n5=b.jpg\n007=no.jpg\n-3=no.jpg\n"
                               "[C]\n0=Hello\n9=Only a caption\n[Ignore]\n999999=Yes\n1999999999=Yes\n");
  const QString pic = f.source("pic.jpg", "picture");
  const QString mqp = f.src.file("rows.mqp");
  ASSERT_EQ(RunPython(kContainerWriter, {mqp, "zlib", "pic.jpg=" + pic, "project.ini=" + ini}).exitCode, 0);
  ASSERT_TRUE(f.p.LoadProject(mqp));
  ASSERT_EQ(f.p.Slides.Count(), 4);
  EXPECT_EQ(f.p.Slides.Row(0).FileName, "pic.jpg");
  EXPECT_EQ(f.p.Slides.Row(0).Fields[sfCaption], "Hello");
  EXPECT_EQ(f.p.Slides.Row(1).FileName, "b.jpg");
  EXPECT_EQ(f.p.Slides.Row(2).FileName, "");
  EXPECT_EQ(f.p.Slides.Row(2).Fields[sfCaption], "Only a caption");
  EXPECT_EQ(f.p.Slides.Row(3).Fields[sfIgnore], "Yes");
  // Saved again, the rows are numbered as they stand.
  ASSERT_TRUE(f.p.Save());
  const TBigIniFile saved(f.p.OptionsFile());
  EXPECT_EQ(saved.ReadString("Header", "Number", ""), "4");
  EXPECT_EQ(saved.ReadSection("F"), QStringList({"0", "1", "2", "3"}));
  EXPECT_EQ(saved.ReadString("F", "1", ""), "b.jpg");
}

// A project whose rows name no file of its own folder is not opened, and
// its one message names each such row with what is wrong with it.
TEST(MovraProject, RowsThatNameNoFileOfTheProjectAreToldEachWithItsFault) {
  const struct {
    const char* row;
    const char* why;
  } cases[] = {
      {"trail\\", "it ends with \"\\\", so it names no file"},
      {"dir/", "it ends with \"/\", so it names no file"},
      {"../up.jpg", "it leads out of the folder through \"..\""},
      {"a\\..\\..\\b.jpg", "it leads out of the folder through \"..\""},
      {"/etc/passwd", "it is a path from the root of a disk, outside the folder"},
      {"C:\\x.jpg", "it is a path from the root of a disk, outside the folder"},
      {"..", "it names a folder, not a file"},
      {"sub\\a.jpg", "it holds a \"\\\", so it names a file in a subfolder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Fixture f;
    const QString ini = f.source("project.ini", QByteArray("[Header]\nNumber=2\n[F]\n0=pic.jpg\n1=") + c.row + "\n");
    const QString pic = f.source("pic.jpg", "picture");
    const QString mqp = f.src.file("rows.mqp");
    ASSERT_EQ(RunPython(kContainerWriter, {mqp, "zlib", "pic.jpg=" + pic, "project.ini=" + ini}).exitCode, 0);
    EXPECT_FALSE(f.p.LoadProject(mqp));
    EXPECT_EQ(f.dlg.fake.Messages(),
              QStringList{"The project " + mqp + " was not opened: its slide list has rows that name no file in its "
                          "folder:\n" + QString::fromUtf8(c.row) + ": " + QString::fromUtf8(c.why)});
    EXPECT_EQ(f.p.Slides.Count(), 0);
  }
}

// However many entries a container refuses, the message holds the first ten
// and the count, and no more than those ten are kept on the way.
TEST(MovraProject, ManyRefusedEntriesGiveOneMessageWithTheFirstTenAndTheCount) {
  Fixture f;
  const QString pic = f.source("pic.jpg", "picture");
  QStringList spec;
  for (int i = 0; i < 25; ++i) spec << QStringLiteral("sub/%1.jpg=").arg(i, 2, 10, QChar(u'0')) + pic;
  const QString mqp = f.src.file("names.mqp");
  ASSERT_EQ(RunPython(kContainerWriter, QStringList{mqp, "zlib"} + spec).exitCode, 0);
  ASSERT_TRUE(f.p.LoadProject(mqp));
  ASSERT_EQ(f.dlg.fake.Messages().size(), 1);
  const QString m = f.dlg.fake.Messages().first();
  EXPECT_TRUE(m.contains("Invalid file name in the archive (sub/09.jpg)")) << m.toStdString();
  EXPECT_FALSE(m.contains("sub/10.jpg")) << m.toStdString();
  EXPECT_TRUE(m.contains("(25 errors in all; the first 10 are shown)")) << m.toStdString();
  EXPECT_EQ(TMovraProject::GatheredErrorText({"a", "b"}, 40), "ERROR\n\ra\nb\n\r(40 errors in all; the first 10 are shown)");
}

TEST(MovraProject, DamagedProjectIsReportedAndNotOpenedUnderItsName) {
  Fixture f;
  ASSERT_TRUE(f.p.AddFile(f.source("a.jpg")));
  ASSERT_TRUE(f.p.SaveAs(f.src.file("good.mqp")));
  QByteArray bad = ReadFile(f.src.file("good.mqp"));
  bad[3] = char(bad[3] ^ 1);
  WriteFile(f.src.file("bad.mqp"), bad);
  const QString work = f.p.WorkingDir;
  EXPECT_FALSE(f.p.LoadProject(f.src.file("bad.mqp")));
  EXPECT_EQ(f.dlg.fake.Messages().value(0), "ERROR\n\rThe archive file appears to be corrupted");
  EXPECT_EQ(f.p.ProjectFileName, f.src.file("good.mqp"));
  EXPECT_EQ(f.p.WorkingDir, work);
  EXPECT_EQ(f.p.Slides.Count(), 1);
  EXPECT_TRUE(QFileInfo::exists(work + "a.jpg"));
  EXPECT_EQ(ReadFile(f.src.file("bad.mqp")), bad);

  // At start-up a damaged file gives a new, unnamed project.
  ScopedFakeDialogs quiet;
  TMovraProject q;
  q.Start({f.src.file("bad.mqp")});
  EXPECT_TRUE(q.ProjectFileName.isEmpty());
  EXPECT_EQ(q.Slides.Count(), 0);
  q.Shutdown();
}

TEST(MovraProject, PathThatNamesNoFileKeepsTheWorkingFolder) {
  Fixture f;
  const QString work = f.p.WorkingDir;
  WriteFile(work + "project.ini", "[Header]\nNumber=1\n[F]\n0=kept.jpg\n");
  ASSERT_TRUE(f.p.LoadProject(f.src.file("new.mqp")));
  EXPECT_EQ(f.p.WorkingDir, work);
  EXPECT_EQ(f.p.ProjectFileName, f.src.file("new.mqp"));
  ASSERT_EQ(f.p.Slides.Count(), 1);
  WriteFile(work + "kept.jpg", "k");
  ASSERT_TRUE(f.p.Save());
  EXPECT_EQ(PythonNames(f.src.file("new.mqp")), (QStringList{"kept.jpg", "project.ini"}));
}

TEST(MovraProject, NameInOtherCapitalsOpensTheFileThatIsThere) {
  Fixture f;
  ASSERT_TRUE(f.p.AddFile(f.source("a.jpg")));
  ASSERT_TRUE(f.p.SaveAs(f.src.file("trip.mqp")));
  TMovraProject q;
  q.Start({f.src.file("TRIP.MQP")});
  EXPECT_EQ(q.ProjectFileName, f.src.file("trip.mqp"));
  EXPECT_EQ(q.Caption, "trip.mqp - Movra Quindle");
  ASSERT_EQ(q.Slides.Count(), 1);
  EXPECT_EQ(q.Slides.Row(0).FileName, "a.jpg");
  EXPECT_EQ(q.MRU.Items().value(0), f.src.file("trip.mqp"));
  // The exact name wins when both exist.
  WriteFile(f.src.file("Trip.mqp"), ReadFile(f.src.file("trip.mqp")));
  ASSERT_TRUE(q.LoadProject(f.src.file("Trip.mqp")));
  EXPECT_EQ(q.ProjectFileName, f.src.file("Trip.mqp"));
  q.Shutdown();
  EXPECT_EQ(QDir(f.src.file("")).entryList({"*.mqp", "*.MQP"}, QDir::Files, QDir::Name),
            (QStringList{"Trip.mqp", "trip.mqp"}));
}

TEST(MovraProject, FailedSaveLeavesTheOldFileAndKeepsModified) {
  Fixture f;
  ASSERT_TRUE(f.p.AddFile(f.source("a.jpg", "first")));
  const QString project = f.src.file("keep.mqp");
  ASSERT_TRUE(f.p.SaveAs(project));
  const QByteArray before = ReadFile(project);
  ASSERT_TRUE(f.p.AddFile(f.source("b.jpg", "second")));
  ASSERT_TRUE(f.p.Modified);
  // A slide file the container cannot hold: the container cannot be built.
  ASSERT_TRUE(SetFileSize(f.p.WorkingDir + "b.jpg", kTooLargeForAProject));
  EXPECT_FALSE(f.p.Save());
  EXPECT_TRUE(f.p.Modified);
  EXPECT_EQ(ReadFile(project), before);
  ASSERT_FALSE(f.dlg.fake.Messages().isEmpty());
  EXPECT_TRUE(f.dlg.fake.Messages().last().contains(project));
  // A target folder that does not exist.
  f.p.ProjectFileName = f.src.file("nofolder/x.mqp");
  EXPECT_FALSE(f.p.Save());
  EXPECT_FALSE(QFileInfo::exists(f.src.file("nofolder")));
  // Closing after a failed save stops.
  f.dlg.fake.messageAnswers = {MsgResult::Yes};
  EXPECT_FALSE(f.p.CloseQuery());
}

TEST(MovraProject, SaveOfAnEmptyListWritesNothing) {
  Fixture f;
  f.p.ProjectFileName = f.src.file("empty.mqp");
  f.p.SetModified(true);
  EXPECT_TRUE(f.p.Save());
  EXPECT_EQ(f.dlg.fake.Messages(), QStringList{"Nothing To Save"});
  EXPECT_FALSE(f.p.Modified);
  EXPECT_FALSE(QFileInfo::exists(f.src.file("empty.mqp")));
}

TEST(MovraProject, PackingConfinesNamesAndKeepsCaseVariants) {
  Fixture f;
  WriteFile(f.p.WorkingDir + "a.jpg", "lower");
  WriteFile(f.p.WorkingDir + "A.jpg", "upper");
  WriteFile(f.src.file("outside.jpg"), "secret");
  f.p.Slides.SetRows({Row("a.jpg"), Row("A.jpg"), Row("a.jpg"), Row("../" + BareName(f.src.path()) + "/outside.jpg"),
                      Row("missing.jpg"), Row("")});
  const QStringList list = f.p.ProjectFileList();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(BareName(list[0]), "A.jpg");
  EXPECT_EQ(BareName(list[1]), "a.jpg");
  // A project whose rows leave the folder is not opened again (tested with
  // the load), so the round trip keeps to bare names.
  f.p.Slides.SetRows({Row("a.jpg"), Row("A.jpg"), Row("missing.jpg"), Row("")});
  f.p.ProjectFileName = f.src.file("case.mqp");
  ASSERT_TRUE(f.p.Save());
  EXPECT_TRUE(f.dlg.fake.Messages().isEmpty()) << f.dlg.fake.Messages().join(u';').toStdString();
  EXPECT_EQ(PythonNames(f.src.file("case.mqp")), (QStringList{"A.jpg", "a.jpg", "project.ini"}));
  // Written where names carry case, it holds two names a show takes for
  // one: at the open the later gets a name of its own, every row of it too,
  // and the user is told; a save writes the new name.
  f.dlg.fake.calls.clear();
  TMovraProject q;
  q.Start({f.src.file("case.mqp")});
  EXPECT_EQ(ReadFile(q.WorkingDir + "a.jpg"), QByteArray("lower"));
  EXPECT_EQ(ReadFile(q.WorkingDir + "A (2).jpg"), QByteArray("upper"));
  EXPECT_FALSE(QFileInfo::exists(q.WorkingDir + "A.jpg"));
  ASSERT_EQ(q.Slides.Count(), 4);
  EXPECT_EQ(q.Slides.Row(0).FileName, "a.jpg");
  EXPECT_EQ(q.Slides.Row(1).FileName, "A (2).jpg");
  ASSERT_EQ(f.dlg.fake.Messages().size(), 1);
  EXPECT_TRUE(f.dlg.fake.Messages()[0].contains("A.jpg -> A (2).jpg")) << f.dlg.fake.Messages()[0].toStdString();
  EXPECT_TRUE(q.HasUnsavedWork());
  ASSERT_TRUE(q.Save());
  EXPECT_EQ(PythonNames(f.src.file("case.mqp")), (QStringList{"A (2).jpg", "a.jpg", "project.ini"}));
  EXPECT_FALSE(QFileInfo::exists(q.SessionDir + "outside.jpg"));
  q.Shutdown();
}

TEST(MovraProject, AtTheOpenARenamedFileKeepsTheRegionsOfItsOwnSection) {
  // Written where names carry case, the options may hold a section for each
  // of A.jpg and a.jpg; every reader takes them for one (the first of equal
  // keys wins), so a.jpg's regions would be lost and keys of its own mixed
  // into A.jpg's. The file renamed at the open takes its own section; a
  // section in only one of the capitals stays with the name that keeps it.
  struct Case {
    const char* what;
    const char* sections;
    QStringList kept;     // A.jpg's section, as the file then holds it
    QStringList renamed;  // a (2).jpg's
  } cases[] = {
      {"a section for each",
       "[A.jpg]\nRegion0=\"0\",\"0\",\"10\",\"10\",\"NEXT()\"\nTotal=1\n\n"
       "[a.jpg]\nRegion0=\"5\",\"5\",\"50\",\"50\",\"PREV()\"\nRegion1=\"1\",\"1\",\"2\",\"2\",\"\"\nTotal=2\n",
       {"Region0=\"0\",\"0\",\"10\",\"10\",\"NEXT()\"", "Total=1"},
       {"Region0=\"5\",\"5\",\"50\",\"50\",\"PREV()\"", "Region1=\"1\",\"1\",\"2\",\"2\",\"\"", "Total=2"}},
      {"only the kept name's section",
       "[A.jpg]\nRegion0=\"0\",\"0\",\"10\",\"10\",\"NEXT()\"\nTotal=1\n",
       {"Region0=\"0\",\"0\",\"10\",\"10\",\"NEXT()\"", "Total=1"}, {}},
      {"only the section in the other capitals",
       "[a.jpg]\nRegion0=\"0\",\"0\",\"10\",\"10\",\"NEXT()\"\nTotal=1\n",
       {"Region0=\"0\",\"0\",\"10\",\"10\",\"NEXT()\"", "Total=1"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    WriteFile(f.p.WorkingDir + "A.jpg", "upper");
    WriteFile(f.p.WorkingDir + "a.jpg", "lower");
    WriteFile(f.p.OptionsFile(), QByteArray("[Header]\nNumber=2\n\n[F]\n0=A.jpg\n1=a.jpg\n\n") + c.sections);
    f.p.Slides.SetRows({Row("A.jpg"), Row("a.jpg")});
    const QString path = f.src.file("case.mqp");
    ASSERT_TRUE(f.p.WriteProjectArchive(path));
    TMovraProject q;
    q.Start({path});
    ASSERT_EQ(q.Slides.Count(), 2);
    ASSERT_EQ(q.Slides.Row(1).FileName.toStdString(), "a (2).jpg") << f.dlg.fake.Messages().join(u';').toStdString();
    auto section = [&](const QString& name) {
      TBigIniFile ini(q.OptionsFile());
      QStringList lines;
      for (const auto& [k, v] : ini.ReadSectionValues(name)) lines << k + "=" + v;
      return lines;
    };
    EXPECT_EQ(section("A.jpg"), c.kept);
    EXPECT_EQ(section("a (2).jpg"), c.renamed);
    ASSERT_TRUE(q.Save());
    q.Shutdown();
  }
}

TEST(MovraProject, RowNamingItsFileInOtherCapitalsKeepsTheFile) {
  // The rows say "Red.BMP" and "NOTE.txt" of the folder's red.bmp and note.TXT.
  Fixture f;
  WriteFile(f.p.WorkingDir + "red.bmp", "red");
  WriteFile(f.p.WorkingDir + "note.TXT", "note");
  f.p.Slides.SetRows({Row("Red.BMP", "r"), Row("NOTE.txt", "n")});
  EXPECT_EQ(f.p.SlidePath("Red.BMP"), f.p.WorkingDir + "red.bmp");
  f.p.ProjectFileName = f.src.file("caps.mqp");
  EXPECT_TRUE(f.p.CheckFiles());
  EXPECT_EQ(f.p.Slides.Row(0).FileName, "Red.BMP");
  EXPECT_EQ(f.p.Slides.Row(1).FileName, "NOTE.txt");
  ASSERT_TRUE(f.p.Save());
  EXPECT_EQ(PythonNames(f.src.file("caps.mqp")), (QStringList{"note.TXT", "project.ini", "red.bmp"}));
}

TEST(MovraProject, AnAddedNameInTheCapitalsOfARowWhoseFileIsGoneIsANameOfItsOwn) {
  // A row names A.jpg (with hot regions) whose file is no longer in the
  // working folder (another program removed it, or the project came without
  // it). The show looks A.jpg up without regard to case: a new a.jpg copied
  // under its own name would become that row's picture and take its
  // regions. It gets a name of its own; the row's own name in its own
  // capitals brings the file back for it.
  struct Case {
    const char* added;
    const char* rowName;  // the added row's name
  } cases[] = {{"a.jpg", "a (2).jpg"}, {"A.JPG", "A (2).JPG"}, {"A.jpg", "A.jpg"}, {"b.jpg", "b.jpg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    Fixture f;
    WriteFile(f.p.OptionsFile(), "[A.jpg]\nRegion0=\"0\",\"0\",\"9\",\"9\",\"NEXT()\"\nTotal=1\n");
    f.p.Slides.SetRows({Row("A.jpg")});
    ASSERT_TRUE(f.p.AddFile(f.source(c.added, "blue")));
    ASSERT_EQ(f.p.Slides.Count(), 2);
    EXPECT_EQ(f.p.Slides.Row(0).FileName, "A.jpg");
    EXPECT_EQ(f.p.Slides.Row(1).FileName.toStdString(), c.rowName);
    EXPECT_EQ(ReadFile(f.p.WorkingDir + c.rowName), QByteArray("blue"));
    EXPECT_EQ(QDir(f.p.WorkingDir).entryList(QDir::Files).size(), 2);  // the new file and the options
  }
}

TEST(MovraProject, AddFileByExtension) {
  Fixture f;
  struct Case {
    const char* name;
    bool added;
  } cases[] = {{"photo.jpeg", true}, {"song.mid", true}, {"clip.MI", true}, {"x.b", true},   {"shot.Png", true},
               {"notes.txt", false}, {"noext", false},   {"pic.jpgx", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = f.p.Slides.Count();
    f.p.Modified = false;
    EXPECT_EQ(f.p.AddFile(f.source(c.name)), c.added);
    EXPECT_EQ(f.p.Slides.Count(), before + (c.added ? 1 : 0));
    EXPECT_EQ(f.p.Modified, c.added);
    EXPECT_EQ(QFileInfo::exists(f.p.WorkingDir + c.name), c.added);
    if (c.added) {
      EXPECT_EQ(f.p.Slides.Rows().back(), Row(c.name));
    }
  }
  // A file that cannot be copied adds nothing.
  EXPECT_FALSE(f.p.AddFile(f.src.file("absent.jpg")));
  // The same bare name twice from two folders: two rows, and the first
  // slide keeps its picture; the second gets a name of its own.
  WriteFile(f.src.file("one/same.jpg"), "1");
  WriteFile(f.src.file("two/same.jpg"), "2");
  WriteFile(f.src.file("three/same.jpg"), "1");
  const int n = f.p.Slides.Count();
  EXPECT_TRUE(f.p.AddFile(f.src.file("one/same.jpg")));
  EXPECT_TRUE(f.p.AddFile(f.src.file("two/same.jpg")));
  EXPECT_EQ(f.p.Slides.Count(), n + 2);
  EXPECT_EQ(f.p.Slides.Row(n).FileName, "same.jpg");
  EXPECT_EQ(f.p.Slides.Row(n + 1).FileName, "same (2).jpg");
  EXPECT_EQ(ReadFile(f.p.WorkingDir + "same.jpg"), QByteArray("1"));
  EXPECT_EQ(ReadFile(f.p.WorkingDir + "same (2).jpg"), QByteArray("2"));
  // The same bytes again share the copy; so does the working folder's own.
  EXPECT_TRUE(f.p.AddFile(f.src.file("three/same.jpg")));
  EXPECT_EQ(f.p.Slides.Row(n + 2).FileName, "same.jpg");
  EXPECT_TRUE(f.p.AddFile(f.p.WorkingDir + "same (2).jpg"));
  EXPECT_EQ(f.p.Slides.Row(n + 3).FileName, "same (2).jpg");
  EXPECT_EQ(ReadFile(f.p.WorkingDir + "same (2).jpg"), QByteArray("2"));
  EXPECT_EQ(QDir(f.p.WorkingDir).entryList({"same*"}, QDir::Files).size(), 2);
  // In other capitals it is the same name to the show: other bytes get a
  // name of their own, the same bytes share the copy.
  WriteFile(f.src.file("four/SAME.JPG"), "3");
  WriteFile(f.src.file("five/Same.jpg"), "1");
  EXPECT_TRUE(f.p.AddFile(f.src.file("four/SAME.JPG")));
  EXPECT_EQ(f.p.Slides.Row(n + 4).FileName, "SAME (3).JPG");
  EXPECT_EQ(ReadFile(f.p.WorkingDir + "SAME (3).JPG"), QByteArray("3"));
  EXPECT_TRUE(f.p.AddFile(f.src.file("five/Same.jpg")));
  EXPECT_EQ(f.p.Slides.Row(n + 5).FileName, "same.jpg");
  EXPECT_EQ(QDir(f.p.WorkingDir).entryList({"same*"}, QDir::Files | QDir::CaseSensitive).size(), 2);
}

namespace {
void Put32(QByteArray& b, qsizetype at, quint32 v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * (bigEndian ? 3 - i : i))) & 0xff);
}

// A BMP header of width x height and 24 bits, without its pixels: what the
// readers judge a picture's size by.
QByteArray BmpHeader(qint32 width, qint32 height) {
  QByteArray b(54, '\0');
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, 54, false);
  Put32(b, 10, 54, false);
  Put32(b, 14, 40, false);
  Put32(b, 18, quint32(width), false);
  Put32(b, 22, quint32(height), false);
  b[26] = 1;
  b[28] = 24;
  return b;
}

// The chunks of a PNG of width x height up to its first (empty) pixel data:
// the signature, IHDR, IDAT and IEND, each with its CRC-32.
QByteArray PngHeader(quint32 width, quint32 height) {
  auto crc32 = [](const QByteArray& d) {
    quint32 c = 0xffffffffu;
    for (const char ch : d) {
      c ^= quint8(ch);
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
  };
  auto chunk = [&](const char* type, const QByteArray& data) {
    QByteArray c(4, '\0');
    Put32(c, 0, quint32(data.size()), true);
    const QByteArray body = QByteArray(type) + data;
    QByteArray crc(4, '\0');
    Put32(crc, 0, crc32(body), true);
    return c + body + crc;
  };
  QByteArray ihdr(13, '\0');
  Put32(ihdr, 0, width, true);
  Put32(ihdr, 4, height, true);
  ihdr[8] = 8;  // bits
  ihdr[9] = 2;  // RGB
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray()) +
         chunk("IEND", QByteArray());
}
}  // namespace

TEST(MovraProject, APictureNoReaderWillShowForItsSizeIsAddedWithAWarning) {
  Fixture f;
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* size;  // "" for a picture that is shown
  } cases[] = {{"panorama.bmp", BmpHeader(30000, 4000), "30000 x 4000"},
               {"panorama.png", PngHeader(30000, 4000), "30000 x 4000"},
               {"hundred MP.png", PngHeader(12000, 9000), "12000 x 9000"},
               {"small.bmp", BmpHeader(300, 200), ""},
               {"small.png", PngHeader(300, 200), ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = f.source(c.name, c.bytes);
    QString refusal, warning;
    EXPECT_TRUE(f.p.AddFile(path, &refusal, &warning));
    EXPECT_TRUE(refusal.isEmpty());
    EXPECT_EQ(warning.isEmpty(), QByteArray(c.size).isEmpty()) << warning.toStdString();
    if (!warning.isEmpty()) {
      EXPECT_TRUE(warning.startsWith(path + ": The picture is too large")) << warning.toStdString();
      EXPECT_TRUE(warning.contains(c.size)) << warning.toStdString();
    }
  }
  // Without a place for it, the warning is shown.
  f.dlg.fake.calls.clear();
  EXPECT_TRUE(f.p.AddFile(f.source("wide.png", PngHeader(40000, 8000))));
  ASSERT_EQ(f.dlg.fake.Messages().size(), 1);
  EXPECT_TRUE(f.dlg.fake.Messages()[0].contains("40000 x 8000")) << f.dlg.fake.Messages()[0].toStdString();
}

TEST(MovraProject, NoRoadMakesMoreRowsThanAShowMayHold) {
  Fixture f;
  ASSERT_TRUE(f.p.AddFile(f.source("a.jpg")));
  std::vector<TSlideRec> full(size_t(options::kMaxSlides), Row("a.jpg"));
  std::vector<TSlideRec> over(size_t(options::kMaxSlides) + 1, Row("a.jpg"));
  EXPECT_FALSE(f.p.Slides.SetRows(over));
  EXPECT_EQ(f.p.Slides.Count(), 1);
  ASSERT_TRUE(f.p.Slides.SetRows(full));
  EXPECT_FALSE(f.p.Slides.Append(Row("a.jpg")));
  EXPECT_FALSE(f.p.Slides.HasRoomFor(1));
  // The add says so and leaves the working folder as it was.
  f.p.Modified = false;
  QString why;
  EXPECT_FALSE(f.p.AddFile(f.source("b.jpg"), &why));
  EXPECT_EQ(why, f.src.file("b.jpg") + " was not added: the project holds 100000 slides, the most a show may hold");
  EXPECT_FALSE(QFileInfo::exists(f.p.WorkingDir + "b.jpg"));
  EXPECT_EQ(f.p.Slides.Count(), options::kMaxSlides);
  EXPECT_FALSE(f.p.Modified);
}

TEST(MovraProject, TheSaveQuestionFollowsWhatASaveWouldWrite) {
  // Every change a save would write counts, whatever made it and whether or
  // not it set Modified: a slide file replaced by an editor (a new file of
  // the same size), written in place, the options changed by another
  // program, a new web-export settings file, a row or a Compile As flag.
  struct Case {
    const char* what;
    std::function<void(TMovraProject&)> change;
    bool counts;
  } cases[] = {
      {"a script saved by its editor", [](TMovraProject& p) { ASSERT_TRUE(WriteFileAtomic(p.WorkingDir + "s.qsa", "edit")); },
       true},
      {"a picture written in place", [](TMovraProject& p) {
         QFile file(p.WorkingDir + "a.jpg");
         ASSERT_TRUE(file.open(QIODevice::Append));
         file.write("more");
       }, true},
      {"the options changed by another program", [](TMovraProject& p) {
         TBigIniFile ini(p.OptionsFile());
         ini.WriteString("a.jpg", "Total", "1");
         ini.WriteString("a.jpg", "Region0", "\"0\",\"0\",\"9\",\"9\",\"NEXT()\"");
         ASSERT_TRUE(ini.UpdateFile());
       }, true},
      {"the web export's settings", [](TMovraProject& p) { WriteFile(p.WorkingDir + "HTMLExport.ini", "[H]\n"); }, true},
      {"a row", [](TMovraProject& p) { p.Slides.SetRow(0, Row("a.jpg", "caption")); }, true},
      {"a Compile As flag", [](TMovraProject& p) { p.CompileAsCDFrontEnd = !p.CompileAsCDFrontEnd; }, true},
      {"the same rows written into the options (as a compile does)", [](TMovraProject& p) {
         TBigIniFile ini(p.OptionsFile());
         options::WriteSlideRows(ini, p.Slides.Rows(), p.CompileAsScreenSaver, p.CompileAsCDFrontEnd);
         ASSERT_TRUE(ini.UpdateFile());
       }, false},
      {"a file the save does not pack", [](TMovraProject& p) { WriteFile(p.WorkingDir + "temp.cab", "x"); }, false},
      {"the files only read", [](TMovraProject& p) { EXPECT_FALSE(ReadFile(p.WorkingDir + "a.jpg").isEmpty()); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    ASSERT_TRUE(f.p.AddFile(f.source("a.jpg", "jpeg")));
    ASSERT_TRUE(f.p.AddFile(f.source("s.qsa", "text")));
    ASSERT_TRUE(f.p.SaveAs(f.src.file("q.mqp")));
    TMovraProject q;
    q.Start({f.src.file("q.mqp")});
    ASSERT_FALSE(q.HasUnsavedWork());
    c.change(q);
    EXPECT_FALSE(q.Modified);
    EXPECT_EQ(q.HasUnsavedWork(), c.counts);
    f.dlg.fake.calls.clear();
    f.dlg.fake.messageAnswers = {MsgResult::Yes};
    EXPECT_TRUE(q.CloseQuery());
    EXPECT_EQ(!f.dlg.fake.Messages().isEmpty(), c.counts);
    // Once saved, nothing is left to ask about.
    EXPECT_FALSE(q.HasUnsavedWork());
    q.Shutdown();
  }
}

TEST(MovraProject, AProjectWrittenElsewhereIsNotChangedByACompile) {
  // A project whose options lay their sections out otherwise than this
  // program does (no show section, or the show section before the rows):
  // the compile writes the same rows into the options in its own layout,
  // which changes nothing a save would keep, so nothing is asked about.
  // A real change made after it still counts.
  const char* layouts[] = {
      "[Header]\nNumber=1\n\n[F]\n0=a.jpg\n\n[C]\n0=Red\n",
      "[O]\nCaption=Trip\n\n[Header]\nNumber=1\n\n[F]\n0=a.jpg\n\n[C]\n0=Red\n",
      "[C]\n0=Red\n\n[a.jpg]\nTotal=0\n\n[F]\n0=a.jpg\n\n[Header]\nNumber=1\n",
  };
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    Fixture f;
    ASSERT_TRUE(f.p.AddFile(f.source("a.jpg", "jpeg")));
    WriteFile(f.p.OptionsFile(), layout);
    const QString path = f.src.file("elsewhere.mqp");
    ASSERT_TRUE(f.p.WriteProjectArchive(path));
    TMovraProject q;
    q.Start({path});
    ASSERT_EQ(q.Slides.Count(), 1);
    ASSERT_FALSE(q.HasUnsavedWork());
    {
      TBigIniFile ini(q.OptionsFile());
      options::WriteSlideRows(ini, q.Slides.Rows(), q.CompileAsScreenSaver, q.CompileAsCDFrontEnd);
      ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_FALSE(q.HasUnsavedWork());
    {
      TBigIniFile ini(q.OptionsFile());
      ini.WriteString("O", "Caption", "Another");
      ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_TRUE(q.HasUnsavedWork());
    q.Shutdown();
  }
}

TEST(MovraProject, OpenFileKinds) {
  struct Case {
    const char* name;
    TOpenKind kind;
  } cases[] = {{"s.qsa", TOpenKind::ScriptEditor}, {"S.QSA", TOpenKind::ScriptEditor},
               {"p.jpg", TOpenKind::ImageViewer},  {"p.WBMP", TOpenKind::ImageViewer},
               {"p.tga", TOpenKind::ImageViewer},  {"p.jp", TOpenKind::ImageViewer},
               {"lib.qlx", TOpenKind::ImageLibrary}, {"readme.rtf", TOpenKind::Shell},
               {"intro.wav", TOpenKind::Shell},    {"noext", TOpenKind::Shell}};
  for (const Case& c : cases) EXPECT_EQ(TMovraProject::OpenKindFor(c.name), c.kind) << c.name;
}

TEST(MovraProject, RemoveAndChangeOneFieldOfTheSelectedRows) {
  struct Case {
    const char* caption;
    std::vector<int> fields;
  } cases[] = {{"Captions", {0}},   {"Transitions", {1}}, {"Intervals", {2}}, {"Background", {3}},
               {"Stretch", {4}},    {"&Centre", {5}},     {"Actions", {6, 7, 8, 9, 10}}, {"IGNORE", {11}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TMovraProject p;
    p.Slides.SetRows({Row("a", "a"), Row("b", "b"), Row("c", "c")});
    p.Slides.SetSelectedRows({0, 2});
    p.RemoveFieldOfSelected(c.caption);
    EXPECT_TRUE(p.Modified);
    for (int r = 0; r < 3; ++r)
      for (int fld = 0; fld < sfFieldCount; ++fld) {
        const bool emptied = r != 1 && std::count(c.fields.begin(), c.fields.end(), fld);
        EXPECT_EQ(p.Slides.Row(r).Fields[size_t(fld)].isEmpty(), emptied) << r << " " << fld;
      }
    TMovraProject q;
    q.Slides.SetRows({Row("a", "a"), Row("b", "b")});
    q.Slides.SetSelectedRows({1});
    q.SetFieldOfSelected(c.caption, "NEW");
    const bool changeable = QString(c.caption) != "Actions";
    EXPECT_EQ(q.Slides.Row(1).Fields[size_t(c.fields[0])] == "NEW", changeable);
    EXPECT_EQ(q.Slides.Row(0), Row("a", "a"));
  }
  TMovraProject p;
  p.RemoveFieldOfSelected("Captions");
  EXPECT_TRUE(p.Modified);  // also with nothing selected
  EXPECT_EQ(RemoveSelectedCaptions().size(), 8);
  EXPECT_FALSE(ChangeSelectedCaptions().contains("Actions"));
}

TEST(MovraProject, SelectionAndDelete) {
  TMovraProject p;
  p.Slides.SetRows({Row("0"), Row("1"), Row("2"), Row("3")});
  p.Slides.SetSelected(3, true);
  p.Slides.SetSelected(1, true);
  EXPECT_EQ(p.Slides.SelectedRow(), 1);  // first in row order, not in click order
  p.Slides.InvertSelection();
  EXPECT_EQ(p.Slides.SelectedRows(), (std::vector<int>{0, 2}));
  p.Slides.SelectNone();
  EXPECT_EQ(p.Slides.SelectedRow(), -1);
  EXPECT_FALSE(p.DeleteSelected());
  EXPECT_FALSE(p.Modified);
  p.Slides.SetSelectedRows({0, 2});
  EXPECT_TRUE(p.DeleteSelected());
  EXPECT_TRUE(p.Modified);
  ASSERT_EQ(p.Slides.Count(), 2);
  EXPECT_EQ(p.Slides.Row(0).FileName, "1");
  EXPECT_EQ(p.Slides.Row(1).FileName, "3");
  p.Slides.SelectAll();
  EXPECT_EQ(p.Slides.SelectedRows().size(), 2u);
}

TEST(MovraProject, CheckFilesEmptiesMissingNames) {
  Fixture f;
  WriteFile(f.p.WorkingDir + "here.jpg", "x");
  f.p.Slides.SetRows({Row("here.jpg", "h"), Row("../here.jpg", "u"), Row("gone.jpg", "g")});
  EXPECT_FALSE(f.p.CheckFiles());  // no project name
  EXPECT_EQ(f.p.Slides.Row(2).FileName, "gone.jpg");
  f.p.ProjectFileName = f.src.file("x.mqp");
  f.p.Modified = false;
  EXPECT_TRUE(f.p.CheckFiles());
  EXPECT_EQ(f.p.Slides.Row(0).FileName, "here.jpg");
  EXPECT_EQ(f.p.Slides.Row(1).FileName, "");
  EXPECT_EQ(f.p.Slides.Row(2).FileName, "");  // the last row too
  EXPECT_EQ(f.p.Slides.Row(2).Fields[0], "g0");
  EXPECT_EQ(f.p.StatusText, "Missing Files Removed");
  EXPECT_TRUE(f.p.Modified);
}

TEST(MovraProject, RenameRefusesUnsafeAndExistingNamesAndSaysWhy) {
  Fixture f;
  WriteFile(f.p.WorkingDir + "a.jpg", "A");
  WriteFile(f.p.WorkingDir + "b.jpg", "B");
  WriteFile(f.p.WorkingDir + "project.ini", "[a.jpg]\nTotal=0\n");
  // Gone.JPG's file is no longer in the folder: its row still names it.
  f.p.Slides.SetRows({Row("a.jpg"), Row("b.jpg"), Row("Gone.JPG")});
  f.p.Modified = false;
  const QString plain = "the name is no plain file name";
  const QString ownSection = "the show options use that name for a section of their own";
  struct Case {
    QString name;
    QString why;  // "" for a name that changes nothing and asks nothing
  } cases[] = {
      {"", ""},
      {"a.jpg", ""},
      {"b.jpg", "the project holds " + f.p.WorkingDir + "b.jpg already"},
      {"B.JPG", "the project holds " + f.p.WorkingDir + "b.jpg already"},
      {"gone.jpg", "a slide of the project is named Gone.JPG already"},
      {"Gone.JPG", "a slide of the project is named Gone.JPG already"},
      {"PROJECT.ini", "the project keeps its own project.ini under that name"},
      {"HTMLExport.ini", "the project keeps its own HTMLExport.ini under that name"},
      {"x/y.jpg", plain},
      {"..", plain},
      {"../a.jpg", plain},
      {"c\\d.jpg", "the name holds a \"\\\", which a show reads as a folder separator"},
      {"tab\tx.jpg", "the name holds a control character"},
      {"O", ownSection},
      {"header", ownSection},
      {"F", ownSection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    QString why;
    EXPECT_FALSE(f.p.RenameSlide(0, c.name, &why));
    EXPECT_EQ(why, c.why.isEmpty() ? QString() : "a.jpg was not renamed to " + c.name + ": " + c.why);
    EXPECT_EQ(f.p.Slides.Row(0).FileName, "a.jpg");
  }
  EXPECT_FALSE(f.p.Modified);  // nothing changed
  EXPECT_EQ(ReadFile(f.p.WorkingDir + "a.jpg"), QByteArray("A"));
  EXPECT_EQ(ReadFile(f.p.WorkingDir + "b.jpg"), QByteArray("B"));
  EXPECT_TRUE(f.dlg.fake.Messages().isEmpty());
  EXPECT_TRUE(f.p.RenameSlide(0, "c.jpg"));
  EXPECT_EQ(f.p.Slides.Row(0).FileName, "c.jpg");
  EXPECT_EQ(ReadFile(f.p.WorkingDir + "c.jpg"), QByteArray("A"));
  // The project file still names a.jpg: closing must ask.
  EXPECT_TRUE(f.p.Modified);
  // Without a place for the reason, it is shown.
  f.p.Slides.SetRows({Row("gone.jpg")});
  EXPECT_FALSE(f.p.RenameSlide(0, "z.jpg"));  // the rename fails: the row stays
  EXPECT_EQ(f.p.Slides.Row(0).FileName, "gone.jpg");
  EXPECT_EQ(f.dlg.fake.Messages(), QStringList{"gone.jpg was not renamed to z.jpg: its file is not in the project"});
}

// The hot regions are stored under the slide's file name: a rename takes
// them along, so they neither stay behind nor meet a stale section of the
// new name, and every row of that file follows.
TEST(MovraProject, RenameCarriesTheRegionsAndEveryRowOfTheFile) {
  Fixture f;
  const QString ini = f.p.WorkingDir + "project.ini";
  WriteFile(f.p.WorkingDir + "a.jpg", "A");
  WriteFile(f.p.WorkingDir + "b.jpg", "B");
  WriteFile(ini,
            "[O]\nFormWidth=640\n\n[a.jpg]\nTotal=1\nRegion0=\"1\",\"2\",\"3\",\"4\",\"POPUP(a)\"\n\n"
            "[b.jpg]\nTotal=1\nRegion0=\"5\",\"6\",\"7\",\"8\",\"\"\n\n"
            "[c.jpg]\nTotal=2\nRegion0=\"9\",\"9\",\"9\",\"9\",\"stale\"\nRegion1=\"0\",\"0\",\"1\",\"1\",\"\"\n");
  f.p.Slides.SetRows({Row("a.jpg", "first"), Row("b.jpg"), Row("A.JPG", "same file")});
  f.p.Modified = false;
  ASSERT_TRUE(f.p.RenameSlide(0, "c.jpg"));
  EXPECT_TRUE(f.p.Modified);
  EXPECT_EQ(f.p.Slides.Row(0).FileName, "c.jpg");
  EXPECT_EQ(f.p.Slides.Row(1).FileName, "b.jpg");
  EXPECT_EQ(f.p.Slides.Row(2).FileName, "c.jpg");
  EXPECT_EQ(f.p.Slides.Row(2).Fields[0], "same file0");
  EXPECT_FALSE(QFileInfo::exists(f.p.WorkingDir + "a.jpg"));
  // The file as written, read as text: one section per picture.
  const QString text = QString::fromUtf8(ReadFile(ini));
  EXPECT_EQ(text,
            "[O]\nFormWidth=640\n\n[b.jpg]\nTotal=1\nRegion0=\"5\",\"6\",\"7\",\"8\",\"\"\n\n"
            "[c.jpg]\nTotal=1\nRegion0=\"1\",\"2\",\"3\",\"4\",\"POPUP(a)\"\n\n");

  // Other capitals of the same name: one section, nothing moves.
  ASSERT_TRUE(f.p.RenameSlide(0, "C.jpg"));
  EXPECT_TRUE(QFileInfo::exists(f.p.WorkingDir + "C.jpg"));
  EXPECT_EQ(TBigIniFile(ini).ReadString("C.jpg", "Region0", ""), "\"1\",\"2\",\"3\",\"4\",\"POPUP(a)\"");

  // When the regions cannot be moved, neither is the file.
  QString why;
  const bool ok = WithFileSizeLimit(16, [&] { return f.p.RenameSlide(0, "d.jpg", &why); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(why.startsWith("C.jpg was not renamed to d.jpg: its regions could not be moved in " + ini + ": "))
      << why.toStdString();
  EXPECT_EQ(f.p.Slides.Row(0).FileName, "C.jpg");
  EXPECT_EQ(ReadFile(f.p.WorkingDir + "C.jpg"), QByteArray("A"));
  EXPECT_FALSE(QFileInfo::exists(f.p.WorkingDir + "d.jpg"));
  EXPECT_EQ(TBigIniFile(ini).ReadString("C.jpg", "Total", ""), "1");

  // A project without an options file yet gets none from a rename.
  QFile::remove(ini);
  ASSERT_TRUE(f.p.RenameSlide(1, "e.jpg"));
  EXPECT_FALSE(QFileInfo::exists(ini));
}

TEST(MovraProject, SortByColumnChangesTheSlideOrder) {
  TSlideList l;
  TSlideRec a = Row("b.jpg"), b = Row("A.jpg"), c = Row("c.jpg");
  a.Fields[sfInterval] = "10";
  b.Fields[sfInterval] = "9";
  c.Fields[sfInterval] = "10";
  l.SetRows({a, b, c});
  l.SetSelected(0, true);
  l.Sort(0, true);
  EXPECT_EQ(l.Row(0).FileName, "A.jpg");
  EXPECT_EQ(l.Row(1).FileName, "b.jpg");
  EXPECT_EQ(l.SelectedRow(), 1);  // the selection moves with its row
  l.Sort(3, true);                // numbers by value, ties keep their order
  EXPECT_EQ(l.Row(0).FileName, "A.jpg");
  EXPECT_EQ(l.Row(1).FileName, "b.jpg");
  EXPECT_EQ(l.Row(2).FileName, "c.jpg");
  l.Sort(0, false);
  EXPECT_EQ(l.Row(0).FileName, "c.jpg");
}

TEST(MovraProject, RecentFilesKeepFifteenNewestFirstAcrossRuns) {
  TempFolder dir;
  {
    TMRUList m;
    for (int i = 0; i < 20; ++i) m.Add(dir.file(QStringLiteral("p%1.mqp").arg(i)));
    m.Add(dir.file("p10.mqp"));
    ASSERT_EQ(m.Items().size(), 15);
    EXPECT_EQ(m.Items()[0], dir.file("p10.mqp"));
    EXPECT_EQ(m.Items()[1], dir.file("p19.mqp"));
    EXPECT_EQ(m.Items().count(dir.file("p10.mqp")), 1);
  }
  TMRUList again;
  again.Load();
  ASSERT_EQ(again.Items().size(), 15);
  EXPECT_EQ(again.Items()[0], dir.file("p10.mqp"));
  WriteFile(dir.file("p19.mqp"), "x");
  again.RemoveObsolete();
  EXPECT_EQ(again.Items(), QStringList{dir.file("p19.mqp")});
  again.Clear();
  TMRUList cleared;
  cleared.Load();
  EXPECT_TRUE(cleared.Items().isEmpty());
}

TEST(MovraProject, SaveQuestionBeforeWorkIsDropped) {
  // The question before closing, New, Open and Reopen: asked whenever work
  // would be lost, and Cancel (or a Save As or a save that does not happen)
  // stops the command.
  enum Start { EmptyUnnamed, UnnamedRows, NamedSaved, NamedModified };
  struct Case {
    const char* what;
    Start start;
    std::vector<MsgResult> answers;  // the question's
    QStringList saveAs;              // the Save As dialog's ("" = cancelled)
    bool asked;
    bool goesOn;
    bool written;  // the project file holds the rows afterwards
  } cases[] = {
      {"an unnamed empty project", EmptyUnnamed, {}, {}, false, true, false},
      {"unnamed rows, No", UnnamedRows, {MsgResult::No}, {}, true, true, false},
      {"unnamed rows, Cancel", UnnamedRows, {MsgResult::Cancel}, {}, true, false, false},
      {"unnamed rows, Yes runs Save As", UnnamedRows, {MsgResult::Yes}, {"q.mqp"}, true, true, true},
      {"unnamed rows, Yes, Save As cancelled", UnnamedRows, {MsgResult::Yes}, {""}, true, false, false},
      {"named, nothing changed", NamedSaved, {}, {}, false, true, false},
      {"named and modified, No", NamedModified, {MsgResult::No}, {}, true, true, false},
      {"named and modified, Cancel", NamedModified, {MsgResult::Cancel}, {}, true, false, false},
      {"named and modified, Yes", NamedModified, {MsgResult::Yes}, {}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const QString named = f.src.file("q.mqp");
    if (c.start != EmptyUnnamed) ASSERT_TRUE(f.p.AddFile(f.source("a.jpg")));
    if (c.start == NamedSaved || c.start == NamedModified) ASSERT_TRUE(f.p.SaveAs(named));
    if (c.start == NamedModified) ASSERT_TRUE(f.p.AddFile(f.source("b.jpg")));
    const int rows = f.p.Slides.Count();
    const bool modified = f.p.Modified;
    const QByteArray before = ReadFile(named);
    f.dlg.fake.calls.clear();
    f.dlg.fake.messageAnswers = {c.answers.begin(), c.answers.end()};
    for (const QString& a : c.saveAs) f.dlg.fake.saveAnswers.push_back(a.isEmpty() ? QString() : f.src.file(a));

    EXPECT_EQ(f.p.QuerySaveChanges(), c.goesOn);
    const QStringList asked = f.dlg.fake.Messages();
    EXPECT_EQ(!asked.isEmpty(), c.asked);
    if (c.asked && !asked.isEmpty()) {
      EXPECT_EQ(asked.value(0), "Do you wish to save the current file before exiting?");
      EXPECT_EQ(f.dlg.fake.calls[0].buttons, unsigned(mbYesNoCancel));
    }
    EXPECT_EQ(f.p.Slides.Count(), rows);  // the question itself never drops a row
    if (c.written) {
      EXPECT_EQ(f.p.ProjectFileName, named);
      EXPECT_FALSE(f.p.Modified);
      EXPECT_EQ(PythonNames(named).filter(".jpg").size(), rows);
    } else {
      EXPECT_EQ(f.p.Modified, modified);
      EXPECT_EQ(ReadFile(named), before);
    }
    // Closing asks the same question.
    f.dlg.fake.calls.clear();
    f.dlg.fake.messageAnswers = {MsgResult::Cancel};
    EXPECT_EQ(f.p.CloseQuery(), !f.p.HasUnsavedWork());
  }
}

TEST(MovraProject, FailedSaveAsKeepsNameCaptionAndRecentList) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "a named project" : "an unnamed project");
    Fixture f;
    f.p.MRU.Clear();
    ASSERT_TRUE(f.p.AddFile(f.source("a.jpg")));
    if (named) ASSERT_TRUE(f.p.SaveAs(f.src.file("old.mqp")));
    const QString name = f.p.ProjectFileName;
    const QString caption = f.p.Caption;
    const QStringList recent = f.p.MRU.Items();
    // A slide file the container cannot hold: the container cannot be written.
    ASSERT_TRUE(SetFileSize(f.p.WorkingDir + "a.jpg", kTooLargeForAProject));
    EXPECT_FALSE(f.p.SaveAs(f.src.file("new.mqp")));
    EXPECT_FALSE(QFileInfo::exists(f.src.file("new.mqp")));
    EXPECT_EQ(f.p.ProjectFileName, name);
    EXPECT_EQ(f.p.Caption, caption);
    EXPECT_EQ(f.p.MRU.Items(), recent);
    TMRUList stored;
    stored.Load();
    EXPECT_EQ(stored.Items(), recent);
    EXPECT_TRUE(f.dlg.fake.Messages().last().contains(f.src.file("new.mqp")));
    // A successful Save As takes the new name.
    ASSERT_TRUE(SetFileSize(f.p.WorkingDir + "a.jpg", 4));
    ASSERT_TRUE(f.p.SaveAs(f.src.file("new.mqp")));
    EXPECT_EQ(f.p.Caption, "new.mqp - Movra Quindle");
    EXPECT_EQ(f.p.MRU.Items().value(0), f.src.file("new.mqp"));
  }
}

TEST(MovraProject, SlidesTheContainerCannotHold) {
  // A file of more than 2 GiB is refused when it is added, with its name.
  struct Case {
    qint64 size;
    bool added;
  } cases[] = {{TMovraProject::kMaxSlideFileSize, true}, {TMovraProject::kMaxSlideFileSize + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Fixture f;
    // Sparse files in the working folder, so nothing is copied.
    const QString path = f.p.WorkingDir + "clip.avi";
    QFile big(path);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(c.size));
    big.close();
    EXPECT_EQ(f.p.AddFile(path), c.added);
    EXPECT_EQ(f.p.Slides.Count(), c.added ? 1 : 0);
    EXPECT_EQ(f.dlg.fake.Messages().size(), c.added ? 0 : 1);
    if (!c.added) EXPECT_TRUE(f.dlg.fake.Messages().value(0).contains(path));
  }
  {
    Fixture f;
    QFile big(f.src.file("huge.avi"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(TMovraProject::kMaxSlideFileSize + 1));
    big.close();
    EXPECT_FALSE(f.p.AddFile(f.src.file("huge.avi")));
    EXPECT_FALSE(QFileInfo::exists(f.p.WorkingDir + "huge.avi"));  // not copied either
  }
  // A save never reports success without a slide that the list names and
  // the working folder holds: the project file keeps what it had.
  Fixture f;
  ASSERT_TRUE(f.p.AddFile(f.source("a.jpg", "first")));
  const QString project = f.src.file("keep.mqp");
  ASSERT_TRUE(f.p.SaveAs(project));
  const QByteArray before = ReadFile(project);
  QFile big(f.p.WorkingDir + "late.avi");  // put there by another way than the add
  ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(TMovraProject::kMaxSlideFileSize + 1));
  big.close();
  f.p.Slides.Append(Row("late.avi"));
  f.p.SetModified(true);
  f.dlg.fake.calls.clear();
  EXPECT_FALSE(f.p.Save());
  EXPECT_TRUE(f.p.Modified);
  EXPECT_EQ(ReadFile(project), before);
  ASSERT_FALSE(f.dlg.fake.Messages().isEmpty());
  EXPECT_TRUE(f.dlg.fake.Messages().last().contains(f.p.WorkingDir + "late.avi"))
      << f.dlg.fake.Messages().last().toStdString();
  EXPECT_FALSE(f.p.SaveAs(f.src.file("other.mqp")));
  EXPECT_FALSE(QFileInfo::exists(f.src.file("other.mqp")));
}

TEST(MovraProject, OpenFailuresCarryTheSystemsReason) {
  // Extraction into a folder that fills up (a file-size limit stands in for
  // the disk): the message gives the system's words, the open project stays.
  Fixture f;
  ASSERT_TRUE(f.p.AddFile(f.source("big.jpg", RandomBytes(300000, 4))));
  const QString project = f.src.file("big.mqp");
  ASSERT_TRUE(f.p.SaveAs(project));
  TMovraProject q;
  q.Start({});
  ASSERT_TRUE(q.AddFile(f.source("mine.jpg")));
  const QString work = q.WorkingDir;
  f.dlg.fake.calls.clear();
  EXPECT_FALSE(WithFileSizeLimit(100000, [&] { return q.LoadProject(project); }));
  ASSERT_EQ(f.dlg.fake.Messages().size(), 1u);
  const QString text = f.dlg.fake.Messages()[0];
  EXPECT_TRUE(text.contains("big.jpg")) << text.toStdString();
  EXPECT_TRUE(text.endsWith(SystemErrorText(EFBIG))) << text.toStdString();
  EXPECT_EQ(q.WorkingDir, work);
  EXPECT_EQ(q.Slides.Count(), 1);
  EXPECT_TRUE(q.Modified);
  EXPECT_EQ(QDir(q.SessionDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});  // nothing half-made left
  q.Shutdown();
}

// Every refusal says why: the add routine's, and the opening's when the
// container's list cannot be read or the working folder cannot be made.
TEST(MovraProject, EveryRefusalSaysWhy) {
  struct Case {
    const char* what;
    std::function<bool(Fixture&, QString& named)> run;
    QStringList reason;  // parts of the one message, besides the named file
  } cases[] = {
      {"a kind no slide can be", [](Fixture& f, QString& n) { return f.p.AddFile(n = f.source("notes.txt")); },
       {" was not added: ", "\".txt\""}},
      {"no extension", [](Fixture& f, QString& n) { return f.p.AddFile(n = f.source("README")); },
       {" was not added: ", "no extension"}},
      {"a backslash in the name", [](Fixture& f, QString& n) { return f.p.AddFile(n = f.source("a\\b.jpg")); },
       {" was not added: ", "\"\\\""}},
      {"a control character in the name",
       [](Fixture& f, QString& n) { return f.p.AddFile(n = f.source("tab\there.jpg")); },
       {" was not added: ", "control character"}},
      {"a folder", [](Fixture& f, QString& n) {
         QDir().mkpath(n = f.src.file("album.jpg"));
         return f.p.AddFile(n);
       }, {" was not added: ", "not a file"}},
      {"a missing file", [](Fixture& f, QString& n) { return f.p.AddFile(n = f.src.file("gone.jpg")); },
       {" was not added: ", "no such file"}},
      {"a name in bytes that are not UTF-8, as a file dialog hands it on", [](Fixture& f, QString& n) {
         const QByteArray raw = QFile::encodeName(f.src.file("")) + "caf\xe9.bmp";
         if (FILE* file = std::fopen(raw.constData(), "wb")) std::fclose(file);
         return f.p.AddFile(n = QFile::decodeName(raw));
       }, {" was not added: ", "not valid UTF-8"}},
      {"an unreadable list of a project file", [](Fixture& f, QString& n) {
         n = f.src.file("list.mqp");
         if (RunPython(kContainerWriter, {n, "zlib", "a.jpg=" + f.source("a.jpg")}).exitCode != 0) return true;
         QByteArray b = ReadFile(n);
         b[b.size() - 32] = 7;  // a count the registry does not hold
         WriteFile(n, b);
         if (RunPython(kContainerFixCrc, {n}).exitCode != 0) return true;
         return f.p.LoadProject(n);
       }, {"Unable to read archive file list"}},
      {"a working folder that cannot be made", [](Fixture& f, QString& n) {
         n = f.src.file("good.mqp");
         if (RunPython(kContainerWriter, {n, "zlib", "a.jpg=" + f.source("a.jpg")}).exitCode != 0) return true;
         const QString session = f.p.SessionDir;
         WriteFile(f.src.file("plain-file"), "x");
         f.p.SessionDir = f.src.file("plain-file/");  // no folder can be made below a file
         const bool ok = f.p.LoadProject(n);
         f.p.SessionDir = session;
         n = f.src.file("plain-file/good.mqp");
         return ok;
       }, {"Unable to create destination path (", SystemErrorText(ENOTDIR)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.dlg.fake.calls.clear();
    QString named;
    EXPECT_FALSE(c.run(f, named));
    const QStringList shown = f.dlg.fake.Messages();
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[0].contains(named)) << shown[0].toStdString();
    for (const QString& part : c.reason) EXPECT_TRUE(shown[0].contains(part)) << shown[0].toStdString();
    EXPECT_EQ(f.p.Slides.Count(), 0);
    EXPECT_EQ(QDir(f.p.WorkingDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
  }
  // With a place for the reason, the add routine shows nothing and says why there.
  Fixture f;
  QString why;
  EXPECT_FALSE(f.p.AddFile(f.source("notes.txt"), &why));
  EXPECT_EQ(why, f.src.file("notes.txt") + " was not added: files of the kind \".txt\" cannot be slides");
  EXPECT_TRUE(f.dlg.fake.Messages().isEmpty());
}

// When no scratch folder can be made, the program says so and adds and opens
// nothing, so nothing lands in the current folder; once one can be made, the
// next add makes it.
TEST(MovraProject, WithoutAScratchFolderNothingIsAddedOrOpened) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("plain-file"), "x"));
  QDir().mkpath(t.file("locked"));
  struct Case {
    const char* what;
    QString temp;
    int err;
    bool needsNonRoot;
  } cases[] = {{"a temporary folder below a file", t.file("plain-file/tmp/"), ENOTDIR, false},
               {"a temporary folder that cannot be written", t.file("locked/"), EACCES, true}};
  {
    // The journal of temporaries is open before the temporary folder goes bad.
    ScopedFakeDialogs dlg;
    TMovraProject warm;
    warm.Start({});
    warm.Shutdown();
  }
  const QString was = QDir::currentPath();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsNonRoot && ::geteuid() == 0) continue;  // root writes anywhere
    ScopedFakeDialogs dlg;
    TempFolder home;
    ASSERT_TRUE(WriteFile(home.file("red.bmp"), "the user's own red.bmp"));
    ASSERT_TRUE(WriteFile(t.file("pics/red.bmp"), "the added red.bmp"));
    ASSERT_EQ(RunPython(kContainerWriter, {home.file("show.mqp"), "zlib", "red.bmp=" + t.file("pics/red.bmp")}).exitCode, 0);
    ::chmod(QFile::encodeName(t.file("locked")).constData(), 0555);
    QDir::setCurrent(home.path());
    SetTempDirOverride(c.temp);
    TMovraProject p;
    p.Start({});
    EXPECT_TRUE(p.SessionDir.isEmpty());
    EXPECT_TRUE(p.WorkingDir.isEmpty());
    EXPECT_FALSE(p.AddFile(t.file("pics/red.bmp")));
    EXPECT_FALSE(p.LoadProject(home.file("show.mqp")));
    EXPECT_FALSE(p.LoadProject(home.file("new.mqp")));  // a new project of that name would live here too
    const QStringList shown = dlg.fake.Messages();
    ASSERT_EQ(shown.size(), 4) << shown.join('|').toStdString();  // at the start, then each refusal
    for (const QString& m : shown) {
      EXPECT_TRUE(m.contains(c.temp)) << m.toStdString();
      EXPECT_TRUE(m.contains(SystemErrorText(c.err))) << m.toStdString();
    }
    EXPECT_TRUE(shown[1].startsWith(t.file("pics/red.bmp") + " was not added")) << shown[1].toStdString();
    EXPECT_TRUE(shown[2].contains(home.file("show.mqp"))) << shown[2].toStdString();
    EXPECT_EQ(p.Slides.Count(), 0);
    EXPECT_TRUE(p.ProjectFileName.isEmpty());
    EXPECT_EQ(ReadFile(home.file("red.bmp")), "the user's own red.bmp");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"red.bmp", "show.mqp"}));
    // The temporary folder works again: the next add makes the scratch folder.
    ::chmod(QFile::encodeName(t.file("locked")).constData(), 0755);
    SetTempDirOverride(QString());
    EXPECT_TRUE(p.AddFile(t.file("pics/red.bmp")));
    EXPECT_TRUE(p.SessionDir.startsWith(TempDir()));
    EXPECT_EQ(ReadFile(p.WorkingDir + "red.bmp"), "the added red.bmp");
    p.Shutdown();
    QDir::setCurrent(was);
  }
  SetTempDirOverride(QString());
  QDir::setCurrent(was);
}

// Two saves of one project never meet in one temporary file: the second
// save runs at the very moment the first has packed its file, and a file
// that another save once left at the name a save used to take stays as it
// is.
TEST(MovraProject, TwoSavesOfOneProjectNeverShareATemporaryFile) {
  Fixture f;
  ASSERT_TRUE(f.p.AddFile(f.source("a.jpg", RandomBytes(5000, 31))));
  QDir().mkpath(f.src.file("shows"));
  const QString project = f.src.file("shows/show.mqp");
  ASSERT_TRUE(f.p.SaveAs(project));
  ASSERT_TRUE(WriteFile(f.src.file("shows/show.~temp"), "another save's file"));
  TMovraProject q;
  q.Start({});
  ASSERT_TRUE(q.AddFile(f.source("b.jpg", RandomBytes(7000, 32))));
  bool ran = false, secondSaved = false;
  f.p.zlb.OnArchiveOpened = [&] {
    if (ran || f.p.zlb.GetFileCount() == 0) return;  // only once the first save's file is packed
    ran = true;
    secondSaved = q.SaveAs(project);
  };
  f.p.SetModified(true);
  EXPECT_TRUE(f.p.Save()) << f.dlg.fake.Messages().join('|').toStdString();
  f.p.zlb.OnArchiveOpened = nullptr;
  EXPECT_TRUE(ran);
  EXPECT_TRUE(secondSaved) << f.dlg.fake.Messages().join('|').toStdString();
  EXPECT_EQ(ReadFile(f.src.file("shows/show.~temp")), "another save's file");
  // The project file is the later save's, whole, and nothing else was left.
  EXPECT_EQ(PythonNames(project), (QStringList{"b.jpg", "project.ini"}));
  EXPECT_EQ(QDir(f.src.file("shows")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{"show.mqp", "show.~temp"}));
  q.Shutdown();
}

// Names in bytes that are not UTF-8 are the user's: the folder walk lists
// them, the add takes them, the save packs them, and the open gives them
// back to the working folder under the same bytes, with the same contents.
TEST(MovraProject, NamesNotUtf8KeepTheirBytesThroughTheWalkAddSaveAndOpen) {
  Fixture f;
  const QByteArray src = QFile::encodeName(f.src.path()) + "/pics/";
  struct Cleanup {  // Qt's own removal cannot name these files
    QString path;
    ~Cleanup() { DeleteTree(path); }
  } cleanup{f.src.file("pics")};
  ASSERT_TRUE(WriteFile(f.src.file("pics/plain.txt"), "not a slide"));
  ASSERT_EQ(::mkdir((src + "d\xe9j\xe0").constData(), 0755), 0);
  const QList<std::pair<QByteArray, QByteArray>> files = {{"caf\xe9.bmp", "BM red"}, {"d\xe9j\xe0/p.jpg", "blue"}};
  for (const auto& [name, data] : files) {
    const int fd = ::open((src + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
    ::close(fd);
  }
  TTreeScanner walk;
  walk.InitialDirectory = f.src.file("pics");
  walk.FileMask = QStringLiteral("*.bmp;*.jpg");
  QStringList refusals;
  walk.OnFileFound = [&](TTreeScanner& w) {
    QString why;
    if (!f.p.AddFile(w.FileFound(), &why)) refusals << why;
  };
  ASSERT_TRUE(walk.Scan());
  EXPECT_TRUE(walk.NotListed().isEmpty()) << walk.NotListed().join(u'\n').toStdString();
  EXPECT_TRUE(refusals.isEmpty()) << refusals.join(u'\n').toStdString();
  ASSERT_EQ(f.p.Slides.Count(), 2);
  EXPECT_EQ(EncodeFileName(f.p.Slides.Row(0).FileName), QByteArray("caf\xe9.bmp"));
  EXPECT_EQ(EncodeFileName(f.p.Slides.Row(1).FileName), QByteArray("p.jpg"));

  const QString mqp = f.src.file("trip.mqp");
  ASSERT_TRUE(f.p.SaveAs(mqp));
  EXPECT_EQ(PythonNames(mqp).size(), 3);  // both files and project.ini

  TMovraProject q;
  q.Start({});
  ASSERT_TRUE(q.LoadProject(mqp));
  ASSERT_EQ(q.Slides.Count(), 2);
  const QByteArray work = EncodeFileName(q.WorkingDir);
  for (const auto& [name, data] : files) {
    const QByteArray bare = name.mid(name.lastIndexOf('/') + 1);
    SCOPED_TRACE(bare.toStdString());
    const int fd = ::open((work + bare).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    EXPECT_EQ(QByteArray(buf, int(std::max<ssize_t>(n, 0))), data);
  }
  EXPECT_FALSE(q.HasUnsavedWork());
  const QString session = q.SessionDir;
  q.Shutdown();
  struct stat st{};
  EXPECT_NE(::lstat(EncodeFileName(session).constData(), &st), 0);  // the scratch tree goes whole
}
