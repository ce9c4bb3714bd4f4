// Saves and compiles under failing writes, file modes, long names, relative
// paths: the user's files stay whole and the failure is told.
#include "tests/container/ContainerPy.h"
#include "support/TestSupport.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "shell/MovraProject.h"
#include "shell/compile/Compiler.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

using namespace mq;
using namespace mqtest;

// The tests count what lies in the temporary folder: a folder of their own.
const auto* const kOwnTemp = ::testing::AddGlobalTestEnvironment(new OwnTemporaryFolder);

namespace {


// Runs body as in a program started under a umask (the process's own stays as it is).
template <class F>
auto WithUmask(mode_t mask, F body) {
  mq::SetUmaskOverride(int(mask));
  auto r = body();
  mq::SetUmaskOverride(-1);
  return r;
}

unsigned ModeOf(const QString& path) {
  struct stat st{};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Text that zlib halves: it packs through the compressed paths.
QByteArray HexText(qsizetype n, quint32 seed) { return RandomBytes((n + 1) / 2, seed).toHex().left(n); }

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A started project holding the given slide files, saved once as
// <root>/proj/show.mqp.
struct SavedProject {
  ScopedFakeDialogs dlg;
  TempFolder root;
  TMovraProject p;
  QString file;
  explicit SavedProject(const std::vector<std::pair<QString, QByteArray>>& slides, const QString& name = "show.mqp") {
    p.Start({});
    for (const auto& [n, bytes] : slides) {
      WriteFile(root.file("src/" + n), bytes);
      EXPECT_TRUE(p.AddFile(root.file("src/" + n)));
    }
    QDir().mkpath(root.file("proj"));
    file = root.file("proj/" + name);
  }
  ~SavedProject() { p.Shutdown(); }
  QString proj() const { return root.file("proj"); }
};

struct NullView : ICompileView {
  QStringList log;
  void Open() override { log.clear(); }
  void Log(const QString& l) override { log << l; }
  void SetBar(int, int) override {}
  void OfferOutput(const QString&, bool) override {}
  void SetStatus(const QString&) override {}
  void PumpEvents() override {}
};

CompileState StateOf(const TMovraProject& p) {
  CompileState s;
  s.ProjectFileName = p.ProjectFileName;
  s.WorkingDir = p.WorkingDir;
  s.SessionDir = p.SessionDir;
  s.Rows = p.Slides.Rows();
  s.CompressionChoice = p.CompressionChoice;
  return s;
}

struct ChildResult {
  int status = -1;
  long maxRssKb = 0;
  double seconds = 0;
};

// Runs the crash helper and waits for it.
ChildResult RunHelper(const QStringList& args) {
  std::vector<QByteArray> bytes{QByteArray(MQ_CRASH_HELPER)};
  for (const QString& a : args) bytes.push_back(QFile::encodeName(a));
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  ChildResult r;
  QElapsedTimer t;
  t.start();
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return r;
  rusage use{};
  ::wait4(pid, &r.status, 0, &use);
  r.seconds = double(t.nsecsElapsed()) / 1e9;
  r.maxRssKb = use.ru_maxrss;
  return r;
}

bool KilledBySigkill(const ChildResult& r) { return WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL; }

// Folders below the temporary folder, but for the test's own.
QStringList ScratchFolders(const TempFolder& own) {
  QStringList l = Entries(TempDir());
  l.removeAll(BareName(own.path()));
  l.removeIf([](const QString& n) { return n.startsWith(u'.'); });
  return l;
}

}  // namespace

// A save that cannot be written whole fails with the system's text, keeps
// Modified and leaves the project file it would have replaced byte for byte,
// whichever way the entries are packed.
TEST(SaveSafety, AFailingWriteFailsTheSaveAndKeepsTheOldProject) {
  struct Case {
    const char* what;
    std::vector<std::pair<QString, QByteArray>> slides;
  };
  const std::vector<Case> cases = {
      {"stored unchanged", {{"m1.jpg", RandomBytes(600000, 1)}, {"m2.jpg", RandomBytes(500000, 2)}}},
      {"compressed in memory", {{"m1.rtf", HexText(1500000, 3)}}},
      {"compressed through a buffer file", {{"big.rtf", HexText(21 * 1024 * 1024, 4)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedProject s(c.slides);
    ASSERT_TRUE(s.p.SaveAs(s.file));
    const QByteArray before = ReadFile(s.file);
    ASSERT_GT(before.size(), 584 * 1024);
    s.p.SetModified(true);
    s.dlg.fake.calls.clear();
    const bool saved = WithFileSizeLimit(584 * 1024, [&] { return s.p.Save(); });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(s.p.Modified);
    EXPECT_EQ(ReadFile(s.file), before);
    EXPECT_EQ(Entries(s.proj()), QStringList{"show.mqp"});  // no temporary file stays
    const QStringList shown = s.dlg.fake.Messages();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(s.file)) << shown[0].toStdString();
    if (c.slides.size() < 2) continue;
    // With room again the same save goes through and the file reads back.
    ASSERT_TRUE(s.p.Save());
    EXPECT_FALSE(s.p.Modified);
    EXPECT_EQ(RunPython(kContainerReader, {s.file}).exitCode, 0);
  }
}

// A compile whose copies or output cannot be written fails, names the file,
// writes no output and leaves nothing beside the project.
TEST(SaveSafety, AFailingWriteFailsTheCompileAndNamesTheFile) {
  SavedProject s({{"a.jpg", RandomBytes(100000, 5)}});
  ASSERT_TRUE(s.p.SaveAs(s.file));
  WriteFile(s.root.file("prog/stub.bin"), QByteArray(1000, 'S'));
  const QString background = s.root.file("pics/back.jpg");
  struct Case {
    const char* what;
    QByteArray backgroundBytes;  // a copy from outside the working folder
    QByteArray slideBytes;       // linked from the working folder where it can be
    QString named;
  };
  const std::vector<Case> cases = {
      {"copy of a background", RandomBytes(700000, 6), RandomBytes(1000, 7), background},
      {"output", RandomBytes(1000, 8), RandomBytes(2000000, 9), ChangeFileExt(s.file, ".exe")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(background, c.backgroundBytes);
    WriteFile(s.p.WorkingDir + "a.jpg", c.slideBytes);
    {
      TBigIniFile ini(s.p.OptionsFile());
      ini.WriteString("B", "0", background);
      ASSERT_TRUE(ini.UpdateFile());
    }
    CompileState st = StateOf(s.p);
    st.Rows[0].Fields[sfBackground] = background;  // the compile takes the rows as the window holds them
    st.ProgramDir = s.root.file("prog/");
    NullView view;
    s.dlg.fake.calls.clear();
    const CompileResult r = WithFileSizeLimit(600 * 1024, [&] {
      TShowCompiler compiler(st, view, ShowArchiveBackup());
      return compiler.CompileProject();
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Entries(s.proj()), QStringList{"show.mqp"});
    const QStringList shown = s.dlg.fake.Messages();
    ASSERT_EQ(shown.size(), 1) << view.log.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].contains(c.named)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << shown[0].toStdString();
    EXPECT_TRUE(view.log.contains(shown[0]));
    EXPECT_FALSE(view.log.contains("Archive Added To Output File "));
  }
}

// New files get 0666 (programs 0777) less the umask; a replaced file keeps
// its mode; a link that names the project stays a link.
TEST(SaveSafety, ModesOfSavedAndCompiledFiles) {
  struct Case {
    const char* what;
    mode_t umask;
    unsigned existing;  // 0: no file before
    bool viaLink;
    unsigned expected;
  };
  const std::vector<Case> cases = {
      {"new project, umask 022", 022, 0, false, 0644},
      {"new project, umask 077", 077, 0, false, 0600},
      {"re-save of a 0644 project", 077, 0644, false, 0644},
      {"re-save of a 0640 project", 022, 0640, false, 0640},
      {"project reached through a link", 022, 0640, true, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedProject s({{"a.jpg", RandomBytes(3000, 10)}});
    QString path = s.file;
    const QString real = s.root.file("elsewhere/real.mqp");
    if (c.existing) {
      const QString made = c.viaLink ? real : s.file;
      ASSERT_TRUE(WriteFile(made, "an older project"));
      ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), c.existing), 0);
      if (c.viaLink) {
        ASSERT_TRUE(QFile::link(real, s.file));
      }
    }
    ASSERT_TRUE(WithUmask(c.umask, [&] { return s.p.SaveAs(path); }));
    if (c.viaLink) {
      EXPECT_TRUE(QFileInfo(s.file).isSymLink());
      EXPECT_EQ(ModeOf(real), c.expected);
      EXPECT_EQ(RunPython(kContainerReader, {real}).exitCode, 0);
      EXPECT_EQ(Entries(s.root.file("elsewhere")), QStringList{"real.mqp"});
    } else {
      EXPECT_EQ(ModeOf(s.file), c.expected);
    }
    EXPECT_EQ(Entries(s.proj()), QStringList{"show.mqp"});
  }
  // Compiled programs.
  for (const auto& [mask, saver, expected] : {std::tuple{mode_t(022), false, 0755u}, std::tuple{mode_t(077), true, 0700u}}) {
    SavedProject s({{"a.jpg", RandomBytes(3000, 11)}});
    ASSERT_TRUE(s.p.SaveAs(s.file));
    WriteFile(s.root.file("prog/stub.bin"), "STUB");
    WriteFile(s.root.file("prog/dozeshow.bin"), "SAVER");
    CompileState st = StateOf(s.p);
    st.ProgramDir = s.root.file("prog/");
    st.CompileAsScreenSaver = saver;
    NullView view;
    const CompileResult r = WithUmask(mask, [&] {
      TShowCompiler compiler(st, view, ShowArchiveBackup());
      return compiler.CompileProject();
    });
    ASSERT_TRUE(r.ok) << view.log.join(u'|').toStdString();
    EXPECT_EQ(ModeOf(r.outputFile), expected) << r.outputFile.toStdString();
  }
}

// The working folder's name fits the file system however long the project's
// name is; such a project opens and saves.
TEST(SaveSafety, ALongProjectFileNameOpensAndSaves) {
  const QString name = QString(246, u'n') + ".mqp";
  ASSERT_EQ(name.toUtf8().size(), 250);
  SavedProject s({{"a.jpg", RandomBytes(3000, 12)}}, name);
  ASSERT_TRUE(s.p.SaveAs(s.file)) << s.dlg.fake.Messages().join(u'|').toStdString();
  ASSERT_TRUE(s.p.LoadProject(s.file)) << s.dlg.fake.Messages().join(u'|').toStdString();
  EXPECT_EQ(s.p.Slides.Count(), 1);
  EXPECT_TRUE(QFileInfo(s.p.WorkingDir + "a.jpg").isFile());
  EXPECT_LE(BareName(s.p.WorkingDir.chopped(1)).toUtf8().size(), 255);
  s.p.SetModified(true);
  EXPECT_TRUE(s.p.Save());
  EXPECT_TRUE(s.dlg.fake.Messages().isEmpty()) << s.dlg.fake.Messages().join(u'|').toStdString();
  // Names with several bytes a character lose whole characters.
  const QString wide = TMovraProject::WorkingFolderName(QString(120, QChar(0x00E9)) + ".mqp", 4000000000u, 255);
  EXPECT_LE(wide.toUtf8().size(), 255);
  EXPECT_TRUE(wide.endsWith("4000000000"));
  EXPECT_FALSE(wide.contains(QChar::ReplacementCharacter));
}

// A project opened by a relative path keeps working after the current folder
// moved: it saves in place and the recent list holds the absolute path.
TEST(SaveSafety, ARelativePathIsMadeAbsoluteWhereItEnters) {
  SavedProject s({{"a.jpg", RandomBytes(3000, 13)}});
  ASSERT_TRUE(s.p.SaveAs(s.file));
  // The program's own current folder: the process's never moves after start-up.
  const QString was = CurrentFolder();
  SetCurrentFolder(s.root.path());
  ASSERT_TRUE(s.p.LoadProject("proj/show.mqp"));
  EXPECT_EQ(s.p.ProjectFileName, s.file);
  EXPECT_EQ(s.p.MRU.Items().first(), s.file);
  s.p.SetModified(true);
  EXPECT_TRUE(s.p.Save()) << s.dlg.fake.Messages().join(u'|').toStdString();
  EXPECT_EQ(Entries(s.proj()), QStringList{"show.mqp"});
  SetCurrentFolder(was);
}

// Many bad entry names in a project give one message, not one each.
TEST(SaveSafety, ManyLoggedErrorsGiveOneMessage) {
  ScopedFakeDialogs dlg;
  TempFolder t;
  WriteFile(t.file("x.jpg"), "picture");
  QStringList args{t.file("bad.mqp"), "zlib"};
  for (int i = 0; i < 5000; ++i) args << QStringLiteral("../b%1.jpg=%2").arg(i).arg(t.file("x.jpg"));
  args << "x.jpg=" + t.file("x.jpg");
  ASSERT_EQ(RunPython(kContainerWriter, args).exitCode, 0);
  TMovraProject p;
  p.Start({});
  EXPECT_TRUE(p.LoadProject(t.file("bad.mqp")));
  const QStringList shown = dlg.fake.Messages();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains("../b0.jpg"));
  EXPECT_TRUE(shown[0].contains("5000 errors in all"));
  EXPECT_TRUE(QFileInfo(p.WorkingDir + "x.jpg").isFile());
  p.Shutdown();
}

// What a process killed in the middle of a save or a compile leaves is
// removed by the next start; the next compile runs. A folder of the compile's
// name that is not ours still stops it.
TEST(SaveSafety, AKilledSaveOrCompileLeavesNothingAfterTheNextStart) {
  ScopedFakeDialogs dlg;
  TempFolder t;
  const QString project = t.file("proj/show.mqp");
  QDir().mkpath(t.file("proj"));
  WriteFile(t.file("src/m1.jpg"), RandomBytes(3000000, 20));
  WriteFile(t.file("prog/stub.bin"), "STUB");

  const ChildResult save = RunHelper({"save", project, t.file("src/m1.jpg")});
  ASSERT_TRUE(KilledBySigkill(save)) << save.status;
  ASSERT_FALSE(QFileInfo::exists(project));
  const QStringList left = Entries(t.file("proj"));
  ASSERT_EQ(left.size(), 1);
  EXPECT_TRUE(left[0].startsWith(".mqtmp"));
  EXPECT_EQ(ScratchFolders(t).size(), 1);
  {
    TMovraProject p;
    p.Start({});
    EXPECT_TRUE(Entries(t.file("proj")).isEmpty());
    EXPECT_EQ(ScratchFolders(t), QStringList{BareName(p.SessionDir.chopped(1))});
    // A real project for the compile.
    ASSERT_TRUE(p.AddFile(t.file("src/m1.jpg")));
    ASSERT_TRUE(p.SaveAs(project));
    p.Shutdown();
  }

  const ChildResult compile = RunHelper({"compile", project, t.file("prog/")});
  ASSERT_TRUE(KilledBySigkill(compile)) << compile.status;
  EXPECT_TRUE(QFileInfo(t.file("proj/show.tmp")).isDir());
  EXPECT_GE(Entries(t.file("proj")).size(), 3);  // the project, the folder, the output's temporary file
  EXPECT_GE(ScratchFolders(t).size(), 1);
  TMovraProject p;
  p.Start({project});
  EXPECT_EQ(Entries(t.file("proj")), QStringList{"show.mqp"});
  EXPECT_EQ(ScratchFolders(t), QStringList{BareName(p.SessionDir.chopped(1))});
  CompileState st = StateOf(p);
  st.ProgramDir = t.file("prog/");
  NullView view;
  {
    TShowCompiler compiler(st, view, ShowArchiveBackup());
    EXPECT_TRUE(compiler.CompileProject().ok) << view.log.join(u'|').toStdString();
  }
  EXPECT_EQ(Entries(t.file("proj")), (QStringList{"show.exe", "show.mqp"}));
  // Someone else's folder of that name: refused, and left alone.
  QDir().mkpath(t.file("proj/show.tmp"));
  WriteFile(t.file("proj/show.tmp/theirs.txt"), "keep");
  {
    TShowCompiler compiler(st, view, ShowArchiveBackup());
    EXPECT_FALSE(compiler.CompileProject().ok);
  }
  EXPECT_EQ(ReadFile(t.file("proj/show.tmp/theirs.txt")), "keep");
  p.Shutdown();
}

// A registry that declares far more entries than the file holds is refused
// while it is read, with little memory, whatever count it declares.
TEST(SaveSafety, AHandMadeRegistryOfMillionsOfEntriesIsRefused) {
  TempFolder t;
  // Every entry names the same stored bytes; the trailer declares the count.
  const QString bomb = QStringLiteral(R"PY(
import sys, zlib, struct
out, count, declared = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
body = b'abcd'
nb = b'm1.jpg'
e = bytes([len(nb)]) + nb + b'\0' * (255 - len(nb)) + b'\0' * 256
e += struct.pack('<iiiIBBH', 4, 4, 0, zlib.crc32(body) & 0xffffffff, 1, 0, 0)
z = zlib.compressobj(1)
chunk = e * 4096
parts = [z.compress(chunk) for _ in range(count // 4096)]
parts.append(z.compress(e * (count % 4096)))
parts.append(z.flush())
packed = b''.join(parts)
whole = body + packed
tr = struct.pack('<IiiiiB', zlib.crc32(whole) & 0xffffffff, declared, 1, len(packed), len(body), 1) + b'\0' * 15
open(out, 'wb').write(whole + tr)
)PY");
  // 1,000,000 entries in 2.3 MB; 8,000,000 declared over a registry that cannot hold them.
  for (const auto& [count, declared] : {std::pair{1000000, 1000000}, std::pair{100000, 8000000}}) {
    SCOPED_TRACE(declared);
    const QString file = t.file(QStringLiteral("bomb%1.mqp").arg(declared));
    ASSERT_EQ(RunPython(bomb, {file, QString::number(count), QString::number(declared)}).exitCode, 0);
    QElapsedTimer timer;
    timer.start();
    const ProcessResult r = mqtest::Run(MQ_CRASH_HELPER, {"open", file});
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QByteArray out = r.out;
    const qsizetype at = out.indexOf("peak ");
    ASSERT_GE(at, 0) << out.toStdString();
    const long peakKb = out.mid(at + 5).trimmed().split(' ').first().toLong();
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 50 * 1024);
    std::printf("declared %d entries: refused in %.2f s, %ld KB at most\n", declared, seconds, peakKb);
  }
}
