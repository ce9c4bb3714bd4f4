// dozeshow: the screen-saver player. Switches: "/c" settings, "/p" preview
// (nothing is drawn), "/s" the show; no argument opens the settings. The show
// is the archive appended to this program's own file.
#include "platform/Display.h"
#include "platform/Media.h"
#include "platform/Paths.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"
#include "player/common/NothingToPlay.h"
#include "saver/SaverSettings.h"
#include "saver/SaverShow.h"
#include "saver/uAbout.h"
#include "saver/uMain.h"

#include <QApplication>

using namespace mq::saver;

int main(int argc, char** argv) {
  // The environment is set before any thread starts (the signal watcher is one).
  mq::ChooseMediaBackend();
  mq::EndProcessOnSignals();
  // Without a display Qt would abort with advice that names no cause.
  if (mq::TellIfNoDisplay(argv[0])) return 1;
  QApplication app(argc, argv);
  mq::InstallQtDialogs();
  const QStringList args = app.arguments().mid(1);
  switch (ModeFromArguments(args)) {
    case SaverMode::Settings: {
      if (!ShowFollows(mq::ProgramFile()))
        mq::NoteOnStandardError(QStringLiteral("no show follows this program, so it has nothing to play; "
                                               "these are the settings of %1.")
                                    .arg(mq::BareName(mq::ProgramFile())));
      TfrmAbout dlg(mq::ProgramFile());
      dlg.exec();
      return 0;
    }
    case SaverMode::Show: {
      TfrmMain show(mq::ProgramFile());
      // However the show ends (input, EXIT, the window manager), the process ends with it.
      QObject::connect(&show, &TfrmMain::Ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
      if (!show.StartUp()) {
        if (!show.NothingToPlay().isEmpty()) return mq::TellNothingToPlay(show.NothingToPlay());
        return show.Failed() ? 1 : 0;
      }
      show.showFullScreen();
      const int status = app.exec();
      // A show whose every slide turned out to be damaged ends as one with
      // nothing to play.
      if (!show.NothingToPlay().isEmpty()) return mq::TellNothingToPlay(show.NothingToPlay());
      return status;
    }
    case SaverMode::Preview:
      return 0;
    case SaverMode::Nothing:
      mq::NoteOnStandardError(QStringLiteral("nothing to do for \"%1\": \"/s\" runs the show, \"/c\" opens its "
                                             "settings, \"/p\" is the preview (which draws nothing).")
                                  .arg(args.join(u' ')));
      return 2;
  }
  return 0;
}
