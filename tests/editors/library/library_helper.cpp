// A child process for the library tests: saves a library and, once the first
// piece is written, ends by a signal in the middle of the save, as a logout,
// Ctrl+C, a crash or a kill -9 would.
//   library_helper TERM|KILL <library.qlx> <file>...
// TERM goes through the programs' own signal path (EndProcessOnSignals);
// KILL leaves no chance to tidy up. Exit status 3: the signal did not come.
#include "editors/library/ImageLibrary.h"
#include "platform/Dialogs.h"
#include "platform/System.h"

#include <QCoreApplication>
#include <csignal>
#include <unistd.h>

using namespace mq;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) return 2;
  const bool term = args[1] == QLatin1String("TERM");
  if (term) EndProcessOnSignals();
  ScopedFakeDialogs dialogs;
  TBackupFile buf;
  ConfigureLibraryArchive(buf);
  buf.Threads = 1;
  buf.OnProgress = [term](TBackupFile&, const QString&, TPercentage pct, bool&) {
    if (pct <= 0) return;
    if (!term) ::raise(SIGKILL);
    ::raise(SIGTERM);
    for (;;) ::pause();  // the signal path ends the process
  };
  CreateLibraryFile(buf, args.mid(3), args[2]);
  return 3;
}
