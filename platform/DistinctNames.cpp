/*
 * Gives files names that stay distinct when case is ignored. FreeName and NumberedName search
 * numbered variants through a caller's taken predicate. TDistinctNames supplies that predicate
 * from a lower-cased set and remembers the name given to each file identity, so one file asked for
 * twice gets the same name.
 */
#include "platform/BytePath.h"
#include "platform/DistinctNames.h"

#include "platform/Paths.h"

#include <QFile>
#include <algorithm>
#include <sys/stat.h>

namespace mq {

QString FreeName(const QString& name, const std::function<bool(const QString&)>& taken) {
  if (!taken(name)) return name;
  int from = 2;
  return NumberedName(name, taken, from);
}

QString NumberedName(const QString& name, const std::function<bool(const QString&)>& taken, int& from) {
  const QString ext = ExtractFileExt(name);
  const QString stem = name.left(name.size() - ext.size());
  // k starts at 2 even when from is lower.
  for (int k = std::max(from, 2);; ++k) {
    // For "photo.jpg" and k = 2 the tail is " (2).jpg", giving "photo (2).jpg".
    const QString tail = QStringLiteral(" (%1)").arg(k) + ext;
    QString s = stem;
    while (!s.isEmpty() && (s + tail).toUtf8().size() > 255) s.chop(s.back().isLowSurrogate() ? 2 : 1);
    const QString candidate = s + tail;
    if (!taken(candidate)) {
      from = k + 1;
      return candidate;
    }
  }
}

QString FileIdentity(const QString& path) {
  struct stat st {};
  // A path that stat cannot reach gets a "path:" identity, which never equals a "file:" one.
  if (::stat(EncodeFileName(path).constData(), &st) != 0) return QStringLiteral("path:") + path;
  return QStringLiteral("file:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

bool TDistinctNames::Taken(const QString& name) const { return taken_.contains(LowerAscii(name)); }

void TDistinctNames::Reserve(const QString& name) { taken_.insert(LowerAscii(name)); }

QString TDistinctNames::NameFor(const QString& identity, const QString& wanted) {
  const auto it = byIdentity_.constFind(identity);
  if (it != byIdentity_.constEnd()) return *it;
  // Only the lower-cased set is consulted, so with "IMG.JPG" taken, "img.jpg" becomes "img
  // (2).jpg".
  const QString name = FreeName(wanted, [this](const QString& n) { return Taken(n); });
  Reserve(name);
  byIdentity_.insert(identity, name);
  return name;
}

}  // namespace mq
