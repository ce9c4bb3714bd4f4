// dozeshow: the screen-saver player. Windows-style switches: "/c" settings,
// "/p" preview (nothing is drawn), "/s" the show; no argument opens the settings.
#include "platform/QtDialogs.h"
#include "platform/System.h"
#include "saver/SaverSettings.h"
#include "saver/uAbout.h"

#include <QApplication>

using namespace mq::saver;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  mq::InstallQtDialogs();
  const SaverMode mode = ModeFromArguments(app.arguments().mid(1));
  switch (mode) {
    case SaverMode::Settings: {
      TfrmAbout dlg(mq::ProgramFile());
      dlg.exec();
      return 0;
    }
    case SaverMode::Show:
    case SaverMode::Preview:
    case SaverMode::Nothing:
      return 0;
  }
  return 0;
}
