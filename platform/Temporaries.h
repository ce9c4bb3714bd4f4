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
#include <QString>

namespace mq {

// Records a file or folder just made by this process.
void RecordTemporary(const QString& path);
// Drops a record after the file was removed or renamed to its final name.
void ForgetTemporary(const QString& path);
// Removes everything this process still has recorded, and its journal: for a
// process that is about to end on a signal.
void RemoveOwnTemporaries();
// Removes what processes that have ended left recorded. Gives the number of
// files and folders removed.
int SweepStaleTemporaries();

}  // namespace mq
