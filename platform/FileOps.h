#pragma once
// File-system operations with the safety rules of the system: scratch folders
// made exclusively and privately, trees deleted without following links,
// whole-file replacements through a temporary file and a rename.
#include <QByteArray>
#include <QString>
#include <optional>

namespace mq {

// The makers of entries. Every file, folder or link the programs make is made
// by one of these, or by a maker built on them (OpenTarget, MakeFolderInside,
// TAtomicFile, LinkOrCopyFile, the recorded temporaries). Each makes its
// entry holding the lock the signal path takes (RunUninterruptedBySignals),
// whatever thread calls it: a signal then finds the entry there to remove, or
// it is never made. Each returns as the system call does, errno set on failure.
// tests/platform/check_entry_makers.py fails on a making anywhere else.
int OpenNewEntry(const QString& path, int flags, unsigned mode);  // open(2); flags hold O_CREAT
bool MakeOneFolder(const QString& path, unsigned mode);           // mkdir(2)
bool MakeFolderPath(const QString& folder);                       // the folder and its missing parents
bool MakeSymbolicLink(const QString& target, const QString& link);
bool MakeHardLink(const QString& from, const QString& to);
// rename(2), or renameat2(2) with flags (RENAME_NOREPLACE, RENAME_EXCHANGE).
bool RenameEntry(const QString& from, const QString& to, unsigned flags = 0);

// Makes exactly this folder, mode 0700; fails when it exists already.
bool MakeExclusiveDir(const QString& path);

// Makes a new private folder "<parent>/<prefix>XXXXXX" with an unpredictable
// name, mode 0700. Returns the path with a trailing "/".
std::optional<QString> MakePrivateTempDir(const QString& parent, const QString& prefix);

// Deletes a file, a link or a folder with everything below it. A symbolic link
// is removed itself, never followed. True when nothing is left.
bool DeleteTree(const QString& path);

// A path that entered the program (command line, dialog, drop, recent list)
// made absolute against the current folder, so a later change of the current
// folder cannot move it. Symbolic links stay as named. "" stays "".
QString AbsoluteFilePath(const QString& path);

// A file the user named (command line, recent list) made absolute; when no
// file has that exact name but one in its folder has it in other capitals
// ("TRIP.MQP" for "trip.mqp"), that file's path. Otherwise the absolute path.
QString ExistingFilePathCI(const QString& path);

// The system's text for an error number ("No space left on device").
QString SystemErrorText(int err);

// The file-creation mask the program was started with. The common start-up
// (EndProcessOnSignals) takes it once with TakeStartUpUmask before any thread
// runs; a process that never called that reads it at the first use. Nothing
// here ever changes the process's umask: new files get their mode from this
// value (chmod), whatever thread makes them.
unsigned StartUpUmask();
void TakeStartUpUmask();
// For tests: new files are made as under this mask; -1 gives back the start-up one.
void SetUmaskOverride(int mask);

// The mode a new file gets: 0666, or 0777 for a program, less the start-up umask.
unsigned NewFileMode(bool program);

// Where a write to path lands: the final target of a chain of symbolic links
// (absolute), or the path itself when it is no link.
QString ResolveWriteTarget(const QString& path);

// Writes all n bytes to a file descriptor, going on after short writes; false
// with errno set when the system refuses.
bool WriteAll(int fd, const void* data, qint64 n);

// Gives the finished file tempPath the mode (and, where allowed, the group) of
// the file it replaces, or a new file's mode when there is none, and renames
// it over target. A symbolic link at target stays; its target is replaced.
bool ReplaceFileWith(const QString& tempPath, const QString& target, bool program, QString* error = nullptr);

// A whole-file replacement. The bytes go to a new temporary file beside the
// real target; Commit flushes them to disk and puts the file in place with
// ReplaceFileWith. Every write is checked: after a failure nothing more is
// written, Commit refuses, the temporary file goes and the target stays as it
// was. ErrorString() holds the system's text.
// Makes and opens a new hidden file beside path (in its folder), recorded as
// a temporary of this process in the same step. Returns the descriptor, or -1
// with errno set; *name gets the new file's path.
int OpenTemporaryBeside(const QString& path, QString* name);

class TAtomicFile {
 public:
  // durable: the bytes reach the disk before the rename (a file that replaces
  // a user's only copy); a file made anew from other files may skip that.
  explicit TAtomicFile(const QString& target, bool program = false, bool durable = true);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  bool Open();
  bool Write(const char* data, qint64 n);
  bool Write(const QByteArray& b) { return Write(b.constData(), b.size()); }
  bool Commit();
  void Cancel();  // removes the temporary file; the target stays
  const QString& ErrorString() const { return error_; }
  const QString& TempPath() const { return temp_; }
  int Handle() const { return fd_; }

 private:
  bool fail(const QString& what, int err);
  QString target_;
  QString real_;
  QString temp_;
  bool program_;
  bool durable_;
  int fd_ = -1;
  bool failed_ = false;
  QString error_;
};

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target. On failure the old file is left as it was and error says why.
bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);

// Copies src to dst through a temporary file and a rename. Copying a file
// onto itself is a no-op that succeeds.
bool CopyFileAtomic(const QString& src, const QString& dst, QString* error = nullptr, bool program = false);

// Puts a file's bytes at dst (which must not exist) without reading them where
// the file system allows: a shared-extent clone, or a hard link when
// allowLink is set (for files of our own scratch folders only, since a link
// shares everything done to the file later); else a plain copy. The
// modification time is the source's in every case, so what is made from the
// result does not depend on the way it was made.
bool LinkOrCopyFile(const QString& src, const QString& dst, bool allowLink, QString* error = nullptr);

// Gives a written program mode 0777 less the umask (compiled shows, installed
// screen savers).
bool MakeExecutable(const QString& path);

// True when both names lead to the same file on disk.
bool SameFile(const QString& a, const QString& b);

// Size in bytes, or -1 when the file does not exist.
qint64 FileSizeOf(const QString& path);

}  // namespace mq
