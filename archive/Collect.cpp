#include "archive/Collect.h"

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
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsRealFolder(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder named by a file-list line, found without regard to case.
QString ResolveFolder(const QString& folder) {
  if (QFileInfo(folder).isDir()) return folder;
  if (!folder.startsWith(u'/')) return QString();
  const QString found = FindPathCI(QStringLiteral("/"), folder.mid(1));
  return (!found.isEmpty() && QFileInfo(found).isDir()) ? found : QString();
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

void TFileCollector::NoteNotUtf8(const QString& folder, const QString& maskLower, bool files, bool folders) {
  // Qt lists no entry whose name's bytes are not UTF-8, so they are looked
  // for below it: otherwise they would be left out without a word.
  DIR* d = ::opendir(QFile::encodeName(folder).constData());
  if (!d) return;
  const QByteArray base = QFile::encodeName(IncludeTrailingSlash(folder));
  while (const dirent* e = ::readdir(d)) {
    const QByteArray raw(e->d_name);
    const QString name = QString::fromUtf8(raw);
    if (name.toUtf8() == raw) continue;  // valid UTF-8
    struct stat st;
    if (::lstat((base + raw).constData(), &st) != 0 || notUtf8Seen_.contains(base + raw)) continue;
    notUtf8Seen_.insert(base + raw);
    const QString shown = IncludeTrailingSlash(folder) + name;
    if (folders && S_ISDIR(st.st_mode) && !name.startsWith(u'.')) {
      leftOut_.push_back({shown, QStringLiteral("its folder's name is not valid UTF-8, so nothing in it is archived")});
    } else if (files && MaskMatch(maskLower, LowerAscii(name)) &&
               ::stat((base + raw).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
      leftOut_.push_back({shown, QStringLiteral("its name is not valid UTF-8")});
    }
  }
  ::closedir(d);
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
  if (recursive || wild) NoteNotUtf8(folder, maskLower, wild, recursive);
  if (recursive) {
    const QStringList subs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& s : subs) {
      if (s.startsWith(u'.')) continue;  // hidden folders
      if (!IsRealFolder(prefix + s)) continue;  // never through a link
      Collect(prefix + s + u'/' + filePart, true);
    }
  }
  if (wild) {
    const QStringList files =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& f : files)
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
