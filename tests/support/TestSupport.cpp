#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/System.h"

namespace mqtest {

namespace {
// Test processes take a file-size limit as the programs do (their signal
// set-up ignores SIGXFSZ): a write past it fails with EFBIG and is reported.
[[maybe_unused]] const bool kProgramSignals = (mq::IgnoreFileSizeLimitSignal(), true);
}  // namespace

void OwnTemporaryFolder::SetUp() {
  QByteArray tmpl = QFile::encodeName(QDir::tempPath()) + "/mqtmp-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << "no private temporary folder below " << QDir::tempPath().toStdString();
  path_ = QFile::decodeName(tmpl);
  qputenv("TMPDIR", tmpl);
}

void OwnTemporaryFolder::TearDown() {
  if (path_.isEmpty()) return;
  // TMPDIR is left naming the folder: the process ends next, and worker
  // threads may still be there, so the environment is not changed again.
  QDir(path_).removeRecursively();
  path_.clear();
}

int ThreadsOfThisProcess() {
  return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/mqt-XXXXXX")) {}

bool WriteFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(data) == data.size();
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

ProcessResult Run(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs,
                  const QStringList& env) {
  ProcessResult r;
  QProcess p;
  if (!env.isEmpty()) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& v : env) e.insert(v.section(u'=', 0, 0), v.section(u'=', 1));
    p.setProcessEnvironment(e);
  }
  p.start(program, args);
  if (!p.waitForStarted(10000)) {
    r.err = "cannot start " + program.toUtf8();
    return r;
  }
  if (!input.isEmpty()) p.write(input);
  p.closeWriteChannel();
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = "timed out";
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

ProcessResult RunPython(const QString& script, const QStringList& args, const QByteArray& input) {
  return Run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args, input);
}

StandardErrorCapture::StandardErrorCapture() {
  std::fflush(stderr);
  saved_ = ::dup(2);
  if (::pipe(pipe_) == 0) ::dup2(pipe_[1], 2);
}

StandardErrorCapture::~StandardErrorCapture() { Text(); }

QString StandardErrorCapture::Text() {
  if (saved_ < 0) return text_;
  std::fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
  saved_ = -1;
  ::close(pipe_[1]);
  QByteArray all;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_[0], buf, sizeof buf)) > 0;) all.append(buf, n);
  ::close(pipe_[0]);
  return text_ = QString::fromUtf8(all);
}

QByteArray RandomBytes(qsizetype n, quint32 seed) {
  QByteArray b(n, Qt::Uninitialized);
  quint32 x = seed ? seed : 1;
  for (qsizetype i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = char(x >> 24);
  }
  return b;
}

}  // namespace mqtest
