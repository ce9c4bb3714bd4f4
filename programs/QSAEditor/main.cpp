// QSAEditor: the script editor as a program of its own. The first
// command-line argument, when given, is the script to open.
#include "editors/scripts/uQSAEditor.h"
#include "platform/Display.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"
#include "platform/Temporaries.h"

#include <QApplication>

int main(int argc, char** argv) {
  // A logout, Ctrl+C or kill in the middle of a save leaves no temporary
  // file beside the script; what a killed run left goes now.
  mq::EndProcessOnSignals();
  // Without a display Qt would abort with advice that names no cause.
  if (mq::TellIfNoDisplay(argv[0])) return 1;
  QApplication app(argc, argv);
  mq::SweepStaleTemporaries();
  // The application title (the default caption of message boxes). Not a display
  // name: that would be appended to every window title on X11.
  QApplication::setApplicationName(QStringLiteral("QSA Editor"));
  mq::InstallQtDialogs();
  mq::TfrmQSAEditor form(nullptr, /*helpMenu=*/false);
  form.FormCreate(app.arguments().mid(1));
  form.show();
  return app.exec();
}
