// Movra_Quindle: the authoring program.
#include "imaging/Graphic.h"
#include "platform/Media.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"
#include "shell/uMovra.h"

#include <QApplication>

int main(int argc, char** argv) {
  mq::ChooseMediaBackend();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Movra Quindle"));
  mq::InstallQtDialogs();
  mq::RegisterAuthoringFormats();
  QStringList args = QApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  // A logout, Ctrl+C or kill takes the scratch folder with it (the project
  // model names it whenever it makes a new one); what a signal leaves beside
  // a project is removed by the next start.
  mq::EndProcessOnSignals();
  auto* form = new mq::TfrmMovra;
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->FormCreate(args);
  form->show();
  return app.exec();
}
