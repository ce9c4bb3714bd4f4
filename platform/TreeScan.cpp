/*
 * Walks a folder tree with opendir and readdir on the encoded bytes of each path, gathering a
 * folder's subfolders and its regular files that pass the mask into two lists before calling any
 * handler. Scan resets the walk's state and starts scanDirectory, which recurses into subfolders
 * when Recursive is set. Handlers read the current path and size from fileFound_ and fileSize_,
 * which the walk overwrites before each call. MatchesMask lowercases ASCII letters in both sides
 * and tries each pattern with a recursive wildcard matcher.
 */
#include "platform/BytePath.h"
#include "platform/TreeScan.h"
#include "platform/System.h"

#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace mq {

namespace {

// '?' takes any one character, other characters must be equal, and a run of '*' tries every rest
// of the name. For "a.jpg" against "*.jpg", k=0 fails on 'a' against '.', and k=1 matches ".jpg".
bool wildMatch(const QString& name, qsizetype ni, const QString& pat, qsizetype pi) {
  while (pi < pat.size()) {
    const QChar p = pat[pi];
    if (p == u'*') {
      while (pi < pat.size() && pat[pi] == u'*') ++pi;
      if (pi == pat.size()) return true;
      // k may reach name.size(), so a star can also match nothing at the end.
      for (qsizetype k = ni; k <= name.size(); ++k)
        if (wildMatch(name, k, pat, pi)) return true;
      return false;
    }
    if (ni >= name.size()) return false;
    if (p != u'?' && p != name[ni]) return false;
    ++ni;
    ++pi;
  }
  return ni == name.size();
}

struct Found {
  QString name;
  qint64 size = 0;
};

void sortByName(std::vector<Found>& v) {
  QCollator coll;
  coll.setCaseSensitivity(Qt::CaseInsensitive);
  // Names the collator calls equal, such as two differing only in case, keep their readdir order.
  std::stable_sort(v.begin(), v.end(), [&](const Found& a, const Found& b) { return coll.compare(a.name, b.name) < 0; });
}

}  // namespace

bool TTreeScanner::MatchesMask(const QString& name, const QString& mask) {
  const QString n = LowerAscii(name);
  for (const QString& raw : mask.split(u';', Qt::SkipEmptyParts)) {
    QString p = LowerAscii(raw.trimmed());
    if (p.isEmpty()) continue;
    if (p == u"*.*") return true;
    // "*.jpg" also matches a name without the dot when the pattern ends in ".*".
    if (p.endsWith(QLatin1String(".*")) && wildMatch(n, 0, p.left(p.size() - 2), 0)) return true;
    if (wildMatch(n, 0, p, 0)) return true;
  }
  return false;
}

bool TTreeScanner::Scan() {
  if (inProgress_) return false;
  inProgress_ = true;
  fileFound_.clear();
  fileSize_ = 0;
  notListed_.clear();
  QString start = InitialDirectory.isEmpty() ? CurrentFolder() : InitialDirectory;
  while (start.size() > 1 && start.endsWith(u'/')) start.chop(1);
  scanDirectory(start == u"/" ? start : start + u'/');
  inProgress_ = false;
  return true;
}

void TTreeScanner::scanDirectory(const QString& folder) {
  // Events are processed only when an application object exists, so a walk also runs without one.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
  fileSize_ = 0;
  fileFound_ = folder;
  if (OnDirectoryFound) OnDirectoryFound(*this);

  std::vector<Found> dirs, files;
  const QByteArray enc = EncodeFileName(folder);
  DIR* d = ::opendir(enc.constData());
  // The folder is still reported done, with empty lists, after its failure is recorded.
  if (!d) notListed_ << QStringLiteral("%1: %2").arg(DisplayFileName(folder), SystemErrorText(errno));
  if (d) {
    while (dirent* e = ::readdir(d)) {
      const QByteArray nm(e->d_name);
      if (nm == "." || nm == "..") continue;
      const QByteArray full = enc + nm;
      struct stat lst{};
      // An entry that cannot be examined, such as one removed meanwhile, is skipped without a
      // record.
      if (::lstat(full.constData(), &lst) != 0) continue;
      // Every name the folder holds, by its exact bytes (platform/BytePath).
      const QString name = DecodeFileName(nm);
      // lstat does not follow links, so a link to a folder is not a folder here and is never
      // entered.
      if (S_ISDIR(lst.st_mode)) {
        dirs.push_back({name, 0});
        continue;
      }
      struct stat st = lst;
      // A broken link fails stat and is skipped; a working one takes its target's size.
      if (S_ISLNK(lst.st_mode) && ::stat(full.constData(), &st) != 0) continue;
      if (!S_ISREG(st.st_mode)) continue;  // a linked folder, a device, a pipe
      if (!MatchesMask(name, FileMask)) continue;
      files.push_back({name, qint64(st.st_size)});
    }
    ::closedir(d);
  }
  sortByName(dirs);
  sortByName(files);

  for (const Found& f : files) {
    fileFound_ = folder + f.name;
    fileSize_ = f.size;
    if (OnFileFound) OnFileFound(*this);
  }
  fileSize_ = 0;
  for (const Found& sub : dirs) {
    const QString path = folder + sub.name + u'/';
    // Without recursion a subfolder is only reported as found, with its trailing "/", and no
    // OnDirectoryDone comes for it.
    if (Recursive) {
      scanDirectory(path);
    } else {
      fileFound_ = path;
      if (OnDirectoryFound) OnDirectoryFound(*this);
    }
  }
  // In a recursive walk this comes after every subfolder of this folder has reported done.
  if (OnDirectoryDone) OnDirectoryDone(*this);
}

}  // namespace mq
