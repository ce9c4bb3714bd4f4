#pragma once
// The screen saver's full-screen show: restores the show archive that follows
// its own program image into a private temporary folder, plays the slides with
// transitions, captions, backgrounds, music and video, runs the show's actions
// in the screen saver's dialect, and ends on user input.
#include "player/actions/ActionHost.h"
#include "player/actions/ActionInterpreter.h"
#include "player/common/MapWatch.h"
#include "player/common/NothingToPlay.h"
#include "platform/BigIni.h"
#include "player/common/SlideLoader.h"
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

class TfrmMain : public QWidget, public IActionHost {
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
  int SlideIndex() const { return slideIndex_; }
  int ShownRow() const { return shownRow_; }
  const std::vector<SaverSlide>& SlideList() const { return slides_; }
  const SaverShowSettings& Settings() const { return settings_; }
  bool Ending() const { return ending_; }
  // Why start-up found nothing to play: no show follows the program, or the
  // show has no slides ("" otherwise). The caller tells the user.
  const QString& NothingToPlay() const { return nothingToPlay_; }
  // Start-up failed (a temporary folder, or a damaged show); already told.
  bool Failed() const { return failed_; }
  // The window has reached the screen and been drawn: the slide timer counts.
  bool OnScreen() const { return mapWatch_->Mapped(); }
  TSlideLoader& LookAhead() { return ahead_; }

  // Handlers.
  void tmrSlideTimer();
  void ShowSlide(int p);
  void imgSlideComplete();
  void mpvNotify();
  void MediaPlayer1Notify();
  void RunAction(const QString& text);

  // ---- IActionHost ----
  QString ImgDir() const override { return extractDir_; }
  QString TempFolder() const override;
  QString ProgramFolder() const override;
  QString ShowCaption() const override { return settings_.Caption; }
  int ShowSpeed() const override { return settings_.ShowSpeed; }
  int SlideCount() const override { return int(slides_.size()); }
  QString SlidePath(int index) const override;
  QSize ScreenSize() const override;
  QImage SlidePicture() const override;
  QWidget* DialogParent() const override { return const_cast<TfrmMain*>(this); }
  bool LoadSlidePicture(const QString& path, QString* error) override;
  void SetSlidePicture(const QImage& picture) override;
  void ClearSlide() override;
  void StopAndClearSlide() override;
  void ShowSlideAt(int index) override;
  void Forward() override {}
  void Back() override {}
  void About() override {}
  void SetTimerEnabled(bool on) override;
  void SetTimerInterval(int ms) override;
  void SetAutoPlay(bool) override {}
  void SetPlayButtonImage(int) override {}
  void SetTitle(const QString& title) override;
  void SetCaptionText(const QString& text) override;
  void SetCaptionAtBottom(bool bottom) override;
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
  void endWithoutShow();
  // Ends the show on the user's input, once the event has been delivered.
  void endShow();
  bool endQueued_ = false;
  void cleanUpFiles();
  void setTimerMs(int ms);
  void startMusic(int track);
  void lookAhead();  // starts reading the slide the next tick shows
  bool transitionRuns_ = false;  // the look-ahead waits for the transition's end

  QString programFile_;
  QString extractDir_;
  QString nothingToPlay_;
  bool failed_ = false;
  std::unique_ptr<TBigIniFile> options_;
  SaverShowSettings settings_;
  std::vector<SaverSlide> slides_;
  int slideIndex_ = 0;
  int shownRow_ = 0;
  bool randomTransition_ = false;
  int musicTrack_ = 1;
  bool firstMove_ = true;
  QPoint first_;
  bool ending_ = false;
  bool started_ = false;
  bool cursorHidden_ = false;
  int timerMs_ = 1000;
  bool timerOn_ = false;           // switched on, whether or not it counts yet
  TMapWatch* mapWatch_ = nullptr;  // the timer counts once the window is on the screen
  QColor color_;
  std::unique_ptr<IMediaPlayer> music_;
  std::unique_ptr<IVideoPlayer> video_;
  QPointer<TfrmSplash> splash_;
  std::unique_ptr<TActionInterpreter> actions_;
  // The dialogs that actions open while the show runs, and how many are up.
  std::unique_ptr<SaverDialogs> dialogs_;
  int dialogsUp_ = 0;
  TSkipNotes skipped_;
  QString videoFile_;  // the video that plays
  TSlideLoader ahead_;
};

}  // namespace mq::saver
