#include "shell/packages/ImagePackage.h"

#include "archive/backup.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "showoptions/SlideRow.h"

#include <QFileInfo>
#include <QIODevice>

namespace mq {

const char* const kPackageTitle = "Movra Quindle Slide Show";
const char* const kPackageExportExtensions = ".GIF .BMP .JPG .JPEG .WMF .ICO .PNG .GIF .EMF .CLP .TGA .PCX .DIB .EPS";
const char* const kPackageImportExtensions =
    ".GIF .BMP .JPG .JPEG .WMF .ICO .PNG .GIF .EMF .CLP .TGA .PCX .AVI .RTF";

namespace {

// The substring test of the slide list: the upper-cased extension with its
// dot must occur in the list; no extension never passes.
bool Listed(const QString& fileName, const char* list) {
  const QString ext = ExtractFileExt(fileName);
  if (ext.isEmpty()) return false;
  return QString::fromLatin1(list).contains(UpperAscii(ext));
}

QString WithoutTrailingSlash(QString folder) {
  while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
    folder.chop(1);
  return folder;
}

void Wire(TBackupFile& cab, const TPackageErrorFn& onError) {
  cab.BackupTitle = QString::fromLatin1(kPackageTitle);
  cab.SetBackupMode(bmAll);
  cab.RestoreMode = rmAll;
  cab.MaxSize = 0;
  cab.RestoreFullPath = false;
  // The archive's message and, where the system gave one, its reason
  // ("...: No space left on device").
  if (onError)
    cab.OnError = [&onError](TBackupFile& sender, int32_t code, const QString& text) {
      const QString reason = sender.SystemReason();
      onError(code, reason.isEmpty() ? text : text + QStringLiteral(": ") + reason);
    };
}

}  // namespace

QStringList PackageFileList(const QString& workingDir, const QStringList& fileNames) {
  QStringList list;
  for (const QString& name : fileNames) {
    const QString path = SlideFilePath(workingDir, name);
    if (!path.isEmpty() && Listed(name, kPackageExportExtensions)) list << path;
  }
  return list;
}

namespace {

// The package as the archive writes it: a temporary file beside the target,
// every write checked, that replaces the target only once it is whole.
class AtomicDevice : public QIODevice {
 public:
  explicit AtomicDevice(TAtomicFile& file) : file_(file) { open(QIODevice::WriteOnly); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 n) override {
    if (!file_.Write(data, n)) {
      setErrorString(file_.ErrorString());
      return -1;
    }
    return n;
  }

 private:
  TAtomicFile& file_;
};

}  // namespace

bool ExportImagePackage(const QStringList& files, const QString& packageFile, const TPackageErrorFn& onError) {
  // A failed export leaves a package of that name as it was, and says why
  // with the system's words ("...: No space left on device").
  TAtomicFile file(packageFile, false, true);
  auto writeFailed = [&]() {
    const QString text = BackupErrorMessage(errWriteArchive) + QStringLiteral(": ") + file.ErrorString();
    if (onError)
      onError(errWriteArchive, text);
    else
      ShowErrorBox(text);
    return false;
  };
  if (!file.Open()) return writeFailed();
  AtomicDevice device(file);
  TBackupFile cab;
  Wire(cab, onError);
  if (onError)
    cab.OnError = [&](TBackupFile& sender, int32_t code, const QString& text) {
      const QString reason =
          code == errWriteArchive && !file.ErrorString().isEmpty() ? file.ErrorString() : sender.SystemReason();
      onError(code, reason.isEmpty() ? text : text + QStringLiteral(": ") + reason);
    };
  cab.SaveFileID = true;
  cab.CompressionLevel = clMax;
  cab.SetArchiveFlag = true;
  cab.OutputStream = &device;
  if (!cab.Backup(files, QString::fromLatin1(kStreamName))) {
    file.Cancel();
    return false;
  }
  if (!file.Commit()) return writeFailed();
  return true;
}

TPackageImport ImportImagePackage(const QString& packageFile, const QString& chosenFolder,
                                  const std::function<void(const QString& path)>& add, const TPackageErrorFn& onError) {
  TPackageImport result;
  const QString folder = WithoutTrailingSlash(chosenFolder);
  TBackupFile cab;
  Wire(cab, onError);
  result.restored = cab.Restore(packageFile, folder);
  result.refused = cab.RefusedNames();
  if (!result.restored && onError && !cab.FailureText().isEmpty()) onError(cab.ErrorCode(), cab.FailureText());

  QStringList ids;
  QString title;
  TBackupFile info;
  Wire(info, onError);
  info.ReadArchiveInfo(packageFile, &ids, title);
  for (const QString& line : ids) {
    const int tab = line.indexOf(QLatin1Char('\t'));
    const QString path = tab >= 0 ? line.left(tab) : line;
    if (!Listed(path, kPackageImportExtensions)) continue;
    const QString name = BareName(path);
    if (!IsPlainFileName(name)) continue;  // would not lie inside the folder
    const QString file = folder + QLatin1Char('/') + name;
    result.handed << file;
    if (add) add(file);
  }
  return result;
}

QStringList ExportImages(const QString& workingDir, const QStringList& fileNames, const QString& folder,
                         QStringList* failures) {
  QStringList copied;
  const QString target = IncludeTrailingSlash(folder);
  if (target.isEmpty()) return copied;
  for (const QString& name : fileNames) {
    if (name.isEmpty()) continue;  // a row whose file went missing names nothing to copy
    const QString src = SlideFilePath(workingDir, name);
    QString why;
    if (src.isEmpty()) why = QStringLiteral("not a file name");
    else if (!QFileInfo(src).isFile()) why = QStringLiteral("not found in the project");
    else if (CopyFileAtomic(src, target + name, &why)) copied << name;
    else if (why.isEmpty()) why = QStringLiteral("Unable to write file");
    if (!why.isEmpty() && failures) *failures << QStringLiteral("%1: %2").arg(name, why);
  }
  return copied;
}

}  // namespace mq
