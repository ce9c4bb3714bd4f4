// A child process that compiles a saved project and kills itself with SIGKILL
// at a chosen moment, as a crash or a kill -9 would.
//   compile_kill_helper <project.mqp> <program folder> exe|scr|cd <moment>
// moment: "none" runs to the end and prints the log, one line each;
//         "log:K" dies when the K-th line (from 0) is logged;
//         "bytes:N" dies once the archive has put N bytes into the output.
#include "platform/Dialogs.h"
#include "shell/MovraProject.h"
#include "shell/compile/Compiler.h"

#include <QCoreApplication>
#include <QIODevice>
#include <csignal>
#include <cstdio>

using namespace mq;

namespace {

struct KillingView : ICompileView {
  int killAtLine = -1;
  QStringList log;
  void Open() override {}
  void Log(const QString& l) override {
    if (int(log.size()) == killAtLine) ::raise(SIGKILL);
    log << l;
  }
  void SetBar(int, int) override {}
  void OfferOutput(const QString&, bool) override {}
  void SetStatus(const QString&) override {}
  void PumpEvents() override {}
};

// Passes the archive's bytes on and dies once `limit` of them have gone.
class CountingDevice : public QIODevice {
 public:
  CountingDevice(QIODevice& out, qint64 limit) : out_(out), limit_(limit) { open(WriteOnly | Unbuffered); }
  bool isSequential() const override { return false; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 n) override {
    if (limit_ >= 0 && written_ + n >= limit_) {
      const qint64 part = limit_ - written_;
      if (part > 0) out_.write(data, part);
      ::raise(SIGKILL);
    }
    const qint64 r = out_.write(data, n);
    if (r > 0) written_ += r;
    return r;
  }

 private:
  QIODevice& out_;
  qint64 limit_;
  qint64 written_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) return 2;
  ScopedFakeDialogs dialogs;
  TMovraProject p;
  p.Start({args[1]});
  if (p.Slides.IsEmpty()) return 3;
  const QString kind = args[3], moment = args[4];

  KillingView view;
  qint64 byteLimit = -1;
  if (moment.startsWith(QLatin1String("log:"))) view.killAtLine = moment.mid(4).toInt();
  if (moment.startsWith(QLatin1String("bytes:"))) byteLimit = moment.mid(6).toLongLong();

  CompileState st;
  st.ProjectFileName = p.ProjectFileName;
  st.WorkingDir = p.WorkingDir;
  st.SessionDir = p.SessionDir;
  st.ProgramDir = args[2];
  st.Rows = p.Slides.Rows();
  st.CompileAsScreenSaver = kind == QLatin1String("scr");
  st.CompileAsCDFrontEnd = kind == QLatin1String("cd");
  const ArchiveBackupFn real = ShowArchiveBackup();
  ArchiveBackupFn backup = [&](const QStringList& files, QIODevice& out, int level, const auto& progress,
                               const auto& error, const auto& log) {
    CountingDevice counted(out, byteLimit);
    return real(files, counted, level, progress, error, log);
  };
  TShowCompiler compiler(st, view, backup);
  const CompileResult r = compiler.CompileProject();
  for (const QString& l : view.log) std::printf("%s\n", l.toUtf8().constData());
  p.Shutdown();
  if (moment != QLatin1String("none")) return 4;  // the kill did not come
  return r.ok ? 0 : 5;
}
