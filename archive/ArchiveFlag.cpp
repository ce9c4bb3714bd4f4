// The archive attribute kept as an extended attribute (see backup.h).
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QFile>
#include <cstdio>
#include <cstring>

#include "platform/BytePath.h"
#include "archive/backup.h"

namespace mq {

namespace {
constexpr const char* kAttr = "user.mq.archived";

bool StampOf(const QString& path, QByteArray& stamp) {
  struct stat st;
  if (::stat(EncodeFileName(path).constData(), &st) != 0) return false;
  char buf[64];
  // The stamp is modification time with nanoseconds, then size; for example 12 s, 5 ns and 100
  // bytes give "12.000000005 100".
  std::snprintf(buf, sizeof buf, "%lld.%09ld %lld", static_cast<long long>(st.st_mtim.tv_sec),
                static_cast<long>(st.st_mtim.tv_nsec), static_cast<long long>(st.st_size));
  stamp = buf;
  return true;
}
}  // namespace

bool ArchiveFlagSet(const QString& path) {
  QByteArray now;
  // A file that cannot be examined counts as flagged.
  if (!StampOf(path, now)) return true;
  char buf[64];
  const ssize_t n = ::getxattr(EncodeFileName(path).constData(), kAttr, buf, sizeof buf);
  // No stored stamp means the flag is set.
  if (n <= 0) return true;
  // The flag stays clear only while modification time and size match the stamp stored when it was
  // cleared.
  return QByteArray(buf, int(n)) != now;
}

void ClearArchiveFlag(const QString& path) {
  QByteArray now;
  if (!StampOf(path, now)) return;
  ::setxattr(EncodeFileName(path).constData(), kAttr, now.constData(), size_t(now.size()), 0);
}

// With the stamp gone, ArchiveFlagSet reports the flag set.
void SetArchiveFlagOn(const QString& path) { ::removexattr(EncodeFileName(path).constData(), kAttr); }

}  // namespace mq
