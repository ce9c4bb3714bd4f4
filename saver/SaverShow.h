#pragma once
// What the screen saver's show reads from its options, without widgets.
#include "platform/BigIni.h"
#include "platform/Colors.h"
#include "saver/SaverSettings.h"

#include <QString>
#include <vector>

namespace mq::saver {

// The show settings after the per-user values have taken their place.
struct SaverShowSettings {
  QString Caption, BookTitle, Font, CaptionStyle, CaptionPosition;  // the last two lower-cased
  bool CaptionsVisible = true;
  int ShowSpeed = 1;
  int Transition = 129;
  int TransitionSpeed = 4;
  bool StretchToWindowSize = false, CenterInWindow = false, FullScreen = false;
  QString BGColor;  // lower-cased
  QString Background;
  bool RandomPlay = false;
  bool MusicAllowed = true;
};
SaverShowSettings ReadSaverShowSettings(const TBigIniFile& ini, const SaverOptions& user);

// Whether data (the show archive) follows the program image of programFile.
bool ShowFollows(const QString& programFile);

// The window colour: one of the sixteen names, "$00BBGGRR", else the design colour.
TColor SaverColorFromText(const QString& lowerCased, TColor designColor);

}  // namespace mq::saver
