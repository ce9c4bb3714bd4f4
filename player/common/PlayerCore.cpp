/*
 * Runs a slide show from the show folder's options.ini through an IPlayerView that does all the
 * drawing, timing, video and music. Start-up reads the options, gathers the slides, starts the
 * first music track and runs the first tick. Each tick then shows the current slide, runs OnTimer,
 * advances the index and prefetches the next picture. The view reports back through SlideProgress,
 * SlideComplete, VideoNotify, MusicNotify and the mouse handlers. TLoopRules switch behaviour per
 * player, and running_, optionsOpen_ and closed_ gate the handlers after a failed start or Close.
 */
#include "player/common/PlayerCore.h"

#include "player/common/ShowStyles.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "showoptions/ShowOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

namespace mq::player {

namespace {
const QString kO = QStringLiteral("O");
const QString kEvents = QStringLiteral("Events");
const QString kBGMusic = QStringLiteral("BGMusic");

// The product is clamped to the int range, so 240 s gives 240000 ms and a huge count saturates
// instead of wrapping.
int SecondsToMs(int64_t seconds) { return int(std::clamp<int64_t>(seconds * 1000, INT32_MIN, INT32_MAX)); }

// A failure as the error box shows it: names in it come from the show's
// files, so their control characters are made visible.
QString FailureText(const std::exception& e) { return VisibleControls(QString::fromUtf8(e.what())); }
}  // namespace

TPlayerCore::TPlayerCore(IPlayerView& view, PictureLoader loader, TLoopRules rules)
    : view_(view), loader_(std::move(loader)), rules_(std::move(rules)), ahead_(loader_), random_([](int n) {
        return n > 0 ? int(QRandomGenerator::global()->bounded(n)) : 0;
      }) {
  // Without a reader in the rules, the show's options are read by ReadShowOptions.
  if (!rules_.readOptions) rules_.readOptions = ReadShowOptions;
}

// The screen-saver preset turns off window setup from the options, navigation and row actions. It
// skips sound and text rows, treats only .avi as video, and lets input end the show.
TLoopRules TLoopRules::Saver(std::function<TOptionsRec(const TBigIniFile&)> readOptions) {
  TLoopRules r;
  r.readOptions = std::move(readOptions);
  r.windowFromOptions = false;
  r.onTimerAfterAdvance = false;
  r.onCompleteAtFullProgress = false;
  r.loadShowBeforeFirstSlide = false;
  r.navigation = false;
  r.rowActions = false;
  r.honourIgnore = false;
  r.skippedKinds = QStringLiteral(".rtf .wav .mid .midi .mp3 .txt .rmi");
  r.videoKinds = {QStringLiteral(".avi")};
  r.showBackgroundAgain = true;
  r.badIntervalKeeps = true;
  r.dialect = TActionDialect::ScreenSaver;
  r.inputEndsShow = true;
  r.nameShowFolder = false;
  r.firstTrackFailureEnds = false;
  return r;
}

bool TPlayerCore::IsVideoSlide(const QString& path) const {
  // The lowercased extension, dot included, must match one of videoKinds exactly.
  return rules_.videoKinds.contains(LowerAscii(ExtractFileExt(path)));
}

QString TPlayerCore::showPlace() const {
  return rules_.nameShowFolder
             ? QStringLiteral("the show in %1").arg(QDir::toNativeSeparators(QDir::cleanPath(imgDir_)))
             : QStringLiteral("the show");
}

namespace {
// One bit of busyHandlers_ per handler, so each one is blocked against re-entry on its own.
enum : unsigned { kBack = 1, kForward = 2, kAbout = 4 };

// Marks a handler as running for its lifetime; false when it already runs.
class HandlerRun {
 public:
  // first_ is taken before the bit is set, so only the outermost run clears it again.
  HandlerRun(unsigned& busy, unsigned bit) : busy_(busy), bit_(bit), first_(!(busy & bit)) { busy_ |= bit_; }
  ~HandlerRun() {
    if (first_) busy_ &= ~bit_;
  }
  bool First() const { return first_; }

 private:
  unsigned& busy_;
  unsigned bit_;
  bool first_;
};
}  // namespace

// Every exception becomes an error report on the view, so no handler passes a failure on to its
// caller.
template <typename F>
void TPlayerCore::guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    view_.ReportError(FailureText(e));
  } catch (...) {
    view_.ReportError(QStringLiteral("Unknown failure"));
  }
}

QString TPlayerCore::RowValue(const QString& section, int row) const {
  // Per-row settings live in a section named for the setting, keyed by the row number.
  return ini_.ReadString(section, QString::number(row), QString());
}

void TPlayerCore::runAction(const QString& text) {
  if (text.isEmpty() || !runAction_) return;
  // An action that reaches itself again (a slide's OnLoad that jumps to its
  // own slide) runs once: while it runs, it is not started again.
  if (runningActions_.contains(text)) return;
  // Done removes the text on every way out, exceptions included, so a failed action can run again
  // later.
  runningActions_.insert(text);
  struct Done {
    QSet<QString>& set;
    const QString& text;
    ~Done() { set.remove(text); }
  } done{runningActions_, text};
  runAction_(text);
}

// Show-wide event actions come from the [Events] section.
void TPlayerCore::runEvent(const QString& key) { runAction(ini_.ReadString(kEvents, key, QString())); }

void TPlayerCore::RunShownRowAction(const QString& section) { runAction(RowValue(section, shownRow_)); }

void TPlayerCore::RunClickAction() {
  if (running_ && rules_.rowActions) RunShownRowAction(QStringLiteral("OnMouseClick"));
}

void TPlayerCore::setNav(bool on) {
  navEnabled_ = on;
  view_.SetNavEnabled(on);
}

void TPlayerCore::setStyle(int style) {
  // Only the low byte is kept; for example, 0x1234 becomes 0x34.
  style_ = style & 0xFF;
  view_.SetSlideStyle(style_);
}

void TPlayerCore::setInterval(int ms) {
  interval_ = ms;
  view_.ApplyTimer(timerOn_, interval_);
}

void TPlayerCore::SetTimerOn(bool on) {
  timerOn_ = on;
  view_.ApplyTimer(timerOn_, interval_);
}

// An empty value falls back to the show's O/Background only when showBackgroundAgain is set.
void TPlayerCore::showBackground(const QString& given) {
  // A slide of no background of its own may show the show's again.
  const QString value = given.isEmpty() && rules_.showBackgroundAgain
                            ? ini_.ReadString(kO, QStringLiteral("Background"), QString())
                            : given;
  const QString path = ShowFilePath(imgDir_, value);
  if (path.isEmpty()) return;  // no background named: the one shown stays
  // A background that fails to load is noted as skipped, and other exceptions are dropped, so the
  // slide still shows.
  try {
    view_.SetBackdrop(loader_(path));
  } catch (const std::exception& x) {
    // Told as a slide that cannot be shown is: the show goes on without it.
    view_.NoteSkipped(path, QString::fromUtf8(x.what()));
  } catch (...) {
  }
}


// ---- start-up ---------------------------------------------------------------

void TPlayerCore::Start(const QString& programDir) {
  // IMG is matched without regard to case. When it is absent or not a folder, dir + "IMG" is still
  // used so the failure texts can name it.
  const QString dir = IncludeTrailingSlash(programDir);
  QString img = FindFileCI(dir, QStringLiteral("IMG"));
  const bool found = !img.isEmpty() && QFileInfo(img).isDir();
  if (!found) img = dir + QStringLiteral("IMG");
  StartWithImgDir(img);
  // Only when start-up found nothing to play, the text is replaced by one that names the missing
  // folder.
  if (!found && !nothingToPlay_.isEmpty())
    nothingToPlay_ = QStringLiteral("Nothing to play: there is no show folder \"IMG\" beside the program in %1.")
                         .arg(QDir::toNativeSeparators(QDir::cleanPath(dir)));
}

void TPlayerCore::StartWithImgDir(const QString& imgDir) {
  view_.ShowSplash();
  // running_ is set before startUp, because the first tick and its actions check it.
  running_ = true;
  imgDir_ = IncludeTrailingSlash(imgDir);
  QString file = FindFileCI(imgDir_, QStringLiteral("options.ini"));
  const bool found = !file.isEmpty();
  if (!found) file = imgDir_ + QStringLiteral("options.ini");
  ini_.SetFileName(file);
  try {
    optionsOpen_ = ini_.Reload();
    // A file that cannot be read throws. The catch then records the failure, reports it, closes
    // the show and asks the view to end the program.
    if (!optionsOpen_) throw PlayerError(QStringLiteral("Cannot read the show options file %1").arg(file));
    startUp();
    if (!nothingToPlay_.isEmpty() && !found)
      nothingToPlay_ = QStringLiteral("Nothing to play: the show folder %1 holds no \"Options.ini\".")
                           .arg(QDir::toNativeSeparators(QDir::cleanPath(imgDir_)));
  } catch (const std::exception& e) {
    failed_ = true;
    failure_ = FailureText(e);
    view_.ReportError(failure_);
    Close();
    view_.Terminate();
  }
  // The splash is freed after both success and failure.
  view_.FreeSplash();
}

void TPlayerCore::startUp() {
  options_ = rules_.readOptions(ini_);
  // TransitionSpeed defaults to 4 when absent.
  view_.SetSlideStep(ini_.ReadInteger(kO, QStringLiteral("TransitionSpeed"), 4));
  autoPlay_ = options_.AutoRun;
  // With window options, windowSetup sets the speed and style. Otherwise a negative ShowSpeed
  // counts as 0 and the view sets up its own window.
  if (rules_.windowFromOptions) {
    windowSetup();
  } else {
    speed_ = std::max(options_.ShowSpeed, 0);
    setStyle(StyleForTransition(options_.Transition, random_));
    view_.SetUpOwnWindow(options_);
  }
  showBackground(ini_.ReadString(kO, QStringLiteral("Background"), QString()));
  setInterval(SecondsToMs(speed_));
  // Why there is nothing to play ends the program as soon as its event loop runs.
  const auto nothing = [this](const QString& why) {
    nothingToPlay_ = QStringLiteral("Nothing to play: ") + why;
    slides_.clear();
    view_.Terminate();
  };
  const QString place = showPlace();
  slideCount_ = ini_.ReadInteger(QStringLiteral("Header"), QStringLiteral("Number"), 0);
  if (slideCount_ <= 0) {
    nothing(QStringLiteral("%1 has no slides (its \"Number\" is 0).").arg(place));
  } else {
    slides_ = GatherSlides(ini_, imgDir_, slideCount_, rules_.skippedKinds, rules_.honourIgnore,
                           rules_.nameShowFolder ? QString() : place);
    // The show's rows and its slides, as the texts name them.
    const QString rows = rules_.nameShowFolder ? QStringLiteral("the rows of ") + place : QStringLiteral("the show's rows");
    const QString slides =
        rules_.nameShowFolder ? QStringLiteral("the slides of ") + place : QStringLiteral("the show's slides");
    if (slides_.empty()) {
      // Rows, but none of them shows: the program ends as for an empty show.
      nothing(QStringLiteral("none of %1 is a slide (sounds and texts are not shown%2).")
                  .arg(rows, rules_.honourIgnore ? QStringLiteral(", nor rows whose \"Ignore\" entry is not \"no\"")
                                                 : QString()));
    } else {
      QStringList paths;
      for (const TSlideEntry& s : slides_) paths << s.path;
      // Video slides always count as showable, and without a pictureKinds_ check every path does.
      const QString none = NothingShowable(
          paths, [this](const QString& p) { return IsVideoSlide(p) || !pictureKinds_ || pictureKinds_(p); });
      if (!none.isEmpty()) nothing(QStringLiteral("none of %1 can be shown: %2.").arg(slides, none));
    }
  }
  // From here on, the number of gathered slides replaces the header's Number; the advance wraps on
  // it.
  slideCount_ = int(slides_.size());
  if (slides_.empty()) return;
  musicTrack_ = 1;
  const QString first = ini_.ReadString(kBGMusic, QStringLiteral("1"), QString());
  if (!first.isEmpty() && options_.MusicAllowed) {
    const QString path = ShowFilePath(imgDir_, first);
    // With firstTrackFailureEnds, a failing first track leaves startUp, and StartWithImgDir's
    // catch ends the start.
    if (rules_.firstTrackFailureEnds) {
      view_.MusicPlay(path);
    } else {
      // A first track that cannot play is left out, as a later one is.
      try {
        view_.MusicPlay(path);
      } catch (const std::exception& x) {
        view_.NoteSkipped(path, QString::fromUtf8(x.what()));
      }
    }
  }
  slideIndex_ = 0;
  // The rules choose whether OnLoadShow runs before the first tick and the timer switch, or after
  // both.
  if (rules_.loadShowBeforeFirstSlide) {
    runEvent(QStringLiteral("OnLoadShow"));
    tick();
    SetTimerOn(options_.AutoRun);
  } else {
    SetTimerOn(options_.AutoRun);
    tick();
    runEvent(QStringLiteral("OnLoadShow"));
  }
}

void TPlayerCore::noteUnshown(const QString& path, const QString& why) {
  view_.NoteSkipped(path, why);
  // Once a slide has been shown, or the show is already ending, a failure is only noted.
  if (anyShown_ || !nothingToPlay_.isEmpty()) return;
  // Keyed by row, so one slide failing again on a later round is not counted twice.
  unshown_[shownRow_] = {path, why};
  if (unshown_.size() < slides_.size()) return;
  // Every slide has been tried and none could be shown: the show ends with
  // why, as one whose files are all missing does at start-up.
  QStringList told;
  for (const auto& [row, entry] : unshown_) {
    // At most three failures are named; with five, the text names three and adds "and 2 more".
    if (told.size() == 3) break;
    told << QStringLiteral("\"%1\" cannot be shown (%2)").arg(QFileInfo(entry.first).fileName(), entry.second);
  }
  if (unshown_.size() > size_t(told.size()))
    told << QStringLiteral("and %1 more").arg(qsizetype(unshown_.size()) - told.size());
  const QString slides =
      rules_.nameShowFolder ? QStringLiteral("the slides of ") + showPlace() : QStringLiteral("the show's slides");
  nothingToPlay_ = QStringLiteral("Nothing to play: none of %1 can be shown: %2.").arg(slides, told.join(u", "));
  SetTimerOn(false);
  view_.Terminate();
}

void TPlayerCore::windowSetup() {
  view_.SetWindowSize(options_.FormWidth, options_.FormHeight);
  // The speed is clamped to 0..240, and OnSpeedChange runs only when the value differs from the
  // one held.
  const int pos = std::clamp(options_.ShowSpeed, 0, 240);
  const bool changed = pos != speed_;
  speed_ = pos;
  view_.SetSpeedBar(pos);
  if (changed) {
    setInterval(SecondsToMs(speed_));
    runEvent(QStringLiteral("OnSpeedChange"));
  }
  view_.SetStayOnTop(options_.AlwaysOnTop);
  view_.SetWindowState(WindowStateFromText(options_.WindowState));
  setStyle(StyleForTransition(options_.Transition, random_));
  view_.SetTitles(options_.BookTitle, options_.Caption);
  view_.SetToolBarVisible(options_.HideTools);
  view_.SetCaptionStrip(options_.CaptionPosition == u"cpbottom", CaptionStyleFromText(options_.CaptionStyle),
                        options_.Font);
  view_.SetScreenCenter(options_.ScreenCenter);
  view_.SetBorder(BorderFromText(options_.FormStyle));
  view_.SetWindowFont(options_.Font);
  view_.SetColor(ShowColorFromText(options_.BGColor));
  if (options_.StretchToWindowSize) view_.FillSlide();
  if (options_.FullScreen) view_.SetFullScreen();
  // The window is moved to the origin after all its other settings.
  view_.MoveWindow(0, 0);
}

// ---- the slide loop -----------------------------------------------------------

void TPlayerCore::Tick() {
  guarded([&] { tick(); });
}

void TPlayerCore::tick() {
  if (slideIndex_ >= 0 && slideIndex_ < int(slides_.size())) {
    const int row = slides_[size_t(slideIndex_)].row;
    if (!rules_.badIntervalKeeps) {
      setInterval(SecondsToMs(ini_.ReadInteger(QStringLiteral("I"), QString::number(row), speed_)));
    } else if (const QString text = RowValue(QStringLiteral("I"), row); text.isEmpty()) {
      setInterval(SecondsToMs(speed_));
    } else if (const auto seconds = ParseInt(text)) {
      setInterval(SecondsToMs(*seconds));
    }
  }
  // Failures are dropped here, because showSlide has already noted them and turned the timer and
  // navigation back on.
  try {
    showSlide();
  } catch (...) {
  }
  // The index wraps to 0 after the last slide, then the next picture is prefetched.
  const auto advance = [this] {
    if (++slideIndex_ >= slideCount_) slideIndex_ = 0;
    lookAhead();
  };
  if (rules_.onTimerAfterAdvance) {
    advance();
    runEvent(QStringLiteral("OnTimer"));
  } else {
    // The action still sees the slide just shown; the index moves on even
    // when it fails.
    struct Advance {
      const std::function<void()> step;
      // The destructor advances the index after OnTimer, even when the action throws.
      ~Advance() { step(); }
    } then{advance};
    runEvent(QStringLiteral("OnTimer"));
  }
}

bool TPlayerCore::ShowSlide() {
  bool shown = true;
  try {
    showSlide();
  } catch (...) {
    shown = false;
  }
  // Back, Forward and JUMP leave the index on the slide they show, which the
  // next tick shows again.
  lookAhead();
  // False when the slide failed; the index is not moved.
  return shown;
}

void TPlayerCore::lookAhead() {
  // Nothing is prefetched during a transition (SlideComplete does it afterwards), after Close,
  // outside the list, or for a video.
  if (transitionRuns_ || !running_ || slideIndex_ < 0 || slideIndex_ >= int(slides_.size())) return;
  const QString& path = slides_[size_t(slideIndex_)].path;
  if (!IsVideoSlide(path)) ahead_.Prefetch(path);
}

void TPlayerCore::showSlide() {
  // Thrown for an empty list as well, for example after nothing to play.
  if (slideIndex_ < 0 || slideIndex_ >= int(slides_.size()))
    throw PlayerError(QStringLiteral("List index out of bounds (%1)").arg(slideIndex_));
  const TSlideEntry e = slides_[size_t(slideIndex_)];
  transitionRuns_ = false;  // a transition still running is stopped below
  view_.ResetSlideLayout();
  shownRow_ = e.row;
  // OnLoad runs once shownRow_ is set, but before currentFile_ and the regions change to the new
  // slide.
  if (rules_.rowActions) runAction(RowValue(QStringLiteral("OnLoad"), e.row));
  currentFile_ = e.path;
  if (rules_.rowActions) regions_.Load(ini_, currentFile_);
  // The generation tells regionsDown whether its snapshot still belongs to the slide on screen.
  ++regionsGeneration_;
  // Navigation and the timer stay off until SlideComplete, VideoNotify or a failure below turns
  // them on again.
  setNav(false);
  SetTimerOn(false);
  view_.SetSlideVisible(true);
  const bool centre = RowValue(QStringLiteral("Center"), e.row) == u"Yes";
  const bool stretch = RowValue(QStringLiteral("Stretch"), e.row) == u"Yes";
  showBackground(RowValue(QStringLiteral("B"), e.row));
  try {
    view_.VideoStopClose();
  } catch (...) {
  }
  try {
    view_.StopAndClearSlide();
  } catch (...) {
  }
  playImage_ = timerOn_ ? 3 : 2;
  view_.SetPlayImage(playImage_);
  // A random transition in 0..126; a row's T entry below overrides it.
  if (options_.RandomTransition) setStyle(random_(127));
  view_.SetCaption(RowValue(QStringLiteral("C"), e.row), options_.CaptionsVisible);
  if (const auto t = ParseInt(RowValue(QStringLiteral("T"), e.row))) setStyle(StyleForTransition(*t, random_));
  // A video hides the picture area and returns once playing; VideoNotify takes over when it ends.
  if (IsVideoSlide(e.path)) {
    SetTimerOn(false);
    view_.SetSlideVisible(false);
    try {
      view_.VideoPlay(e.path, options_.StretchToWindowSize);
    } catch (const std::exception& x) {
      noteUnshown(e.path, QString::fromUtf8(x.what()));
      // A video that cannot play is skipped like a picture that cannot load.
      view_.SetSlideVisible(true);
      // The timer restarts only when autoplay is on and the show is not ending.
      SetTimerOn(autoPlay_ && nothingToPlay_.isEmpty());
      setNav(true);
      showPlayState();
      // Rethrown so that tick and ShowSlide see the slide as failed.
      throw;
    }
    return;
  }
  QImage picture;
  try {
    picture = ahead_.Take(e.path);
  } catch (const std::exception& x) {
    noteUnshown(e.path, QString::fromUtf8(x.what()));
    // The show goes on at the next tick instead of stopping on this slide.
    SetTimerOn(autoPlay_ && nothingToPlay_.isEmpty());
    setNav(true);
    showPlayState();
    throw;
  }
  view_.SetSlideImage(picture);
  anyShown_ = true;
  // Centring applies when the row says Yes or the options ask for it, and stretching is applied
  // after it.
  if (centre || options_.CenterInWindow) placePicture();
  if (stretch) view_.FillSlide();
  // Cleared again by SlideComplete, or just below when ExecuteSlide throws.
  transitionRuns_ = true;
  try {
    view_.ExecuteSlide();
  } catch (...) {
    transitionRuns_ = false;
    throw;
  }
}

void TPlayerCore::placePicture() {
  const QSize p = view_.PictureSize();
  const QSize a = view_.AreaSize();
  // An 800x600 area and a 400x300 picture give 200,150. A picture larger than the area gets
  // negative offsets.
  view_.PlaceSlide((a.width() - p.width()) / 2, (a.height() - p.height()) / 2, p.width(), p.height());
}

void TPlayerCore::SlideProgress(int progress) {
  guarded([&] {
    if (!optionsOpen_) {
      view_.Terminate();
      return;
    }
    // With onCompleteAtFullProgress, OnComplete runs at progress 100 or more here instead of in
    // SlideComplete.
    if (running_ && progress > 99 && rules_.onCompleteAtFullProgress)
      RunShownRowAction(QStringLiteral("OnComplete"));
  });
}

void TPlayerCore::showPlayState() {
  playImage_ = timerOn_ ? 3 : 2;
  view_.SetPlayImage(playImage_);
}

void TPlayerCore::SlideComplete() {
  guarded([&] {
    if (!optionsOpen_) {
      view_.Terminate();
      return;
    }
    if (running_ && !rules_.onCompleteAtFullProgress) {
      transitionRuns_ = false;
      RunShownRowAction(QStringLiteral("OnComplete"));
    }
    setNav(true);
    // The timer follows autoPlay_, so a show paused with PlayPause stays paused.
    SetTimerOn(autoPlay_);
    showPlayState();
  });
  // Runs outside guarded, so the flag clears and prefetching goes on even after a failed action.
  transitionRuns_ = false;
  lookAhead();
}

void TPlayerCore::VideoNotify() {
  guarded([&] {
    // Notifications while the video still plays are ignored.
    if (!running_ || view_.VideoGoesOn()) return;
    if (const QString why = view_.VideoFailure(); !why.isEmpty()) {
      noteUnshown(currentFile_, why);
      // When the failure has ended the show, the timer and navigation stay off.
      if (!nothingToPlay_.isEmpty()) return;
    } else {
      anyShown_ = true;
    }
    try {
      view_.VideoStop();
    } catch (...) {
    }
    view_.SetSlideVisible(true);
    SetTimerOn(autoPlay_);
    setNav(true);
  });
}

void TPlayerCore::Resize() {
  guarded([&] {
    // Only the show-wide centring is reapplied on resize; a row's Center entry is not.
    if (options_.CenterInWindow && !currentFile_.isEmpty()) placePicture();
  });
}

// ---- navigation and controls --------------------------------------------------

void TPlayerCore::Back() { step(-1); }

void TPlayerCore::Forward() { step(+1); }

// Back (-1) or Forward (+1): one slide along, within the show, then the
// show's event of that button. A second press while the first still runs
// does nothing.
void TPlayerCore::step(int by) {
  if (!rules_.navigation) return;
  const HandlerRun run(busyHandlers_, by < 0 ? kBack : kForward);
  if (!run.First()) return;
  guarded([&] {
    // The index stays within the list: Back at 0 stays at 0, and Forward with 5 slides at index 4
    // stays at 4.
    slideIndex_ = by < 0 ? std::max(slideIndex_ - 1, 0) : std::min(slideIndex_ + 1, slideCount_ - 1);
    try {
      view_.StopAndClearSlide();
    } catch (...) {
    }
    // The index is not advanced, so the next tick shows this slide again.
    ShowSlide();
    runEvent(by < 0 ? QStringLiteral("OnBack") : QStringLiteral("OnForward"));
  });
}

void TPlayerCore::PlayPause() {
  if (!rules_.navigation) return;
  guarded([&] {
    SetTimerOn(!timerOn_);
    playImage_ = timerOn_ ? 3 : 2;
    view_.SetPlayImage(playImage_);
    runEvent(timerOn_ ? QStringLiteral("OnPlay") : QStringLiteral("OnStop"));
    // autoPlay_ follows the choice, so later completions keep the timer on or off.
    autoPlay_ = timerOn_;
  });
}

void TPlayerCore::SpeedChange(int position) {
  if (!rules_.navigation) return;
  guarded([&] {
    speed_ = std::clamp(position, 0, 240);
    setInterval(SecondsToMs(speed_));
    runEvent(QStringLiteral("OnSpeedChange"));
  });
}

// ---- hot regions and the mouse ------------------------------------------------

void TPlayerCore::regionsDown(int x, int y, bool watchRunning) {
  const auto total = regions_.Total();
  // A stored Total of -1 is handled like a missing one: only the row's click action runs.
  const int n = total ? *total : -1;
  if (n == -1) {
    RunShownRowAction(QStringLiteral("OnMouseClick"));
    return;
  }
  // The loop tests the regions of the slide on screen as the press found
  // them, even when an action brings up another slide.
  const THotRegions snapshot = regions_;
  const unsigned generation = regionsGeneration_;
  bool hit = false;
  // Entries 0..Total are tested, but never past the entries that were read.
  const int last = std::min(n, snapshot.EntryCount() - 1);
  for (int i = 0; i <= last; ++i) {
    if (watchRunning && !running_) return;
    const THotRegion& r = *snapshot.Entry(i);
    if (r.kind == THotRegion::Kind::Bad) {
      // A bad entry is marked reported on the live list only while the same slide is shown. The
      // throw ends the loop, and guarded turns it into one error report.
      THotRegion* live = generation == regionsGeneration_ ? regions_.Entry(i) : nullptr;
      if (!live || live->reported) continue;
      live->reported = true;
      throw PlayerError(r.error);
    }
    if (r.Hits(x, y)) {
      hit = true;
      runAction(r.action);
    }
  }
  // With no region hit, the row's click action runs, unless an action has closed the show.
  if (!hit && (!watchRunning || running_)) RunShownRowAction(QStringLiteral("OnMouseClick"));
}

bool TPlayerCore::regionsHit(int x, int y) {
  // Without a total only entry 0 is tested, and with no entries at all none is tested.
  const int n = regions_.Total().value_or(0);
  const int last = std::min(n, regions_.EntryCount() - 1);
  bool hit = false;
  for (int i = 0; i <= last; ++i) {
    THotRegion& r = *regions_.Entry(i);
    if (r.kind == THotRegion::Kind::Bad) {
      if (r.reported) continue;
      r.reported = true;
      throw PlayerError(r.error);
    }
    if (r.Hits(x, y)) hit = true;
  }
  return hit;
}

void TPlayerCore::MouseDown(int x, int y) {
  if (!rules_.rowActions) return;
  guarded([&] {
    // mouseAttached_ is cleared by Close, so mouse input after it does nothing.
    if (!running_ || !mouseAttached_) return;
    if (!optionsOpen_) {
      view_.Terminate();
      return;
    }
    regionsDown(x, y, true);
  });
}

void TPlayerCore::MouseMove(int x, int y) {
  if (!rules_.rowActions) return;
  guarded([&] {
    if (!running_ || !mouseAttached_) return;
    if (!optionsOpen_) {
      view_.Terminate();
      return;
    }
    view_.SetSlideCursor(regionsHit(x, y));
  });
}

void TPlayerCore::PopupMouseDown(int x, int y) {
  if (!rules_.rowActions) return;
  guarded([&] { regionsDown(x, y, false); });
}

std::optional<bool> TPlayerCore::PopupMouseMove(int x, int y) {
  // Without row actions the answer is false. A failure leaves hand empty, because guarded caught
  // it.
  if (!rules_.rowActions) return false;
  std::optional<bool> hand;
  guarded([&] { hand = regionsHit(x, y); });
  return hand;
}

void TPlayerCore::Click() {
  if (!rules_.rowActions) return;
  guarded([&] { RunShownRowAction(QStringLiteral("OnMouseClick")); });
}

void TPlayerCore::MouseEnter() { mouseCrossed(QStringLiteral("OnMouseOver")); }

void TPlayerCore::MouseLeave() { mouseCrossed(QStringLiteral("OnMouseOut")); }

// The pointer entered or left the slide: the row's action of that name.
void TPlayerCore::mouseCrossed(const QString& section) {
  if (!rules_.rowActions) return;
  guarded([&] {
    if (!mouseAttached_) return;
    if (!optionsOpen_) {
      view_.Terminate();
      return;
    }
    if (running_) RunShownRowAction(section);
  });
}

void TPlayerCore::VideoClick() {
  if (!rules_.rowActions) return;
  guarded([&] {
    if (running_) RunClickAction();
  });
}

// ---- music, about, close ------------------------------------------------------

void TPlayerCore::MusicNotify() {
  try {
    // Any failure in choosing or starting the next track is dropped here, and the show goes on
    // without music.
    if (!view_.MusicEnded() || !options_.MusicAllowed) return;
    const int count = BoundCount(ini_.ReadInteger(kBGMusic, QStringLiteral("Count"), 1), kMaxMusicTracks);
    if (ini_.ReadBool(kO, QStringLiteral("RandomPlay"), false))
      musicTrack_ = 1 + (count > 1 ? random_(count) : 0);
    else
      musicTrack_ = musicTrack_ < kMaxMusicTracks ? musicTrack_ + 1 : 1;
    QString t = ini_.ReadString(kBGMusic, QString::number(musicTrack_), QString());
    // A missing entry falls back to track 1; with tracks 1..3 stored, the track after 3 is 1.
    if (t.isEmpty()) {
      musicTrack_ = 1;
      t = ini_.ReadString(kBGMusic, QStringLiteral("1"), QString());
    }
    if (t.isEmpty()) return;
    const QString path = ShowFilePath(imgDir_, t);
    try {
      view_.MusicPlay(path);
    } catch (const std::exception& x) {
      view_.NoteSkipped(path, QString::fromUtf8(x.what()));
    }
  } catch (...) {
  }
}

IPlayerView::AboutTexts TPlayerCore::AboutWindowTexts() const {
  IPlayerView::AboutTexts t;
  // The caption is appended straight after "About", with no space.
  t.caption = QStringLiteral("About") + options_.Caption;
  t.productName = options_.BookTitle;
  t.version = options_.BookAuthor;
  t.copyright = options_.CopyrightOwner;
  // The closing line names no web address: there is none to visit.
  t.comments = options_.OwnerWebSite + QStringLiteral("\n\rCompiled By Movra Quindle\n\r") +
               QStringLiteral("Make your own shows with Movra Quindle.");
  return t;
}

void TPlayerCore::About() {
  if (!rules_.navigation) return;
  // A second About while the first one's box is still open does nothing.
  const HandlerRun run(busyHandlers_, kAbout);
  if (!run.First()) return;
  guarded([&] {
    runEvent(QStringLiteral("OnAbout"));
    view_.ShowAbout(AboutWindowTexts());
  });
}

void TPlayerCore::Close() {
  // Close runs once; later calls return at once, from the failed start path as well.
  if (closed_) return;
  closed_ = true;
  mouseAttached_ = false;
  // The mouse is detached and prefetching dropped before OnExitShow runs. running_ is still true
  // during that event and is cleared only after it.
  ahead_.Drop();
  guarded([&] { runEvent(QStringLiteral("OnExitShow")); });
  running_ = false;
  try {
    // Video and music are closed last, and failures there are ignored.
    view_.VideoStopClose();
  } catch (...) {
  }
  try {
    view_.MusicStopClose();
  } catch (...) {
  }
}

}  // namespace mq::player
