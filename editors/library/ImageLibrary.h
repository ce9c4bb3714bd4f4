#pragma once
// Image libraries: show archives (".qlx") that carry a set of pictures with
// their file-ID list. The rules the image-library editor follows when it lists,
// creates and extracts a library, with no widgets.
#include "archive/backup.h"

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
};

TLibraryRow ParseFileIDLine(const QString& line, const QLocale& locale = QLocale::system());
std::vector<TLibraryRow> ParseFileIDList(const QStringList& lines, const QLocale& locale = QLocale::system());

// The list handed to Backup: every path once (duplicates ignored without
// regard to case), sorted without regard to case.
QStringList LibraryBackupList(const QStringList& paths);

// Sets the archive component up as image libraries need it: title
// "Image Library", everything, maximum compression, no volumes, archive flag,
// bare names on restore, file-ID list saved.
void ConfigureLibraryArchive(TBackupFile& buf);

// Packs the paths into the library file. The archive is written next to the
// target under a temporary name and renamed over it only when it is complete,
// so a failure leaves an existing library as it was.
bool CreateLibraryFile(TBackupFile& buf, const QStringList& paths, const QString& libraryFile);

// The extraction folder as the editor hands it to Restore: with a trailing "/".
QString ExtractionFolder(const QString& chosen);

}  // namespace mq
