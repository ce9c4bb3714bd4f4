/*
 * Turns the screen saver's command line into a mode, and loads and stores its per-user options
 * under a key built from the program's file name; kOptions names the section that both loading and
 * saving use.
 */
#include "saver/SaverSettings.h"

#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace mq::saver {

SaverMode ModeFromArguments(const QStringList& args) {
  if (args.isEmpty()) return SaverMode::Settings;
  QString joined;
  for (const QString& a : args) joined += u' ' + a;
  joined = LowerAscii(joined);
  // Matching is by substring, so "/C:1234" (lower-cased to "/c:1234") asks for settings, and "/p
  // /s" gives Preview because "/p" is checked before "/s".
  if (joined.contains(QLatin1String("/c"))) return SaverMode::Settings;
  if (joined.contains(QLatin1String("/p"))) return SaverMode::Preview;
  if (joined.contains(QLatin1String("/s"))) return SaverMode::Show;
  return SaverMode::Nothing;
}

QString SettingsKeyFor(const QString& programFile) {
  return QStringLiteral("Software\\Orbenware\\Software\\Orbenware\\MovraQuindle\\") + BareName(programFile) +
         QStringLiteral("\\");
}

static const QString kOptions = QStringLiteral("Options");

SaverOptions LoadSaverOptions(const QString& programFile) {
  const TRegSettings reg(SettingsKeyFor(programFile));
  SaverOptions o;
  // Each read falls back to the value that a default SaverOptions already holds.
  o.ShowCaptions = reg.ReadBool(kOptions, "ShowCaptions", o.ShowCaptions);
  o.BGMusic = reg.ReadBool(kOptions, "BGMusic", o.BGMusic);
  o.ShowSpeed = reg.ReadInteger(kOptions, "ShowSpeed", o.ShowSpeed);
  o.BGColor = reg.ReadString(kOptions, "BGColor", o.BGColor);
  o.Transition = reg.ReadInteger(kOptions, "Transition", o.Transition);
  return o;
}

bool SaveSaverOptions(const QString& programFile, const SaverOptions& o) {
  TRegSettings reg(SettingsKeyFor(programFile));
  TBigIniFile& ini = reg.Ini();
  // Booleans are stored as "1" and "0"; only the last write, made through reg, gives the returned
  // result.
  ini.WriteString(kOptions, "ShowCaptions", o.ShowCaptions ? "1" : "0");
  ini.WriteString(kOptions, "BGMusic", o.BGMusic ? "1" : "0");
  ini.WriteString(kOptions, "ShowSpeed", QString::number(o.ShowSpeed));
  ini.WriteString(kOptions, "BGColor", o.BGColor);
  return reg.WriteString(kOptions, "Transition", QString::number(o.Transition));
}

}  // namespace mq::saver
