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

#include <algorithm>
#include <cerrno>
#include <cstring>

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
  return mqtest::Run(program, {}, {}, 60000, {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("TMPDIR=") + tmp});
}

TEST(PlayerPrograms, StubsEndExactlyAtTheirImageEnd) {
  for (const char* name : {"stub.bin", "vantel.bin"}) {
    SCOPED_TRACE(name);
    const QString path = kBin + "/" + name;
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(mq::ExecutableImageEnd(path), QFileInfo(path).size());
  }
}

// The standalone show the compile writes: the stub, then the show archive
// (or, damaged, bytes that are none), as dir/out/Trip.exe.
void WriteStandaloneShow(const mqtest::TempFolder& dir, bool damaged = false) {
  QDir().mkpath(dir.file("src"));
  QDir().mkpath(dir.file("tmp"));
  ASSERT_TRUE(mqtest::WriteFile(dir.file("src/Options.ini"), ShowOptions()));
  WritePicture(dir.file("src/a.png"));
  mq::TBackupFile cab;
  cab.SaveFileID = true;
  ASSERT_TRUE(cab.Backup({dir.file("src/Options.ini"), dir.file("src/a.png")}, dir.file("show.cab")));
  QByteArray exe = mqtest::ReadFile(kBin + "/stub.bin");
  ASSERT_FALSE(exe.isEmpty());
  exe += damaged ? QByteArray(300, 'x') : mqtest::ReadFile(dir.file("show.cab"));
  ASSERT_TRUE(mqtest::WriteFile(dir.file("out/Trip.exe"), exe));
  QFile::setPermissions(dir.file("out/Trip.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(PlayerPrograms, StubWithAppendedArchivePlaysAndRemovesItsFolder) {
  mqtest::TempFolder dir;
  WriteStandaloneShow(dir);

  const auto r = RunPlayer(dir.file("out/Trip.exe"), dir.file("tmp"));
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("Trip: played the show")) << r.err.toStdString();
  // No show folder is left in the temporary folder (Qt's own runtime folder may be).
  EXPECT_TRUE(QDir(dir.file("tmp")).entryList({"mqshow-*"}, QDir::AllEntries | QDir::Hidden).isEmpty())
      << QDir(dir.file("tmp")).entryList().join(' ').toStdString();
  EXPECT_FALSE(QFile::exists(dir.file("out/img")));
}

// A show that cannot be restored ends the program with a failure, told once
// with what went wrong (a write that fails names the file and the system's
// reason); the archive's own "Cannot read file" box never comes with it.
TEST(PlayerPrograms, AStandaloneShowThatCannotBeRestoredSaysWhyOnce) {
  const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
  const struct Case {
    const char* name;
    bool damaged;
    rlim_t sizeLimit;  // 0: none
    QString told;
  } cases[] = {
      {"a write that fails", false, 16, "Cannot write the show's files: "},
      {"a damaged show", true, 0, "The show that follows the program cannot be read: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mqtest::TempFolder dir;
    WriteStandaloneShow(dir, c.damaged);
    const auto run = [&] { return RunPlayer(dir.file("out/Trip.exe"), dir.file("tmp")); };
    const auto r = c.sizeLimit ? mqtest::WithFileSizeLimit(c.sizeLimit, run) : run();
    const QString err = QString::fromUtf8(r.err);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(err.count(c.told), 1) << r.err.toStdString();
    EXPECT_FALSE(err.contains("Cannot read file")) << r.err.toStdString();
    EXPECT_FALSE(err.contains("played the show")) << r.err.toStdString();
    const QStringList lines = err.split(u'\n');
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(c.told); });
    ASSERT_NE(line, lines.end());
    EXPECT_TRUE(line->startsWith("Trip.exe: " + c.told)) << line->toStdString();
    if (c.sizeLimit) {
      // "<the show's folder>/<a file of it>: File too large"
      const QString reason = line->mid(QString("Trip.exe: " + c.told).size());
      EXPECT_TRUE(reason.startsWith(dir.file("tmp") + "/mqshow-")) << reason.toStdString();
      EXPECT_TRUE(reason.endsWith(": " + tooLarge)) << reason.toStdString();
    }
    EXPECT_TRUE(QDir(dir.file("tmp")).entryList({"mqshow-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
  }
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
