/*
 * Maps a backslash key path to an INI file under the user's configuration folder and hands every
 * read and write to a TBigIniFile built on that path. Reads only look at the INI object in memory.
 * Each write changes that object and then calls save(), which makes the file's folder and rewrites
 * the file.
 */
#include "platform/Registry.h"

#include "platform/FileOps.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace mq {

QString TRegSettings::FileForKey(const QString& keyPath) {
  QString rest = keyPath;
  // Backslashes become slashes and leading slashes are dropped, so "\Software\Orbenware\QSA"
  // becomes "Software/Orbenware/QSA". The prefix is then matched lower-cased and removed, which
  // leaves "QSA".
  rest.replace(u'\\', u'/');
  while (rest.startsWith(u'/')) rest.remove(0, 1);
  const QString prefix = QStringLiteral("software/orbenware/");
  if (LowerAscii(rest).startsWith(prefix)) rest = rest.mid(prefix.size());
  QStringList parts;
  for (const QString& p : rest.split(u'/', Qt::SkipEmptyParts)) {
    // One part that fails the check leaves the whole key unmapped, with an empty path, rather than
    // mapping only the parts that pass.
    if (!IsPlainFileName(p)) return QString();
    parts << p;
  }
  // A key that is empty, or is only the prefix, has no file either.
  if (parts.isEmpty()) return QString();
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return IncludeTrailingSlash(base) + QStringLiteral("Orbenware/") + parts.join(u'/') + QStringLiteral(".ini");
}

// path_ is declared before ini_, so it is set by the time ini_ is built from it.
TRegSettings::TRegSettings(const QString& keyPath) : path_(FileForKey(keyPath)), ini_(path_) {}

bool TRegSettings::save() {
  // With an unmapped key, writes still change the INI object in memory, but each one reports
  // false.
  if (path_.isEmpty()) return false;
  MakeFolderPath(QFileInfo(path_).absolutePath());
  return ini_.UpdateFile();
}

QString TRegSettings::ReadString(const QString& s, const QString& n, const QString& d) const {
  return ini_.ReadString(s, n, d);
}
int TRegSettings::ReadInteger(const QString& s, const QString& n, int d) const { return ini_.ReadInteger(s, n, d); }
bool TRegSettings::ReadBool(const QString& s, const QString& n, bool d) const { return ini_.ReadBool(s, n, d); }
bool TRegSettings::ValueExists(const QString& s, const QString& n) const { return ini_.ValueExists(s, n); }
QStringList TRegSettings::ReadSection(const QString& s) const { return ini_.ReadSection(s); }

bool TRegSettings::WriteString(const QString& s, const QString& n, const QString& v) {
  ini_.WriteString(s, n, v);
  return save();
}
bool TRegSettings::WriteInteger(const QString& s, const QString& n, int v) {
  ini_.WriteInteger(s, n, v);
  return save();
}
bool TRegSettings::WriteBool(const QString& s, const QString& n, bool v) {
  ini_.WriteBool(s, n, v);
  return save();
}
bool TRegSettings::EraseSection(const QString& s) {
  ini_.EraseSection(s);
  return save();
}
bool TRegSettings::DeleteValue(const QString& s, const QString& n) {
  ini_.DeleteKey(s, n);
  return save();
}

}  // namespace mq
