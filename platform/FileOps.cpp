#include "platform/FileOps.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mq {

bool MakeExclusiveDir(const QString& path) {
  const QByteArray p = QFile::encodeName(path);
  return ::mkdir(p.constData(), 0700) == 0;
}

std::optional<QString> MakePrivateTempDir(const QString& parent, const QString& prefix) {
  QByteArray templ = QFile::encodeName(IncludeTrailingSlash(parent) + prefix + QStringLiteral("XXXXXX"));
  if (!::mkdtemp(templ.data())) return std::nullopt;
  return IncludeTrailingSlash(QFile::decodeName(templ));
}

static bool deleteAt(int dirfd, const char* name) {
  struct stat st{};
  if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirfd, name, 0) == 0 || errno == ENOENT;
  const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    ok = deleteAt(fd, e->d_name) && ok;
  }
  ::closedir(d);
  return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 && ok;
}

bool DeleteTree(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  if (p.isEmpty()) return false;
  return deleteAt(AT_FDCWD, QFile::encodeName(p).constData());
}

bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error) {
  QSaveFile f(path);
  f.setDirectWriteFallback(false);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  if (f.write(data) != data.size()) {
    if (error) *error = f.errorString();
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

bool MakeExecutable(const QString& path) {
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther);
}

bool SameFile(const QString& a, const QString& b) {
  struct stat sa{}, sb{};
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
  if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool CopyFileAtomic(const QString& src, const QString& dst, QString* error) {
  if (SameFile(src, dst)) return true;
  QFile in(src);
  if (!in.open(QIODevice::ReadOnly)) {
    if (error) *error = in.errorString();
    return false;
  }
  QSaveFile out(dst);
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) {
    if (error) *error = out.errorString();
    return false;
  }
  QByteArray buf;
  while (!in.atEnd()) {
    buf = in.read(1 << 20);
    if (buf.isEmpty() && in.error() != QFileDevice::NoError) {
      if (error) *error = in.errorString();
      out.cancelWriting();
      return false;
    }
    if (out.write(buf) != buf.size()) {
      if (error) *error = out.errorString();
      out.cancelWriting();
      return false;
    }
  }
  if (!out.commit()) {
    if (error) *error = out.errorString();
    return false;
  }
  return true;
}

qint64 FileSizeOf(const QString& path) {
  QFileInfo fi(path);
  return fi.exists() ? fi.size() : -1;
}

}  // namespace mq
