// Movra_Quindle: the authoring program.
#include "platform/QtDialogs.h"
#include "shell/uMovra.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Movra Quindle"));
  mq::InstallQtDialogs();
  QStringList args = QApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  auto* form = new mq::TfrmMovra;
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->FormCreate(args);
  form->show();
  return app.exec();
}
