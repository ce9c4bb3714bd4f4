// Movra_Quindle: the authoring program.
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Movra Quindle"));
  mq::InstallQtDialogs();
  QMainWindow w;
  w.setObjectName(QStringLiteral("frmMovra"));
  w.setWindowTitle(QStringLiteral("Movra Quindle"));
  w.resize(800, 600);
  w.show();
  return app.exec();
}
