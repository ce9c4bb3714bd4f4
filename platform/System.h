#pragma once
// Process-wide facts: the millisecond tick count, the temporary folder, the
// user and computer names, the program's own path. Tests replace the first two.
#include <QString>
#include <optional>
#include <cstdint>
#include <functional>

namespace mq {

// Milliseconds since an arbitrary start (the system's tick count).
uint32_t TickCount();
void SetTickCountSource(std::function<uint32_t()> source);  // empty restores the clock

// The temporary folder with a trailing "/" ($TMPDIR or /tmp).
QString TempDir();
void SetTempDirOverride(const QString& folder);  // "" restores the default

// The program's current folder, with no trailing "/": the process's own
// when the program started, then the folder a project load or a compile
// names. The process's current folder itself never changes after start-up
// (threads resolve paths beside it); what counts from "the current folder"
// counts from this one.
QString CurrentFolder();
void SetCurrentFolder(const QString& folder);
// A path made absolute against CurrentFolder() (cleaned); "" stays "".
QString AbsoluteToCurrentFolder(const QString& path);

QString UserName();
QString ComputerName();

// The running program's file and folder (with trailing "/"). Tests may stand
// in another program's path, so that what is looked for beside the program
// (help pages, tips, stock pictures) is looked for beside that one.
QString ProgramFile();
QString ProgramDir();
void SetProgramFileOverride(const QString& path);  // "" restores the running program

// Makes SIGTERM, SIGINT and SIGHUP end the process at any moment: before the
// event loop runs, while a modal box is up, in the middle of a long restore.
// A watcher thread, started with the first file or folder made under the
// signal lock, takes the signal, removes the folder named with
// SetFolderToRemoveOnSignal and what is recorded, and ends the process as the
// signal would have; before anything is made the signal ends it at once.
// Also ignores SIGXFSZ (IgnoreFileSizeLimitSignal) and takes the umask the
// program started with (TakeStartUpUmask). The common start-up of every
// program: call it first in main, before any thread starts.
void EndProcessOnSignals();

// A file-size limit (ulimit -f) then makes a write past it fail with EFBIG,
// which the save, compile or restore reports with its reason, instead of
// ending the process with SIGXFSZ. Process-wide; programs it starts inherit it.
void IgnoreFileSizeLimitSignal();

// Runs step, which makes a file or folder (and records it, RecordTemporary),
// so that a signal comes before it or once it is done, never in between:
// every maker of an entry in a folder a signal removes runs its making so.
// The step is short (a few system calls): the signal waits for it.
void RunUninterruptedBySignals(const std::function<void()>& step);

// The private folder that a signal must not leave behind ("" for none).
void SetFolderToRemoveOnSignal(const QString& folder);
// A fresh private folder below parent, made as a recorded temporary
// (MakeRecordedTempFolder) and set as the folder a signal removes in one step.
std::optional<QString> MakeFolderRemovedOnSignal(const QString& parent, const QString& prefix);

}  // namespace mq
