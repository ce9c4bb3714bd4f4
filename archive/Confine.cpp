#include "archive/Confine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Paths.h"

namespace mq {

std::optional<QString> RestoreTarget(const QString& stored, const QString& dest, bool fullPath) {
  if (!IsPlainFileName(BareName(stored))) return std::nullopt;
  if (dest.isEmpty()) {
    QString p = stored;
    p.replace(u'\\', u'/');
    for (const QString& part : p.split(u'/'))
      if (part == u"..") return std::nullopt;
    return p;
  }
  if (!fullPath) return dest + BareName(stored);
  QString rel = stored;
  if (rel.size() >= 3 && rel[0].isLetter() && rel[1] == u':' && (rel[2] == u'\\' || rel[2] == u'/'))
    rel = rel.mid(3);
  else
    while (!rel.isEmpty() && (rel[0] == u'/' || rel[0] == u'\\')) rel = rel.mid(1);
  return ConfinedJoin(dest, rel);
}

bool PathBelow(const QString& path, const QString& folder) {
  const QString f = folder.endsWith(u'/') ? folder : folder + u'/';
  return path == folder || (path + u'/').startsWith(f);
}

FolderMade MakeFolderInside(const QString& folder, const QString& dest) {
  const QString destClean = QDir::cleanPath(QDir::current().absoluteFilePath(dest));
  const QString folderClean = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
  if (!PathBelow(folderClean, destClean)) return FolderMade::Outside;
  if (!QFileInfo(destClean).isDir() && !QDir().mkpath(destClean)) return FolderMade::Failed;
  const QString realDest = QFileInfo(destClean).canonicalFilePath();
  if (realDest.isEmpty()) return FolderMade::Failed;
  QString cur = realDest;
  const QStringList parts = folderClean.mid(destClean.size()).split(u'/', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    const QString next = cur + u'/' + part;
    const QByteArray enc = QFile::encodeName(next);
    struct stat st;
    if (::lstat(enc.constData(), &st) != 0) {
      if (errno != ENOENT) return FolderMade::Failed;
      if (::mkdir(enc.constData(), 0777) != 0 && errno != EEXIST) return FolderMade::Failed;
      if (::lstat(enc.constData(), &st) != 0) return FolderMade::Failed;
    }
    if (S_ISLNK(st.st_mode)) {
      const QString real = QFileInfo(next).canonicalFilePath();
      if (real.isEmpty() || !PathBelow(real, realDest)) return FolderMade::Outside;
      if (!QFileInfo(real).isDir()) return FolderMade::Failed;
      cur = real;
    } else if (S_ISDIR(st.st_mode)) {
      cur = next;
    } else {
      return FolderMade::Failed;
    }
  }
  return FolderMade::Made;
}

int OpenTarget(const QString& path, bool append) {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  flags |= append ? O_APPEND : O_TRUNC;
  return ::open(QFile::encodeName(path).constData(), flags, 0666);
}

}  // namespace mq
