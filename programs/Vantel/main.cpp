// The CD front-end player: plays the show in the "IMG" folder beside it.
#include "imaging/Graphic.h"
#include "player/vantel/uMain.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  mq::InstallQtDialogs();
  mq::RegisterPlayerFormats();
  mq::vantel::TfrmMain frmMain;
  frmMain.FormCreate(mq::ProgramDir());
  if (frmMain.TerminateRequested()) return 0;
  frmMain.show();
  return app.exec();
}
