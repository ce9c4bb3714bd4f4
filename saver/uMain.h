#pragma once
// The screen saver's full-screen show window: restores the show archive that
// follows its own program image into a private temporary folder, then shows
// the slides through the players' slide loop (TPlayerCore under the screen
// saver's rules), and ends on any input of the user. The window holds the
// widgets, answers the loop and the actions, and watches for that input.
#include "player/actions/ActionHost.h"
#include "player/actions/ActionInterpreter.h"
#include "player/common/MapWatch.h"
#include "player/common/NothingToPlay.h"
#include "player/common/PlayerCore.h"
#include "saver/SaverShow.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace mq {
class TPicReveal;
class TTextAnimator;
class TMDIWallpaper;
class IMediaPlayer;
class IVideoPlayer;
class TfrmSplash;
}  // namespace mq

namespace mq::saver {

class SaverDialogs;

class TfrmMain : public QWidget, public player::IPlayerView, public IActionHost {
  Q_OBJECT
 public:
  // programFile: the running program, with the show archive appended.
  explicit TfrmMain(const QString& programFile, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // The start-up sequence. false when the show ended during it (no archive,
  // a damaged one, no slides): everything it made is removed again.
  bool StartUp();

  // Components, for the handlers and for checks.
  TTextAnimator* txtCaption = nullptr;
  QWidget* sbImage = nullptr;
  TPicReveal* imgSlide = nullptr;
  TMDIWallpaper* wall = nullptr;
  QTimer tmrSlide;

  const QString& ExtractDir() const { return extractDir_; }
  int SlideIndex() const { return core_.SlideIndex(); }
  int ShownRow() const { return core_.ShownRow(); }
  const std::vector<player::TSlideEntry>& SlideList() const { return core_.SlideList(); }
  const SaverShowSettings& Settings() const { return settings_; }
  bool Ending() const { return ending_; }
  // Why start-up found nothing to play: no show follows the program, or the
  // show has no slides ("" otherwise). The caller tells the user.
  const QString& NothingToPlay() const { return nothingToPlay_; }
  // Start-up failed (a temporary folder, or a damaged show); already told.
  bool Failed() const { return failed_; }
  // The window has reached the screen and been drawn: the slide timer counts.
  bool OnScreen() const { return mapWatch_->Mapped(); }
  TSlideLoader& LookAhead() { return core_.LookAhead(); }
  player::TPlayerCore& Core() { return core_; }

  // The slide timer's tick.
  void tmrSlideTimer() { core_.Tick(); }

  // ---- IPlayerView ----
  // The window is the screen saver's own: the show's window options do not
  // reach it.
  void SetUpOwnWindow(const player::TOptionsRec& options) override;
  void SetWindowSize(int, int) override {}
  void SetSpeedBar(int) override {}
  void SetStayOnTop(bool) override {}
  void SetWindowState(player::TWindowState) override {}
  void SetTitles(const QString&, const QString&) override {}
  void SetToolBarVisible(bool) override {}
  void SetCaptionStrip(bool, TCaptionStyle, const QString&) override {}
  void SetScreenCenter(bool) override {}
  void SetBorder(player::TBorder) override {}
  void SetWindowFont(const QString&) override {}
  void SetColor(TColor) override {}
  void SetFullScreen() override {}
  void MoveWindow(int, int) override {}
  void FreeSplash() override;
  void SetSlideStep(int step) override;
  void SetSlideStyle(int style) override;
  void ResetSlideLayout() override;
  void SetSlideVisible(bool visible) override;
  void StopAndClearSlide() override;  // both interfaces
  void SetSlideImage(const QImage& picture) override;
  QSize PictureSize() const override;
  QSize AreaSize() const override { return sbImage->size(); }
  void PlaceSlide(int left, int top, int width, int height) override;
  void FillSlide() override;
  void ExecuteSlide() override;
  void SetBackdrop(const QImage& picture) override;
  void SetSlideCursor(bool) override {}
  void SetCaption(const QString& text, bool visible) override;
  void SetNavEnabled(bool) override {}
  void SetPlayImage(int) override {}
  void ApplyTimer(bool enabled, int intervalMs) override;
  void VideoStopClose() override;
  void VideoPlay(const QString& path, bool fillArea) override;
  void VideoStop() override { VideoStopClose(); }
  bool VideoGoesOn() const override;
  QString VideoFailure() const override;
  void MusicPlay(const QString& path) override;
  void MusicStopClose() override;
  bool MusicEnded() const override { return musicEnded_; }
  void ShowAbout(const AboutTexts&) override {}
  void ReportError(const QString& text) override;
  void NoteSkipped(const QString& file, const QString& reason) override { skipped_.Tell(file, reason); }
  void Terminate() override;

  // ---- IActionHost ----
  QString ImgDir() const override { return extractDir_; }
  QString TempFolder() const override;
  QString ProgramFolder() const override;
  QString ShowCaption() const override { return settings_.Caption; }
  int ShowSpeed() const override { return settings_.ShowSpeed; }
  int SlideCount() const override { return core_.SlideCount(); }
  QString SlidePath(int index) const override;
  QSize ScreenSize() const override;
  QImage SlidePicture() const override;
  QWidget* DialogParent() const override { return const_cast<TfrmMain*>(this); }
  bool LoadSlidePicture(const QString& path, QString* error) override;
  void SetSlidePicture(const QImage& picture) override;
  void ClearSlide() override;
  void ShowSlideAt(int index) override;
  void Forward() override { core_.Forward(); }
  void Back() override { core_.Back(); }
  void About() override { core_.About(); }
  void SetTimerEnabled(bool on) override { core_.SetTimerOn(on); }
  void SetTimerInterval(int ms) override { core_.SetInterval(ms); }
  void SetAutoPlay(bool on) override { core_.SetAutoPlay(on); }
  void SetPlayButtonImage(int) override {}
  void SetTitle(const QString& title) override;
  void SetCaptionText(const QString& text) override;
  void SetCaptionAtBottom(bool bottom) override;
  // The screen saver's verbs open no text or popup window.
  bool ShowTextWindow(const QString&, QString*) override { return true; }
  void ShowPopup(int, int, int, int, const QString&, const QString&) override {}
  bool PlayWave(const QString& path) override;
  void MusicStop() override;
  void MusicPlay() override;
  void MusicLoad(const QString& path) override;
  void Exit() override { close(); }

 signals:
  // The show has ended (its window closed) and its files are gone.
  void Ended();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Section "O" as the screen saver reads it: the user's settings in place of
  // four of the show's options.
  player::TOptionsRec readOptions(const TBigIniFile& ini);
  void endWithoutShow();
  // Ends the show on the user's input, once the event has been delivered.
  void endShow();
  bool endQueued_ = false;
  void cleanUpFiles();

  QString programFile_;
  QString extractDir_;
  QString nothingToPlay_;
  bool failed_ = false;
  SaverShowSettings settings_;
  bool firstMove_ = true;
  QPoint first_;
  bool ending_ = false;
  bool started_ = false;    // the show window is set up: the user's input ends it
  bool startedUp_ = false;  // the start-up sequence is over
  bool cursorHidden_ = false;
  bool timerEnabled_ = false;
  int timerMs_ = 0;
  bool musicEnded_ = false;
  TMapWatch* mapWatch_ = nullptr;  // the timer counts once the window is on the screen
  std::unique_ptr<IMediaPlayer> music_;
  std::unique_ptr<IVideoPlayer> video_;
  QPointer<TfrmSplash> splash_;
  // The dialogs that actions open while the show runs, and how many are up.
  std::unique_ptr<SaverDialogs> dialogs_;
  int dialogsUp_ = 0;
  TSkipNotes skipped_;
  player::TPlayerCore core_;
  TActionInterpreter actions_;
};

}  // namespace mq::saver
