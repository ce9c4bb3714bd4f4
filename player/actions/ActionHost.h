#pragma once
// What the action interpreter needs from the player that runs it. Each player
// (the CD front-end player and the screen saver) implements IActionHost on its
// main window and owns one TActionInterpreter bound to it.
//
// File arguments reach the host already resolved: the interpreter joins them
// to ImgDir() and looks them up without regard to case.
//
// Failures: host calls that can fail return false and fill *error; the
// interpreter turns those that must reach the user into EActionError. Forward,
// Back and About run the show's own actions through the same interpreter, so
// an EActionError may pass through them: keep them exception-safe. Every
// action a host runs on its own (events, hot regions, a popup's OnLoad) goes
// through that one interpreter too, so that its nesting bound sees them.
#include <QImage>
#include <QSize>
#include <QString>
#include <stdexcept>

class QWidget;

namespace mq {

// Which player's language the interpreter speaks.
enum class TActionDialect {
  Player,       // the CD front-end player: all 26 verbs
  ScreenSaver,  // NEXT, BACK, ABOUT, STOP, PLAY unknown; TEXT, POPUP, AUTORUN do nothing
};

// A failure that leaves RunAction and stops the handler that ran it. The
// handler shows message() in the platform's error box (RunActionReported).
class EActionError : public std::runtime_error {
 public:
  explicit EActionError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class IActionHost {
 public:
  virtual ~IActionHost() = default;

  // ---- facts the verbs and macros read ----
  // The folder that file arguments are relative to, ending in "/"
  // (the IMG folder, or the screen saver's extraction folder). Also "%ThisTemp%".
  virtual QString ImgDir() const = 0;
  // "%TempDir%": the temporary folder ending in "/".
  virtual QString TempFolder() const = 0;
  // The program's folder ending in "/" ("%Root%", "%This%").
  virtual QString ProgramFolder() const = 0;
  // The show option "Caption": title of SHOWMESSAGE boxes.
  virtual QString ShowCaption() const = 0;
  // The show option "ShowSpeed" in seconds (SET_TIMER with no number).
  virtual int ShowSpeed() const = 0;
  // SlideList: its length and the full path of an entry.
  virtual int SlideCount() const = 0;
  virtual QString SlidePath(int index) const = 0;
  // The screen's size ("%RandomX%", "%RandomY%").
  virtual QSize ScreenSize() const = 0;
  // The picture in imgSlide; a null image before the first slide has loaded.
  virtual QImage SlidePicture() const = 0;
  // Parent for the message boxes and folder dialogs the verbs open.
  virtual QWidget* DialogParent() const { return nullptr; }

  // ---- the slide control imgSlide ----
  // IMAGE_LOAD: style 0, load the file through the picture registry, Execute.
  // false (error set) when the picture cannot be loaded; SlideIndex unchanged.
  virtual bool LoadSlidePicture(const QString& path, QString* error) = 0;
  // IMAGE_PAINT: the picture replaces imgSlide's, style 0, Execute, repaint.
  virtual void SetSlidePicture(const QImage& picture) = 0;
  // IMAGE_CLEAR: clear the display and repaint.
  virtual void ClearSlide() = 0;
  // JUMP's first step: stop the running transition, clear, repaint; swallows failures.
  virtual void StopAndClearSlide() = 0;
  // JUMP: SlideIndex := index (a valid position), then ShowSlide; swallows its failures.
  virtual void ShowSlideAt(int index) = 0;
  // NEXT, BACK, ABOUT: exactly what btnForwardClick, btnBackClick and
  // ToolButton3Click do, the show's OnForward, OnBack, OnAbout included.
  // Not called in the screen saver's dialect.
  virtual void Forward() = 0;
  virtual void Back() = 0;
  virtual void About() = 0;

  // ---- timer and play state ----
  virtual void SetTimerEnabled(bool on) = 0;
  // tmrSlide's interval in milliseconds. 0 means the timer does not fire
  // (whether it is on is kept), until a later positive interval: a host
  // must never hand 0 to a QTimer that runs.
  virtual void SetTimerInterval(int ms) = 0;
  virtual void SetAutoPlay(bool on) = 0;
  // ToolButton1's image: 3 while playing, 2 while stopped.
  virtual void SetPlayButtonImage(int image) = 0;

  // ---- title and caption strip ----
  // The application's title and the main window's caption.
  virtual void SetTitle(const QString& title) = 0;
  // txtCaption: stop its animation, set the text, start it again.
  virtual void SetCaptionText(const QString& text) = 0;
  // txtCaption aligned to the bottom (true) or top (false) of the window.
  virtual void SetCaptionAtBottom(bool bottom) = 0;

  // ---- windows ----
  // TEXT: create the text window, load the file (rich text, or plain text),
  // show it modally, free it. false (error set, window never shown) when the
  // file cannot be loaded.
  virtual bool ShowTextWindow(const QString& path, QString* error) = 0;
  // POPUP: ShowPopup with the popup picture's full path; swallows every failure.
  virtual void ShowPopup(int top, int left, int width, int height, const QString& border,
                         const QString& path) = 0;

  // ---- sound ----
  // PLAYWAV: plays the wave file once and returns when it has ended; false
  // when it cannot be played (the interpreter then beeps).
  virtual bool PlayWave(const QString& path) = 0;
  // BGMUSIC: MediaPlayer1 stop, play (goes on where it stopped), and
  // close + open + play of a new file. Failures swallowed.
  virtual void MusicStop() = 0;
  virtual void MusicPlay() = 0;
  virtual void MusicLoad(const QString& path) = 0;

  // ---- end ----
  // EXIT: Running := false and close the main window; when closing fails the
  // program is told to end.
  virtual void Exit() = 0;
};

}  // namespace mq
