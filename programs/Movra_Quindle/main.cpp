// Movra_Quindle: the authoring program.
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "platform/Media.h"
#include "platform/QtDialogs.h"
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
  auto* form = new mq::TfrmMovra;
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->FormCreate(args);
  form->show();
  return app.exec();
}
