#pragma once
// A recording IActionHost for tests of the interpreter and of the players'
// handlers: it keeps plain state that tests preset, and writes every call
// as one line into `calls` ("SetTimerInterval(5000)", "ShowPopup(10,20,30,40,single,/img/a.png)").
#include "player/actions/ActionHost.h"

#include <QStringList>
#include <functional>

namespace mq {

class FakeActionHost : public IActionHost {
 public:
  // Facts the interpreter reads.
  QString imgDir = QStringLiteral("/img/");
  QString tempFolder = QStringLiteral("/tmp/");
  QString programFolder = QStringLiteral("/prog/");
  QString caption = QStringLiteral("My Show");
  int showSpeed = 5;
  QStringList slides;  // full paths
  QSize screen{800, 600};
  QImage picture;      // imgSlide's picture; null before the first slide

  // State the verbs change.
  bool timerEnabled = true;
  int timerInterval = 5000;
  bool autoPlay = true;
  int slideIndex = 0;
  QString title;
  QString captionText;
  bool captionAtBottom = false;

  // Every call, in order.
  QStringList calls;

  // Answers. An empty function gives the default: files are loaded from disk
  // (LoadSlidePicture through QImage, the text window and PlayWave succeed
  // for a readable file), the slide moves are only recorded.
  std::function<void()> onForward, onBack, onAbout, onExit;
  std::function<void(int)> onShowSlideAt;
  std::function<bool(const QString& path, QString* error)> onTextWindow;
  std::function<void(const QString& path)> onPopup;
  bool waveResult = true;  // false: even a readable wave file does not play

  QString ImgDir() const override { return imgDir; }
  QString TempFolder() const override { return tempFolder; }
  QString ProgramFolder() const override { return programFolder; }
  QString ShowCaption() const override { return caption; }
  int ShowSpeed() const override { return showSpeed; }
  int SlideCount() const override { return int(slides.size()); }
  QString SlidePath(int index) const override { return slides.value(index); }
  QSize ScreenSize() const override { return screen; }
  QImage SlidePicture() const override { return picture; }

  bool LoadSlidePicture(const QString& path, QString* error) override;
  void SetSlidePicture(const QImage& p) override;
  void ClearSlide() override;
  void StopAndClearSlide() override;
  void ShowSlideAt(int index) override;
  void Forward() override;
  void Back() override;
  void About() override;
  void SetTimerEnabled(bool on) override;
  void SetTimerInterval(int ms) override;
  void SetAutoPlay(bool on) override;
  void SetPlayButtonImage(int image) override;
  void SetTitle(const QString& t) override;
  void SetCaptionText(const QString& t) override;
  void SetCaptionAtBottom(bool bottom) override;
  bool ShowTextWindow(const QString& path, QString* error) override;
  void ShowPopup(int top, int left, int width, int height, const QString& border, const QString& path) override;
  bool PlayWave(const QString& path) override;
  void MusicStop() override;
  void MusicPlay() override;
  void MusicLoad(const QString& path) override;
  void Exit() override;
};

}  // namespace mq
