/*
 * Reads section "O" of the options file into a TOptionsRec and turns option texts into a window
 * border, a window state and a colour. GatherSlides builds the slide list. It takes the rows of
 * section "F" that name files, drops rows of skipped kinds, ignored rows and names the show folder
 * lacks, and keeps each remaining file's full path with its row. A show with too many file rows
 * throws PlayerError before the folder is read.
 */
#include "player/common/PlayerOptions.h"

#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "showoptions/ShowOptions.h"

#include <QDir>

#include <algorithm>

namespace mq::player {

namespace {
const QString O = QStringLiteral("O");
}

TOptionsRec ReadShowOptions(const TBigIniFile& ini) {
  TOptionsRec r;
  auto s = [&](const char* key, const QString& def) { return ini.ReadString(O, QLatin1String(key), def); };
  auto i = [&](const char* key, int def) { return ini.ReadInteger(O, QLatin1String(key), def); };
  auto b = [&](const char* key, bool def) { return ini.ReadBool(O, QLatin1String(key), def); };
  // Each read passes the field's own initial value as the default, so a missing key leaves the
  // record's default in place.
  r.Caption = s("Caption", r.Caption);
  r.OwnerWebSite = s("OwnerWebSite", r.OwnerWebSite);
  r.BookTitle = s("BookTitle", r.BookTitle);
  r.BookAuthor = s("BookAuthor", r.BookAuthor);
  r.CopyrightOwner = s("CopyrightOwner", r.CopyrightOwner);
  r.Set = s("Set", r.Set);
  // Stored lower-cased, so later comparisons against lower-case texts match whatever case the file
  // used.
  r.BGColor = LowerAscii(s("BGColor", r.BGColor));
  r.Font = s("Font", r.Font);
  r.FormStyle = LowerAscii(s("FormStyle", r.FormStyle));
  r.WindowState = LowerAscii(s("WindowState", r.WindowState));
  r.Root = s("Root", r.Root);
  r.fname = s("fname", r.fname);
  r.BGMusic = BareName(s("BGMusic", r.BGMusic));
  r.CaptionStyle = LowerAscii(s("CaptionStyle", r.CaptionStyle));
  r.CaptionPosition = LowerAscii(s("CaptionPosition", r.CaptionPosition));
  r.CaptionsVisible = b("CaptionsVisible", r.CaptionsVisible);
  r.ScreenCenter = b("ScreenCenter", r.ScreenCenter);
  r.AlwaysOnTop = b("AlwaysOnTop", r.AlwaysOnTop);
  r.AutoRun = b("AutoRun", r.AutoRun);
  r.ShowSpeed = i("ShowSpeed", r.ShowSpeed);
  r.FormWidth = i("FormWidth", r.FormWidth);
  r.FormHeight = i("FormHeight", r.FormHeight);
  r.Top = i("Top", r.Top);
  r.Left = i("Left", r.Left);
  r.Transition = i("Transition", r.Transition);
  r.StretchToWindowSize = b("StretchToWindowSize", r.StretchToWindowSize);
  r.CenterInWindow = b("CenterInWindow", r.CenterInWindow);
  r.FullScreen = b("FullScreen", r.FullScreen);
  // Derived from Transition rather than read from a key of its own, so it must follow the
  // Transition read; a Transition equal to options::kTransitionRandom sets it.
  r.RandomTransition = r.Transition == options::kTransitionRandom;
  r.HideTools = b("HideTools", r.HideTools);
  return r;
}

TBorder BorderFromText(const QString& text) {
  const QString t = LowerAscii(text);
  if (t == u"single") return TBorder::Single;
  if (t == u"dialog") return TBorder::Dialog;
  if (t == u"none") return TBorder::None;
  if (t == u"normal") return TBorder::Sizeable;
  // Any other text, the empty one included, leaves the border as the window has it.
  return TBorder::Keep;
}

TWindowState WindowStateFromText(const QString& text) {
  const QString t = LowerAscii(text);
  if (t == u"wsminimized") return TWindowState::Minimized;
  if (t == u"wsmaximized") return TWindowState::Maximized;
  return TWindowState::Normal;
}

TColor ShowColorFromText(const QString& text) {
  // Empty goes to black before the name lookup, which it would otherwise fail.
  if (text.isEmpty()) return clBlack;
  if (auto c = ColorFromName(text)) return *c;
  if (text.startsWith(u'$')) {
    const auto v = ParseInt(text);
    // A "$" text that ParseInt cannot read is an error rather than the design colour.
    if (!v) throw PlayerError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return TColor(*v);
  }
  return kDesignColor;
}

std::vector<TSlideEntry> GatherSlides(const TBigIniFile& ini, const QString& imgDir, int number,
                                      const QString& skippedKinds, bool honourIgnore, const QString& place) {
  // Widened before adding 1, so a number at the int maximum does not overflow.
  const std::vector<int> rows = options::FileRows(ini, qint64(number) + 1);
  const QString tooMany = options::TooManySlidesText(qsizetype(rows.size()));
  if (!tooMany.isEmpty()) {
    const QString where = !place.isEmpty()
                              ? place
                              : QStringLiteral("the show in %1").arg(QDir::toNativeSeparators(QDir::cleanPath(imgDir)));
    // The first letter is upper-cased so the place can open the sentence: "the show in D:\x"
    // becomes "The show in D:\x".
    throw PlayerError(QStringLiteral("%1 %2.").arg(where.left(1).toUpper() + where.mid(1), tooMany));
  }
  // The show folder is read once: every row's name is looked up in it.
  const TFolderIndex folder(imgDir);
  std::vector<TSlideEntry> list;
  list.reserve(rows.size());
  for (int n : rows) {
    const QString key = QString::number(n);
    const QString f = ini.ReadString(QStringLiteral("F"), key, QString());
    const QString e = LowerAscii(ExtractFileExt(f));
    // The dotted, lower-cased extension is looked up as a substring, so ".WAV" matches ".wav"; a
    // name without an extension is never skipped here.
    if (!e.isEmpty() && skippedKinds.contains(e)) continue;
    // A missing Ignore entry reads as "yes", so with honourIgnore a row needs an explicit entry
    // other than "yes" to count.
    if (honourIgnore && LowerAscii(ini.ReadString(QStringLiteral("Ignore"), key, QStringLiteral("yes"))) == u"yes") continue;
    // The file as it lies in the show folder, whatever the case of its name.
    const QString path = ShowFilePath(folder, f);
    // Names not found in the folder are dropped silently; the kept entries still carry their own
    // row numbers.
    if (path.isEmpty()) continue;
    list.push_back({path, n});
  }
  return list;
}

}  // namespace mq::player
