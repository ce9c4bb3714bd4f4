// The CD front-end player: plays the show in the "IMG" folder beside it.
#include "platform/Display.h"
#include "platform/Media.h"
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "player/common/NothingToPlay.h"
#include "player/vantel/uMain.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"
#include "platform/Temporaries.h"

#include <QApplication>

int main(int argc, char** argv) {
  // The GStreamer media back end of Debian 12 fails without its base plug-ins;
  // the FFmpeg one plays the same files.
  mq::ChooseMediaBackend();
  // A logout, Ctrl+C or kill in the middle of an XTRACT_IL or SAVE_FILE
  // leaves no temporary file in the chosen folder; what a killed run left
  // goes now.
  mq::EndProcessOnSignals();
  // Without a display Qt would abort with advice that names no cause.
  if (mq::TellIfNoDisplay(argv[0])) return 1;
  QApplication app(argc, argv);
  mq::SweepStaleTemporaries();
  // Under the offscreen platform nobody can answer a box: messages go to standard error.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) mq::InstallQtDialogs();
  mq::RegisterPlayerFormats();
  mq::vantel::TfrmMain frmMain;
  frmMain.FormCreate(mq::ProgramDir());
  if (frmMain.TerminateRequested()) {
    // Started from a menu or a shell on a folder without a show: say so.
    // A start-up step that failed has shown its error: a launcher or a
    // shell sees the failure too.
    const QString nothing = frmMain.Core().NothingToPlay();
    if (!nothing.isEmpty()) return mq::TellNothingToPlay(nothing);
    if (!frmMain.Core().Failed()) return 0;
    mq::NoteOnStandardError(frmMain.Core().StartFailure());
    return 1;
  }
  frmMain.show();
  const int status = app.exec();
  // A show whose every slide turned out to be damaged ends as one with
  // nothing to play.
  if (const QString nothing = frmMain.Core().NothingToPlay(); !nothing.isEmpty()) {
    frmMain.hide();
    return mq::TellNothingToPlay(nothing);
  }
  return status;
}
