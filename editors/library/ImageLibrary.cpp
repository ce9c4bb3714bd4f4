#include "platform/BytePath.h"
#include "editors/library/ImageLibrary.h"

#include "platform/DistinctNames.h"
#include "platform/DosDate.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/Temporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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
  row.When = *when;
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
  // Names that differ only in capitals are different files here: each file
  // counts once, however it was named.
  QSet<QString> seen;
  QStringList out;
  for (const QString& p : sorted) {
    const QString id = FileIdentity(p);
    if (seen.contains(id)) continue;
    seen.insert(id);
    out << p;
  }
  return out;
}

QString LibraryEntryName(const QString& path) { return LowerAscii(BareName(path)); }

QString UnpackableReason(const QString& path) {
  struct stat st{};
  if (::stat(EncodeFileName(path).constData(), &st) != 0) return SystemErrorText(errno);
  if (S_ISDIR(st.st_mode)) return QStringLiteral("a folder, not a file");
  if (!S_ISREG(st.st_mode)) return QStringLiteral("not a regular file");
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return f.errorString();
  return QString();
}

TLibraryDrop SortLibraryDrop(const QStringList& listed, const QStringList& dropped) {
  QHash<QString, QString> byName;  // library name -> the path that holds it
  auto named = [](const QString& p) { return !QFileInfo(p).isDir() && !LibraryEntryName(p).isEmpty(); };
  for (const QString& p : listed)
    if (named(p) && !byName.contains(LibraryEntryName(p))) byName.insert(LibraryEntryName(p), p);
  TLibraryDrop out;
  for (const QString& p : dropped) {
    const QString why = UnpackableReason(p);
    if (!why.isEmpty()) {
      out.notFiles << QStringLiteral("%1 (%2)").arg(p, why);
      continue;
    }
    if (!named(p)) {
      out.accepted << p;
      continue;
    }
    const QString name = LibraryEntryName(p);
    const auto it = byName.constFind(name);
    if (it == byName.constEnd()) {
      byName.insert(name, p);
      out.accepted << p;
    } else if (*it == p || SameFile(*it, p)) {
      out.accepted << p;
    } else {
      out.refused << p;
    }
  }
  return out;
}

QString RefusedDropMessage(const QStringList& refused) {
  return ListMessage(QStringLiteral("Not added, because a file of the same name (in any capitals) is already in the list:"),
                     refused);
}

QString NotFilesDropMessage(const QStringList& notFiles) {
  return ListMessage(QStringLiteral("Not added, because only files can go into a library:"), notFiles);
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

namespace {

// A failure of the library's own file that the archive did not see: told as
// the archive tells its own.
void ReportWriteFailure(TBackupFile& buf, const QString& why) {
  const QString text = BackupErrorMessage(errWriteArchive);
  if (buf.OnError)
    buf.OnError(buf, errWriteArchive, text + u'\n' + VisibleControls(why));
  else
    MessageDlg(text + u'\n' + VisibleControls(why), MsgType::Error, mbOK);
}

// A listed file that the library would lack: told as the archive tells a
// file it cannot read, naming it (with its control characters made visible).
bool ReportUnpacked(TBackupFile& buf, const QString& path, const QString& why) {
  const QString text = BackupErrorMessage(errReadFile);
  const QString detail = QStringLiteral("%1: %2").arg(VisibleControls(path), why);
  if (buf.OnError)
    buf.OnError(buf, errReadFile, text + u'\n' + detail);
  else
    MessageDlg(text + u'\n' + detail, MsgType::Error, mbOK);
  return false;
}

// Files the archive left out, which the library would lack: one message,
// each named with the archive's reason for leaving it out.
bool ReportLeftOut(TBackupFile& buf, const QStringList& lines) {
  const QString text = ListMessage(QStringLiteral("These files cannot go into a library:"), lines);
  if (buf.OnError)
    buf.OnError(buf, errWriteArchive, text);
  else
    MessageDlg(text, MsgType::Error, mbOK);
  return false;
}

}  // namespace

bool CreateLibraryFile(TBackupFile& buf, const QStringList& paths, const QString& libraryFile) {
  const QString real = ResolveWriteTarget(AbsoluteFilePath(libraryFile));
  // A library cannot hold itself: its old contents would be lost to the
  // listed entry. The save fails naming it, and the old library stays.
  for (const QString& p : paths)
    if (SameFile(p, real))
      return ReportUnpacked(buf, p, QStringLiteral("it is the library being saved, which cannot hold itself"));
  const QStringList& list = paths;
  for (const QString& p : list) {
    const QString why = UnpackableReason(p);
    if (!why.isEmpty()) return ReportUnpacked(buf, p, why);
  }
  QString tmp;
  const int fd = OpenTemporaryBeside(real, &tmp);
  if (fd < 0) {
    const int err = errno;
    ReportWriteFailure(buf, QStringLiteral("%1: %2").arg(real, SystemErrorText(err)));
    return false;
  }
  // The archive's line for each file it leaves out is kept (and still
  // handed on) so the failure can name them all with their reasons.
  QStringList leftOutLines;
  const TBackupLogEvent onLog = buf.OnLog;
  buf.OnLog = [&leftOutLines, &onLog](TBackupFile& b, const QString& line) {
    leftOutLines << line;
    if (onLog) onLog(b, line);
  };
  bool ok = buf.Backup(list, tmp);
  buf.OnLog = onLog;
  QString why;
  // Whatever the archive left out, or lost on the way, fails the save.
  QString lost, lostWhy;
  if (ok && !buf.LeftOutNames().isEmpty()) {
    lost = buf.LeftOutNames().first();
    if (leftOutLines.isEmpty())
      for (const QString& n : buf.LeftOutNames()) leftOutLines << n + QStringLiteral(": left out of the archive");
  } else {
    leftOutLines.clear();
  }
  for (const QString& p : list) {
    if (!ok || !lost.isEmpty()) break;
    if (!QFileInfo(p).isFile()) {
      lost = p;
      lostWhy = QStringLiteral("it went away while the library was written");
    }
  }
  if (!lost.isEmpty()) ok = false;
  // The new library reaches the disk before it takes the old one's place.
  if (ok && ::fsync(fd) != 0) {
    const int err = errno;
    if (err != EINVAL && err != EROFS) {
      why = QStringLiteral("%1: %2").arg(real, SystemErrorText(err));
      ok = false;
    }
  }
  if (::close(fd) != 0 && ok) {
    const int err = errno;
    why = QStringLiteral("%1: %2").arg(real, SystemErrorText(err));
    ok = false;
  }
  // A replaced library keeps its mode and group; a new one gets 0666 less the umask.
  if (ok && ReplaceFileWith(tmp, real, false, &why)) {
    ForgetTemporary(tmp);
    return true;
  }
  ::unlink(EncodeFileName(tmp).constData());
  ForgetTemporary(tmp);
  if (!leftOutLines.isEmpty()) return ReportLeftOut(buf, leftOutLines);
  if (!lost.isEmpty()) return ReportUnpacked(buf, lost, lostWhy);
  if (!why.isEmpty()) ReportWriteFailure(buf, why);
  return false;
}

QString ExtractionFolder(const QString& chosen) {
  if (chosen.endsWith(u'/')) return chosen;
  return chosen + u'/';
}

}  // namespace mq
