// The standalone-show player: the CD front-end player with one more start
// mode. When a show archive follows its own executable image, it restores the
// archive into a fresh private temporary folder (the splash window shows the
// progress), plays that folder as its show folder and removes it on the way
// out. Without appended data it plays the "IMG" folder beside it.
#include "platform/Media.h"
#include "archive/backup.h"
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "player/vantel/uMain.h"
#include "player/vantel/uSplash.h"
#include "platform/Dialogs.h"
#include "platform/ElfImage.h"
#include "platform/FileOps.h"
#include "platform/QtDialogs.h"
#include "platform/System.h"

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Removes the scratch folder on every way out of main, and ends the event
// loop on SIGINT, SIGTERM and SIGHUP so that the removal still runs.
class ScratchFolder {
 public:
  ~ScratchFolder() {
    if (!path.isEmpty()) mq::DeleteTree(path);
  }
  QString path;
};

}  // namespace

int main(int argc, char** argv) {
  // The GStreamer media back end of Debian 12 fails without its base plug-ins;
  // the FFmpeg one plays the same files.
  mq::ChooseMediaBackend();
  QApplication app(argc, argv);
  // Under the offscreen platform nobody can answer a box: messages go to standard error.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) mq::InstallQtDialogs();
  mq::QuitEventLoopOnSignals();
  mq::RegisterPlayerFormats();

  ScratchFolder scratch;
  std::unique_ptr<QSocketNotifier> notifier;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
    notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &app, [] {
      char c;
      [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
      QCoreApplication::quit();
    });
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, OnSignal);
  }

  const QString self = mq::ProgramFile();
  const qint64 imageEnd = mq::ExecutableImageEnd(self);
  const qint64 size = QFileInfo(self).size();
  mq::vantel::TfrmMain frmMain;
  if (imageEnd > 0 && size > imageEnd) {
    const auto dir = mq::MakePrivateTempDir(mq::TempDir(), QStringLiteral("mqshow-"));
    if (!dir) {
      mq::ShowErrorBox(QStringLiteral("Cannot create a temporary folder for the show"));
      return 1;
    }
    scratch.path = *dir;
    bool restored = false;
    {
      mq::vantel::TfrmSplash splash;
      splash.show();
      mq::TBackupFile cab;
      cab.RestoreMode = mq::rmAll;
      cab.RestoreFullPath = false;
      cab.OnProgress = [&](mq::TBackupFile&, const QString&, int percent, bool&) {
        splash.Progress(percent);
        QCoreApplication::processEvents();
      };
      restored = cab.RestoreAt(self, imageEnd, *dir);
      if (!restored && !cab.FailureText().isEmpty()) mq::ShowErrorBox(cab.FailureText());
    }
    if (!restored) return 1;
    frmMain.FormCreateWithImgDir(*dir);
  } else {
    frmMain.FormCreate(mq::ProgramDir());
  }
  if (frmMain.TerminateRequested()) return 0;
  frmMain.show();
  return app.exec();
}
