#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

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
