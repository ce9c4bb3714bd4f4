// AlbumEditor: the image-library editor as a program of its own. The first
// command-line argument, when given, is the library to list.
#include "editors/library/uImageLibrary.h"
#include "platform/Display.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"
#include "platform/Temporaries.h"

#include <QApplication>

int main(int argc, char** argv) {
  // A logout, Ctrl+C or kill in the middle of an extract or a save leaves no
  // temporary file in the user's folder; what a killed run left goes now.
  mq::EndProcessOnSignals();
  // Without a display Qt would abort with advice that names no cause.
  if (mq::TellIfNoDisplay(argv[0])) return 1;
  QApplication app(argc, argv);
  mq::SweepStaleTemporaries();
  // The application title (the default caption of message boxes). Not a display
  // name: that would be appended to every window title on X11.
  QApplication::setApplicationName(QStringLiteral("Image Library Editor"));
  mq::InstallQtDialogs();
  mq::TfrmImageLibrary form(nullptr, /*helpButton=*/false);
  form.show();
  form.FormCreate(app.arguments().mid(1));
  return app.exec();
}
