/*
 * Merges a show's own settings from section O of its ini file with the user's saver options, turns
 * a colour text into a TColor, and tells whether a show is appended to a program file.
 */
#include "saver/SaverShow.h"

#include "platform/ElfImage.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "showoptions/ShowOptions.h"

#include <QFileInfo>

namespace mq::saver {

namespace {
const QString O = QStringLiteral("O");
}  // namespace

SaverShowSettings ReadSaverShowSettings(const TBigIniFile& ini, const SaverOptions& user) {
  SaverShowSettings s;
  s.Caption = ini.ReadString(O, "Caption", "Untitled Slide Show");
  s.BookTitle = ini.ReadString(O, "BookTitle", "Untitled Slide Show");
  s.TransitionSpeed = ini.ReadInteger(O, "TransitionSpeed", 4);
  s.StretchToWindowSize = ini.ReadBool(O, "StretchToWindowSize", false);
  s.CenterInWindow = ini.ReadBool(O, "CenterInWindow", false);
  s.FullScreen = ini.ReadBool(O, "FullScreen", false);
  s.Font = ini.ReadString(O, "Font", "Arial");
  // Style and position are kept lower-cased, so "csWind" in the file arrives as "cswind".
  s.CaptionStyle = LowerAscii(ini.ReadString(O, "CaptionStyle", "cswind"));
  s.CaptionPosition = LowerAscii(ini.ReadString(O, "CaptionPosition", "cptop"));
  s.Background = ini.ReadString(O, "Background", QString());
  s.RandomPlay = ini.ReadBool(O, "RandomPlay", false);
  // The user's own settings always take the place of the show's.
  s.CaptionsVisible = user.ShowCaptions;
  s.MusicAllowed = user.BGMusic;
  s.ShowSpeed = user.ShowSpeed;
  s.BGColor = LowerAscii(user.BGColor);
  s.Transition = user.Transition;
  return s;
}

TColor SaverColorFromText(const QString& text, TColor designColor) {
  // A known colour name wins. Otherwise text starting with "$" is parsed whole and only its low 24
  // bits count, so 0x12345678 gives 0x345678; any other text gives designColor.
  if (auto named = ColorFromName(text)) return *named;
  if (text.startsWith(u'$')) {
    if (auto n = ParseInt(text)) return TColor(uint32_t(*n)) & 0xFFFFFF;
  }
  return designColor;
}

bool ShowFollows(const QString& programFile) {
  const qint64 end = ExecutableImageEnd(programFile);
  // Data follows only when the file is longer than its executable image; an image end of zero or
  // less gives false.
  return end > 0 && QFileInfo(programFile).size() > end;
}

}  // namespace mq::saver
