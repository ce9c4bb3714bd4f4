// The built players as programs: "vantel.bin" and "stub.bin" beside the
// authoring program, the stub with a show archive appended.
#include "archive/backup.h"
#include "platform/ElfImage.h"
#include "platform/FileOps.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

const QString kBin = QStringLiteral(MQ_BIN_DIR);

// The show's options: a message at load proves the show was read, EXIT at
// the first tick ends the program.
QByteArray ShowOptions() {
  return "[Header]\nNumber=1\n[F]\n0=C:\\pics\\a.png\n[Ignore]\n0=No\n[O]\nCaption=Trip\n"
         "[Events]\nOnLoadShow=SHOWMESSAGE(played the show)\nOnTimer=EXIT()\n";
}

void WritePicture(const QString& path) {
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(path, "PNG"));
}

mqtest::ProcessResult RunPlayer(const QString& program, const QString& tmp) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QByteArray oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", tmp.toUtf8());
  auto r = mqtest::Run(program, {}, {}, 60000);
  qputenv("TMPDIR", oldTmp);
  return r;
}

TEST(PlayerPrograms, StubsEndExactlyAtTheirImageEnd) {
  for (const char* name : {"stub.bin", "vantel.bin"}) {
    SCOPED_TRACE(name);
    const QString path = kBin + "/" + name;
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(mq::ExecutableImageEnd(path), QFileInfo(path).size());
  }
}

TEST(PlayerPrograms, StubWithAppendedArchivePlaysAndRemovesItsFolder) {
  mqtest::TempFolder dir;
  QDir().mkpath(dir.file("src"));
  QDir().mkpath(dir.file("tmp"));
  ASSERT_TRUE(mqtest::WriteFile(dir.file("src/Options.ini"), ShowOptions()));
  WritePicture(dir.file("src/a.png"));
  mq::TBackupFile cab;
  cab.SaveFileID = true;
  ASSERT_TRUE(cab.Backup({dir.file("src/Options.ini"), dir.file("src/a.png")}, dir.file("show.cab")));
  QByteArray exe = mqtest::ReadFile(kBin + "/stub.bin");
  ASSERT_FALSE(exe.isEmpty());
  exe += mqtest::ReadFile(dir.file("show.cab"));
  ASSERT_TRUE(mqtest::WriteFile(dir.file("out/Trip.exe"), exe));
  QFile::setPermissions(dir.file("out/Trip.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  const auto r = RunPlayer(dir.file("out/Trip.exe"), dir.file("tmp"));
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("Trip: played the show")) << r.err.toStdString();
  // No show folder is left in the temporary folder (Qt's own runtime folder may be).
  EXPECT_TRUE(QDir(dir.file("tmp")).entryList({"mqshow-*"}, QDir::AllEntries | QDir::Hidden).isEmpty())
      << QDir(dir.file("tmp")).entryList().join(' ').toStdString();
  EXPECT_FALSE(QFile::exists(dir.file("out/img")));
}

TEST(PlayerPrograms, WithoutDataBothPlayTheImgFolderBesideThem) {
  for (const char* name : {"stub.bin", "vantel.bin"}) {
    SCOPED_TRACE(name);
    mqtest::TempFolder dir;
    QDir().mkpath(dir.file("cd/img"));
    QDir().mkpath(dir.file("tmp"));
    ASSERT_TRUE(mqtest::WriteFile(dir.file("cd/img/Options.ini"), ShowOptions()));
    WritePicture(dir.file("cd/img/a.png"));
    ASSERT_TRUE(QFile::copy(kBin + "/" + name, dir.file("cd/Start.exe")));
    const auto r = RunPlayer(dir.file("cd/Start.exe"), dir.file("tmp"));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Trip: played the show")) << r.err.toStdString();
  }
}

TEST(PlayerPrograms, WithNothingToPlayBothSaySoAndEndWithAFailure) {
  const struct Case {
    const char* name;
    const char* folder;   // made beside the program ("" for none)
    const char* options;  // its options file (nullptr for none)
    const char* told;
  } cases[] = {
      {"no show folder", "", nullptr, "Nothing to play: there is no show folder \"IMG\" beside the program in "},
      {"no options file", "img", nullptr, "Nothing to play: the show folder "},
      {"no slides", "IMG", "[Header]\nNumber=0\n[O]\nCaption=Trip\n", "Nothing to play: the show in "},
  };
  for (const char* program : {"vantel.bin", "stub.bin"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + ", " + c.name);
      mqtest::TempFolder dir;
      QDir().mkpath(dir.file("tmp"));
      QDir().mkpath(dir.file("cd"));
      if (*c.folder) QDir().mkpath(dir.file(QString("cd/") + c.folder));
      if (c.options) ASSERT_TRUE(mqtest::WriteFile(dir.file(QString("cd/") + c.folder + "/Options.ini"), c.options));
      ASSERT_TRUE(QFile::copy(kBin + "/" + program, dir.file("cd/Start.exe")));
      const auto r = RunPlayer(dir.file("cd/Start.exe"), dir.file("tmp"));
      EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
      const QString err = QString::fromUtf8(r.err);
      EXPECT_TRUE(err.contains(QString("Start.exe: ") + c.told)) << r.err.toStdString();
      if (!c.options) EXPECT_TRUE(err.contains(dir.file("cd"))) << "the folder it looked in";
    }
  }
}

}  // namespace
