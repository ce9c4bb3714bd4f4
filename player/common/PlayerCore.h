#pragma once
// A player without its widgets: start-up, the slide list, the slide loop with
// its timer, navigation, speed, completion, hot regions and the mouse, the
// background-music playlist and closing. Every player shows its slides
// through it: the CD front end and the standalone show with the default
// rules, the screen saver with TLoopRules::Saver(). A player's window
// implements IPlayerView and forwards its events here; tests drive the same
// entry points with a fake view.
#include "player/common/HotRegions.h"
#include "player/common/PlayerOptions.h"
#include "player/common/SlideLoader.h"
#include "platform/BigIni.h"
#include "player/actions/ActionHost.h"

#include <QImage>
#include <QSize>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mq::player {

// What the core asks of the window. Methods that may fail throw; the core
// decides which failures are ignored.
class IPlayerView {
 public:
  virtual ~IPlayerView() = default;
  // Splash window during start-up.
  virtual void ShowSplash() {}
  virtual void FreeSplash() {}
  // Window set-up.
  virtual void SetWindowSize(int width, int height) = 0;
  virtual void SetSpeedBar(int position) = 0;  // without running the change handler
  virtual void SetStayOnTop(bool on) = 0;
  virtual void SetWindowState(TWindowState state) = 0;
  virtual void SetTitles(const QString& application, const QString& window) = 0;
  virtual void SetToolBarVisible(bool visible) = 0;
  virtual void SetCaptionStrip(bool bottom, TCaptionStyle style, const QString& font) = 0;
  virtual void SetScreenCenter(bool on) = 0;
  virtual void SetBorder(TBorder border) = 0;
  virtual void SetWindowFont(const QString& font) = 0;
  virtual void SetColor(TColor color) = 0;  // window, slide area and caption strip
  virtual void SetFullScreen() = 0;          // no border, maximized
  virtual void MoveWindow(int left, int top) = 0;
  // The slide control.
  virtual void SetSlideStep(int step) = 0;
  virtual void SetSlideStyle(int style) = 0;
  virtual void ResetSlideLayout() = 0;  // no alignment, stretch off, at 0,0, automatic size
  virtual void SetSlideVisible(bool visible) = 0;
  virtual void StopAndClearSlide() = 0;  // stop a running transition, clear, repaint
  virtual void SetSlideImage(const QImage& picture) = 0;
  virtual QSize PictureSize() const = 0;
  virtual QSize AreaSize() const = 0;  // the slide area's client size
  virtual void PlaceSlide(int left, int top, int width, int height) = 0;
  virtual void FillSlide() = 0;  // client alignment and stretch on
  virtual void ExecuteSlide() = 0;
  virtual void SetBackdrop(const QImage& picture) = 0;  // backdrop and slide background
  virtual void SetSlideCursor(bool hand) = 0;
  // Tool bar and caption.
  virtual void SetCaption(const QString& text, bool visible) = 0;
  virtual void SetNavEnabled(bool enabled) = 0;
  virtual void SetPlayImage(int image) = 0;  // 3 while the timer runs, 2 while off
  // The slide timer: fires only while enabled with an interval above 0.
  virtual void ApplyTimer(bool enabled, int intervalMs) = 0;
  // Video slides.
  virtual void VideoStopClose() = 0;
  virtual void VideoPlay(const QString& path, bool fillArea) = 0;
  virtual void VideoStop() = 0;
  virtual bool VideoGoesOn() const = 0;  // position below a known length
  virtual QString VideoFailure() const { return QString(); }  // why the video stopped short
  // Background music.
  virtual void MusicPlay(const QString& path) = 0;  // close, open, play
  virtual void MusicStopClose() = 0;
  virtual bool MusicEnded() const = 0;  // the track played to its end
  // The about window.
  struct AboutTexts {
    QString caption, productName, version, copyright, comments;
  };
  virtual void ShowAbout(const AboutTexts& texts) = 0;
  // A failure that reached a handler: the error box with its text.
  virtual void ReportError(const QString& text) = 0;
  // A medium the show skips (a slide picture that cannot be shown, a video
  // or a music track that cannot be played), and why.
  virtual void NoteSkipped(const QString& /*file*/, const QString& /*reason*/) {}
  // Ends the program, also when the event loop has not started yet.
  virtual void Terminate() = 0;
  // A player whose window is its own (TLoopRules::windowFromOptions off)
  // sets it up here from the show's options, where the core would.
  virtual void SetUpOwnWindow(const TOptionsRec& /*options*/) {}
};

// Everything in which a player's slide loop differs from the CD front end's,
// which the defaults describe. The core consults nothing else of the player.
struct TLoopRules {
  // Section "O" as the player reads it, with its defaults.
  std::function<TOptionsRec(const TBigIniFile&)> readOptions = ReadShowOptions;
  // The window takes its size, place, border, tool bar and the like from the
  // show's options; off, the window is the player's own (SetUpOwnWindow).
  bool windowFromOptions = true;
  // A tick runs the OnTimer action once the slide index has moved on; off,
  // while it still names the slide just shown.
  bool onTimerAfterAdvance = true;
  // A slide's OnComplete action runs as its transition reaches its last
  // step (progress above 99); off, once the transition has ended, just
  // before the timer is switched on again.
  bool onCompleteAtFullProgress = true;
  // OnLoadShow runs before the first slide, and the timer is switched on
  // after it; off, the timer is switched on, the first slide starts (and
  // switches it off until its end), and OnLoadShow runs after it.
  bool loadShowBeforeFirstSlide = true;
  // Back, forward, play and pause, the speed bar and the about window, with
  // their show events (OnBack, OnForward, OnPlay, OnStop, OnSpeedChange,
  // OnAbout).
  bool navigation = true;
  // The rows' own actions: OnLoad, OnMouseClick, OnMouseOver, OnMouseOut,
  // and the hot regions of the slides.
  bool rowActions = true;
  // Rows whose "Ignore" entry is not "no" are no slides.
  bool honourIgnore = true;
  // The kinds of file that rows name and no slide shows (a substring test
  // with the dotted, lower-cased extension), and the kinds of video slides.
  QString skippedKinds = kSkippedKinds;
  QStringList videoKinds{QStringLiteral(".avi"), QStringLiteral(".mpg"), QStringLiteral(".mpeg")};
  // A slide without a background of its own shows the show's again; off,
  // the background shown last stays.
  bool showBackgroundAgain = false;
  // A slide's interval text that is no number leaves the interval as it
  // was; off, it gives the show's speed.
  bool badIntervalKeeps = false;
  // What the actions may do (the verbs, and whether TEXT and POPUP open
  // windows).
  TActionDialect dialect = TActionDialect::Player;
  // Any input of the user ends the show. The player's window watches for
  // it; the core then takes no input of the user at all.
  bool inputEndsShow = false;
  // The first music track failing to play is a failed start-up; off, it is
  // told and left out as a later track is.
  bool firstTrackFailureEnds = true;
  // The texts that tell why there is nothing to play name the show folder
  // (off for a show in a folder of the player's own making).
  bool nameShowFolder = true;

  // The screen saver's show.
  static TLoopRules Saver(std::function<TOptionsRec(const TBigIniFile&)> readOptions);
};

// Runs one action text; throws on a failure that reaches the caller.
using ActionRunner = std::function<void(const QString& action)>;

class TPlayerCore {
 public:
  TPlayerCore(IPlayerView& view, PictureLoader loader, TLoopRules rules = {});
  const TLoopRules& Rules() const { return rules_; }
  // Whether the path names a video slide (by its kind).
  bool IsVideoSlide(const QString& path) const;

  void SetActionRunner(ActionRunner runner) { runAction_ = std::move(runner); }
  // random(n) gives 0 .. n-1.
  void SetRandom(std::function<int(int)> random) { random_ = std::move(random); }
  // Which picture files the loader reads at all, by their names: a show
  // whose slides are all missing or of other kinds has nothing to play.
  void SetPictureKinds(std::function<bool(const QString& path)> kinds) { pictureKinds_ = std::move(kinds); }

  // Start-up from the program folder: the show is the "IMG" folder beside it,
  // looked up without regard to case.
  void Start(const QString& programDir);
  // Start-up with the show folder given directly (the standalone stub).
  void StartWithImgDir(const QString& imgDir);

  // Event entry points. Each catches its own failures and reports them as
  // the player does; none throws.
  void Tick();
  void Back();
  void Forward();
  void PlayPause();
  void SpeedChange(int position);
  void SlideProgress(int progress);
  void SlideComplete();
  void VideoNotify();
  void Resize();
  void MouseDown(int x, int y);
  void MouseMove(int x, int y);
  void Click();
  void MouseEnter();
  void MouseLeave();
  void VideoClick();
  void MusicNotify();
  void About();
  void Close();
  // The popup window's picture: regions of the main window's slide on screen.
  void PopupMouseDown(int x, int y);
  std::optional<bool> PopupMouseMove(int x, int y);  // the cursor: true hand; none on a failure

  // Used by the actions (JUMP, EXIT, PLAY, STOP, AUTORUN, popup OnLoad).
  bool ShowSlide();  // false when SlideIndex is no valid position or the slide failed
  void RunClickAction();
  void RunShownRowAction(const QString& section);  // throws
  void mouseCrossed(const QString& section);
  void step(int by);
  // A picture beside the slides (a popup's) that cannot be shown: told once.
  void NoteSkipped(const QString& file, const QString& reason) { view_.NoteSkipped(file, reason); }
  void SetRunning(bool running) { running_ = running; }
  void SetAutoPlay(bool on) { autoPlay_ = on; }
  void SetTimerOn(bool on);
  void SetInterval(int ms) { setInterval(ms); }
  void SetSlideIndex(int index) { slideIndex_ = index; }

  // The look-ahead reader of slide pictures.
  TSlideLoader& LookAhead() { return ahead_; }

  // Why start-up found nothing to play ("" when it found a show): no show
  // folder, no options file in it, or a show without slides. The program
  // then ends.
  const QString& NothingToPlay() const { return nothingToPlay_; }
  // A start-up step failed (its error box has been shown): the program
  // ends with a failure status.
  bool Failed() const { return failed_; }
  // What the failed start-up step told in its box.
  const QString& StartFailure() const { return failure_; }

  // State.
  bool Running() const { return running_; }
  bool AutoPlay() const { return autoPlay_; }
  bool TimerOn() const { return timerOn_; }
  int Interval() const { return interval_; }
  int SpeedPosition() const { return speed_; }
  int SlideIndex() const { return slideIndex_; }
  int SlideCount() const { return slideCount_; }
  int ShownRow() const { return shownRow_; }
  int Style() const { return style_; }
  int MusicTrack() const { return musicTrack_; }
  bool NavEnabled() const { return navEnabled_; }
  int PlayImage() const { return playImage_; }
  bool OptionsOpen() const { return optionsOpen_; }
  const QString& CurrentFile() const { return currentFile_; }
  const QString& ImgDir() const { return imgDir_; }
  const std::vector<TSlideEntry>& SlideList() const { return slides_; }
  const TOptionsRec& ShowOptions() const { return options_; }
  const TBigIniFile& OptionsFile() const { return ini_; }
  IPlayerView::AboutTexts AboutWindowTexts() const;
  // A row's entry of a per-slide section ("" when missing).
  QString RowValue(const QString& section, int row) const;

 private:
  void startUp();
  void windowSetup();
  void tick();  // throws the OnTimer failure
  void showSlide();
  void lookAhead();  // starts reading the slide the next tick shows
  // A slide's transition runs: the look-ahead waits for its end, so that the
  // picture read ahead never adds to the transition's own bitmaps.
  bool transitionRuns_ = false;
  void runAction(const QString& text);
  void runEvent(const QString& key);
  void setNav(bool on);
  void setStyle(int style);
  void setInterval(int ms);
  void placePicture();
  // Shows the background picture a value names; one that cannot be shown is
  // told on standard error and the show goes on.
  void showBackground(const QString& value);
  void regionsDown(int x, int y, bool watchRunning);
  bool regionsHit(int x, int y);
  template <typename F>
  void guarded(F&& f);

  IPlayerView& view_;
  PictureLoader loader_;
  TLoopRules rules_;
  // Where the show is, as the texts of nothing to play name it.
  QString showPlace() const;
  TSlideLoader ahead_;
  ActionRunner runAction_;
  std::function<int(int)> random_;
  TBigIniFile ini_;
  bool optionsOpen_ = false;
  TOptionsRec options_;
  QString imgDir_;
  QString nothingToPlay_;
  // The slides that could not be shown while none has been, by row, with
  // why: once every slide of the list is among them the show has nothing
  // to play after all, and ends as a show whose files are missing does.
  std::map<int, std::pair<QString, QString>> unshown_;
  bool anyShown_ = false;
  void noteUnshown(const QString& path, const QString& why);
  bool failed_ = false;
  QString failure_;
  std::function<bool(const QString&)> pictureKinds_;
  QString currentFile_;
  std::vector<TSlideEntry> slides_;
  THotRegions regions_;
  unsigned regionsGeneration_ = 0;
  bool running_ = false;
  bool mouseAttached_ = true;
  bool autoPlay_ = false;
  bool timerOn_ = false;
  int interval_ = 1000;
  int speed_ = 5;
  int slideIndex_ = 0;
  int slideCount_ = 0;
  int shownRow_ = -1;
  int style_ = 0;
  int musicTrack_ = 1;
  bool navEnabled_ = true;
  int playImage_ = 3;
  bool closed_ = false;
  // The handlers whose show action is running now: the action may call its
  // own handler again (OnAbout=ABOUT(), OnForward=NEXT()), which then does nothing.
  unsigned busyHandlers_ = 0;
  QSet<QString> runningActions_;
  // The play button shows the timer's state: image 3 (pause) while it runs, 2 (play) otherwise.
  void showPlayState();
};

}  // namespace mq::player
