// dozeshow: the screen-saver player. Switches: "/c" settings, "/p" preview
// (nothing is drawn), "/s" the show; no argument opens the settings. The show
// is the archive appended to this program's own file.
#include "platform/Media.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"
#include "saver/SaverSettings.h"
#include "saver/uAbout.h"
#include "saver/uMain.h"

#include <QApplication>

using namespace mq::saver;

int main(int argc, char** argv) {
  mq::EndProcessOnSignals();
  mq::ChooseMediaBackend();
  QApplication app(argc, argv);
  mq::InstallQtDialogs();
  switch (ModeFromArguments(app.arguments().mid(1))) {
    case SaverMode::Settings: {
      TfrmAbout dlg(mq::ProgramFile());
      dlg.exec();
      return 0;
    }
    case SaverMode::Show: {
      TfrmMain show(mq::ProgramFile());
      // However the show ends (input, EXIT, the window manager), the process ends with it.
      QObject::connect(&show, &TfrmMain::Ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
      if (!show.StartUp()) return 0;
      show.showFullScreen();
      return app.exec();
    }
    case SaverMode::Preview:
    case SaverMode::Nothing:
      return 0;
  }
  return 0;
}
