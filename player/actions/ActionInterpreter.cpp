/*
 * Turns action texts of the form NAME(params) into calls on an IActionHost. RunAction splits the
 * text with ParseActionText, drops unknown verbs and those the screen-saver dialect excludes,
 * trims the parameters, expands their macros and hands them to runVerb. Verbs that name a file go
 * through showFile, which keeps only the bare name inside the show's image folder. depth_ counts
 * nested RunAction calls (scripts, host callbacks that run actions), and rng_ supplies the random
 * macros. RunActionReported wraps RunAction and turns any exception into one error box.
 */
#include "player/actions/ActionInterpreter.h"

#include "imaging/PlatformGraphics.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/TextFile.h"
#include "player/actions/CommaText.h"
#include "player/actions/ExtractLibrary.h"
#include "platform/FolderTargets.h"
#include "player/actions/uTools.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPainter>
#include <climits>
#include <vector>

namespace mq {

namespace {

// Every code unit up to and including the space counts, so tabs, line breaks and other control
// characters are blanks too.
bool isBlank(QChar c) { return c.unicode() <= u' '; }

EActionError notAnInteger(const QString& s) {
  return EActionError(QStringLiteral("\"%1\" is not a valid integer value").arg(s));
}

// Throws instead of defaulting, so a bad coordinate in IMAGE_PAINT or POPUP leaves RunAction as
// EActionError.
int itemInteger(const QString& s) {
  const std::optional<int> v = ParseDecimal(s);
  if (!v) throw notAnInteger(s);
  return *v;
}

// Keeps the nesting count right whichever way an action leaves.
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
};

// Each enumerator indexes kMacros and macroValue; mCount is the array length and the end of the
// expansion loop.
enum Macro {
  mThisTemp, mWindows, mWindow, mSystem, mTempDir, mUsername, mComputerName, mRandomFile,
  mRandomIDX, mRandomX, mRandomY, mRandomIX, mRandomIY, mRoot, mThis, mCount
};

// In the order of expansion. "%Window%" (the builder's spelling) goes with "%Windows%".
const char* const kMacros[mCount] = {
    "%ThisTemp%", "%Windows%", "%Window%",  "%System%",  "%TempDir%",  "%Username%", "%ComputerName%", "%RandomFile%",
    "%RandomIDX%", "%RandomX%", "%RandomY%", "%RandomIX%", "%RandomIY%", "%Root%",     "%This%"};

// A piece of a text being expanded: original text, or a macro's value that is
// never searched again.
struct Piece {
  QString text;
  bool original;
};

}  // namespace

QString TrimBlanks(const QString& s) {
  // Example: "\t JUMP(2) \r\n" gives "JUMP(2)"; an all-blank text gives "".
  qsizetype b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.mid(b, e - b);
}

std::optional<int> ParseDecimal(const QString& s) {
  qsizetype i = 0;
  bool negative = false;
  // A lone "+" or "-", like an empty text, has no digits and gives no value.
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  if (i >= s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + (c - u'0');
    // The bound is one above INT_MAX, so "-2147483648" passes here and is kept by the range check
    // below, while "2147483648" is rejected there.
    if (v > int64_t(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return std::nullopt;
  return int(v);
}

TParsedAction ParseActionText(const QString& text) {
  const qsizetype open = text.indexOf(u'(');
  if (open < 0) return {};
  TParsedAction a;
  // Upper-casing before trimming makes the verb match case-insensitive; blanks before "(" are
  // dropped.
  a.name = TrimBlanks(UpperAscii(text.left(open)));
  // Everything after "(" but as many characters as the name and the two
  // parentheses take: the text between them for NAME(params).
  const qsizetype count = text.size() - a.name.size() - 2;
  // The length comes from the name, not from searching for ")". Example: "JUMP(3)" has size 7 and
  // name size 4, so count is 1 and mid(5, 1) gives "3".
  a.rawParams = text.mid(open + 1, count < 0 ? 0 : count);
  return a;
}

const QStringList& ActionVerbs() {
  static const QStringList verbs = {
      "OPENURL", "PLAYWAV", "EXIT",  "XTRACT_IL", "TEXT",       "SHOWMESSAGE", "SETTITLE",
      "SETCAPTION", "CAPTION_POS", "SET_TIMER", "NEXT", "BACK", "ABOUT",   "STOP",
      "PLAY",    "IMAGE_LOAD", "IMAGE_CLEAR", "IMAGE_PAINT", "JUMP", "SHELL", "EXPLORER",
      "RUNSCRIPT", "POPUP", "SAVE_FILE", "BGMUSIC", "AUTORUN"};
  return verbs;
}

QString ResolveShowFile(const QString& folder, const QString& name) {
  const QString bare = BareName(name);
  const QString path = ShowFilePath(folder, bare);
  // An empty path means the argument names no file; an existing path needs no retry.
  if (path.isEmpty() || QFileInfo::exists(path)) return path;
  qsizetype e = bare.size();
  while (e > 0 && (bare[e - 1] == u' ' || bare[e - 1] == u'.')) --e;
  // Retries only when stripping removed something and left a name. Example: "pic.jpg.. " is tried
  // as "pic.jpg"; "..." would leave nothing and is not retried.
  if (e > 0 && e < bare.size()) {
    const QString found = FindFileCI(folder, bare.left(e));
    if (!found.isEmpty()) return found;
  }
  return path;
}

int TActionInterpreter::Random(int n) {
  // Zero or negative sizes, such as no slides or a null picture, give 0, which the random macros
  // then expand to.
  if (n <= 0) return 0;
  // rng_ yields 32-bit values. Example: n = 800 gives a number from 0 to 799.
  return int(rng_() % uint32_t(n));
}

QString TActionInterpreter::macroValue(int index) {
  switch (index) {
    case mThisTemp: return host_.ImgDir();
    case mWindows:
    case mWindow: return GetWindowsDir() + u'/';
    case mSystem: return GetSystemDir() + u'/';
    case mTempDir: return host_.TempFolder();
    case mUsername: return GetLogonUserName();
    case mComputerName: return GetLocalComputerName();
    case mRandomFile: {
      const int n = host_.SlideCount();
      // No slides gives an empty text rather than calling SlidePath.
      return n > 0 ? host_.SlidePath(Random(n)) : QString();
    }
    case mRandomIDX: return QString::number(Random(host_.SlideCount()));
    case mRandomX: return QString::number(Random(host_.ScreenSize().width()));
    case mRandomY: return QString::number(Random(host_.ScreenSize().height()));
    case mRandomIX: return QString::number(Random(host_.SlidePicture().width()));
    case mRandomIY: return QString::number(Random(host_.SlidePicture().height()));
    // These values are explorer switch lists that explorer() later takes apart.
    case mRoot: return QStringLiteral("/n,/e,/root,\"") + host_.ProgramFolder() + u'"';
    case mThis: return QStringLiteral("/n,/e,\"") + host_.ProgramFolder() + u'"';
  }
  return QString();
}

QString TActionInterpreter::ExpandMacros(const QString& text) {
  // The generator is re-seeded on every call, even when the text holds no macro.
  rng_.seed(TickCount());
  if (!text.contains(u'%')) return text;
  std::vector<Piece> pieces{{text, true}};
  // Macros are replaced one at a time, in kMacros order, across all pieces.
  for (int m = 0; m < mCount; ++m) {
    const QString macro = QString::fromLatin1(kMacros[m]);
    bool occurs = false;
    for (const Piece& p : pieces)
      if (p.original && p.text.contains(macro, Qt::CaseInsensitive)) occurs = true;
    // macroValue runs only for a macro that is present, so host queries and random draws happen
    // only when needed.
    if (!occurs) continue;
    const QString value = macroValue(m);
    std::vector<Piece> next;
    for (const Piece& p : pieces) {
      if (!p.original) {
        next.push_back(p);
        continue;
      }
      qsizetype from = 0;
      for (;;) {
        const qsizetype at = p.text.indexOf(macro, from, Qt::CaseInsensitive);
        if (at < 0) break;
        // Text between matches becomes its own original piece; empty stretches are not added.
        if (at > from) next.push_back({p.text.mid(from, at - from), true});
        // Example: "a%TempDir%b" becomes [a][/tmp/ (not original)][b]. A later macro spelled
        // inside "/tmp/" is never replaced.
        next.push_back({value, false});
        from = at + macro.size();
      }
      if (from < p.text.size()) next.push_back({p.text.mid(from), true});
    }
    pieces.swap(next);
  }
  QString out;
  for (const Piece& p : pieces) out += p.text;
  return out;
}

QString TActionInterpreter::ParameterText(const QString& text) {
  return ExpandMacros(TrimBlanks(ParseActionText(text).rawParams));
}

void TActionInterpreter::RunAction(const QString& text) {
  if (text.isEmpty()) return;
  const TParsedAction a = ParseActionText(text);
  // Texts without "(" or with an unknown verb do nothing and raise no error.
  if (a.name.isEmpty() || !ActionVerbs().contains(a.name)) return;
  // The screen-saver dialect skips the navigation and play-control verbs.
  if (dialect_ == TActionDialect::ScreenSaver &&
      (a.name == u"NEXT" || a.name == u"BACK" || a.name == u"ABOUT" || a.name == u"STOP" || a.name == u"PLAY"))
    return;
  // The check comes before the guard, so a rejected action does not raise depth_.
  if (depth_ >= kMaxActionDepth)
    throw EActionError(QStringLiteral("Actions nested more than %1 deep: \"%2\" was not run").arg(kMaxActionDepth).arg(text));
  DepthGuard guard(depth_);
  runVerb(a.name, ExpandMacros(TrimBlanks(a.rawParams)));
}

bool TActionInterpreter::RunActionReported(const QString& text) {
  try {
    RunAction(text);
    return true;
  } catch (const EActionError& e) {
    // Exceptions are caught from most to least specific; each shows one box and leads to a false
    // return.
    ShowErrorBox(VisibleControls(e.message()), host_.DialogParent());
  } catch (const std::exception& e) {
    ShowErrorBox(VisibleControls(QString::fromLocal8Bit(e.what())), host_.DialogParent());
  } catch (...) {
    ShowErrorBox(VisibleControls(QStringLiteral("The action \"%1\" failed").arg(text)), host_.DialogParent());
  }
  return false;
}

QString TActionInterpreter::showFile(const QString& name) const { return ResolveShowFile(host_.ImgDir(), name); }

namespace {
EActionError cannotOpen(const QString& name) {
  return EActionError(QStringLiteral("Cannot open file \"%1\".").arg(VisibleControls(name)));
}
}  // namespace

QString TActionInterpreter::neededShowFile(const QString& name) const {
  const QString path = showFile(name);
  if (path.isEmpty()) throw cannotOpen(name);
  return path;
}

void TActionInterpreter::runVerb(const QString& name, const QString& params) {
  const bool saver = dialect_ == TActionDialect::ScreenSaver;
  if (name == u"OPENURL" || name == u"SHELL") {
    // Opened or started by the launcher: a program gets no shell string.
    if (!params.isEmpty()) ShellOpen(params);
  } else if (name == u"PLAYWAV") {
    // A wave the host cannot play gives only a beep.
    if (!host_.PlayWave(showFile(params))) Dialogs().Beep();
  } else if (name == u"EXIT") {
    host_.Exit();
  } else if (name == u"XTRACT_IL") {
    // Every exception from extraction is dropped; ExtractLibraryTo shows its own box for archive
    // faults.
    try {
      ExtractLibraryTo(showFile(params));
    } catch (const std::exception&) {
    }
  } else if (name == u"TEXT") {
    if (saver) return;
    // The slide timer is paused while the text window is open and switched back on only after it
    // returns true.
    host_.SetTimerEnabled(false);
    QString error;
    if (!host_.ShowTextWindow(neededShowFile(params), &error)) throw EActionError(error);
    host_.SetTimerEnabled(true);
  } else if (name == u"SHOWMESSAGE") {
    Dialogs().Message(host_.DialogParent(), host_.ShowCaption(), params, MsgType::Custom, mbOK);
  } else if (name == u"SETTITLE") {
    host_.SetTitle(params);
  } else if (name == u"SETCAPTION") {
    host_.SetCaptionText(params);
  } else if (name == u"CAPTION_POS") {
    host_.SetCaptionAtBottom(LowerAscii(params) == u"bottom");
  } else if (name == u"SET_TIMER") {
    // Example: "abc" with a show speed of 5 gives 5000 ms; "-3" is clamped to 0; the upper clamp
    // keeps seconds * 1000 within int.
    int seconds = ParseDecimal(params).value_or(host_.ShowSpeed());
    seconds = std::clamp(seconds, 0, INT_MAX / 1000);
    host_.SetTimerInterval(seconds * 1000);
  } else if (name == u"NEXT") {
    host_.Forward();
  } else if (name == u"BACK") {
    host_.Back();
  } else if (name == u"ABOUT") {
    host_.About();
  } else if (name == u"STOP") {
    host_.SetTimerEnabled(false);
    host_.SetAutoPlay(false);
    host_.SetPlayButtonImage(2);
  } else if (name == u"PLAY") {
    host_.SetTimerEnabled(true);
    host_.SetAutoPlay(true);
    host_.SetPlayButtonImage(3);
  } else if (name == u"IMAGE_LOAD") {
    QString error;
    // Only a picture of the show's own folder: the text never reaches a file outside it.
    if (!host_.LoadSlidePicture(neededShowFile(params), &error)) throw EActionError(error);
  } else if (name == u"IMAGE_CLEAR") {
    host_.ClearSlide();
  } else if (name == u"IMAGE_PAINT") {
    imagePaint(SplitParameterItems(params));
  } else if (name == u"JUMP") {
    // Failures here are ignored, a failing OnLoad of the new slide included.
    try {
      // The current slide is stopped and cleared even when the index below turns out invalid.
      host_.StopAndClearSlide();
    } catch (const std::exception&) {
    }
    const std::optional<int> n = ParseDecimal(params);
    // Only an index from 0 to SlideCount() - 1 shows a slide; any other index leaves the cleared
    // slide.
    if (n && *n >= 0 && *n < host_.SlideCount()) {
      try {
        host_.ShowSlideAt(*n);
      } catch (const std::exception&) {
      }
    }
  } else if (name == u"EXPLORER") {
    explorer(params);
  } else if (name == u"RUNSCRIPT") {
    RunScriptFile(neededShowFile(params));
  } else if (name == u"POPUP") {
    if (saver) return;
    popup(SplitParameterItems(params));
  } else if (name == u"SAVE_FILE") {
    try {
      saveFile(params);
    } catch (const std::exception&) {
    }
  } else if (name == u"BGMUSIC") {
    try {
      const QStringList items = SplitParameterItems(params);
      if (items.isEmpty()) return;
      const QString word = LowerAscii(items[0]);
      if (word == u"stop") {
        host_.MusicStop();
      } else if (word == u"play" || word == u"start") {
        host_.MusicPlay();
      } else if (word == u"load" && items.size() >= 2) {
        // The trailing blank from JoinItemsWithBlanks reaches showFile, whose ResolveShowFile
        // retries without it when the name as written is missing.
        host_.MusicLoad(showFile(JoinItemsWithBlanks(items, 1)));
      }
    } catch (const std::exception&) {
    }
  } else if (name == u"AUTORUN") {
    if (saver) return;
    const QString word = UpperAscii(params);
    // Case-insensitive; any other word, the empty one included, turns auto-play off.
    host_.SetAutoPlay(word == u"ON" || word == u"YES");
  }
}

void TActionInterpreter::imagePaint(const QStringList& items) {
  // One item or none is ignored; exactly two (coordinates without a file) is an error.
  if (items.size() < 2) return;
  if (items.size() == 2) throw EActionError(QStringLiteral("IMAGE_PAINT needs x, y and a picture file"));
  const int x = itemInteger(items[0]);
  const int y = itemInteger(items[1]);
  const QString name = TrimBlanks(JoinItemsWithBlanks(items, 2));

  const QImage slide = host_.SlidePicture();
  // The slide is flattened onto a black RGB32 canvas of the same size, so transparent areas become
  // black. A null slide gives a null canvas, and nothing is drawn on it.
  QImage canvas(slide.size(), QImage::Format_RGB32);
  if (!canvas.isNull()) {
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    p.drawImage(0, 0, slide);
  }
  const QString ext = LowerAscii(ExtractFileExt(name));
  QByteArray format;
  if (ext == u".bmp") format = "bmp";
  else if (ext == u".jpg" || ext == u".jpeg") format = "jpeg";
  else if (ext == u".png") format = "png";
  // A name with another extension loads no overlay, but the flattened canvas is still stored
  // below.
  if (!format.isEmpty()) {
    const QString path = neededShowFile(name);
    QFile file(path);
    QImage overlay;
    QString why;
    if (!file.open(QIODevice::ReadOnly)) why = file.errorString();
    else ReadQtPicture(file, format.constData(), overlay, &why);
    if (overlay.isNull())
      throw EActionError(QStringLiteral("Cannot load picture \"%1\": %2").arg(VisibleControls(path), why));
    if (!canvas.isNull()) {
      QPainter p(&canvas);
      // Example: items "10", "20", "logo.png" draw logo.png with its top-left corner at (10, 20)
      // on the slide.
      p.drawImage(x, y, overlay);
    }
  }
  host_.SetSlidePicture(canvas);
}

void TActionInterpreter::popup(const QStringList& items) {
  // Fewer than five items are ignored; exactly five means the picture file is missing.
  if (items.size() < 5) return;
  if (items.size() == 5) throw EActionError(QStringLiteral("POPUP needs top, left, width, height, border and a picture file"));
  const int top = itemInteger(items[0]);
  const int left = itemInteger(items[1]);
  const int width = itemInteger(items[2]);
  const int height = itemInteger(items[3]);
  const QString border = items[4];
  // Item 4 passes to the host as written; items 5 and on are joined and trimmed to form the file
  // name.
  host_.ShowPopup(top, left, width, height, border, showFile(TrimBlanks(JoinItemsWithBlanks(items, 5))));
}

void TActionInterpreter::saveFile(const QString& name) {
  const QString folder = Dialogs().BrowseFolder(host_.DialogParent(), QString(), QString());
  // Cancelling the folder dialog ends the save quietly.
  if (folder.isEmpty()) return;
  // Only the bare name lands in the chosen folder, whatever the text says.
  const QString bare = BareName(name);
  // A name that is not a plain file name (per IsPlainFileName) is refused before any file is
  // touched.
  if (!IsPlainFileName(bare)) return;
  const QString source = showFile(name);
  // The copy needs an existing regular file in the show's folder.
  if (!QFileInfo(source).isFile()) return;
  // A file of that name in the folder is replaced only after the user's yes;
  // No copies the show's file beside it under a numbered name.
  TFolderWriteNotes notes;
  TFolderTargets targets(folder,
                         ReplaceQuestion(host_.DialogParent(), QStringLiteral("the show's file"),
                                         QStringLiteral("copies the show's file")),
                         notes);
  QString target = IncludeTrailingSlash(folder) + bare;
  if (SameFile(source, target)) return;  // the show's own folder holds it already
  bool copy = true;
  // Whether the copy happens is left to Decide and the user's answer.
  targets.Decide(target, copy);
  if (copy) CopyFileAtomic(source, target);
}

void TActionInterpreter::explorer(const QString& params) {
  // The folder-view switches of the show's explorer texts ("/n,/e,/root,"dir"")
  // pick what to open; the folder itself opens through the desktop.
  QStringList parts;
  QString cur;
  bool quoted = false;
  for (QChar c : params) {
    // Quotes toggle a flag and are dropped. Example: /n,/e,/root,"/a,b" gives "/n", "/e", "/root"
    // and "/a,b".
    if (c == u'"') quoted = !quoted;
    else if (c == u',' && !quoted) {
      parts << TrimBlanks(cur);
      cur.clear();
    } else cur += c;
  }
  parts << TrimBlanks(cur);
  QString target;
  bool select = false;
  for (const QString& p : parts) {
    const QString l = LowerAscii(p);
    // Switches are skipped; the last non-empty other part is the target.
    if (l == u"/n" || l == u"/e" || l == u"/root") continue;
    if (l == u"/select") {
      select = true;
      continue;
    }
    if (!p.isEmpty()) target = p;
  }
  // With no target the home folder opens; with /select the target's containing folder opens.
  if (target.isEmpty()) target = QDir::homePath();
  else if (select) target = QFileInfo(target).absolutePath();
  Launcher().OpenDocument(target);
}

void TActionInterpreter::RunScriptFile(const QString& path) {
  // A path that is not a regular file, or whose text cannot be read, fails as "Cannot open file".
  const std::optional<QString> text = QFileInfo(path).isFile() ? ReadTextFile(path) : std::nullopt;
  if (!text) throw cannotOpen(path);
  for (const QString& line : SplitLines(*text)) {
    // Lines with a colon are skipped whole, not run.
    if (line.contains(u':')) continue;
    // Each line goes through RunAction, so nesting is counted and unknown lines do nothing. A
    // throwing line stops the rest of the script.
    RunAction(TrimBlanks(line));
  }
}

void TActionInterpreter::ExtractLibraryTo(const QString& archivePath) {
  const QString folder = Dialogs().BrowseFolder(host_.DialogParent(), QString(), QString());
  if (folder.isEmpty()) return;
  // A fault the archive reports is told in one box; anything else that
  // fails here is ignored, as every failure of XTRACT_IL is.
  QString error;
  const TAskReplaceFn ask = ReplaceQuestion(host_.DialogParent(), QStringLiteral("the library's file"),
                                            QStringLiteral("extracts the library's file"));
  // Only a failure with a non-empty message is shown; a failure with an empty message shows
  // nothing.
  if (!RestoreImageLibrary(archivePath, IncludeTrailingSlash(folder), &error, ask) && !error.isEmpty())
    ShowErrorBox(VisibleControls(error), host_.DialogParent());
}

}  // namespace mq
