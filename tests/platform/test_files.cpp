#include "platform/Dialogs.h"
#include "platform/Display.h"
#include "platform/FileOps.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "support/TestSupport.h"

#include <QDir>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <thread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <QDateTime>

using namespace mq;
using mqtest::ReadFile;
using mqtest::WriteFile;

TEST(FileOps, DeleteTreeRemovesLinksButNotWhatTheyPointAt) {
  mqtest::TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("outside/keep.txt"), "keep"));
  ASSERT_TRUE(WriteFile(t.file("tree/a/b/c.txt"), "c"));
  ASSERT_TRUE(QFile::link(t.file("outside"), t.file("tree/a/linkdir")));
  ASSERT_TRUE(QFile::link(t.file("outside/keep.txt"), t.file("tree/linkfile")));
  EXPECT_TRUE(DeleteTree(t.file("tree")));
  EXPECT_FALSE(QFileInfo::exists(t.file("tree")));
  EXPECT_EQ(ReadFile(t.file("outside/keep.txt")), "keep");
  EXPECT_TRUE(DeleteTree(t.file("tree")));  // nothing left is success
}

TEST(FileOps, ScratchFoldersAreExclusiveAndPrivate) {
  mqtest::TempFolder t;
  EXPECT_TRUE(MakeExclusiveDir(t.file("s")));
  EXPECT_FALSE(MakeExclusiveDir(t.file("s")));
  struct stat st{};
  ASSERT_EQ(::stat(QFile::encodeName(t.file("s")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const auto a = MakePrivateTempDir(t.path(), "x"), b = MakePrivateTempDir(t.path(), "x");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(a->endsWith('/'));
}

TEST(FileOps, AtomicWriteLeavesTheOldFileOnFailure) {
  mqtest::TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("ro/p.ini"), "old"));
  QString err;
  EXPECT_TRUE(WriteFileAtomic(t.file("ro/p.ini"), "new", &err));
  EXPECT_EQ(ReadFile(t.file("ro/p.ini")), "new");
  if (::geteuid() != 0) {  // root ignores folder permissions
    ::chmod(QFile::encodeName(t.file("ro")).constData(), 0500);
    EXPECT_FALSE(WriteFileAtomic(t.file("ro/p.ini"), "newer", &err));
    EXPECT_FALSE(err.isEmpty());
    ::chmod(QFile::encodeName(t.file("ro")).constData(), 0700);
    EXPECT_EQ(ReadFile(t.file("ro/p.ini")), "new");
  }
  EXPECT_FALSE(WriteFileAtomic(t.file("missing/dir/p.ini"), "x", &err));
  EXPECT_TRUE(CopyFileAtomic(t.file("ro/p.ini"), t.file("ro/p.ini"), &err));  // onto itself: untouched
  EXPECT_EQ(ReadFile(t.file("ro/p.ini")), "new");
}

TEST(System, TickCountAndTempDirAreInjectable) {
  SetTickCountSource([] { return 1234u; });
  EXPECT_EQ(TickCount(), 1234u);
  SetTickCountSource({});
  EXPECT_NE(TickCount(), 1234u);
  EXPECT_TRUE(TempDir().endsWith('/'));
  SetTempDirOverride("/x/y");
  EXPECT_EQ(TempDir(), "/x/y/");
  SetTempDirOverride(QString());
}

TEST(Registry, KeyPathsMapToIniFilesBelowTheConfigFolder) {
  const QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  EXPECT_EQ(TRegSettings::FileForKey("Software\\Orbenware\\QSA"), base + "/Orbenware/QSA.ini");
  EXPECT_EQ(TRegSettings::FileForKey("Software\\Orbenware\\Kestrow\\Tips"), base + "/Orbenware/Kestrow/Tips.ini");
  EXPECT_EQ(TRegSettings::FileForKey("Software\\Orbenware\\..\\x"), "");
  {
    TRegSettings r("Software\\Orbenware\\QSA");
    EXPECT_TRUE(r.WriteInteger("Form", "Left", 12));
  }
  TRegSettings again("software\\orbenware\\QSA");
  EXPECT_EQ(again.ReadInteger("form", "LEFT", 0), 12);
}

TEST(Launcher, VerbsOfAScreenSaver) {
  mqtest::TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("show.scr"), "\x7f" "ELF"));
  QFile::setPermissions(t.file("show.scr"), QFile::permissions(t.file("show.scr")) | QFileDevice::ExeOwner);
  ScopedRecordingLauncher rec;
  EXPECT_TRUE(ShellVerb(t.file("show.scr"), "config"));
  EXPECT_TRUE(ShellOpen(t.file("show.scr"), {"/s"}));
  EXPECT_TRUE(ShellOpen("https://example.invalid/page"));
  EXPECT_TRUE(ShellVerb(t.file("show.scr"), "install"));
  const QString installed = ScreenSaverInstallDir() + "show.scr";
  ASSERT_EQ(rec.fake.calls.size(), 4u);
  EXPECT_EQ(rec.fake.calls[0].kind, "run");
  EXPECT_EQ(rec.fake.calls[0].args, QStringList{"/c"});
  EXPECT_EQ(rec.fake.calls[1].args, QStringList{"/s"});
  EXPECT_EQ(rec.fake.calls[2].kind, "open");
  EXPECT_EQ(rec.fake.calls[3].target, installed);
  EXPECT_EQ(rec.fake.calls[3].args, QStringList{"/c"});
  EXPECT_TRUE(QFileInfo(installed).isExecutable());
  EXPECT_EQ(CurrentScreenSaver(), installed);
  EXPECT_FALSE(ShellVerb(t.file("show.scr"), "print"));
}

// The desktop's own launcher: a program that cannot start is told with the
// system's reason, never as a bare failure.
TEST(Launcher, AProgramThatCannotStartIsToldWithTheReason) {
  mqtest::TempFolder t;
  const QString broken = t.file("broken.scr");
  ASSERT_TRUE(WriteFile(broken, "#!/nonexistent/interpreter\n"));
  QFile::setPermissions(broken, QFile::permissions(broken) | QFileDevice::ExeOwner);
  struct Case {
    QString target;
    QString verb;  // empty: ShellOpen
    QString reason;
  };
  const Case cases[] = {
      {broken, "", "No such file or directory"},
      {broken, "config", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.toStdString() + " " + c.verb.toStdString());
    QString why;
    if (c.verb.isEmpty()) {
      EXPECT_FALSE(ShellOpen(c.target, {}, &why));
    } else {
      EXPECT_FALSE(ShellVerb(c.target, c.verb, &why));
      EXPECT_TRUE(why.startsWith("Cannot run " + c.target + ": ")) << why.toStdString();
    }
    EXPECT_TRUE(why.contains(c.reason)) << why.toStdString();
  }
}

// A program that is gone or cannot be run is refused with its reason; it is
// never handed to the document opener, which would report success.
TEST(Launcher, AProgramThatCannotRunIsNeverOpenedAsADocument) {
  mqtest::TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("plain.scr"), "\x7f" "ELF"));  // no execute bit
  ASSERT_TRUE(WriteFile(t.file("noext"), "\x7f" "ELF"));
  ASSERT_TRUE(WriteFile(t.file("notes.txt"), "text"));
  QDir().mkpath(t.file("folder.exe"));
  struct Case {
    QString target;
    QStringList args;
    const char* reason;  // empty: opened as a document
  };
  const Case cases[] = {
      {t.file("gone.scr"), {"/s"}, "does not exist"},
      {t.file("gone.txt"), {}, "does not exist"},
      {t.file("plain.scr"), {"/s"}, "is not executable"},
      {t.file("plain.scr"), {}, "is not executable"},
      {t.file("noext"), {}, "is not executable"},
      {t.file("notes.txt"), {"/s"}, "is not executable"},
      {t.file("folder.exe"), {"/s"}, "is not a program"},
      {t.file("notes.txt"), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.toStdString() + " " + c.args.join(' ').toStdString());
    ScopedRecordingLauncher rec;
    QString why;
    const bool ok = ShellOpen(c.target, c.args, &why);
    if (*c.reason) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(why.contains(c.reason)) << why.toStdString();
      EXPECT_TRUE(rec.fake.calls.empty());
    } else {
      EXPECT_TRUE(ok);
      ASSERT_EQ(rec.fake.calls.size(), 1u);
      EXPECT_EQ(rec.fake.calls[0].kind, "open");
    }
  }
}

TEST(Help, PagesBesideTheProgramAndWhatIsShownWithoutThem) {
  mqtest::TempFolder t;
  const QString hlp = t.file("prog.hlp");
  struct Case {
    const char* topic;
    const char* page;
    const char* file;  // the page meant, relative to the program's folder
  } cases[] = {{"", "", "prog.html"},
               {"IDH_1910", "", "help/IDH_1910.html"},
               {"IDH_1910", "frmProperties", "help/frmProperties.html"},
               {"", "KeyboardShortcuts", "help/KeyboardShortcuts.html"},
               {"IDH_1910", "../../etc/passwd", "prog.html"},
               {"a b", "", "prog.html"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.topic) + "/" + c.page);
    EXPECT_EQ(HelpPageFile(hlp, c.topic, c.page), t.file(c.file));
  }
  {
    // Nothing shipped: a message names the page looked for.
    ScopedFakeDialogs d;
    ScopedRecordingLauncher rec;
    ShowHelp(hlp, "IDH_1910", "frmRegions");
    ASSERT_EQ(d.fake.Messages().size(), 1);
    EXPECT_TRUE(d.fake.Messages()[0].contains("help/frmRegions.html"));
    EXPECT_TRUE(rec.fake.calls.empty());
  }
  ASSERT_TRUE(WriteFile(t.file("prog.html"), "<html></html>"));
  ASSERT_TRUE(WriteFile(t.file("help/frmRegions.html"), "<html></html>"));
  ScopedFakeDialogs d;
  ScopedRecordingLauncher rec;
  ShowHelp(hlp, "IDH_1910", "frmRegions");  // its own page
  ShowHelp(hlp, "IDH_1910", "frmNoPage");   // no page of its own: the contents
  ShowHelp(hlp, "");                        // the contents
  ASSERT_EQ(rec.fake.calls.size(), 3u);
  EXPECT_EQ(rec.fake.calls[0].target, t.file("help/frmRegions.html"));
  EXPECT_EQ(rec.fake.calls[1].target, t.file("prog.html"));
  EXPECT_EQ(rec.fake.calls[2].target, t.file("prog.html"));
  EXPECT_TRUE(d.fake.Messages().isEmpty());
}

namespace {
unsigned ModeOf(const QString& path) {
  struct stat st{};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}
}  // namespace

// Whole-file replacements: a new file follows the umask, a replaced one keeps
// its mode, a link stays a link; a write that fails part-way leaves the old
// file and no temporary one, and says why in the system's words.
TEST(FileOps, ReplacementsKeepModesAndFailWholly) {
  mqtest::TempFolder t;
  struct Case {
    const char* what;
    mode_t umask;
    unsigned existing;
    bool program;
    unsigned expected;
  };
  const std::vector<Case> cases = {
      {"new, 022", 022, 0, false, 0644}, {"new, 077", 077, 0, false, 0600}, {"new program, 022", 022, 0, true, 0755},
      {"kept 0640", 022, 0640, false, 0640}, {"kept 0604 under 077", 077, 0604, false, 0604},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = t.file(QStringLiteral("f%1").arg(n++));
    if (c.existing) {
      ASSERT_TRUE(WriteFile(path, "old"));
      ::chmod(QFile::encodeName(path).constData(), c.existing);
    }
    // As in a program started under that umask (the process's own stays as it is).
    SetUmaskOverride(int(c.umask));
    ASSERT_TRUE(WriteFile(t.file("src"), "new bytes"));
    const bool ok = c.program ? CopyFileAtomic(t.file("src"), path, nullptr, true) : WriteFileAtomic(path, "new bytes");
    SetUmaskOverride(-1);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ReadFile(path), "new bytes");
    EXPECT_EQ(ModeOf(path), c.expected);
  }
  // Through a link: the link stays, its target is replaced.
  ASSERT_TRUE(WriteFile(t.file("real/target.ini"), "old"));
  ASSERT_TRUE(QFile::link(t.file("real/target.ini"), t.file("link.ini")));
  ASSERT_TRUE(WriteFileAtomic(t.file("link.ini"), "through the link"));
  EXPECT_TRUE(QFileInfo(t.file("link.ini")).isSymLink());
  EXPECT_EQ(ReadFile(t.file("real/target.ini")), "through the link");

  // A file-size limit below the new size: the write fails, nothing changes
  // (the test process takes SIGXFSZ as the programs do).
  ASSERT_TRUE(WriteFile(t.file("keep/p.ini"), "old"));
  QString err;
  const bool wrote = mqtest::WithFileSizeLimit(1000, [&] { return WriteFileAtomic(t.file("keep/p.ini"), QByteArray(5000, 'x'), &err); });
  EXPECT_FALSE(wrote);
  EXPECT_TRUE(err.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << err.toStdString();
  EXPECT_TRUE(err.contains(t.file("keep/p.ini"))) << err.toStdString();
  EXPECT_EQ(ReadFile(t.file("keep/p.ini")), "old");
  EXPECT_EQ(QDir(t.file("keep")).entryList(QDir::Files | QDir::Hidden), QStringList{"p.ini"});
}

// Linked, cloned or copied: the same bytes and the same modification time, so
// what is packed from the result does not depend on the way it was made.
TEST(FileOps, LinkOrCopyGivesTheSameFileEitherWay) {
  mqtest::TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("src.jpg"), mqtest::RandomBytes(100000, 3)));
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1000000000);
  {
    QFile f(t.file("src.jpg"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
  }
  for (bool link : {true, false}) {
    const QString dst = t.file(link ? "linked.jpg" : "copied.jpg");
    ASSERT_TRUE(WriteFile(dst, "an older file of that name"));
    QString err;
    ASSERT_TRUE(LinkOrCopyFile(t.file("src.jpg"), dst, link, &err)) << err.toStdString();
    EXPECT_EQ(ReadFile(dst), ReadFile(t.file("src.jpg")));
    EXPECT_EQ(QFileInfo(dst).lastModified(), when);
  }
  EXPECT_FALSE(SameFile(t.file("src.jpg"), t.file("copied.jpg")));  // never a link unless allowed
  QString err;
  EXPECT_FALSE(LinkOrCopyFile(t.file("missing.jpg"), t.file("x.jpg"), false, &err));
  EXPECT_TRUE(err.contains(t.file("missing.jpg")));
}

// A signal ends the process and takes its private folder along, also while
// another thread goes on making folders and files in it, or the folder
// itself anew, in each way the program makes them (a restore making the
// folder of its next entry, or its destination; a file put in place by a
// rename; a link or copy; a file made by a library without our lock):
// nothing is left however the two meet.
TEST(System, ASignalRemovesTheFolderWhileAThreadGoesOnFillingIt) {
  mqtest::TempFolder tmp;
  ASSERT_TRUE(WriteFile(tmp.file("source.bin"), "bytes"));
  const QString source = tmp.file("source.bin");
  const struct {
    const char* what;
    std::function<void(const QString& dest, int i)> make;
  } makers[] = {
      {"its folders, and files without our lock",
       [](const QString& dest, int i) {
         const QString sub = dest + QStringLiteral("/sub%1").arg(i % 4);
         if (MakeFolderInside(sub, dest, false) != FolderMade::Made) return;
         const int fd = ::open(QFile::encodeName(sub + "/piece").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
         if (fd >= 0) ::close(fd);
       }},
      {"the folder itself anew",
       [](const QString& dest, int i) { MakeFolderInside(dest + QStringLiteral("/sub%1").arg(i % 4), dest, true); }},
      {"files put in place by a rename",
       [](const QString& dest, int i) { WriteFileAtomic(dest + QStringLiteral("/f%1.ini").arg(i % 8), "saved"); }},
      {"links and copies",
       [source](const QString& dest, int i) {
         LinkOrCopyFile(source, dest + QStringLiteral("/l%1").arg(i % 8), i % 2 == 0, nullptr);
       }},
  };
  for (const auto& m : makers) {
    for (int round = 0; round < 30; ++round) {
      SCOPED_TRACE(std::string(m.what) + " round " + std::to_string(round));
      const QString parent = tmp.file(QStringLiteral("p%1").arg(round));
      ASSERT_TRUE(QDir().mkpath(parent));
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        EndProcessOnSignals();
        const auto dir = MakeFolderRemovedOnSignal(parent, QStringLiteral("race-"));
        if (!dir) ::_exit(3);
        QString dest = *dir;
        dest.chop(1);
        const auto make = m.make;
        std::thread([dest, make] {
          for (int i = 0;; ++i) make(dest, i);
        }).detach();
        ::usleep(useconds_t(500 + round * 100));
        ::raise(SIGTERM);
        for (;;) ::pause();
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), SIGTERM);
      const QStringList left = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
      ASSERT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
  }
}

// Without a display the programs say so and end, instead of letting Qt's X
// platform abort: which settings mean no display.
TEST(Display, WhenThereIsNoDisplayToShowWindowsOn) {
  // A local X server's socket, as the abstract one a server listens on.
  const QByteArray n = QByteArray::number(40000 + (::getpid() % 20000));
  const QByteArray path = "/tmp/.X11-unix/X" + n;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path + 1, path.constData(), size_t(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size())), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  struct Case {
    QByteArray platform, display, wayland;
    const char* missing;  // the start of the reason; empty: a display to try
    bool waylandPlatform = true;
  };
  const Case cases[] = {
      {"", "", "", "no display: DISPLAY is not set"},
      {"xcb", "", "wayland-0", "no display: DISPLAY is not set"},
      {"", "", "wayland-0", ""},
      // Without its Wayland plugin Qt falls back to X11 and aborts.
      {"", "", "wayland-0", "no display: DISPLAY is not set, and this Qt cannot show windows on the Wayland", false},
      {"offscreen", "", "", ""},
      {"wayland", "", "", ""},
      {"", ":" + n, "", ""},
      {"", ":" + n + ".0", "", ""},
      {"", "unix:" + n, "", ""},
      {"", ":" + QByteArray::number(n.toInt() + 1), "", "no display: no X server answers on DISPLAY=:"},
      {"xcb", "other.host:0", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.platform + "|" + c.display + "|" + c.wayland + "|" + (c.waylandPlatform ? "plugin" : "none"))
                     .toStdString());
    const QString why = MissingDisplay(c.platform, c.display, c.wayland, c.waylandPlatform);
    if (*c.missing)
      EXPECT_TRUE(why.startsWith(c.missing)) << why.toStdString();
    else
      EXPECT_TRUE(why.isEmpty()) << why.toStdString();
  }
  ::close(fd);
}
