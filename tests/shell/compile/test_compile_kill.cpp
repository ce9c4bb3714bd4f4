// A compile killed at any moment over an existing output: the older output
// stays byte for byte until the new one is whole, and the next start removes
// what the killed process left.
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Temporaries.h"
#include "shell/MovraProject.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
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
    TMovraProject p;
    p.Start({});
    for (int i = 0; i < 3; ++i) {
      const QString src = root.file(QStringLiteral("src/s%1.jpg").arg(i));
      WriteFile(src, RandomBytes(200000, 10 + quint32(i)));
      EXPECT_TRUE(p.AddFile(src));
    }
    TBigIniFile ini(p.OptionsFile());
    ini.WriteString("O", "VantelOutDir", root.file("cd"));
    ini.WriteString("O", "VantelName", "Start");
    EXPECT_TRUE(ini.UpdateFile());
    QDir().mkpath(root.file("shows"));
    EXPECT_TRUE(p.SaveAs(file));
    p.Shutdown();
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
  Child run(const QString& kind, const QString& moment) {
    return RunHelper({file, prog, kind, moment}, root.file("child.out"));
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

TEST(CompileKill, EveryFileOfACdFrontEndIsTheOlderOrTheNewOneWhole) {
  Project pr;
  const QString cd = pr.root.file("cd");
  const Child whole = pr.run("cd", "none");
  ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << whole.out.constData();
  const std::map<QString, QByteArray> fresh = Tree(cd);
  ASSERT_EQ(fresh.size(), 6u);  // Start.exe, AUTORUN.INF, img/ with Options.ini and the three slides
  const QStringList lines = QString::fromUtf8(whole.out).split(u'\n', Qt::SkipEmptyParts);
  std::map<QString, QByteArray> older;
  for (const auto& [name, bytes] : fresh) older[name] = "older " + name.toUtf8();
  for (qsizetype k = 0; k < lines.size(); ++k) {
    ASSERT_TRUE(QDir(cd).removeRecursively());
    for (const auto& [name, bytes] : older) WriteFile(cd + u'/' + name, bytes);
    const Child c = pr.run("cd", QStringLiteral("log:%1").arg(k));
    ASSERT_TRUE(KilledBySigkill(c)) << k;
    SweepStaleTemporaries();
    const std::map<QString, QByteArray> now = Tree(cd);
    ASSERT_EQ(now.size(), fresh.size()) << "killed at line " << k;
    for (const auto& [name, bytes] : now)
      EXPECT_TRUE(bytes == older[name] || bytes == fresh.at(name)) << name.toStdString() << " killed at line " << k;
  }
}
