// The standalone-show player: the CD front-end player with one more start
// mode. When a show archive follows its own executable image, it restores the
// archive into a fresh private temporary folder (the splash window shows the
// progress), plays that folder as its show folder and removes it on the way
// out; a folder left by a run that was killed goes at the next start.
// Without appended data it plays the "IMG" folder beside it.
#include "platform/Display.h"
#include "platform/Media.h"
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "player/common/NothingToPlay.h"
#include "archive/RestoreReport.h"
#include "player/vantel/uMain.h"
#include "player/common/uSplash.h"
#include "platform/Dialogs.h"
#include "platform/ElfImage.h"
#include "platform/FileOps.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"
#include "platform/Temporaries.h"

#include <QApplication>
#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Removes the scratch folder on every way out of main; a signal that ends
// the process removes it too (EndProcessOnSignals). The folder comes recorded
// as a temporary (MakeFolderRemovedOnSignal).
class ScratchFolder {
 public:
  ~ScratchFolder() { Set(QString()); }
  void Set(const QString& folder) {
    if (!path_.isEmpty()) {
      mq::DeleteTree(path_);
      mq::ForgetTemporary(path_);
    }
    path_ = folder;
    mq::SetFolderToRemoveOnSignal(folder);
  }

 private:
  QString path_;
};

}  // namespace

int main(int argc, char** argv) {
  // The GStreamer media back end of Debian 12 fails without its base plug-ins;
  // the FFmpeg one plays the same files.
  mq::ChooseMediaBackend();
  mq::EndProcessOnSignals();
  // Without a display Qt would abort with advice that names no cause.
  if (mq::TellIfNoDisplay(argv[0])) return 1;
  QApplication app(argc, argv);
  // Under the offscreen platform nobody can answer a box: messages go to standard error.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) mq::InstallQtDialogs();
  mq::RegisterPlayerFormats();

  ScratchFolder scratch;

  const QString self = mq::ProgramFile();
  const qint64 imageEnd = mq::ExecutableImageEnd(self);
  const qint64 size = QFileInfo(self).size();
  mq::vantel::TfrmMain frmMain;
  if (imageEnd > 0 && size > imageEnd) {
    // What a killed show left below the temporary folder goes first.
    mq::SweepStaleTemporaries();
    const auto dir = mq::MakeFolderRemovedOnSignal(mq::TempDir(), QStringLiteral("mqshow-"));
    if (!dir) {
      const int err = errno;
      const QString text = QStringLiteral("Cannot create a temporary folder for the show in %1: %2")
                               .arg(mq::TempDir(), mq::SystemErrorText(err));
      mq::NoteOnStandardError(text);
      mq::ShowErrorBox(text);
      return 1;
    }
    scratch.Set(*dir);
    QString failure;
    {
      mq::TfrmSplash splash;
      splash.show();
      mq::TBackupFile cab;
      cab.RestoreMode = mq::rmAll;
      cab.RestoreFullPath = false;
      cab.OnProgress = [&](mq::TBackupFile&, const QString&, int percent, bool&) {
        splash.Progress(percent);
        QCoreApplication::processEvents();
      };
      failure = mq::RestoreFollowingShow(cab, self, imageEnd, *dir);
    }
    // A show that cannot be restored is told once, with its reason, on
    // standard error and in a box, as when there is nothing to play.
    if (!failure.isEmpty()) return mq::TellNothingToPlay(failure);
    frmMain.FormCreateWithImgDir(*dir);
  } else {
    frmMain.FormCreate(mq::ProgramDir());
  }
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
