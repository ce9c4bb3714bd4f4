#pragma once
// The temporary files and folders a program makes beside a user's files or
// below the temporary folder, recorded as this process's own while they
// exist, so that a later run removes what a killed one left behind, and never
// anything of another process or of the user.
//
// The record is a journal file per process, in a private folder below the
// temporary folder, locked for as long as the process lives. A journal whose
// lock can be taken belongs to a process that has ended: every path it still
// lists that leads to the very file or folder recorded (same device and
// inode) is removed, then the journal itself.
//
// A temporary is best made with MakeRecorded*: its name goes into the journal
// before it exists, its identity once it does, so that no kill at any moment
// leaves it unrecorded. A name that was journalled but never got its identity
// is removed only while it is a plain file, or an empty folder, of that very
// name.
#include <QString>

#include <optional>

namespace mq {

// Makes exactly this file (O_CREAT|O_EXCL, mode 0600) as a recorded
// temporary and opens it for writing: the descriptor, or -1 with errno set
// (EEXIST when the name is taken).
int MakeRecordedFile(const QString& path);
// Makes exactly this folder (mode 0700) as a recorded temporary; false with
// errno set (EEXIST when the name is taken).
bool MakeRecordedFolder(const QString& path);
// A recorded temporary file "<folder>/<prefix>XXXXXX" of a fresh unpredictable
// name, opened for writing; *name gets its path. -1 with errno set.
int MakeRecordedTempFile(const QString& folder, const QString& prefix, QString* name);
// A recorded private folder "<parent>/<prefix>XXXXXX" of a fresh unpredictable
// name, mode 0700. Returns the path with a trailing "/".
std::optional<QString> MakeRecordedTempFolder(const QString& parent, const QString& prefix);

// Records a file or folder just made by this process. A kill between the
// making and the record leaves it behind: new temporaries are made with
// MakeRecorded* instead.
void RecordTemporary(const QString& path);
// Drops a record after the file was removed or renamed to its final name.
void ForgetTemporary(const QString& path);
// Removes everything this process still has recorded, and its journal: for a
// process that is about to end on a signal.
void RemoveOwnTemporaries();
// Removes what processes that have ended left recorded. Gives the number of
// files and folders removed.
int SweepStaleTemporaries();

// For tests: the moments between the steps of opening the journal and of
// making a recorded temporary, where a test stops, sweeps or kills.
enum class TemporaryStep {
  JournalFolderMade,  // the folder of the journals exists, the journal not yet
  JournalCreated,     // the journal exists under its pending name, not locked yet
  NameJournalled,     // a temporary's name is journalled, it does not exist yet
  Made,               // it exists, its identity is not journalled yet
};
void SetTemporaryStepHook(void (*hook)(TemporaryStep));

}  // namespace mq
