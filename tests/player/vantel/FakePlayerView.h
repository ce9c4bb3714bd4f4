/*
 * Stands in for the player window so the player logic can be tested without one. Each setter
 * stores its arguments in a public field, and each one-shot call adds to a counter. Queries answer
 * from fields the test sets beforehand, such as area, videoGoesOn and musicEnded. The failMusic
 * and failVideo flags make the play calls throw PlayerError.
 */
#pragma once
// A window stand-in for the player logic: records what the logic asked for.
#include "player/common/PlayerCore.h"

#include <QStringList>

namespace mqtest {

class FakePlayerView : public mq::player::IPlayerView {
 public:
  // Recorded state.
  QSize windowSize;
  // Each field keeps this starting value until its matching override writes it.
  int speedBar = 5;
  bool stayOnTop = false, screenCenter = false, fullScreen = false, toolBarVisible = true;
  mq::player::TWindowState windowState = mq::player::TWindowState::Normal;
  QString appTitle, windowTitle, windowFont, captionFont;
  bool captionBottom = false;
  mq::player::TCaptionStyle captionStyle = mq::player::TCaptionStyle::taWind;
  mq::player::TBorder border = mq::player::TBorder::Keep;
  mq::TColor color = 0xFF7575;
  int step = 10, style = -1;
  bool slideVisible = true, filled = false, handCursor = false, navEnabled = true;
  QRect placed;  // left, top, width, height of the last placement
  QImage picture, backdrop;
  // Counters for ExecuteSlide and StopAndClearSlide calls. playImage starts at 3 until
  // SetPlayImage changes it.
  int executes = 0, clears = 0, playImage = 3;
  QString caption;
  bool captionVisible = false;
  bool timerEnabled = false;
  int timerInterval = 0;
  // Returned by AreaSize, so slide placement is computed against 400 x 300 unless the test sets
  // another size.
  QSize area{400, 300};
  // Media.
  QStringList videos, music;
  // videoGoesOn and musicEnded are the inputs for VideoGoesOn and MusicEnded. The two fail flags
  // make VideoPlay and MusicPlay throw before the path is recorded.
  bool videoGoesOn = false, musicEnded = false, failMusic = false, failVideo = false;
  int videoStops = 0, musicCloses = 0;
  // Windows and reports.
  QStringList errors;
  std::vector<AboutTexts> abouts;
  int terminates = 0, splashShown = 0, splashFreed = 0;

  // Whether the slide timer would fire now.
  bool TimerFires() const { return timerEnabled && timerInterval > 0; }

  void ShowSplash() override { ++splashShown; }
  void FreeSplash() override { ++splashFreed; }
  void SetWindowSize(int w, int h) override { windowSize = {w, h}; }
  void SetSpeedBar(int p) override { speedBar = p; }
  void SetStayOnTop(bool on) override { stayOnTop = on; }
  void SetWindowState(mq::player::TWindowState s) override { windowState = s; }
  void SetTitles(const QString& a, const QString& w) override {
    appTitle = a;
    windowTitle = w;
  }
  void SetToolBarVisible(bool v) override { toolBarVisible = v; }
  void SetCaptionStrip(bool bottom, mq::player::TCaptionStyle s, const QString& font) override {
    captionBottom = bottom;
    captionStyle = s;
    captionFont = font;
  }
  void SetScreenCenter(bool on) override { screenCenter = on; }
  void SetBorder(mq::player::TBorder b) override { border = b; }
  void SetWindowFont(const QString& f) override { windowFont = f; }
  void SetColor(mq::TColor c) override { color = c; }
  void SetFullScreen() override { fullScreen = true; }
  // The position is not recorded, so window moves cannot be checked through this fake.
  void MoveWindow(int, int) override {}
  void SetSlideStep(int s) override { step = s; }
  void SetSlideStyle(int s) override { style = s; }
  // Clears both placement results, so a later check shows whether the current slide was placed or
  // filled after the reset.
  void ResetSlideLayout() override {
    filled = false;
    placed = {};
  }
  void SetSlideVisible(bool v) override { slideVisible = v; }
  void StopAndClearSlide() override { ++clears; }
  void SetSlideImage(const QImage& p) override { picture = p; }
  // Follows the last SetSlideImage. Before any image is set, the default QImage gives a 0 x 0
  // size.
  QSize PictureSize() const override { return picture.size(); }
  QSize AreaSize() const override { return area; }
  void PlaceSlide(int l, int t, int w, int h) override { placed = QRect(l, t, w, h); }
  void FillSlide() override { filled = true; }
  void ExecuteSlide() override { ++executes; }
  void SetBackdrop(const QImage& p) override { backdrop = p; }
  void SetSlideCursor(bool hand) override { handCursor = hand; }
  void SetCaption(const QString& t, bool v) override {
    caption = t;
    captionVisible = v;
  }
  void SetNavEnabled(bool e) override { navEnabled = e; }
  void SetPlayImage(int i) override { playImage = i; }
  void ApplyTimer(bool e, int ms) override {
    timerEnabled = e;
    timerInterval = ms;
  }
  // Unlike VideoStop, this call leaves no trace.
  void VideoStopClose() override {}
  void VideoPlay(const QString& path, bool) override {
    if (failVideo) throw mq::player::PlayerError("cannot open the video");
    videos << path;
  }
  void VideoStop() override { ++videoStops; }
  bool VideoGoesOn() const override { return videoGoesOn; }
  void MusicPlay(const QString& path) override {
    // Throws before appending, so the music list holds only the paths that played.
    if (failMusic) throw mq::player::PlayerError("cannot open " + path);
    music << path;
  }
  void MusicStopClose() override { ++musicCloses; }
  bool MusicEnded() const override { return musicEnded; }
  void ShowAbout(const AboutTexts& t) override { abouts.push_back(t); }
  void ReportError(const QString& t) override { errors << t; }
  void Terminate() override { ++terminates; }
};

}  // namespace mqtest
