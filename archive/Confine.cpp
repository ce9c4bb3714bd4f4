/*
 * Decides whether a stored entry restores and where it lands. RestoreTarget runs EntryNameFault
 * first, then gives one of three places: the stored path itself, refused if any part is ".."; the
 * destination plus the bare name; or the stored path, less a drive or leading separators, joined
 * under the destination by ConfinedJoin.
 */
#include "archive/Confine.h"

#include <QStringList>

#include "platform/Paths.h"

namespace mq {

namespace {

// Fills why when asked and yields no value, so every refusal is a single return.
std::optional<QString> refused(QString* why, const char* reason) {
  if (why) *why = QString::fromLatin1(reason);
  return std::nullopt;
}

}  // namespace

QString EntryNameFault(const QString& stored, const QString& ownName) {
  const QString bare = BareName(stored);
  // Only a "\" in the file's own name can make the two differ.
  if (!ownName.isNull() && bare != ownName)
    return QStringLiteral("its name holds a \"\\\", which an archive reads as a folder separator");
  if (HasControlCharacter(bare)) return QStringLiteral("its name holds a control character");
  if (!IsPlainFileName(bare)) return QStringLiteral("it names no file");
  return QString();
}

std::optional<QString> RestoreTarget(const QString& stored, const QString& dest, bool fullPath, QString* why) {
  const QString fault = EntryNameFault(stored);
  if (!fault.isEmpty()) {
    if (why) *why = fault;
    return std::nullopt;
  }
  const char* outside = "it would land outside the destination folder";
  if (dest.isEmpty()) {
    QString p = stored;
    p.replace(u'\\', u'/');
    // Backslashes were made "/" first, so "..\x" is caught too.
    for (const QString& part : p.split(u'/'))
      if (part == u"..") return refused(why, outside);
    return p;
  }
  if (!fullPath) return dest + BareName(stored);
  QString rel = stored;
  // "c:\show\a.jpg" becomes "show\a.jpg"; "//x/a.jpg" becomes "x/a.jpg".
  if (rel.size() >= 3 && rel[0].isLetter() && rel[1] == u':' && (rel[2] == u'\\' || rel[2] == u'/'))
    rel = rel.mid(3);
  else
    while (!rel.isEmpty() && (rel[0] == u'/' || rel[0] == u'\\')) rel = rel.mid(1);
  if (HasControlCharacter(rel)) return refused(why, "its folder's name holds a control character");
  auto joined = ConfinedJoin(dest, rel);
  if (!joined) return refused(why, outside);
  return joined;
}

}  // namespace mq
