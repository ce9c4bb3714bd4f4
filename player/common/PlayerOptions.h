#pragma once
// The show options as the CD front-end player reads them from "Options.ini",
// with the player's own defaults, and the small rules that turn option texts
// into window settings.
#include "platform/BigIni.h"
#include "platform/Colors.h"
#include "player/common/ShowStyles.h"

#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace mq::player {

// Upper bounds for counts read from the options file before they size a loop.
constexpr int kMaxRegions = 10000;
constexpr int kMaxMusicTracks = 10000;

// Design colour of the main window, its slide area and its caption strip.
constexpr TColor kDesignColor = 0xFF7575;

// The maker, where a show names no author and no web site of its own: the
// player knows no web address to give.
inline const QString kMaker = QStringLiteral("Movra Quindle");

struct TOptionsRec {
  QString Caption = QStringLiteral("Untitled Slide Show");
  QString OwnerWebSite = kMaker;
  QString BookTitle = QStringLiteral("Untitled Slide Show");
  QString BookAuthor = kMaker;
  QString CopyrightOwner = QStringLiteral("Copyright (c) 2002. All rights reserved.");
  QString Set = QStringLiteral("Unknown");
  QString BGColor;  // lower-cased
  QString Font;
  QString FormStyle = QStringLiteral("normal");        // lower-cased
  QString WindowState = QStringLiteral("wsnormal");    // lower-cased
  QString Root = QStringLiteral("c:\\");
  QString fname = QStringLiteral("unknown");
  QString BGMusic;                                     // file-name part
  QString CaptionStyle = QStringLiteral("cswind");     // lower-cased
  QString CaptionPosition = QStringLiteral("cptop");   // lower-cased
  bool CaptionsVisible = true;
  bool ScreenCenter = false;
  bool AlwaysOnTop = false;
  bool AutoRun = true;
  int ShowSpeed = 5;
  int FormWidth = 800;
  int FormHeight = 600;
  int Top = 0;
  int Left = 0;
  int Transition = 0;
  bool StretchToWindowSize = false;
  bool CenterInWindow = false;
  bool FullScreen = false;
  bool RandomTransition = false;
  bool HideTools = false;
  // Whether background music may play (the screen saver's user setting;
  // the BGMUSIC action plays whatever it says).
  bool MusicAllowed = true;
};

// Section "O" with the player's defaults.
TOptionsRec ReadShowOptions(const TBigIniFile& ini);

using mq::CaptionStyleFromText;
using mq::TCaptionStyle;

enum class TBorder { Keep, Single, Dialog, None, Sizeable };
// Main window: "single", "dialog", "none", "normal" (sizeable); else Keep.
TBorder BorderFromText(const QString& text);

enum class TWindowState { Normal, Minimized, Maximized };
TWindowState WindowStateFromText(const QString& text);

// Raised for a failure that the player reports as the failure's text.
class PlayerError : public std::runtime_error {
 public:
  explicit PlayerError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The window colour for a lower-cased BGColor: one of the sixteen names, ""
// black, "$..." hexadecimal (PlayerError when it is no number), anything else
// the design colour.
TColor ShowColorFromText(const QString& text);

using mq::StyleForTransition;

// One slide of the show: its full path and the options row it stands under.
struct TSlideEntry {
  QString path;
  int row = 0;
};

// The file kinds that are no slides (a substring test with the dotted,
// lower-cased extension).
inline const QString kSkippedKinds = QStringLiteral(".rtf .wav .mid .midi .mp3 .rmi .txt .qsa .swf .qlx");

// Rows 0 to number + 1 of section "F" that are slides: not empty, not of a
// skipped kind (skippedKinds), and, where honourIgnore, with an "Ignore"
// entry other than "yes" (missing counts as "yes"). imgDir ends with "/"; it
// is read once for every name. A show of more rows naming files than
// options::kMaxSlides is refused (PlayerError, saying so; the text names the
// show as place, by default "the show in <imgDir>").
std::vector<TSlideEntry> GatherSlides(const TBigIniFile& ini, const QString& imgDir, int number,
                                      const QString& skippedKinds = kSkippedKinds, bool honourIgnore = true,
                                      const QString& place = QString());

}  // namespace mq::player
