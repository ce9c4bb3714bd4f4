#pragma once
// The screen saver's command line and its per-user settings.
#include <QString>
#include <QStringList>

namespace mq::saver {

enum class SaverMode { Settings, Preview, Show, Nothing };

// What a start with these arguments (the program's own path excluded) asks
// for: no argument opens the settings; otherwise the arguments are joined,
// each after a blank, lower-cased, and searched for "/c", "/p", "/s" in that
// order; none of them ends the program.
SaverMode ModeFromArguments(const QStringList& args);

// The five values each compiled screen saver keeps for the current user,
// under a key named after its own file name.
struct SaverOptions {
  bool ShowCaptions = true;
  bool BGMusic = true;
  int ShowSpeed = 1;
  QString BGColor = QStringLiteral("Black");
  int Transition = 129;
};

// The registry key path of a program file's settings ("show.scr" ->
// "Software\Orbenware\Software\Orbenware\MovraQuindle\show.scr\"); the values
// lie in its sub-key "Options".
QString SettingsKeyFor(const QString& programFile);

// Absent values, and texts that are no integer, give the defaults.
SaverOptions LoadSaverOptions(const QString& programFile);
bool SaveSaverOptions(const QString& programFile, const SaverOptions& o);

}  // namespace mq::saver
