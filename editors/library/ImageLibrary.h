#pragma once
// Image libraries: show archives (".qlx") that carry a set of pictures with
// their file-ID list. The rules the image-library editor follows when it lists,
// creates and extracts a library, with no widgets.
#include "archive/backup.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

namespace mq {

// One row of a library's contents, from one line of its file-ID list
// ("path<TAB>dosdatetime=size").
struct TLibraryRow {
  QString Filename;  // the bare file name of the text before the first tab
  QString Date;      // short date, "" when the number does not convert
  QString Bytes;     // the text after the first "=", "" when the number does not convert
  bool Converted = false;
  QDateTime When;  // the date and time Date shows, for sorting
};

TLibraryRow ParseFileIDLine(const QString& line, const QLocale& locale = QLocale::system());
std::vector<TLibraryRow> ParseFileIDList(const QStringList& lines, const QLocale& locale = QLocale::system());

// The list handed to Backup: every file once (the same path, or another
// name of the same file, counts once), sorted without regard to case.
QStringList LibraryBackupList(const QStringList& paths);

// The name a file has in a library as extraction writes it: its bare name,
// lower-cased as the archive stores names. Two files of one such name would
// end as one file in the folder a library is extracted into.
QString LibraryEntryName(const QString& path);

// Why a file cannot be packed into a library, "" when it can: it must be a
// regular file (a link counts by what it leads to) that can be read.
QString UnpackableReason(const QString& path);

// Dropped files split into those that join the Create list, those refused
// because a different file of the same library name (whatever its capitals
// or folder) is listed already or comes earlier in the same drop, and those
// that are no file to pack (a folder, a missing or unreadable file), listed
// as "<path> (<reason>)". The same file dropped again joins (it is packed
// once).
struct TLibraryDrop {
  QStringList accepted;
  QStringList refused;
  QStringList notFiles;
};
TLibraryDrop SortLibraryDrop(const QStringList& listed, const QStringList& dropped);
// The messages that name the refused files (the first ten, with their
// control characters made visible: ListMessage).
QString RefusedDropMessage(const QStringList& refused);
QString NotFilesDropMessage(const QStringList& notFiles);

// Sets the archive component up as image libraries need it: title
// "Image Library", everything, maximum compression, no volumes, archive flag,
// bare names on restore, file-ID list saved.
void ConfigureLibraryArchive(TBackupFile& buf);

// Packs the paths into the library file. Every path must be packed: one that
// cannot be (gone since it was listed, a folder, unreadable, left out by the
// archive) fails the save, reported as the archive reports a file it cannot
// read, with the path and the reason. The archive is written next to the
// target under a temporary name, recorded as this process's temporary from
// the moment it exists (a signal removes it, a later start removes what a
// kill left), and renamed over the target only when it is complete, so a
// failure leaves an existing library as it was. A path that is the library
// being written fails the save, naming it.
bool CreateLibraryFile(TBackupFile& buf, const QStringList& paths, const QString& libraryFile);

// The extraction folder as the editor hands it to Restore: with a trailing "/".
QString ExtractionFolder(const QString& chosen);

}  // namespace mq
