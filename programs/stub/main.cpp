// The standalone-show player: the CD front-end player with one more start
// mode. When a show archive follows its own executable image, it restores the
// archive into a fresh private temporary folder (the splash window shows the
// progress), plays that folder as its show folder and removes it on the way
// out; a folder left by a run that was killed goes at the next start.
// Without appended data it plays the "IMG" folder beside it.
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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes the scratch folder on every way out of main; a signal that ends
// the process removes it too (EndProcessOnSignals).
class ScratchFolder {
 public:
  ~ScratchFolder() { Set(QString()); }
  void Set(const QString& folder) {
    if (!path_.isEmpty()) mq::DeleteTree(path_);
    path_ = folder;
    mq::SetFolderToRemoveOnSignal(folder);
  }

 private:
  QString path_;
};

// While a show plays, its scratch folder is held under a shared lock. A
// folder of an earlier run that nobody holds (its player was killed) is
// removed at the next start, before a new one is made.
constexpr const char* kScratchPrefix = "mqshow-";

// The folder is made as ".mqnew-XXXXXX", locked, and only then renamed to
// its "mqshow-" name, so another start's sweep never meets an unlocked
// folder of a live run. The lock ends with the process.
std::optional<QString> MakeHeldScratch(const QString& parent) {
  const auto made = mq::MakePrivateTempDir(parent, QStringLiteral(".mqnew-"));
  if (!made) return std::nullopt;
  const QString fresh = QDir::cleanPath(*made);
  const int fd = ::open(QFile::encodeName(fresh).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const QString named = parent + u'/' + QString::fromLatin1(kScratchPrefix) + QFileInfo(fresh).fileName().mid(7);
  if (fd < 0 || ::flock(fd, LOCK_SH) != 0 ||
      ::renameat2(AT_FDCWD, QFile::encodeName(fresh).constData(), AT_FDCWD, QFile::encodeName(named).constData(),
                  RENAME_NOREPLACE) != 0) {
    if (fd >= 0) ::close(fd);
    mq::DeleteTree(fresh);
    return std::nullopt;
  }
  return named + u'/';
}

void RemoveStaleScratch(const QString& parent) {
  const QStringList names = QDir(parent).entryList({QString::fromLatin1(kScratchPrefix) + u'*'},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    const QString path = parent + u'/' + name;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      continue;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) mq::DeleteTree(path);
    ::close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  mq::EndProcessOnSignals();
  // The GStreamer media back end of Debian 12 fails without its base plug-ins;
  // the FFmpeg one plays the same files.
  mq::ChooseMediaBackend();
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
    const QString parent = QDir::cleanPath(mq::TempDir());
    RemoveStaleScratch(parent);
    const auto dir = MakeHeldScratch(parent);
    if (!dir) {
      mq::ShowErrorBox(QStringLiteral("Cannot create a temporary folder for the show"));
      return 1;
    }
    scratch.Set(*dir);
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
