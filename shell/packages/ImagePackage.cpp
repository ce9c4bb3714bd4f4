#include "shell/packages/ImagePackage.h"

#include "archive/RestoreReport.h"
#include "archive/backup.h"
#include "platform/BytePath.h"
#include "platform/Dialogs.h"
#include "platform/DistinctNames.h"
#include "platform/FileOps.h"
#include "platform/FolderTargets.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/Temporaries.h"
#include "showoptions/SlideRow.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSet>

#include <algorithm>
#include <optional>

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
  const TFolderIndex folder(workingDir);  // read once for every name
  for (const QString& name : fileNames) {
    const QString path = SlideFilePath(folder, name);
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

bool ExportImagePackage(const QStringList& files, const QString& packageFile, const TPackageErrorFn& onError,
                        const TPackageLogFn& onLog) {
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
  // Files whose bare names differ only in capitals (or meet in one folder on
  // import) get names of their own, as the compile gives them: the archive
  // stores names without capitals and would make the two one. Such a file
  // goes in through a private folder under its new name.
  TDistinctNames names;
  QStringList list;
  QHash<QString, QString> staged;  // identity -> the staged path
  struct Stage {
    QString folder;
    ~Stage() {
      if (folder.isEmpty()) return;
      DeleteTree(folder);
      ForgetTemporary(folder);
    }
  } stage;
  for (const QString& f : files) {
    const QString bare = BareName(f);
    const QString identity = FileIdentity(f);
    const QString name = names.NameFor(identity, bare);
    if (name == bare) {
      list << f;
      continue;
    }
    if (auto it = staged.find(identity); it != staged.end()) {
      list << *it;
      continue;
    }
    QString why;
    if (stage.folder.isEmpty()) {
      const std::optional<QString> made = MakeRecordedTempFolder(TempDir(), QStringLiteral("PKG"));
      if (!made) why = QStringLiteral("%1: %2").arg(TempDir(), QStringLiteral("cannot make a private folder"));
      else stage.folder = *made;
    }
    const QString to = IncludeTrailingSlash(stage.folder) + name;
    // The staged file keeps the source's modification time (LinkOrCopyFile).
    if (why.isEmpty() && LinkOrCopyFile(f, to, true, &why)) {
      staged.insert(identity, to);
      list << to;
      continue;
    }
    file.Cancel();
    const QString text = BackupErrorMessage(errReadFile) + QStringLiteral(": ") + why;
    if (onError)
      onError(errReadFile, text);
    else
      ShowErrorBox(text);
    return false;
  }
  AtomicDevice device(file);
  TBackupFile cab;
  Wire(cab, onError);
  if (onError)
    cab.OnError = [&](TBackupFile& sender, int32_t code, const QString& text) {
      const QString reason =
          code == errWriteArchive && !file.ErrorString().isEmpty() ? file.ErrorString() : sender.SystemReason();
      onError(code, reason.isEmpty() ? text : text + QStringLiteral(": ") + reason);
    };
  if (onLog) cab.OnLog = [&onLog](TBackupFile&, const QString& line) { onLog(line); };
  cab.SaveFileID = true;
  cab.CompressionLevel = clMax;
  cab.SetArchiveFlag = true;
  cab.OutputStream = &device;
  if (!cab.Backup(list, QString::fromLatin1(kStreamName))) {
    file.Cancel();
    return false;
  }
  if (!file.Commit()) return writeFailed();
  return true;
}

TPackageImport ImportImagePackage(const QString& packageFile, const QString& chosenFolder,
                                  const std::function<void(const QString& path)>& add, const TPackageErrorFn& onError,
                                  const TAskReplaceFn& ask) {
  TPackageImport result;
  const QString folder = WithoutTrailingSlash(chosenFolder);
  TFolderTargets targets(folder, ask, result,
                        QStringLiteral("%1: kept; the package's file was restored as %2"),
                        QStringLiteral("%1: replaced by the package's file"));
  TBackupFile cab;
  Wire(cab, onError);
  result.restored = RestoreAsking(cab, targets, [&](TBackupFile& c) { return c.Restore(packageFile, folder); });
  result.refused = cab.RefusedNames();
  // The archive leaves out an entry whose folder it cannot make without a
  // word; every other failure it reports itself.
  if (!QFileInfo(folder).isDir())
    for (const QString& file : targets.Written())
      result.notRestored << QStringLiteral("%1: was not restored: the folder %2 cannot be made").arg(file, folder);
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
    // Only a file this import restored: never one the folder held before
    // that the package did not write (a list that names a file it lacks,
    // an entry left as it was, one left out after Cancel).
    const QString file = targets.Take(name);
    if (file.isEmpty() || !IsFileAt(file)) continue;
    result.handed << file;
    if (add) add(file);
  }
  for (const QString& file : targets.Written())
    if (Listed(file, kPackageImportExtensions) && !result.handed.contains(file) && IsFileAt(file))
      result.unlisted << file;
  return result;
}

TImageExport ExportImages(const QString& workingDir, const QStringList& fileNames, const QString& folder,
                          const TAskReplaceFn& ask) {
  TImageExport result;
  const QString dir = WithoutTrailingSlash(folder);
  if (dir.isEmpty()) return result;
  TFolderTargets targets(dir, ask, result, QStringLiteral("%1: kept; the slide's file was copied as %2"),
                        QStringLiteral("%1: replaced by the slide's file"));
  QSet<QString> sources;  // the files copied, by identity
  const TFolderIndex project(workingDir);  // read once for every name
  for (const QString& name : fileNames) {
    if (name.isEmpty()) continue;  // a row whose file went missing names nothing to copy
    const QString src = SlideFilePath(project, name);
    QString why;
    if (src.isEmpty()) why = QStringLiteral("not a file name");
    else if (!IsFileAt(src)) why = QStringLiteral("not found in the project");
    if (!why.isEmpty()) {
      result.failures << QStringLiteral("%1: %2").arg(name, why);
      continue;
    }
    QString target = dir + u'/' + name;
    // One file of two rows is copied once; a folder that holds the file
    // itself (the working folder) needs no copy.
    const QString identity = FileIdentity(src);
    if (sources.contains(identity)) continue;
    sources.insert(identity);
    if (SameFile(src, target)) {
      result.copied << name;
      continue;
    }
    bool copy = true;
    targets.Decide(target, copy);
    if (!copy) continue;  // after Cancel: listed in skipped
    if (CopyFileAtomic(src, target, &why)) {
      result.copied << BareName(target);
    } else {
      targets.Unwritten();
      result.failures << QStringLiteral("%1: %2").arg(name, why.isEmpty() ? QStringLiteral("Unable to write file") : why);
    }
  }
  return result;
}

}  // namespace mq
