#pragma once
// TBackupFile: the show archive. Packs a list of files into one archive (or a
// row of volumes) and unpacks it again. Headless: message boxes go through the
// dialogs layer (platform/Dialogs.h), progress and the event pump through the
// callbacks below. Operations never throw; they return their status.
//
// Archive layout (all integers 32-bit signed little-endian):
//   header   title length, title, total size (read as unsigned: up to 4 GiB,
//            larger totals written as 0xFFFFFFFF), file count
//   entries  name length (> 0), name, DOS date, data segment
//            [volume record: 12, "NEXT:DISK" + three digits]
//   end      0 (only after a complete Backup)
//   segment  "EC2\0", blocks (n > 0: zlib stream of one piece; n < 0: -n raw
//            bytes), 0. Every piece but a file's last holds 16384 bytes.
//   names    entry names and the title are written as UTF-8; bytes that are
//            not valid UTF-8 read as Windows-1252 (older archives). A file
//            name's byte that is not UTF-8 is held as its reserved code point
//            (platform/BytePath), so it restores as the same byte.
//
// Typical uses
//   Packing a file list with progress and errors:
//     mq::TBackupFile cab;
//     cab.BackupTitle = "Movra Quindle Slide Show";
//     cab.CompressionLevel = mq::clMax;
//     cab.SaveFileID = true;
//     cab.OnProgress = [&](mq::TBackupFile&, const QString& f, int pct, bool& go) { ... };
//     cab.OnError = [&](mq::TBackupFile&, int32_t code, const QString& text) { ... };
//     bool ok = cab.Backup(files, scratchDir + "temp.cab");
//
//   Restoring an archive appended to a program file at a known offset
//   (ExecutableImageEnd from platform/ElfImage.h):
//     bool ok = cab.RestoreAt(ProgramFile(), offset, destDir);
//   or, with a device of the caller's positioned at the archive's start:
//     cab.InputStream = &device;          // the caller keeps owning it
//     bool ok = cab.Restore(":STREAM", destDir);
//   When Restore returns false, FailureText() holds the text of a fault that
//   was not reported through OnError ("Cannot read archive", "Invalid archive
//   type", a volume that was not found after the prompts); the caller shows
//   it where a failure must be shown.
//
//   Reading an archive's title and file-ID list:
//     QStringList ids; QString title;
//     cab.ReadArchiveInfo(name, &ids, title);
//
//   Extracting a library into a folder: Restore(name, folder) with
//   RestoreFullPath false writes every entry under its bare name only.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace mq {

enum TBackupMode { bmAll, bmIncremental };
enum TCompressionLevel { clFastest, clNone, clDefault, clMax };
enum TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };
using TPercentage = int;  // 0..100

class TBackupFile;

using TProgressEvent = std::function<void(TBackupFile& sender, const QString& fileName, TPercentage percent,
                                          bool& Continue)>;
using TNeedDiskEvent = std::function<void(TBackupFile& sender, uint16_t diskId, bool& Continue)>;
// FA carries the entry's stored DOS date.
using TRestoreFileEvent = std::function<void(TBackupFile& sender, QString& fileName, int32_t FA, bool& doRestore)>;
// The handler may replace the stream; the date is then set on the new one.
using TFileRestoredEvent = std::function<void(TBackupFile& sender, QString& fileName, std::unique_ptr<QFile>& stream)>;
using TBackupErrorEvent = std::function<void(TBackupFile& sender, int32_t error, const QString& errString)>;
// One line for the caller's log (a file Backup left out, and why).
using TBackupLogEvent = std::function<void(TBackupFile& sender, const QString& line)>;

// Error codes and their messages.
enum : int32_t {
  errReadFile = 1,          // "Cannot read file"
  errOverwrite = 2,         // "Overwriting file failed"
  errReadArchive = 3,       // "Cannot read archive"
  errWriteArchive = 4,      // "Cannot write to archive"
  errArchiveType = 5,       // "Invalid archive type"
  errCompression = 6,       // "Compression error"
  errTempFileIDs = 7,       // "Cannot create temporary file to save the file IDs"
};
QString BackupErrorMessage(int32_t code);

// Piece size, signature and the archive name that selects the streams.
constexpr int kPieceSize = 16384;
constexpr int kVolumeReserve = 16484;  // a volume is cut at MaxSize - this
extern const char* const kStreamName;  // ":STREAM"
extern const char* const kFileListName;  // "FILE:LIST"

// The archive attribute (0x20) of a file. Linux has none, so it is kept as an
// extended attribute holding the modification time at which it was cleared:
// the flag reads as set when that attribute is missing or the file changed
// since. On a file system without extended attributes it always reads as set
// and clearing it does nothing.
bool ArchiveFlagSet(const QString& path);
void ClearArchiveFlag(const QString& path);
void SetArchiveFlagOn(const QString& path);

class TBackupFile {
 public:
  TBackupFile();
  ~TBackupFile();
  TBackupFile(const TBackupFile&) = delete;
  TBackupFile& operator=(const TBackupFile&) = delete;

  // ---- Properties ----
  QString Version() const { return QStringLiteral("5.00"); }
  void SetVersion(const QString&) {}
  QString BackupTitle;
  TBackupMode BackupMode() const { return backupMode_; }
  void SetBackupMode(TBackupMode m);  // bmIncremental also sets SetArchiveFlag
  TCompressionLevel CompressionLevel = clFastest;
  TRestoreMode RestoreMode = rmAll;
  int32_t MaxSize = 0;  // 0: one archive file; otherwise volumes of at most about this size
  bool SetArchiveFlag = false;
  bool RestoreFullPath = false;
  bool SaveFileID = false;

  TProgressEvent OnProgress;
  TNeedDiskEvent OnNeedDisk;
  TRestoreFileEvent OnRestoreFile;
  TFileRestoredEvent OnFileRestored;
  TBackupErrorEvent OnError;
  // Without a handler the lines go to standard error. Names in the lines
  // have their control characters made visible (VisibleControls).
  TBackupLogEvent OnLog;
  // "Let pending window messages run": called after every piece and block.
  // Programs set it to QCoreApplication::processEvents; empty does nothing.
  std::function<void()> ProcessMessages;

  // Streams used when the archive name is ":STREAM"; never closed or freed.
  QIODevice* InputStream = nullptr;
  QIODevice* OutputStream = nullptr;

  // Workers of the program's pool that compress pieces ahead of the writer
  // and inflate blocks ahead of the reader. 0: all the pool has; 1:
  // everything in the calling thread; more: as many, up to the pool's size.
  // The bytes written do not depend on it.
  int Threads = 0;

  // ---- Operations ----
  // Archives every file FileList names (one path or mask per line; a line
  // ending in " /s" also takes the subfolders). True only when every file
  // and the end marker were written. A file whose entry would not restore
  // under its own name (EntryNameFault in Confine.h: a control character
  // or a "\" in its name) is left out with a line through OnLog; that is
  // not a failure.
  bool Backup(const QStringList& FileList, const QString& ArchiveName);
  // Extracts the archive into DestDir (every entry under its bare name, or
  // below DestDir by its stored path with RestoreFullPath). False when the
  // archive does not exist, on any error, on an abort. A volume record must
  // name the volume that follows (2 after the first, at most 999); any
  // other number ends the restore before a prompt, with FailureText saying
  // which volume named which.
  bool Restore(const QString& ArchiveName, const QString& DestDir);
  // Restore of an archive that starts at a byte offset of a file (a program
  // with an appended show). Volume records are refused there.
  bool RestoreAt(const QString& FileName, qint64 Offset, const QString& DestDir);
  // Title and, when FileIDs is given and the archive has one, the file-ID
  // list. Errors are reported at once. True when nothing failed.
  bool ReadArchiveInfo(const QString& ArchiveName, QStringList* FileIDs, QString& Title);
  // Reports an error code through OnError, or an error box.
  // text: what the error callback and the box say; empty: the code's own
  // message (BackupErrorMessage).
  void ReportError(int32_t code, const QString& text = QString());

  // ---- After an operation ----
  int32_t ErrorCode() const { return error_; }
  // A fault of Restore that was not reported (see above); "" otherwise.
  QString FailureText() const { return failure_; }
  // The reason for the first error of a file or of the archive, with the
  // path or entry it concerns ("/tmp/x/a.jpg: File too large", "../../x:
  // it would land outside the destination folder"); "" when there is none.
  // The name in it is shown with its control characters made visible. The
  // built-in error box shows it below the message.
  QString SystemReason() const { return reason_; }
  // Entries Restore refused (a name that would land outside the
  // destination or holds a control character, a link or a device at the
  // target's place), by their names as stored in the archive (as data: a
  // caller that shows them makes them visible).
  QStringList RefusedNames() const { return refused_; }
  // Files the last Backup left out, as found on disk.
  QStringList LeftOutNames() const { return leftOut_; }

 private:
  struct Writer;
  struct Reader;
  friend struct Writer;
  friend struct Reader;
  void FireProgress(const QString& fileName, int64_t done, int64_t total);
  bool AskForDisk(int volume);
  int WorkerCount() const;

  TBackupMode backupMode_ = bmAll;
  // Working state of an operation.
  bool continue_ = true;
  int32_t error_ = 0;
  QString failure_;
  QString reason_;
  QStringList refused_;
  QStringList leftOut_;
};

}  // namespace mq
