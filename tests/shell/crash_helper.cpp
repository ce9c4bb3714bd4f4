// A child process for the shell tests: opens, saves or compiles a project and,
// for "save" and "compile", kills itself with SIGKILL in the middle of the
// work, as a crash or a kill -9 would.
//   crash_helper save <project.mqp> <slide file>
//   crash_helper compile <project.mqp> <program folder>
//   crash_helper open <project.mqp>     exits 0 when the project was refused
//                                       with one message and no rows; prints
//                                       its peak memory ("peak N kB")
#include "platform/Dialogs.h"
#include "shell/MovraProject.h"
#include "shell/compile/Compiler.h"

#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>

using namespace mq;

namespace {

struct KillingView : ICompileView {
  bool archiving = false;
  void Open() override {}
  void Log(const QString& l) override {
    if (l == QLatin1String("Archiving Project...")) archiving = true;
  }
  void SetBar(int maxValue, int position) override {
    if (archiving && maxValue == 100 && position > 0) ::raise(SIGKILL);
  }
  void OfferOutput(const QString&, bool) override {}
  void SetStatus(const QString&) override {}
  void PumpEvents() override {}
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) return 2;
  ScopedFakeDialogs dialogs;
  TMovraProject p;
  const QString mode = args[1], project = args[2];
  if (mode == QLatin1String("save") && args.size() >= 4) {
    p.Start({});
    if (!p.AddFile(args[3])) return 3;
    p.zlb.OnProgress = [](const QString& msg, int pct) {
      if (msg.startsWith(QLatin1String("Updating")) && pct > 0) ::raise(SIGKILL);
    };
    p.SaveAs(project);
    return 4;  // the kill did not come
  }
  if (mode == QLatin1String("compile") && args.size() >= 4) {
    p.Start({project});
    CompileState st;
    st.ProjectFileName = p.ProjectFileName;
    st.WorkingDir = p.WorkingDir;
    st.SessionDir = p.SessionDir;
    st.ProgramDir = args[3];
    st.Rows = p.Slides.Rows();
    KillingView view;
    TShowCompiler compiler(st, view, ShowArchiveBackup());
    compiler.CompileProject();
    return 4;
  }
  if (mode == QLatin1String("open")) {
    p.Start({project});
    const int rows = p.Slides.Count();
    const int messages = int(dialogs.fake.Messages().size());
    QFile status(QStringLiteral("/proc/self/status"));
    QByteArray peak;
    if (status.open(QIODevice::ReadOnly))
      for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed();
    std::printf("%d rows, %d messages, peak %s\n", rows, messages, peak.constData());
    p.Shutdown();
    return rows == 0 && messages == 1 ? 0 : 5;
  }
  return 2;
}
