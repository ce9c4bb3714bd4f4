#include "shell/packages/ImagePackage.h"

#include "archive/backup.h"
#include "platform/Dialogs.h"
#include "platform/DistinctNames.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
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
  if (!cab.Backup(files, QString::fromLatin1(kStreamName))) {
    file.Cancel();
    return false;
  }
  if (!file.Commit()) return writeFailed();
  return true;
}

namespace {

// Where each file written into a folder the user chose went, and the
// questions about the files the folder held before: the package import and
// the export of the slide files share them.
class FolderTargets {
 public:
  // keptNote: the line for a file of the user's that stays, "%1" the file,
  // "%2" the name the new file got; replacedNote: for one replaced after a
  // yes, "%1" the file.
  FolderTargets(const QString& folder, const TAskReplaceFn& ask, TFolderWriteNotes& notes, const QString& keptNote,
                const QString& replacedNote)
      : folder_(folder), ask_(ask), r_(notes), keptNote_(keptNote), replacedNote_(replacedNote) {
    // The folder is read once: many files of one name cost no more than one
    // look at it.
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& n : names) {
      taken_.insert(LowerAscii(n));
      before_.insert(n);
    }
  }

  // target is folder + "/" + the bare name wanted; it becomes the file to
  // write. doWrite false: nothing is written (after Cancel).
  void Decide(QString& target, bool& doWrite) {
    const QString asked = target;
    lastNote_ = nullptr;
    last_.reset();
    if (r_.cancelled) {
      doWrite = false;
      r_.skipped << BareName(target);
      return;
    }
    QFileInfo fi(target);
    const QString bare = BareName(target);
    const bool exists = fi.exists() || fi.isSymLink();
    // A file this run wrote; on a folder that does not tell capitals apart
    // it answers to its name in other capitals as well, while a file of that
    // name that was there before is the user's.
    const bool sameAsOurs = writtenCI_.contains(LowerAscii(bare));
    const bool ours = restored_.contains(target) || (sameAsOurs && !before_.contains(bare));
    // A name this run wrote in other capitals gets a name of its own as
    // well: a disc or another system would make the two files one.
    if (exists || sameAsOurs) {
      bool replace = false;
      // A file of this run, a link or a folder is never replaced; a file
      // of the user's only after a yes.
      if (!ours && fi.isFile() && !fi.isSymLink()) {
        TReplaceAnswer a = all_ ? *all_ : (ask_ ? ask_(target) : TReplaceAnswer::No);
        if (a == TReplaceAnswer::YesToAll || a == TReplaceAnswer::NoToAll) all_ = a;
        if (a == TReplaceAnswer::Cancel) {
          r_.cancelled = true;
          doWrite = false;
          r_.skipped << BareName(target);
          return;
        }
        replace = a == TReplaceAnswer::Yes || a == TReplaceAnswer::YesToAll;
      }
      if (replace) {
        note(r_.replaced, replacedNote_.arg(target));
      } else {
        int& from = next_[LowerAscii(bare)];
        const QString name =
            NumberedName(bare, [this](const QString& n) { return taken_.contains(LowerAscii(n)); }, from);
        target = folder_ + u'/' + name;
        if (!ours) note(r_.kept, keptNote_.arg(asked, name));
      }
    }
    taken_.insert(LowerAscii(BareName(target)));
    writtenCI_.insert(LowerAscii(BareName(target)));
    restored_.insert(target);
    written_ << target;
    went_[LowerAscii(BareName(asked))].append(target);
    last_ = {asked, target};
    doWrite = true;
  }

  // The last decision's file could not be written after all: its line goes,
  // and the file is not the run's (a file of the user's there stays theirs).
  void Unwritten() {
    if (lastNote_ && !lastNote_->isEmpty()) lastNote_->removeLast();
    lastNote_ = nullptr;
    if (!last_) return;
    const auto [asked, target] = *last_;
    last_.reset();
    restored_.remove(target);
    written_.removeOne(target);
    went_[LowerAscii(BareName(asked))].removeOne(target);
  }

  // Every file the run meant to write, in order.
  const QStringList& Written() const { return written_; }

  // The file the next entry of this bare name (in any capitals) went to; ""
  // when none was restored.
  QString Take(const QString& name) {
    auto it = went_.find(LowerAscii(name));
    if (it == went_.end() || it->isEmpty()) return QString();
    return it->takeFirst();
  }

 private:
  void note(QStringList& list, const QString& line) {
    list << line;
    lastNote_ = &list;
  }

  QString folder_;
  const TAskReplaceFn& ask_;
  TFolderWriteNotes& r_;
  QString keptNote_;
  QString replacedNote_;
  QStringList* lastNote_ = nullptr;
  std::optional<std::pair<QString, QString>> last_;  // the last decision: the name asked for, the file
  std::optional<TReplaceAnswer> all_;
  QSet<QString> taken_;            // lower-cased names of the folder
  QSet<QString> before_;           // the folder's names before the run, as they are
  QSet<QString> writtenCI_;        // lower-cased names this run wrote
  QSet<QString> restored_;         // files this run wrote
  QStringList written_;
  QHash<QString, int> next_;       // the number to try next, per lower-cased name
  QHash<QString, QStringList> went_;  // lower-cased bare name -> the files its entries went to, in order
};

}  // namespace

TPackageImport ImportImagePackage(const QString& packageFile, const QString& chosenFolder,
                                  const std::function<void(const QString& path)>& add, const TPackageErrorFn& onError,
                                  const TAskReplaceFn& ask) {
  TPackageImport result;
  const QString folder = WithoutTrailingSlash(chosenFolder);
  FolderTargets targets(folder, ask, result,
                        QStringLiteral("%1: kept; the package's file was restored as %2"),
                        QStringLiteral("%1: replaced by the package's file"));
  TBackupFile cab;
  Wire(cab, onError);
  cab.OnRestoreFile = [&](TBackupFile&, QString& target, int32_t, bool& doRestore) {
    if (doRestore) targets.Decide(target, doRestore);
  };
  result.restored = cab.Restore(packageFile, folder);
  result.refused = cab.RefusedNames();
  // A file that could not be written ends the restore at the entry being
  // written: that entry is not the package's (a file of the user's there is
  // still the user's).
  if (!result.restored && cab.ErrorCode() == errReadFile && !cab.SystemReason().isEmpty() &&
      cab.RefusedNames().isEmpty())
    targets.Unwritten();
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
    if (file.isEmpty() || !QFileInfo(file).isFile()) continue;
    result.handed << file;
    if (add) add(file);
  }
  return result;
}

TImageExport ExportImages(const QString& workingDir, const QStringList& fileNames, const QString& folder,
                          const TAskReplaceFn& ask) {
  TImageExport result;
  const QString dir = WithoutTrailingSlash(folder);
  if (dir.isEmpty()) return result;
  FolderTargets targets(dir, ask, result, QStringLiteral("%1: kept; the slide's file was copied as %2"),
                        QStringLiteral("%1: replaced by the slide's file"));
  QSet<QString> sources;  // the files copied, by identity
  const TFolderIndex project(workingDir);  // read once for every name
  for (const QString& name : fileNames) {
    if (name.isEmpty()) continue;  // a row whose file went missing names nothing to copy
    const QString src = SlideFilePath(project, name);
    QString why;
    if (src.isEmpty()) why = QStringLiteral("not a file name");
    else if (!QFileInfo(src).isFile()) why = QStringLiteral("not found in the project");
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
