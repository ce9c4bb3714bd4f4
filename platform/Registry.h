#pragma once
// The current user's registry, kept as one INI file per key path below
// $XDG_CONFIG_HOME/Orbenware/: the key "Software\Orbenware\QSA" is the file
// Orbenware/QSA.ini, "Software\Orbenware\Kestrow\Tips" Orbenware/Kestrow/Tips.ini.
// Sections and value names are the callers' own. Every write reaches the disk.
#include "platform/BigIni.h"

#include <QString>

namespace mq {

class TRegSettings {
 public:
  explicit TRegSettings(const QString& keyPath);

  // The INI file that holds the key ("" when the key path cannot be mapped).
  const QString& FilePath() const { return path_; }
  static QString FileForKey(const QString& keyPath);

  QString ReadString(const QString& section, const QString& name, const QString& def) const;
  int ReadInteger(const QString& section, const QString& name, int def) const;
  bool ReadBool(const QString& section, const QString& name, bool def) const;
  bool WriteString(const QString& section, const QString& name, const QString& value);
  bool WriteInteger(const QString& section, const QString& name, int value);
  bool WriteBool(const QString& section, const QString& name, bool value);
  bool ValueExists(const QString& section, const QString& name) const;
  bool EraseSection(const QString& section);
  bool DeleteValue(const QString& section, const QString& name);
  QStringList ReadSection(const QString& section) const;
  TBigIniFile& Ini() { return ini_; }

 private:
  bool save();
  QString path_;
  TBigIniFile ini_;
};

}  // namespace mq
