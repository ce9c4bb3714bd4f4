#pragma once
// The CD front-end player's main window: tool bar, speed bar, caption strip,
// slide area with the tiled backdrop, the slide control, the hidden music and
// video players and the slide timer. The logic lives in TPlayerCore; this
// window holds the widgets, forwards their events and answers the actions.
#include "player/common/NothingToPlay.h"
#include "platform/Media.h"
#include "platform/ScrollBox.h"
#include "platform/TextAnim.h"
#include "platform/VideoPlayback.h"
#include "platform/Wallpaper.h"
#include "player/common/MapWatch.h"
#include "player/actions/ActionHost.h"
#include "player/actions/ActionInterpreter.h"
#include "player/common/PlayerCore.h"
#include "transitions/PicReveal.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class QSlider;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace mq {
class TfrmSplash;
}

namespace mq::vantel {

// The window is built on the players' slide loop.
using namespace mq::player;

class TfrmPopup;

class TfrmMain : public QWidget, public IPlayerView, public IActionHost {
  Q_OBJECT
 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Start-up from the program folder (the "IMG" folder beside it), or from a
  // show folder given directly.
  void FormCreate(const QString& programDir);
  void FormCreateWithImgDir(const QString& imgDir);
  // The program was told to end (also before its event loop runs).
  bool TerminateRequested() const { return terminate_; }
  // The window has reached the screen and been drawn: the slide timer counts.
  bool OnScreen() const { return mapWatch_->Mapped(); }

  TPlayerCore& Core() { return core_; }
  TActionInterpreter& Interpreter() { return interpreter_; }

  // Components.
  QWidget* ToolBar1;  // two rows of tool buttons and the speed bar
  QToolButton *btnBack, *btnForward, *ToolButton1, *ToolButton3;
  QSlider* ShowSpeedBar;  // the speed bar `ShowSpeed` (its object name)
  TTextAnimator* txtCaption;
  TScrollBox* sbImage;
  // The video plays on this area, laid over the visible part of sbImage: a
  // video window inside the scroll box's client lands offset by the strips
  // above the slide area and loses its bottom rows.
  QWidget* mpvArea;
  TPicReveal* imgSlide;
  TMDIWallpaper* wall;
  QTimer* tmrSlide;
  std::unique_ptr<IMediaPlayer> MediaPlayer1;
  std::unique_ptr<IVideoPlayer> mpv;
  QPointer<TfrmSplash> StartSplash;

  // Handlers.
  void tmrSlideTimer() { core_.Tick(); }
  void bucabProgress(const QString& fileName, int percent);
  QList<TfrmPopup*> Popups() const;

  // IPlayerView.
  void ShowSplash() override;
  void FreeSplash() override;
  void SetWindowSize(int width, int height) override;
  void SetSpeedBar(int position) override;
  void SetStayOnTop(bool on) override;
  void SetWindowState(TWindowState state) override;
  void SetTitles(const QString& application, const QString& window) override;
  void SetToolBarVisible(bool visible) override;
  void SetCaptionStrip(bool bottom, TCaptionStyle style, const QString& font) override;
  void SetScreenCenter(bool on) override { screenCenter_ = on; }
  void SetBorder(TBorder border) override;
  void SetWindowFont(const QString& font) override;
  void SetColor(TColor color) override;
  void SetFullScreen() override;
  void MoveWindow(int left, int top) override { move(left, top); }
  void SetSlideStep(int step) override { imgSlide->SetStep(step); }
  void SetSlideStyle(int style) override { imgSlide->SetStyle(style); }
  void ResetSlideLayout() override;
  void SetSlideVisible(bool visible) override;
  void StopAndClearSlide() override;  // both interfaces
  void SetSlideImage(const QImage& picture) override { imgSlide->SetPicture(picture); }
  QSize PictureSize() const override { return imgSlide->Picture().size(); }
  QSize AreaSize() const override;
  void PlaceSlide(int left, int top, int width, int height) override;
  void FillSlide() override;
  void ExecuteSlide() override { imgSlide->Execute(); }
  void SetBackdrop(const QImage& picture) override;
  void SetSlideCursor(bool hand) override;
  void SetCaption(const QString& text, bool visible) override;
  void SetNavEnabled(bool enabled) override;
  void SetPlayImage(int image) override;
  void ApplyTimer(bool enabled, int intervalMs) override;
  void VideoStopClose() override;
  void VideoPlay(const QString& path, bool fillArea) override;
  void VideoStop() override { mpv->Stop(); }
  bool VideoGoesOn() const override { return mpv->GoesOn(); }
  QString VideoFailure() const override { return mpv->Failure(); }
  void NoteSkipped(const QString& file, const QString& reason) override { skipped_.Tell(file, reason); }
  void MusicPlay(const QString& path) override;
  void MusicStopClose() override;
  bool MusicEnded() const override { return musicEnded_; }
  void ShowAbout(const AboutTexts& texts) override;
  void ReportError(const QString& text) override;
  void Terminate() override;

  // IActionHost.
  QString ImgDir() const override { return core_.ImgDir(); }
  QString TempFolder() const override;
  QString ProgramFolder() const override;
  QString ShowCaption() const override { return core_.ShowOptions().Caption; }
  int ShowSpeed() const override { return core_.ShowOptions().ShowSpeed; }
  int SlideCount() const override { return core_.SlideCount(); }
  QString SlidePath(int index) const override;
  QSize ScreenSize() const override;
  QImage SlidePicture() const override { return imgSlide->Picture(); }
  QWidget* DialogParent() const override { return const_cast<TfrmMain*>(this); }
  bool LoadSlidePicture(const QString& path, QString* error) override;
  void SetSlidePicture(const QImage& picture) override;  // IMAGE_PAINT
  void ClearSlide() override;
  void ShowSlideAt(int index) override;
  void Forward() override { core_.Forward(); }
  void Back() override { core_.Back(); }
  void About() override { core_.About(); }
  void SetTimerEnabled(bool on) override { core_.SetTimerOn(on); }
  void SetTimerInterval(int ms) override { core_.SetInterval(ms); }
  void SetAutoPlay(bool on) override { core_.SetAutoPlay(on); }
  void SetPlayButtonImage(int image) override { SetPlayImage(image); }
  void SetTitle(const QString& title) override { SetTitles(title, title); }
  void SetCaptionText(const QString& text) override;
  void SetCaptionAtBottom(bool bottom) override;
  bool ShowTextWindow(const QString& path, QString* error) override;
  void ShowPopup(int top, int left, int width, int height, const QString& border, const QString& path) override;
  bool PlayWave(const QString& path) override;
  void MusicStop() override { MediaPlayer1->Stop(); }
  void MusicPlay() override { MediaPlayer1->Play(); }
  void MusicLoad(const QString& path) override;
  void Exit() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeCaption(bool bottom);

  TPlayerCore core_;
  TActionInterpreter interpreter_;
  QVBoxLayout* layout_ = nullptr;
  TMapWatch* mapWatch_ = nullptr;  // the slide timer counts once the window is on the screen
  QList<QPointer<TfrmPopup>> popups_;
  bool terminate_ = false;
  bool screenCenter_ = false;
  bool centred_ = false;
  bool musicEnded_ = false;
  TSkipNotes skipped_;
  bool timerEnabled_ = false;
  int timerMs_ = 0;
  TColor color_ = 0xFF7575;
};

}  // namespace mq::vantel
