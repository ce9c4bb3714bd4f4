// The journal of temporaries, seen from outside: child processes make
// temporaries and are killed at chosen steps (a hook stops them there), and
// the next sweep must leave nothing of theirs and nothing of anyone else.
//
// The test process itself never records a temporary, so that its children
// start without a journal of their own.
#include "platform/FileOps.h"
#include "platform/System.h"
#include "platform/Temporaries.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mq;

namespace {

QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QString journalFolder() { return TempDir() + QStringLiteral(".movra-quindle-%1").arg(::getuid()); }

// The step at which the child kills itself, and the pipes of a child that
// waits at a step for the parent.
TemporaryStep g_killAt = TemporaryStep::Made;
TemporaryStep g_waitAt = TemporaryStep::Made;
int g_toParent = -1, g_fromParent = -1;
bool g_waited = false;

void killAtStep(TemporaryStep step) {
  if (step == g_killAt) ::raise(SIGKILL);
}

void waitAtStep(TemporaryStep step) {
  if (step != g_waitAt || g_waited) return;
  g_waited = true;
  char b = 1;
  if (::write(g_toParent, &b, 1) != 1 || ::read(g_fromParent, &b, 1) != 1) ::_exit(5);
}

// Runs body in a child that ends with SIGKILL once body is done (or earlier,
// from a hook); gives its wait status.
int runKilledChild(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::raise(SIGKILL);
    ::_exit(4);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return status;
}

bool killedByKill(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

}  // namespace

// A kill before the name is journalled, between the journal and the making,
// between the making and the identity, or after all of it: the next sweep
// leaves nothing behind, for files beside a user's file and for folders of a
// fresh name or of a name given.
TEST(Temporaries, AKillAtAnyStepOfTheMakingLeavesNothingAfterTheNextSweep) {
  struct Maker {
    const char* what;
    std::function<void(const QString& folder)> make;
  };
  const Maker makers[] = {
      {"a file beside", [](const QString& f) { OpenTemporaryBeside(f + "/show.exe", nullptr); }},
      {"a folder of a fresh name", [](const QString& f) { MakeRecordedTempFolder(f, ".img-"); }},
      {"a folder of a given name", [](const QString& f) { MakeRecordedFolder(f + "/trip.tmp"); }},
      {"a file of a given name", [](const QString& f) { MakeRecordedFile(f + "/scratch"); }},
  };
  const struct {
    const char* when;
    std::optional<TemporaryStep> step;
    bool madeYet;
  } moments[] = {
      {"journalled", TemporaryStep::NameJournalled, false},
      {"made", TemporaryStep::Made, true},
      {"recorded", std::nullopt, true},
  };
  for (const Maker& m : makers) {
    for (const auto& moment : moments) {
      SCOPED_TRACE(std::string(m.what) + ", killed once " + moment.when);
      mqtest::TempFolder t;
      const QString folder = t.path();
      const int status = runKilledChild([&] {
        if (moment.step) {
          g_killAt = *moment.step;
          SetTemporaryStepHook(killAtStep);
        }
        m.make(folder);
      });
      ASSERT_TRUE(killedByKill(status)) << status;
      EXPECT_EQ(entriesOf(folder).size(), moment.madeYet ? 1 : 0) << entriesOf(folder).join(u' ').toStdString();
      EXPECT_EQ(SweepStaleTemporaries(), moment.madeYet ? 1 : 0);
      EXPECT_EQ(entriesOf(folder), QStringList());
      EXPECT_FALSE(QFileInfo::exists(journalFolder()));
    }
  }
}

// A name journalled but never given its identity is removed only while it is
// what was being made: a plain file for a file, an empty folder for a folder.
// Anything else found under it (the user's, made after the kill) stays.
TEST(Temporaries, ANameWithoutIdentityIsRemovedOnlyWhenItIsWhatWasBeingMade) {
  const struct {
    const char* what;
    bool folder;
    std::function<void(const QString& path)> putThere;
  } cases[] = {
      {"a folder where a file was made", false, [](const QString& p) { QDir().mkdir(p); }},
      {"a link where a file was made", false, [](const QString& p) { QFile::link("/etc/hostname", p); }},
      {"a file where a folder was made", true, [](const QString& p) { mqtest::WriteFile(p, "the user's"); }},
      {"a folder with a file where a folder was made", true,
       [](const QString& p) { mqtest::WriteFile(p + "/kept", "the user's"); }},
      {"a link where a folder was made", true, [](const QString& p) { QFile::link("/tmp", p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mqtest::TempFolder t;
    const QString path = t.file("name");
    const int status = runKilledChild([&] {
      g_killAt = TemporaryStep::NameJournalled;
      SetTemporaryStepHook(killAtStep);
      if (c.folder)
        MakeRecordedFolder(path);
      else
        MakeRecordedFile(path);
    });
    ASSERT_TRUE(killedByKill(status)) << status;
    c.putThere(path);
    EXPECT_EQ(SweepStaleTemporaries(), 0);
    EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(journalFolder()));
  }
}

// A sweep of another program at the worst moments of opening the journal: as
// its folder has just been made (the sweep finds it empty and removes it), and
// as the journal has just been made (the sweep finds it unlocked). The child
// still records what it makes, and the sweep after its kill removes that.
TEST(Temporaries, ASweepWhileTheJournalIsOpenedLosesNoRecord) {
  for (TemporaryStep step : {TemporaryStep::JournalFolderMade, TemporaryStep::JournalCreated}) {
    SCOPED_TRACE(int(step));
    mqtest::TempFolder t;
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      g_toParent = up[1];
      g_fromParent = down[0];
      g_waitAt = step;
      SetTemporaryStepHook(waitAtStep);
      if (OpenTemporaryBeside(t.file("show.exe"), nullptr) < 0) ::_exit(3);
      ::raise(SIGKILL);
      ::_exit(4);
    }
    ::close(up[1]);
    ::close(down[0]);
    char b = 0;
    ASSERT_EQ(::read(up[0], &b, 1), 1);  // the child waits at the step
    SweepStaleTemporaries();
    ASSERT_EQ(::write(down[1], &b, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(up[0]);
    ::close(down[1]);
    ASSERT_TRUE(killedByKill(status)) << status;
    ASSERT_EQ(entriesOf(t.path()).size(), 1);
    EXPECT_EQ(SweepStaleTemporaries(), 1);
    EXPECT_EQ(entriesOf(t.path()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(journalFolder()));
  }
}

// A journal its process made but never locked (killed at once) is left alone
// while it is young, for its process may be about to lock it, and removed
// once it is older than a minute.
TEST(Temporaries, AJournalNeverLockedGoesOnceItIsOld) {
  mqtest::TempFolder t;
  const int status = runKilledChild([&] {
    g_killAt = TemporaryStep::JournalCreated;
    SetTemporaryStepHook(killAtStep);
    OpenTemporaryBeside(t.file("show.exe"), nullptr);
  });
  ASSERT_TRUE(killedByKill(status)) << status;
  EXPECT_EQ(entriesOf(t.path()), QStringList());
  SweepStaleTemporaries();
  const QStringList left = entriesOf(journalFolder());
  ASSERT_EQ(left.size(), 1);
  EXPECT_FALSE(left[0].endsWith(".journal")) << left[0].toStdString();
  const QByteArray journal = QFile::encodeName(journalFolder() + u'/' + left[0]);
  const struct timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, journal.constData(), old, 0), 0);
  SweepStaleTemporaries();
  EXPECT_FALSE(QFileInfo::exists(journalFolder()));
}

// One process sweeps over and over while others, one after the other, open
// their journals, record a file and are killed: no record is ever lost, so
// once all are done and a last sweep has run, nothing is left.
TEST(Temporaries, ProgramsStartingBesideASweepingOneLoseNoRecord) {
  mqtest::TempFolder t;
  const pid_t sweeper = ::fork();
  ASSERT_GE(sweeper, 0);
  if (sweeper == 0) {
    for (;;) SweepStaleTemporaries();
  }
  int killed = 0;
  for (int round = 0; round < 300; ++round) {
    const int status = runKilledChild([&] {
      if (MakeRecordedTempFile(t.path(), "r", nullptr) < 0) ::_exit(3);
      if (!MakeRecordedTempFolder(t.path(), "d")) ::_exit(3);
    });
    if (killedByKill(status)) ++killed;
  }
  ::kill(sweeper, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(sweeper, &status, 0), sweeper);
  EXPECT_EQ(killed, 300);
  SweepStaleTemporaries();
  EXPECT_EQ(entriesOf(t.path()), QStringList());
  EXPECT_FALSE(QFileInfo::exists(journalFolder()));
}

// Where the journal cannot be kept (the temporary folder is a file, or cannot
// be written), what the process made is still known to it: its own removal
// (the signal path's, an ended run's) leaves nothing, beside a user's file or
// in a folder of its own.
TEST(Temporaries, WithoutAJournalTheProcessStillRemovesWhatItMade) {
  const struct {
    const char* what;
    std::function<bool(const QString& folder)> make;
  } makers[] = {
      {"a file beside", [](const QString& f) { return OpenTemporaryBeside(f + "/show.mqp", nullptr) >= 0; }},
      {"a folder of a fresh name", [](const QString& f) { return MakeRecordedTempFolder(f, ".img-").has_value(); }},
      {"a folder of a given name", [](const QString& f) { return MakeRecordedFolder(f + "/trip.tmp"); }},
      {"a file of a given name", [](const QString& f) { return MakeRecordedFile(f + "/scratch") >= 0; }},
      {"a file recorded after its making",
       [](const QString& f) {
         if (!mqtest::WriteFile(f + "/made", "x")) return false;
         RecordTemporary(f + "/made");
         return true;
       }},
  };
  for (const auto& m : makers) {
    SCOPED_TRACE(m.what);
    mqtest::TempFolder t;
    const QString folder = t.file("user");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(mqtest::WriteFile(t.file("tmp"), "a file where the temporary folder should be"));
    const pid_t child = ::fork();
    if (child == 0) {
      SetTempDirOverride(t.file("tmp") + u'/');
      const bool made = m.make(folder);
      const bool there = entriesOf(folder).size() == 1;
      RemoveOwnTemporaries();
      ::_exit(!made ? 3 : !there ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: nothing made, 4: not made where asked";
    EXPECT_EQ(entriesOf(folder), QStringList());
  }
}
