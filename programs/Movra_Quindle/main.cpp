// Movra_Quindle: the authoring program.
#include "imaging/Graphic.h"
#include "platform/Media.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"
#include "shell/uMovra.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char** argv) {
  mq::ChooseMediaBackend();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Movra Quindle"));
  mq::InstallQtDialogs();
  mq::RegisterAuthoringFormats();
  QStringList args = QApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  // A logout, Ctrl+C or kill ends the loop; the scratch folder goes then too.
  mq::QuitEventLoopOnSignals();
  QPointer<mq::TfrmMovra> form = new mq::TfrmMovra;
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->FormCreate(args);
  form->show();
  const int rc = app.exec();
  if (form) {  // ended by a signal, not by closing the window
    form->Shutdown();
    delete form;
  }
  return rc;
}
