// AlbumEditor: the image-library editor as a program of its own. The first
// command-line argument, when given, is the library to list.
#include "editors/library/uImageLibrary.h"
#include "platform/QtDialogs.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The application title (the default caption of message boxes). Not a display
  // name: that would be appended to every window title on X11.
  QApplication::setApplicationName(QStringLiteral("Image Library Editor"));
  mq::InstallQtDialogs();
  mq::TfrmImageLibrary form(nullptr, /*helpButton=*/false);
  form.show();
  form.FormCreate(app.arguments().mid(1));
  return app.exec();
}
