#pragma once
// Show files of the other slide-show product (".qmvzt", INI text with the
// sections "Options", "Header" and "Files") turned into show options and into
// a project container the main window opens.
//
// Typical use
//   const QString project = ForeignProjectFileName(source);  // a name not taken yet
//   QString error;
//   if (BuildForeignProject(source, project, &error)) LoadProject(project);
#include "platform/BigIni.h"

#include "platform/Paths.h"

#include <QString>

namespace mq {

// The most rows a converted show gets, whatever its "Number" says.
constexpr int kMaxForeignRows = 100000;

// The show options of the converted show, in the layout of "project.ini":
// section "O" from the source's "Options" with fixed defaults, "Header" /
// "Number", and a row (keys "0" .. Number of the row sections) for each of
// those keys that the source's "Files" really holds, so a huge "Number" costs
// nothing. "F" holds the source's file entries unchanged. Nothing is written
// to disk.
TBigIniFile ConvertForeignShow(const QString& source);

// The project file for a source: its path with the extension ".mqp"; when
// that file exists, the first of "<name> (2).mqp", "<name> (3).mqp", ... that
// does not, so no existing project is ever written over.
QString ForeignProjectFileName(const QString& source);

// True when a new file can be made in dir; otherwise false with the
// system's reason ("Read-only file system", "Permission denied").
bool FolderTakesNewFiles(const QString& dir, QString* why = nullptr);

// What becomes of one "Files" entry of a show.
enum class TForeignEntry {
  Taken,       // a regular file of a kind the add routine takes: copied in
  Empty,       // no entry: a row without a file, as before
  NoFileName,  // the entry ends in no file name ("C:\pics\", "..")
  NotAddable,  // its extension (or that of the file a link leads to) is not
               // among those the add routine takes
  NotRegular,  // a folder, a FIFO, a device, a dangling link
  Missing,     // neither the entry nor its bare name in the show's folder exists
  Outside,     // a relative entry that leads out of the show's folder
  LinkOutside, // a link to a file outside the show's folder
};
// Judges an entry: it is looked up as it stands (a relative entry below the
// show's folder, its folders separated by "/" or "\" and named in any
// capitals, as the other product wrote "pics\sunset.JPG"), else by its bare
// name (without regard to case) in the show's folder; an entry absolute on
// Windows ("C:\pics\a.jpg") is looked up by its bare name only, and is
// Missing when that is not there. A relative entry must stay inside the show's folder, by its
// name ("../x.jpg") and on the disk (a folder link leading out); an absolute
// one is taken only as a regular file. A symbolic link is taken only when it
// leads to a regular file of a kind the add routine takes inside the show's
// folder. For Taken, file receives the path to copy (for a link, the file it
// leads to).
TForeignEntry CheckForeignEntry(const QString& entry, const QString& sourceDir, QString* file = nullptr);
// The same with the show's folder read once before (TFolderIndex of
// sourceDir), for a loop over a show's entries.
TForeignEntry CheckForeignEntry(const QString& entry, const TFolderIndex& sourceDir, QString* file = nullptr);
QString ForeignEntryReason(TForeignEntry verdict);  // "not a regular file", ...

// Writes a new project container at target holding the converted options as
// "project.ini" and copies of the entries that CheckForeignEntry takes. Every
// other entry (but an empty one) loses its row and is listed in refused as
// "<entry> (<reason>)"; "F" holds bare names, and "Number" counts the rows
// kept. Two entries of one bare name that are different files are both kept,
// the second as "<name> (2).<ext>" (the first free number); entries naming
// one file share its copy. Fails, leaving any existing file alone, when target exists or
// anything cannot be written.
// A picture taken that no reader will display for its size is listed in
// tooLarge (PictureSizeWarning).
bool BuildForeignProject(const QString& source, const QString& target, QString* error = nullptr,
                         QStringList* refused = nullptr, QStringList* tooLarge = nullptr);

}  // namespace mq
