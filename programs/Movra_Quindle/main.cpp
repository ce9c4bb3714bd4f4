// Movra_Quindle: the authoring program.
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "platform/Display.h"
#include "platform/Media.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"
#include "shell/compile/Compiler.h"
#include "shell/uMovra.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

int main(int argc, char** argv) {
  // The environment is set before any thread starts (the signal watcher is one).
  mq::ChooseMediaBackend();
  // A test may hold a compile at a named step (see CompileHold).
  mq::SetCompileHold(mq::CompileHold::FromText(qEnvironmentVariable("MQ_HOLD_COMPILE")));
  // A logout, Ctrl+C or kill ends the program at any moment; the scratch
  // folder the project names goes with it.
  mq::EndProcessOnSignals();
  // Without a display Qt would abort with advice that names no cause.
  if (mq::TellIfNoDisplay(argv[0])) return 1;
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
  // Once the window is up and the loop runs, as a dialog the user opened.
  QTimer::singleShot(0, form, [form, args] {
    if (form) form->ShowStartTips(args);
  });
  const int rc = app.exec();
  delete form;
  return rc;
}
