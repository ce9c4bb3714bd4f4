// Movra_Quindle: the authoring program.
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "platform/Media.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"
#include "shell/uMovra.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char** argv) {
  // A logout, Ctrl+C or kill ends the program at any moment; the scratch
  // folder the project names goes with it.
  mq::EndProcessOnSignals();
  mq::ChooseMediaBackend();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Movra Quindle"));
  mq::InstallQtDialogs();
  mq::RegisterAuthoringFormats();
  QStringList args = QApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  QPointer<mq::TfrmMovra> form = new mq::TfrmMovra;
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->FormCreate(args);
  form->show();
  const int rc = app.exec();
  delete form;
  return rc;
}
