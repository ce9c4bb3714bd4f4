#include "editors/library/ImageLibrary.h"

#include "platform/DosDate.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>

namespace mq {

TLibraryRow ParseFileIDLine(const QString& line, const QLocale& locale) {
  TLibraryRow row;
  const qsizetype tab = line.indexOf(u'\t');
  const qsizetype eq = line.indexOf(u'=');
  row.Filename = BareName(tab < 0 ? line : line.left(tab));
  // The number runs from behind the first tab up to the first "="; an "="
  // before the tab (or none at all) leaves no number.
  if (tab < 0 || eq <= tab) return row;
  const QString number = line.mid(tab + 1, eq - tab - 1).trimmed();
  bool ok = false;
  const qlonglong v = number.toLongLong(&ok);
  // The archive writes the date as a signed 32-bit number, so dates after
  // 2043 arrive negative: the same 32 bits.
  if (!ok || v < INT32_MIN || v > 0xFFFFFFFFLL) return row;
  const auto when = FromDosDateTime(uint32_t(v));
  if (!when) return row;
  row.Date = locale.toString(when->date(), QLocale::ShortFormat);
  row.Bytes = line.mid(eq + 1);
  row.Converted = true;
  return row;
}

std::vector<TLibraryRow> ParseFileIDList(const QStringList& lines, const QLocale& locale) {
  std::vector<TLibraryRow> rows;
  rows.reserve(size_t(lines.size()));
  for (const QString& l : lines) rows.push_back(ParseFileIDLine(l, locale));
  return rows;
}

QStringList LibraryBackupList(const QStringList& paths) {
  QStringList sorted = paths;
  std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  QStringList out;
  for (const QString& p : sorted)
    if (out.isEmpty() || QString::compare(out.last(), p, Qt::CaseInsensitive) != 0) out << p;
  return out;
}

void ConfigureLibraryArchive(TBackupFile& buf) {
  buf.SetVersion(QStringLiteral("5.00"));
  buf.BackupTitle = QStringLiteral("Image Library");
  buf.SetBackupMode(bmAll);
  buf.CompressionLevel = clMax;
  buf.RestoreMode = rmAll;
  buf.MaxSize = 0;
  buf.SetArchiveFlag = true;
  buf.RestoreFullPath = false;
  buf.SaveFileID = true;
}

bool CreateLibraryFile(TBackupFile& buf, const QStringList& paths, const QString& libraryFile) {
  const QFileInfo target(libraryFile);
  QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
  if (!tmp.open()) {
    // No temporary file in that folder: let the archive report the failure
    // on the target itself.
    return buf.Backup(paths, libraryFile);
  }
  const QString tmpName = tmp.fileName();
  tmp.close();
  if (!buf.Backup(paths, tmpName)) return false;
  // A replaced library keeps its mode and group; a new one gets 0666 less the umask.
  if (!ReplaceFileWith(tmpName, target.absoluteFilePath(), false)) return false;
  tmp.setAutoRemove(false);
  return true;
}

QString ExtractionFolder(const QString& chosen) {
  if (chosen.endsWith(u'/')) return chosen;
  return chosen + u'/';
}

}  // namespace mq
