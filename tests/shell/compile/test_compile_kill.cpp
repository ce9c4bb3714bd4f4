// A compile killed at any moment over an existing output: the older output
// stays byte for byte until the new one is whole, and the next start removes
// what the killed process left.
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Temporaries.h"
#include "shell/MovraProject.h"
#include "shell/compile/Compiler.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

using namespace mq;
using namespace mqtest;

namespace {

struct Child {
  int status = -1;
  QByteArray out;
};

// Runs the helper; its standard output goes to a file of the test's folder.
Child RunHelper(const QStringList& args, const QString& outFile) {
  std::vector<QByteArray> bytes{QByteArray(MQ_COMPILE_KILL_HELPER)};
  for (const QString& a : args) bytes.push_back(QFile::encodeName(a));
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const QByteArray out = QFile::encodeName(outFile);
  posix_spawn_file_actions_addopen(&fa, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Child c;
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) ::waitpid(pid, &c.status, 0);
  posix_spawn_file_actions_destroy(&fa);
  c.out = ReadFile(outFile);
  return c;
}

bool KilledBySigkill(const Child& c) { return WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGKILL; }

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Every file below folder with its bytes, by relative name.
std::map<QString, QByteArray> Tree(const QString& folder) {
  std::map<QString, QByteArray> m;
  for (const QString& e : Entries(folder)) {
    const QString p = folder + u'/' + e;
    if (QFileInfo(p).isDir()) {
      for (const auto& [k, v] : Tree(p)) m[e + u'/' + k] = v;
    } else {
      m[e] = ReadFile(p);
    }
  }
  return m;
}

// The time of every file below folder, by relative name: a front end
// written back with its bytes and times is the one its compile recorded.
std::map<QString, timespec> Times(const QString& folder) {
  std::map<QString, timespec> m;
  for (const auto& [name, bytes] : Tree(folder)) {
    struct stat st {};
    if (::lstat(QFile::encodeName(folder + u'/' + name).constData(), &st) == 0) m[name] = st.st_mtim;
  }
  return m;
}

void WriteTree(const QString& folder, const std::map<QString, QByteArray>& tree, const std::map<QString, timespec>& times) {
  for (const auto& [name, bytes] : tree) {
    WriteFile(folder + u'/' + name, bytes);
    const timespec t[2] = {times.at(name), times.at(name)};
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder + u'/' + name).constData(), t, 0), 0);
  }
}

// A front end's tree with its options as the project holds them: without the
// record of what the compile wrote (its sizes and times differ from run to
// run).
std::map<QString, QByteArray> WithoutRecord(std::map<QString, QByteArray> tree, const QString& scratch) {
  const auto it = tree.find("img/Options.ini");
  if (it == tree.end()) return tree;
  WriteFile(scratch, it->second);
  TBigIniFile ini(scratch);
  ini.EraseSection(kWrittenSection);
  it->second = ini.ToText().toUtf8();
  return tree;
}

// A saved project at <root>/<file> whose slides are the given names with
// random bytes of the given seeds, its CD front end going to <root>/cd.
void SaveProject(const TempFolder& root, const QString& file, const std::vector<std::pair<QString, quint32>>& slides) {
  TMovraProject p;
  p.Start({});
  for (const auto& [name, seed] : slides) {
    const QString src = root.file(QStringLiteral("src%1/").arg(seed) + name);
    WriteFile(src, RandomBytes(200000, seed));
    EXPECT_TRUE(p.AddFile(src));
  }
  TBigIniFile ini(p.OptionsFile());
  ini.WriteString("O", "VantelOutDir", root.file("cd"));
  ini.WriteString("O", "VantelName", "Start");
  EXPECT_TRUE(ini.UpdateFile());
  QDir().mkpath(ExtractFilePath(root.file(file)));
  EXPECT_TRUE(p.SaveAs(root.file(file)));
  p.Shutdown();
}

// <root>/shows/trip.mqp with three slides of random bytes (the archive stores
// them in many blocks), a CD front end going to <root>/cd.
struct Project {
  ScopedFakeDialogs dlg;
  TempFolder root;
  QString file = root.file("shows/trip.mqp");
  QString prog = root.file("prog/");
  Project() {
    WriteFile(prog + "stub.bin", RandomBytes(20000, 1));
    WriteFile(prog + "dozeshow.bin", RandomBytes(20000, 2));
    WriteFile(prog + "vantel.bin", RandomBytes(300000, 3));
    SaveProject(root, "shows/trip.mqp", {{"s0.jpg", 10}, {"s1.jpg", 11}, {"s2.jpg", 12}});
  }
  // The stub's bytes, then a show archive that the tests' independent reader
  // reads to its end marker, with nothing after it.
  bool wholeShow(const QByteArray& bytes, const QString& kind) const {
    const QByteArray stub = ReadFile(prog + (kind == "scr" ? "dozeshow.bin" : "stub.bin"));
    if (!bytes.startsWith(stub)) return false;
    WriteFile(root.file("archive.bin"), bytes.mid(stub.size()));
    QDir(root.file("parsed")).removeRecursively();
    QDir().mkpath(root.file("parsed"));
    const ProcessResult r = Run("/usr/bin/python3", {MQ_SOURCE_DIR "/tests/archive/archive_tool.py", "parse",
                                                     root.file("archive.bin"), root.file("parsed")});
    return r.exitCode == 0 && r.out.contains("\"end\": true") && r.out.contains("\"trailing\": false");
  }
  Child run(const QString& kind, const QString& moment, const QString& project = QString()) {
    return RunHelper({project.isEmpty() ? file : project, prog, kind, moment}, root.file("child.out"));
  }
};

}  // namespace

TEST(CompileKill, TheOlderOutputStaysUntilTheNewOneIsWhole) {
  for (const QString kind : {"exe", "scr"}) {
    Project pr;
    const QString output = pr.root.file("shows/trip." + kind);
    // What a whole compile writes, and the moments it logs.
    const Child whole = pr.run(kind, "none");
    ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << whole.status << whole.out.constData();
    const QByteArray fresh = ReadFile(output);
    const QStringList lines = QString::fromUtf8(whole.out).split(u'\n', Qt::SkipEmptyParts);
    const qsizetype placed = lines.indexOf("Archive Added To Output File ");
    ASSERT_GT(placed, 3) << whole.out.constData();
    const qint64 archive = fresh.size() - 20000;
    ASSERT_GT(archive, 600000);

    const QByteArray older = "an older show, byte for byte";
    QStringList moments;
    for (qsizetype k = 0; k < lines.size(); ++k) moments << QStringLiteral("log:%1").arg(k);
    for (qint64 n : {qint64(1), qint64(40), archive / 3, archive - 10})
      moments << QStringLiteral("bytes:%1").arg(n);
    for (const QString& m : moments) {
      ASSERT_TRUE(WriteFile(output, older));
      const Child c = pr.run(kind, m);
      ASSERT_TRUE(KilledBySigkill(c)) << kind.toStdString() << " " << m.toStdString() << " status " << c.status;
      const QByteArray now = ReadFile(output);
      const bool before = !m.startsWith("log:") || m.mid(4).toInt() < placed;
      if (before) EXPECT_EQ(now, older) << kind.toStdString() << " killed at " << m.toStdString();
      else EXPECT_TRUE(now == older || pr.wholeShow(now, kind)) << m.toStdString();
      // The next start removes the killed one's temporary file and folder.
      SweepStaleTemporaries();
      QStringList expected{"trip." + kind, "trip.mqp"};
      expected.sort();
      EXPECT_EQ(Entries(pr.root.file("shows")).join(u' ').toStdString(), expected.join(u' ').toStdString())
          << m.toStdString();
    }
  }
}

// The slides a CD front end's options name, each with the bytes the folder
// holds for it ("" for a slide the folder lacks).
std::map<QString, QByteArray> NamedSlides(const std::map<QString, QByteArray>& tree, const QString& scratch) {
  std::map<QString, QByteArray> named;
  const auto options = tree.find("img/Options.ini");
  if (options == tree.end()) return named;
  WriteFile(scratch, options->second);
  const TBigIniFile ini(scratch);
  const int n = ini.ReadInteger("Header", "Number", 0);
  for (int i = 0; i < n; ++i) {
    const QString name = BareName(ini.ReadString("F", QString::number(i), QString()));
    QByteArray bytes;
    for (const auto& [path, b] : tree)
      if (LowerAscii(path) == LowerAscii("img/" + name)) bytes = b;
    named[name] = bytes;
  }
  return named;
}

// A CD front end over an older one, killed as each line is logged: the
// folder's options are the older compile's or the new one's, and every slide
// they name is in the folder whole, as that same compile wrote it; nothing
// else of the folder is half written, and the next start leaves nothing of
// the killed compile behind.
TEST(CompileKill, ACdFrontEndKilledAnywherePlaysTheOlderShowOrTheNewOneWhole) {
  Project pr;
  const QString cd = pr.root.file("cd");
  // The older show: other bytes under the same names, and a slide the new one lacks.
  SaveProject(pr.root, "older/older.mqp", {{"s0.jpg", 20}, {"s1.jpg", 21}, {"gone.jpg", 22}});
  const Child first = pr.run("cd", "none", pr.root.file("older/older.mqp"));
  ASSERT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0) << first.out.constData();
  const std::map<QString, QByteArray> olderWritten = Tree(cd);
  const std::map<QString, timespec> olderTimes = Times(cd);
  const std::map<QString, QByteArray> older = WithoutRecord(olderWritten, pr.root.file("probe.ini"));
  const std::map<QString, QByteArray> olderSlides = NamedSlides(older, pr.root.file("probe.ini"));
  ASSERT_EQ(olderSlides.size(), 3u);
  const Child whole = pr.run("cd", "none");
  ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << whole.out.constData();
  const std::map<QString, QByteArray> fresh = WithoutRecord(Tree(cd), pr.root.file("probe.ini"));
  const std::map<QString, QByteArray> freshSlides = NamedSlides(fresh, pr.root.file("probe.ini"));
  ASSERT_EQ(freshSlides.size(), 3u);
  ASSERT_NE(olderSlides.at("s0.jpg"), freshSlides.at("s0.jpg"));
  // Start.exe, AUTORUN.INF, img/ with Options.ini, the three slides and the older show's gone.jpg
  ASSERT_EQ(fresh.size(), 7u);
  EXPECT_EQ(freshSlides.at("s2.jpg"), RandomBytes(200000, 12));
  const QStringList lines = QString::fromUtf8(whole.out).split(u'\n', Qt::SkipEmptyParts);
  for (qsizetype k = 0; k < lines.size(); ++k) {
    ASSERT_TRUE(QDir(cd).removeRecursively());
    WriteTree(cd, olderWritten, olderTimes);
    const Child c = pr.run("cd", QStringLiteral("log:%1").arg(k));
    ASSERT_TRUE(KilledBySigkill(c)) << k;
    SweepStaleTemporaries();
    const std::map<QString, QByteArray> now = WithoutRecord(Tree(cd), pr.root.file("probe.ini"));
    const QByteArray options = now.count("img/Options.ini") ? now.at("img/Options.ini") : QByteArray();
    const bool isOlder = options == older.at("img/Options.ini");
    ASSERT_TRUE(isOlder || options == fresh.at("img/Options.ini")) << "killed at line " << k;
    EXPECT_EQ(NamedSlides(now, pr.root.file("probe.ini")), isOlder ? olderSlides : freshSlides)
        << "killed at line " << k << " (" << lines[k].toStdString() << ")";
    for (const auto& [name, bytes] : now) {
      const bool asOlder = older.count(name) && older.at(name) == bytes;
      const bool asFresh = fresh.count(name) && fresh.at(name) == bytes;
      EXPECT_TRUE(asOlder || asFresh) << name.toStdString() << " killed at line " << k;
    }
    for (const auto& [name, bytes] : older) EXPECT_TRUE(now.count(name)) << name.toStdString() << " lost at line " << k;
  }
}
