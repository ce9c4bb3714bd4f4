#include "platform/BytePath.h"
#include "archive/Collect.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "archive/Confine.h"
#include "archive/backup.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/System.h"

namespace mq {

namespace {

// DOS-style mask match on lower-cased texts: "*" any run, "?" one character;
// "*.*" takes every name, also one without a dot.
bool MaskMatch(const QString& mask, const QString& name) {
  if (mask == u"*.*" || mask == u"*") return true;
  qsizetype m = 0, n = 0, star = -1, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == u'*') {
      star = m++;
      mark = n;
    } else if (star >= 0) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

bool HasWildcard(const QString& s) { return s.contains(u'*') || s.contains(u'?'); }

bool IsRegularFile(const QString& path) {
  struct stat st;
  return ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsRealFolder(const QString& path) {
  struct stat st;
  return ::lstat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder's entry names in code-unit order ("" entries when unreadable).
QStringList SortedEntries(const QString& folder) {
  QStringList names = ListFolder(folder).value_or(QStringList());
  std::sort(names.begin(), names.end());
  return names;
}

// A folder named by a file-list line, found without regard to case.
QString ResolveFolder(const QString& folder) {
  if (IsFolderAt(folder)) return folder;
  if (!folder.startsWith(u'/')) return QString();
  const QString found = FindPathCI(QStringLiteral("/"), folder.mid(1));
  return (!found.isEmpty() && IsFolderAt(found)) ? found : QString();
}

}  // namespace

TFileCollector::TFileCollector(bool incremental, const QString& archiveName, bool toStream)
    : incremental_(incremental), archiveLower_(LowerAscii(archiveName)) {
  if (!toStream) archiveAbs_ = AbsoluteToCurrentFolder(archiveName);
}

void TFileCollector::Add(const QString& real) {
  ++found_;
  const QString stored = LowerAscii(real);
  if (auto it = seen_.find(stored); it != seen_.end()) {
    // The same file named again is archived once; a different file whose
    // name differs only in capitals would become the same entry, and two
    // files would restore as one.
    if (*it != real && !SameFile(*it, real))
      clashes_.push_back({real, QStringLiteral("another file of the same name in other capitals, %1, is archived "
                                               "already, and the archive stores names without capitals")
                                    .arg(VisibleControls(*it))});
    return;
  }
  if (stored == archiveLower_) return;
  if (!archiveAbs_.isEmpty() && (LowerAscii(real) == LowerAscii(archiveAbs_) || SameFile(real, archiveAbs_))) return;
  if (incremental_ && !ArchiveFlagSet(real)) return;
  seen_.insert(stored, real);
  // An entry no reader would restore under the file's own name: the archive
  // would never restore whole (a show holding it would not start).
  const QString fault = EntryNameFault(stored, stored.mid(stored.lastIndexOf(u'/') + 1));
  if (!fault.isEmpty()) {
    leftOut_.push_back({real, fault});
    return;
  }
  items_.push_back({real, stored, stored});
}

void TFileCollector::Collect(const QString& maskPath, bool recursive) {
  const QString abs = AbsoluteToCurrentFolder(maskPath);
  const qsizetype slash = abs.lastIndexOf(u'/');
  const QString folderPart = slash <= 0 ? QStringLiteral("/") : abs.left(slash);
  const QString filePart = abs.mid(slash + 1);
  if (filePart.isEmpty()) return;
  const QString folder = ResolveFolder(folderPart);
  if (folder.isEmpty()) return;
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  const QString maskLower = LowerAscii(filePart);
  const bool wild = HasWildcard(filePart);
  if (recursive) {
    // Listed by the bytes on disk: every name a folder holds has a text.
    for (const QString& s : SortedEntries(folder)) {
      if (s.startsWith(u'.')) continue;  // hidden folders
      if (!IsRealFolder(prefix + s)) continue;  // never through a link
      Collect(prefix + s + u'/' + filePart, true);
    }
  }
  if (wild) {
    for (const QString& f : SortedEntries(folder))
      if (MaskMatch(maskLower, LowerAscii(f)) && IsRegularFile(prefix + f)) Add(prefix + f);
  } else {
    QString found = FindFileCI(folder, filePart);
    // A name the look-up does not take (a "\" or a control character in
    // it) is taken as spelt, so that it is left out with its reason.
    if (found.isEmpty() && !IsPlainFileName(filePart) && IsRegularFile(prefix + filePart)) found = prefix + filePart;
    if (!found.isEmpty() && IsRegularFile(found)) Add(found);
  }
}

void TFileCollector::AddLine(const QString& line) {
  if (line.isEmpty()) return;
  // A line that names a file as it stands is that file: a name may hold
  // "*" or "?" or end in a blank, and is no mask then.
  {
    const QString exact = QDir::cleanPath(QDir::current().absoluteFilePath(line));
    if (IsRegularFile(exact) && !line.endsWith(u'/')) {
      Add(exact);
      return;
    }
  }
  QString t = line.trimmed();
  bool recursive = false;
  if (t.size() >= 3 && LowerAscii(t.right(2)) == u"/s" && t[t.size() - 3].isSpace()) {
    recursive = true;
    t = t.left(t.size() - 2).trimmed();
  }
  if (t.isEmpty()) return;
  const qint64 before = found_;
  Collect(t, recursive);
  // A file the list names is never left out without a word.
  const QString filePart = t.mid(t.lastIndexOf(u'/') + 1);
  if (!recursive && !HasWildcard(filePart) && found_ == before)
    leftOut_.push_back({QDir::cleanPath(QDir::current().absoluteFilePath(t)), QStringLiteral("there is no such file")});
}

}  // namespace mq
