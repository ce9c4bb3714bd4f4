#include "archive/Confine.h"

#include <QStringList>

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

}  // namespace mq
