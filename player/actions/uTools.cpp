/*
 * Queries the platform for the temporary folder, the user name and the computer name, and returns
 * an empty string for any value over its length limit. It also returns two fixed folders and does
 * a case-insensitive replacement of the first or every match.
 */
#include "player/actions/uTools.h"

#include "platform/System.h"

namespace mq {

namespace {
// A value exactly maxLength long passes; one character more gives an empty string.
QString limited(const QString& s, int maxLength) { return s.size() > maxLength ? QString() : s; }
}  // namespace

QString GetTempDir() { return limited(TempDir(), kMaxPathLength); }
QString GetLogonUserName() { return limited(UserName(), kMaxUserNameLength); }
QString GetLocalComputerName() { return limited(ComputerName(), kMaxComputerNameLength); }
QString GetSystemDir() { return QStringLiteral("/usr/bin"); }
QString GetWindowsDir() { return QStringLiteral("/usr/share"); }

QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement, unsigned flags) {
  if (pattern.isEmpty()) return text;
  QString result;
  qsizetype from = 0;
  while (from < text.size()) {
    // Each search resumes in the original text past the last match, so inserted text is never
    // rescanned. For example, "aAa" with pattern "a", replacement "aa" and rfReplaceAll gives
    // "aaaaaa".
    const qsizetype at = text.indexOf(pattern, from, Qt::CaseInsensitive);
    if (at < 0) break;
    result += QStringView(text).mid(from, at - from);
    result += replacement;
    from = at + pattern.size();
    if (!(flags & rfReplaceAll)) break;
  }
  // Appends the rest after the last match, or the whole text when nothing matched.
  result += QStringView(text).mid(from);
  return result;
}

}  // namespace mq
