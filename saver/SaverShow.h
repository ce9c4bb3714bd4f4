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

// One entry of the slide list: full path, options row, caption, transition and interval texts.
struct SaverSlide {
  QString path;
  int row = 0;
  QString caption, transition, interval;
};

// Rows 0 to number + 1 of section "F" whose file is no sound or text kind
// (a substring test of the dotted, lower-cased extension), each with the path
// of its file as the show folder holds it (the folder is read once for every
// name). extractDir ends with "/". A show of more rows naming files than
// options::kMaxSlides gathers nothing and sets refusal to a text saying so.
std::vector<SaverSlide> GatherSaverSlides(const TBigIniFile& ini, const QString& extractDir, int number,
                                          QString* refusal = nullptr);

// Whether data (the show archive) follows the program image of programFile.
bool ShowFollows(const QString& programFile);

// The window colour: one of the sixteen names, "$00BBGGRR", else the design colour.
TColor SaverColorFromText(const QString& lowerCased, TColor designColor);

}  // namespace mq::saver
