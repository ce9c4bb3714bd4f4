// Faults from the system while a show archive is packed or restored: a
// folder that fills up (a file size limit), an archive that
// vanishes under the reader, a process killed in the middle, and the same
// for the standalone show that restores its own appended archive. Nothing
// may land outside the destination, and the message carries the system's
// reason.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ArchiveTestUtil.h"
#include "archive/backup.h"
#include "platform/Dialogs.h"
#include "support/TestSupport.h"

using namespace arctest;
using mqtest::RandomBytes;
using mqtest::ReadFile;
using mqtest::TempFolder;
using mqtest::WriteFile;

// The tests look at what lies in the temporary folder: a folder of their own.
const auto* const kOwnTemp = ::testing::AddGlobalTestEnvironment(new mqtest::OwnTemporaryFolder);

namespace {

// Files may grow to at most `bytes` while it lives; a write past the limit
// fails with EFBIG as on a full volume (the test process takes SIGXFSZ as the
// programs do).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit r = old_;
    r.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &r) == 0;
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  bool ok_ = false;
};

// Everything in folder besides the allowed names.
QStringList Extra(const QString& folder, const QStringList& allowed) {
  QStringList out;
  for (const QString& f : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
    if (!allowed.contains(f)) out << f;
  return out;
}

// An archive of three files: 64 KiB, 1 MiB of incompressible data, 10 bytes.
QString MakeArchive(const TempFolder& t) {
  const QString src = t.file("src/");
  EXPECT_TRUE(WriteFile(src + "a.bin", RandomBytes(64 << 10, 1)));
  EXPECT_TRUE(WriteFile(src + "b.bin", RandomBytes(1 << 20, 2)));
  EXPECT_TRUE(WriteFile(src + "c.txt", "ten bytes!"));
  mq::TBackupFile cab;
  cab.OnError = [](mq::TBackupFile&, int32_t code, const QString&) { ADD_FAILURE() << code; };
  EXPECT_TRUE(cab.Backup({src + "*.*"}, t.file("show.cab")));
  return t.file("show.cab");
}

}  // namespace

// The destination fills up: the restore stops with "Cannot write file" and
// the system's reason; the pack stops with "Cannot write to archive" and
// its reason. Nothing is written outside.
TEST(BackupFaults, FolderThatFillsUp) {
  TempFolder t;
  const QString arc = MakeArchive(t);
  struct Case {
    const char* what;
    bool pack;
    int32_t code;
    const char* text;
  };
  for (const Case& c : {Case{"restore", false, 1, "Cannot write file"}, Case{"pack", true, 4, "Cannot write to archive"}}) {
    SCOPED_TRACE(c.what);
    const QString dest = t.file(QString("dest-") + c.what);
    QDir().mkpath(dest);
    mq::ScopedFakeDialogs dlg;
    mq::TBackupFile cab;
    bool ok = true;
    {
      FileSizeLimit limit(256 << 10);
      ASSERT_TRUE(limit.ok());
      ok = c.pack ? cab.Backup({t.file("src/*.*")}, dest + "/packed.cab") : cab.Restore(arc, dest);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(cab.ErrorCode(), c.code);
    EXPECT_TRUE(cab.SystemReason().endsWith("File too large")) << cab.SystemReason().toStdString();
    ASSERT_EQ(dlg.fake.calls.size(), 1u);
    EXPECT_EQ(dlg.fake.calls[0].text, QString(c.text) + u'\n' + cab.SystemReason());
    EXPECT_EQ(Extra(t.path(), {"src", "show.cab", "dest-restore", "dest-pack"}), QStringList());
    if (!c.pack) {
      // What was restored before the fault stays; the cut file is no larger
      // than the limit.
      EXPECT_EQ(ReadFile(dest + "/a.bin"), ReadFile(t.file("src/a.bin")));
      EXPECT_LE(QFileInfo(dest + "/b.bin").size(), 256 << 10);
      EXPECT_FALSE(QFileInfo::exists(dest + "/c.txt"));
    }
  }
}

// The archive is cut short while it is read (a volume pulled out): the
// restore fails with a text, keeps what it finished, and never succeeds.
TEST(BackupFaults, ArchiveThatVanishes) {
  TempFolder t;
  const QString arc = MakeArchive(t);
  mq::TBackupFile cab;
  cab.Threads = 1;
  int32_t reported = 0;
  cab.OnError = [&](mq::TBackupFile&, int32_t code, const QString&) { reported = code; };
  bool cut = false;
  cab.OnProgress = [&](mq::TBackupFile&, const QString& name, int, bool&) {
    if (!cut && name.endsWith("b.bin")) {
      cut = true;
      QFile::resize(arc, 80 << 10);
    }
  };
  EXPECT_FALSE(cab.Restore(arc, t.file("dest")));
  EXPECT_TRUE(cut);
  EXPECT_TRUE(reported != 0 || !cab.FailureText().isEmpty());
  EXPECT_EQ(ReadFile(t.file("dest/a.bin")), ReadFile(t.file("src/a.bin")));
  EXPECT_FALSE(QFileInfo::exists(t.file("dest/c.txt")));
  EXPECT_EQ(Extra(t.path(), {"src", "show.cab", "dest"}), QStringList());
}

// A destination that was there when the restore began and goes in the
// middle (a player's folder removed on a signal) is not made anew by the
// entries after that.
TEST(BackupFaults, DestinationRemovedInTheMiddleIsNotMadeAgain) {
  TempFolder t;
  const QString arc = MakeArchive(t);
  const QString dest = t.file("dest");
  ASSERT_TRUE(QDir().mkpath(dest));
  mq::TBackupFile cab;
  cab.Threads = 1;
  bool removed = false;
  cab.OnRestoreFile = [&](mq::TBackupFile&, QString&, int32_t, bool&) {
    if (!removed) {
      removed = true;
      QDir(dest).removeRecursively();
    }
  };
  cab.Restore(arc, dest);
  EXPECT_TRUE(removed);
  EXPECT_FALSE(QFileInfo::exists(dest));
  EXPECT_EQ(Extra(t.path(), {"src", "show.cab"}), QStringList());
}

// A restore and a pack killed with SIGKILL in the middle: nothing outside
// the destination; the next restore of the same archive into the same
// folder completes; a cut archive restores its complete entries and then
// fails, never succeeds.
TEST(BackupFaults, KilledInTheMiddle) {
  TempFolder t;
  const QString arc = MakeArchive(t);
  for (bool pack : {false, true}) {
    SCOPED_TRACE(pack ? "pack" : "restore");
    const QString dest = t.file(pack ? "dest-pack" : "dest-restore");
    QDir().mkpath(dest);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      mq::TBackupFile cab;
      cab.Threads = 1;
      cab.OnError = [](mq::TBackupFile&, int32_t, const QString&) {};
      bool told = false;
      cab.OnProgress = [&](mq::TBackupFile&, const QString& name, int, bool&) {
        if (!told && name.endsWith("b.bin")) {
          told = true;
          [[maybe_unused]] ssize_t n = write(ready[1], "x", 1);
          for (;;) pause();  // killed here, in the middle of b.bin
        }
      };
      if (pack)
        cab.Backup({t.file("src/*.*")}, dest + "/packed.cab");
      else
        cab.Restore(arc, dest);
      _exit(3);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Extra(t.path(), {"src", "show.cab", "dest-restore", "dest-pack"}), QStringList());

    mq::TBackupFile again;
    again.OnError = [](mq::TBackupFile&, int32_t, const QString&) {};
    if (!pack) {
      EXPECT_EQ(ReadFile(dest + "/a.bin"), ReadFile(t.file("src/a.bin")));
      EXPECT_TRUE(again.Restore(arc, dest));
      for (const char* f : {"a.bin", "b.bin", "c.txt"})
        EXPECT_EQ(ReadFile(dest + "/" + f), ReadFile(t.file(QString("src/") + f))) << f;
    } else {
      const QString out = t.file("from-cut");
      // The pack writes in large runs, so the cut archive may hold no entry
      // yet; whatever it restores is whole or the restore fails.
      EXPECT_FALSE(again.Restore(dest + "/packed.cab", out));
      EXPECT_FALSE(QFileInfo::exists(out + "/c.txt"));
      if (QFileInfo::exists(out + "/a.bin")) {
        EXPECT_EQ(ReadFile(out + "/a.bin"), ReadFile(t.file("src/a.bin")));
      }
      QDir(out).removeRecursively();
    }
  }
}

// The standalone show restores its appended archive into a private folder
// below TMPDIR. When that folder fills up the show ends with the message and
// the system's reason, and removes the folder; killed in the middle it
// leaves nothing outside TMPDIR.
TEST(BackupFaults, StandaloneShow) {
  const QString stub = QStringLiteral(MQ_BIN_DIR "/stub.bin");
  if (!QFileInfo(stub).isExecutable()) GTEST_SKIP() << "no " << stub.toStdString();
  TempFolder t;
  // A show that plays until it is ended (one slide, nothing that exits; it
  // says so on standard error once it plays), and behind its options and
  // picture the three files of MakeArchive: the show is surely still running
  // whenever the test looks, however fast or slow the machine.
  const QString src = t.file("src/");
  ASSERT_TRUE(WriteFile(src + "Options.ini",
                        "[Header]\nNumber=1\n[F]\n0=a.png\n[Ignore]\n0=No\n[O]\nCaption=Trip\n"
                        "[Events]\nOnLoadShow=SHOWMESSAGE(playing)\n"));
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(src + "a.png", "PNG"));
  ASSERT_TRUE(WriteFile(src + "a.bin", RandomBytes(64 << 10, 1)));
  ASSERT_TRUE(WriteFile(src + "b.bin", RandomBytes(1 << 20, 2)));
  ASSERT_TRUE(WriteFile(src + "c.txt", "ten bytes!"));
  {
    mq::TBackupFile cab;
    cab.SaveFileID = true;
    cab.OnError = [](mq::TBackupFile&, int32_t code, const QString&) { ADD_FAILURE() << code; };
    ASSERT_TRUE(cab.Backup({src + "Options.ini", src + "a.png", src + "a.bin", src + "b.bin", src + "c.txt"},
                           t.file("show.cab")));
  }
  ASSERT_TRUE(WriteFile(t.file("show"), ReadFile(stub) + ReadFile(t.file("show.cab"))));
  QFile::setPermissions(t.file("show"), QFile::permissions(t.file("show")) | QFile::ExeOwner);

  // The show's runtime folder (its sound layer keeps its sockets there) is
  // one of the test's own: without one, Qt and the sound layer make their own
  // folders in TMPDIR, which is what the test judges.
  const QString runtime = t.file("run");
  ASSERT_TRUE(QDir().mkpath(runtime));
  ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const auto start = [&](const QString& tmp, const QString& shell) {
    QDir().mkpath(tmp);
    auto p = std::make_unique<QProcess>();
    // The show starts as a user's would: SIGXFSZ at its default (this test
    // process ignores it, and a disposition of "ignored" would pass on).
    p->setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_DFL); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->start("/bin/sh", {"-c", shell, "sh", t.file("show")});
    return p;
  };
  // A signal for a show still running; never for pid 0 (the whole process
  // group, this test's runner with it) once a show has ended.
  const auto signalShow = [](QProcess& show, int sig) {
    const pid_t pid = pid_t(show.processId());
    if (pid > 0) ::kill(pid, sig);
  };
  // Looks (for a generous while: the show may start late on a loaded
  // machine) until the condition holds.
  const auto waitUntil = [](const std::function<bool()>& condition) {
    for (QDeadlineTimer deadline(120000); !deadline.hasExpired(); QThread::msleep(2))
      if (condition()) return true;
    return condition();
  };
  {
    // A file size limit below b.bin: the restore fails with the system's
    // reason; the show is not ended by SIGXFSZ.
    const QString tmp = t.file("tmp-full");
    auto p = start(tmp, "ulimit -f 512; exec \"$1\"");
    ASSERT_TRUE(p->waitForFinished(60000));
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p->exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("Cannot write the show's files: ")) << err.toStdString();
    EXPECT_FALSE(err.contains("Cannot read file")) << err.toStdString();
    EXPECT_TRUE(err.contains("/b.bin: File too large")) << err.toStdString();
    EXPECT_EQ(Extra(tmp, {}), QStringList()) << "the partial folder is removed";
  }
  {
    // Killed once b.bin has come: while it is written, or later, while the
    // show plays from the folder.
    const QString tmp = t.file("tmp-kill");
    auto p = start(tmp, "exec \"$1\"");
    ASSERT_TRUE(p->waitForStarted());
    const bool seen = waitUntil([&] {
      for (const QString& d : QDir(tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(tmp + "/" + d + "/b.bin")) return true;
      return false;
    });
    EXPECT_EQ(p->state(), QProcess::Running) << "the show plays until it is ended";
    signalShow(*p, SIGKILL);
    p->waitForFinished(10000);
    EXPECT_TRUE(seen);
    EXPECT_EQ(p->exitStatus(), QProcess::CrashExit) << "ended by the kill";
    EXPECT_EQ(Extra(t.path(), {"src", "show.cab", "show", "run", "tmp-full", "tmp-kill"}), QStringList());
    // What SIGKILL leaves behind stays inside TMPDIR: the private folder,
    // which the next start removes (that run fails on the size limit and
    // removes its own folder too). A folder a running show holds stays.
    const QStringList left = QDir(tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    EXPECT_TRUE(left[0].startsWith("mqshow-")) << left[0].toStdString();
    // A show that runs holds its folder: the new run's folder is there, the
    // stale one gone.
    auto held = start(tmp, "exec \"$1\"");
    QString live;
    ASSERT_TRUE(waitUntil([&] {
      const QStringList now = QDir(tmp).entryList({"mqshow-*"}, QDir::Dirs);
      if (now.size() != 1 || now[0] == left[0]) return false;
      live = now[0];
      return true;
    })) << "the stale folder goes at the next start";
    auto next = start(tmp, "ulimit -f 512; exec \"$1\"");
    ASSERT_TRUE(next->waitForFinished(60000));
    EXPECT_EQ(next->exitCode(), 1);
    EXPECT_EQ(QDir(tmp).entryList({"mqshow-*"}, QDir::Dirs), QStringList{live}) << "a held folder stays";
    // Ended once it plays, the show removes its folder.
    QByteArray said;
    EXPECT_TRUE(waitUntil([&] {
      held->waitForReadyRead(0);
      said += held->readAllStandardError();
      return said.contains("playing") || held->state() != QProcess::Running;
    }));
    EXPECT_TRUE(said.contains("Trip: playing")) << said.toStdString();
    EXPECT_EQ(held->state(), QProcess::Running);
    signalShow(*held, SIGTERM);
    EXPECT_TRUE(held->waitForFinished(60000));
    EXPECT_TRUE(QDir(tmp).entryList({"mqshow-*"}, QDir::Dirs).isEmpty());
  }
}

// One fault, one message that names it: a file the restore cannot write is
// told as a write, never as a read; an archive cut short says that its data
// end early, not only "Cannot read file".
TEST(BackupFaults, EachRestoreFaultIsToldAsWhatItIs) {
  TempFolder t;
  const QString arc = MakeArchive(t);
  const QByteArray whole = ReadFile(arc);
  ASSERT_TRUE(WriteFile(t.file("cut.cab"), whole.left(whole.size() / 2)));
  QDir().mkpath(t.file("dest-folder/a.bin"));  // a folder where a file goes
  struct Case {
    const char* what;
    QString archive, dest;
    const char* text;  // the start of what the error callback is told
    bool reason;       // a system reason follows
  };
  const Case cases[] = {
      {"a file that cannot be written", arc, t.file("dest-folder"), "Cannot write file", true},
      {"an archive cut short", t.file("cut.cab"), t.file("dest-cut"), "Cannot read archive: it ends inside its data", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mq::TBackupFile cab;
    QStringList told;
    cab.OnError = [&told](mq::TBackupFile&, int32_t, const QString& text) { told << text; };
    EXPECT_FALSE(cab.Restore(c.archive, c.dest));
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].startsWith(c.text)) << told[0].toStdString();
    EXPECT_NE(told[0], "Cannot read file");
    EXPECT_EQ(!cab.SystemReason().isEmpty(), c.reason) << cab.SystemReason().toStdString();
  }
}
