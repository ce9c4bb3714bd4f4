// What both players tell when a start-up ends without a show: the restore of
// the show that follows the program, and the standard-error line.
#include "archive/backup.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "player/common/NothingToPlay.h"
#include "archive/RestoreReport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace mq;

namespace {

// A program image followed by a show archive of two files (or by bytes
// that are none).
QString WriteProgramWithShow(const mqtest::TempFolder& t, bool damaged) {
  mqtest::WriteFile(t.file("src/options.ini"), "[Header]\nNumber=1\n[F]\n0=a.png\n");
  mqtest::WriteFile(t.file("src/a.png"), mqtest::RandomBytes(5000, 3));
  TBackupFile w;
  w.SaveFileID = true;
  EXPECT_TRUE(w.Backup({t.file("src/options.ini"), t.file("src/a.png")}, t.file("show.cab")));
  const QByteArray tail = damaged ? QByteArray(200, 'x') : mqtest::ReadFile(t.file("show.cab"));
  mqtest::WriteFile(t.file("Trip"), QByteArray("PROGRAM-IMAGE") + tail);
  return t.file("Trip");
}

QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

}  // namespace

// The show is restored, or the failure is given back with what went wrong;
// the archive shows no box of its own either way.
TEST(ShowRestore, AFailureIsGivenBackWithItsReasonAndNoBoxOfItsOwn) {
  const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
  const struct {
    const char* name;
    bool damaged;
    rlim_t sizeLimit;  // 0: none
    QString starts;    // "" for a show restored
    QString ends;
  } cases[] = {
      {"restored", false, 0, "", ""},
      {"a write that fails", false, 16, "Cannot write the show's files: ", ": " + tooLarge},
      {"a damaged show", true, 0, "The show that follows the program cannot be read: ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mqtest::TempFolder t;
    ScopedFakeDialogs dlg;
    const QString program = WriteProgramWithShow(t, c.damaged);
    const QString folder = t.file("show/");
    QDir().mkpath(folder);
    TBackupFile cab;
    cab.RestoreMode = rmAll;
    const auto restore = [&] { return RestoreFollowingShow(cab, program, qstrlen("PROGRAM-IMAGE"), folder); };
    const QString failure = c.sizeLimit ? mqtest::WithFileSizeLimit(c.sizeLimit, restore) : restore();
    EXPECT_TRUE(dlg.fake.Messages().isEmpty()) << dlg.fake.Messages().join("; ").toStdString();
    EXPECT_FALSE(cab.OnError) << "the handler it set does not outlive the restore";
    if (c.starts.isEmpty()) {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(FilesIn(folder), QStringList({"a.png", "options.ini"}));
      continue;
    }
    EXPECT_TRUE(failure.startsWith(c.starts)) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(c.ends)) << failure.toStdString();
    EXPECT_FALSE(failure.contains("Cannot read file")) << failure.toStdString();
    if (c.sizeLimit) EXPECT_TRUE(failure.contains(folder)) << "names the file it could not write";
  }
}

// A line on standard error is one line, whatever the names in it hold.
TEST(PlayerStandardError, NamesInTheLineShowTheirControlCharacters) {
  const QString names[] = {"a\nb.ini", "red\x1b[31mred", "a\tb", "\r\x1b]0;title\x07", QString::fromUtf8("a\u202eb")};
  for (const QString& name : names) {
    SCOPED_TRACE(VisibleControls(name).toStdString());
    QString err;
    {
      mqtest::StandardErrorCapture capture;
      NoteOnStandardError(QStringLiteral("Cannot read the show options file /tmp/%1").arg(name));
      err = capture.Text();
    }
    EXPECT_EQ(err, BareName(ProgramFile()) + ": Cannot read the show options file /tmp/" + VisibleControls(name) + "\n");
  }
}
