// Every program takes a file-size limit as a failing write, not as the end
// of the process: its signal set-up ignores SIGXFSZ. Each of the six is
// started as a user would start it (SIGXFSZ at its default) and its
// disposition read from /proc while it runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>

#include "support/TestSupport.h"

namespace {

// The signals /proc/<pid>/status lists as ignored; nullopt when the process
// is gone.
std::optional<quint64> IgnoredSignals(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("SigIgn:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
  return std::nullopt;
}

}  // namespace

TEST(ProgramSignals, EveryProgramIgnoresTheFileSizeSignal) {
  const quint64 xfsz = quint64(1) << (SIGXFSZ - 1);
  mqtest::TempFolder t;
  for (const char* name : {"Movra_Quindle", "Vantel", "dozeshow", "AlbumEditor", "QSAEditor", "stub.bin"}) {
    SCOPED_TRACE(name);
    const QString program = QStringLiteral(MQ_BIN_DIR "/") + name;
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QProcess p;
    p.setWorkingDirectory(t.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // As a user's shell starts it, whatever this test process does itself.
    p.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_DFL); });
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted(30000));
    // The set-up is the first thing main does; a loaded machine may take
    // a while to get there.
    bool ignored = false;
    bool seen = false;
    QElapsedTimer waited;
    waited.start();
    while (!ignored && waited.elapsed() < 20000) {
      const auto mask = IgnoredSignals(p.processId());
      if (!mask || p.state() != QProcess::Running) break;
      seen = true;
      ignored = (*mask & xfsz) != 0;
      if (!ignored) QThread::usleep(500);
    }
    p.kill();
    p.waitForFinished(30000);
    EXPECT_TRUE(seen) << "the program ended before it could be looked at";
    EXPECT_TRUE(ignored);
  }
}
