// The player logic driven through its event entry points with a fake window.
#include "FakePlayerView.h"
#include "support/TestSupport.h"
#include "player/common/PlayerCore.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QImageReader>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

using namespace mq::player;
using mqtest::FakePlayerView;

namespace {

QImage LoadWithQt(const QString& path) {
  QImageReader r(path);
  QImage img = r.read();
  if (img.isNull()) throw PlayerError("cannot load " + path);
  return img;
}

// A CD front-end folder as the compile writes it: the program folder with
// img/Options.ini and the show files.
class PlayerFixture : public ::testing::Test {
 protected:
  mqtest::TempFolder dir;
  FakePlayerView view;
  std::unique_ptr<TPlayerCore> core;
  QStringList actions;
  int nextRandom = 42;
  std::optional<TLoopRules> rules;  // the CD front end's when empty
  int indexAtOnTimer = -1;

  QString Img(const QString& name) const { return dir.file("img/" + name); }
  void Options(const QString& text) { ASSERT_TRUE(mqtest::WriteFile(Img("Options.ini"), text.toUtf8())); }
  void Picture(const QString& name, QSize size = {40, 30}, QColor c = Qt::red) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    QDir().mkpath(dir.file("img"));
    ASSERT_TRUE(img.save(Img(name), "PNG"));
  }
  // Rows 0..n-1 of section F with the given names, every row shown.
  static QString Rows(const QStringList& names, const QString& extra = {}) {
    QString f = "[Header]\nNumber=" + QString::number(names.size()) + "\n[F]\n", ign = "[Ignore]\n";
    for (int i = 0; i < names.size(); ++i) {
      f += QString("%1=C:\\show\\%2\n").arg(i).arg(names[i]);
      ign += QString("%1=No\n").arg(i);
    }
    return f + ign + extra;
  }
  void Start() {
    core = rules ? std::make_unique<TPlayerCore>(view, LoadWithQt, *rules)
                 : std::make_unique<TPlayerCore>(view, LoadWithQt);
    core->SetRandom([this](int n) { return nextRandom % n; });
    core->SetActionRunner([this](const QString& a) {
      actions << a;
      if (a == "TIMER") indexAtOnTimer = core->SlideIndex();
      if (a.startsWith("FAIL")) throw PlayerError("failed: " + a);
      if (a == "EXIT") core->SetRunning(false);
      // The verbs that run a handler, as the interpreter does.
      if (a == "ABOUT()") core->About();
      if (a == "NEXT()") core->Forward();
      if (a == "BACK()") core->Back();
      if (a.startsWith("JUMP(")) {
        core->SetSlideIndex(a.mid(5, a.size() - 6).toInt());
        core->ShowSlide();
      }
    });
    core->Start(dir.path());
  }
  // Starts a show of n pictures p0.png .. with extra options.
  void StartShow(int n, const QString& extra = {}) {
    QStringList names;
    for (int i = 0; i < n; ++i) {
      names << QString("p%1.png").arg(i);
      Picture(names.back());
    }
    Options(Rows(names, extra));
    Start();
  }
  int ShownRowAfterComplete() {
    view.executes = 0;
    core->SlideComplete();
    return core->ShownRow();
  }
};

TEST_F(PlayerFixture, GatheringReadsTwoRowsPastNumberAndLeavesOutIgnoredAndSkippedKinds) {
  for (const char* n : {"a.png", "b.png", "pic", "d.png", "e.png"}) Picture(n);
  Options(
      "[Header]\nNumber=3\n"
      "[F]\n0=a.png\n1=intro.wav\n2=notes.txt\n3=x.mi\n4=readme.t\n5=pic\n6=movie.avi\n7=b.png\n8=d.png\n"
      "[Ignore]\n0=No\n1=No\n2=No\n3=No\n4=no\n");
  Start();
  // Rows 0..4 are read (Number + 1 = 4 is the last); 1..4 are kinds that are no slides.
  ASSERT_EQ(core->SlideList().size(), 1u);
  EXPECT_EQ(core->SlideList()[0].row, 0);
  EXPECT_EQ(core->SlideList()[0].path, Img("a.png"));
  EXPECT_EQ(core->SlideCount(), 1);
}

TEST_F(PlayerFixture, IgnoreDefaultsToYesAndComparesWithoutCase) {
  Picture("a.png");
  Options(
      "[Header]\nNumber=7\n[F]\n0=a.png\n1=a.png\n2=a.png\n3=a.png\n4=a.png\n5=a.png\n6=pic\n7=movie.avi\n"
      "[Ignore]\n1=YES\n2=Yes\n3=yes\n4=No\n5=maybe\n6=no\n7=no\n");
  Start();
  std::vector<int> rows;
  for (const auto& e : core->SlideList()) rows.push_back(e.row);
  EXPECT_EQ(rows, (std::vector<int>{4, 5, 6, 7}));
}

TEST_F(PlayerFixture, NumberZeroOrNoImgFolderEndsTheProgram) {
  Start();  // no img folder at all
  EXPECT_GE(view.terminates, 1);
  EXPECT_EQ(view.splashFreed, 1);
  EXPECT_TRUE(view.errors.isEmpty());

  view = FakePlayerView();
  Options("[Header]\nNumber=0\n");
  Start();
  EXPECT_GE(view.terminates, 1);
}

TEST_F(PlayerFixture, ImgFolderAndOptionsFileAreFoundWithoutRegardToCase) {
  QImage img(10, 10, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QDir().mkpath(dir.file("IMG"));
  ASSERT_TRUE(img.save(dir.file("IMG/a.png")));
  ASSERT_TRUE(mqtest::WriteFile(dir.file("IMG/OPTIONS.INI"), "[Header]\nNumber=1\n[F]\n0=a.png\n[Ignore]\n0=no\n"));
  Start();
  EXPECT_EQ(view.terminates, 0);
  EXPECT_EQ(core->CurrentFile(), dir.file("IMG/a.png"));
  EXPECT_EQ(view.picture.pixel(0, 0), QColor(Qt::blue).rgb());
}

TEST_F(PlayerFixture, UnreadableOptionsFileEndsThePlayerWithItsReason) {
  QDir().mkpath(Img("options.ini"));  // a folder where the file should be
  Start();
  EXPECT_GE(view.terminates, 1);
  ASSERT_EQ(view.errors.size(), 1);
  EXPECT_TRUE(view.errors[0].contains("options")) << view.errors[0].toStdString();
  EXPECT_EQ(view.splashFreed, 1);
}

TEST_F(PlayerFixture, FirstSlideShowsAtOnceAndTheIndexRunsAheadOfTheScreen) {
  StartShow(3, "[I]\n1=7\n");
  EXPECT_EQ(core->CurrentFile(), Img("p0.png"));
  EXPECT_EQ(core->SlideIndex(), 1);
  EXPECT_TRUE(core->TimerOn());
  EXPECT_EQ(core->Interval(), 5000);
  // The slide's transition ends: buttons back, timer on from AutoPlay.
  core->SlideComplete();
  EXPECT_TRUE(view.navEnabled);
  EXPECT_EQ(view.playImage, 3);
  // A tick shows row 1 with its own interval, moves the index on.
  core->Tick();
  EXPECT_EQ(core->CurrentFile(), Img("p1.png"));
  EXPECT_EQ(core->Interval(), 7000);
  EXPECT_FALSE(core->TimerOn());  // off until the transition ends
  EXPECT_FALSE(view.navEnabled);
  EXPECT_EQ(core->SlideIndex(), 2);
  core->SlideComplete();
  core->Tick();
  EXPECT_EQ(core->SlideIndex(), 0);  // wraps around
  EXPECT_EQ(core->Interval(), 5000);
  core->Tick();
  EXPECT_EQ(core->CurrentFile(), Img("p0.png"));
}

TEST_F(PlayerFixture, BackAndForwardAfterTicks) {
  struct Case {
    const char* name;
    int ticks;          // ticks after the first slide
    bool forward;
    int expectShown;    // slide on screen after the button
    int expectIndex;
  };
  const Case cases[] = {
      {"back after ticks shows the slide on screen again", 2, false, 2, 2},
      {"forward after ticks skips one", 2, true, 4, 4},
      {"back at 0 shows the first again", -1, false, 0, 0},
      {"forward at the last shows it again", 3, true, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view = FakePlayerView();
    StartShow(5);
    for (int i = 0; i < c.ticks; ++i) core->Tick();
    if (c.ticks == -1) core->SetSlideIndex(0);
    if (c.ticks == 3) core->SetSlideIndex(4);
    if (c.forward) core->Forward(); else core->Back();
    EXPECT_EQ(core->CurrentFile(), Img(QString("p%1.png").arg(c.expectShown)));
    EXPECT_EQ(core->SlideIndex(), c.expectIndex);
  }
}

TEST_F(PlayerFixture, PlayButtonSwitchesTimerAndAutoPlayAndRunsItsEvent) {
  StartShow(2, "[Events]\nOnPlay=PLAYED\nOnStop=STOPPED\n");
  core->SlideComplete();
  ASSERT_TRUE(core->TimerOn());
  core->PlayPause();
  EXPECT_FALSE(core->TimerOn());
  EXPECT_FALSE(core->AutoPlay());
  EXPECT_EQ(view.playImage, 2);
  EXPECT_EQ(actions.last(), "STOPPED");
  // The next slide's end leaves the timer off now.
  core->Tick();
  core->SlideComplete();
  EXPECT_FALSE(core->TimerOn());
  core->PlayPause();
  EXPECT_TRUE(core->TimerOn());
  EXPECT_TRUE(core->AutoPlay());
  EXPECT_EQ(view.playImage, 3);
  EXPECT_EQ(actions.last(), "PLAYED");
}

TEST_F(PlayerFixture, SpeedFromOptions) {
  struct Case {
    const char* speed;
    int bar;
    int interval;
    int speedChanges;
  };
  const Case cases[] = {{"8", 8, 8000, 1}, {"5", 5, 5000, 0}, {"300", 240, 240000, 1}, {"0", 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    view = FakePlayerView();
    actions.clear();
    StartShow(2, QString("[O]\nShowSpeed=%1\n[Events]\nOnSpeedChange=SPEED\n").arg(c.speed));
    EXPECT_EQ(view.speedBar, c.bar);
    EXPECT_EQ(core->Interval(), c.interval);
    EXPECT_EQ(actions.count("SPEED"), c.speedChanges);
    core->SlideComplete();
    EXPECT_EQ(view.TimerFires(), c.interval > 0);
  }
}

TEST_F(PlayerFixture, SpeedBarSetsIntervalUntilTheNextTick) {
  StartShow(2, "[I]\n1=3\n[Events]\nOnSpeedChange=SPEED\n");
  core->SpeedChange(12);
  EXPECT_EQ(core->Interval(), 12000);
  EXPECT_EQ(actions.last(), "SPEED");
  core->Tick();
  EXPECT_EQ(core->Interval(), 3000);
  core->Tick();
  EXPECT_EQ(core->Interval(), 12000);  // no I entry: the bar's position
}

TEST_F(PlayerFixture, TransitionStyles) {
  struct Case {
    const char* show;
    const char* slide;  // nullptr: no T entry
    int style;
  };
  // The fake random source gives 42 % n.
  const Case cases[] = {
      {"0", nullptr, 0},  {"7", nullptr, 7},  {"128", nullptr, 42}, {"129", nullptr, 0},
      {"7", "", 7},       {"7", "abc", 7},    {"7", "129", 0},      {"7", "128", 42},
      {"128", "5", 5},    {"3", "200", 0},    {"3", "-4", 0},       {"500", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.show) + "/" + (c.slide ? c.slide : "none"));
    view = FakePlayerView();
    QString extra = QString("[O]\nTransition=%1\n").arg(c.show);
    if (c.slide) extra += QString("[T]\n0=%1\n").arg(c.slide);
    StartShow(1, extra);
    EXPECT_EQ(view.style, c.style);
  }
}

TEST_F(PlayerFixture, RandomShowTransitionIsDrawnForEachShowing) {
  StartShow(2, "[O]\nTransition=128\n");
  EXPECT_EQ(view.style, 42);
  nextRandom = 7;
  core->Tick();
  EXPECT_EQ(view.style, 7);
}

TEST_F(PlayerFixture, ColoursAndWindowSettings) {
  struct Case {
    const char* value;
    mq::TColor color;
  };
  const Case cases[] = {{"$0000FF", 0x0000FF}, {"", 0x000000}, {"Silver", 0xC0C0C0}, {"pink", 0xFF7575},
                        {"0x00FF00", 0xFF7575}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    view = FakePlayerView();
    StartShow(1, QString("[O]\nBGColor=%1\n").arg(c.value));
    EXPECT_EQ(view.color, c.color);
    EXPECT_TRUE(view.errors.isEmpty());
  }
}

TEST_F(PlayerFixture, BadHexColourIsAStartUpFailure) {
  StartShow(1, "[O]\nBGColor=$zz\n[Events]\nOnExitShow=BYE\n");
  ASSERT_EQ(view.errors.size(), 1);
  EXPECT_GE(view.terminates, 1);
  EXPECT_EQ(actions, QStringList{"BYE"});  // the close handling ran; no slide was shown
  EXPECT_TRUE(core->CurrentFile().isEmpty());
  EXPECT_FALSE(core->Running());
  EXPECT_EQ(view.splashFreed, 1);
}

TEST_F(PlayerFixture, FailingStartUpStepsEndThePlayer) {
  const char* extras[] = {"[Events]\nOnLoadShow=FAIL load\n", "[Events]\nOnTimer=FAIL timer\n",
                          "[BGMusic]\nCount=1\n1=C:\\m\\song.mp3\n"};
  for (const char* extra : extras) {
    SCOPED_TRACE(extra);
    view = FakePlayerView();
    view.failMusic = true;
    StartShow(2, extra);
    EXPECT_EQ(view.errors.size(), 1);
    EXPECT_GE(view.terminates, 1);
    EXPECT_FALSE(core->Running());
  }
}

// How a start-up ends: a failed step (its error shown) is a failure for the
// program's status; a show with nothing that shows says so, whether its
// Number is 0 or every row is left out.
TEST_F(PlayerFixture, AStartUpThatEndsSaysWhy) {
  const struct {
    const char* name;
    QString options;
    bool failMusic;
    bool failed;
    QString nothing;  // what NothingToPlay begins with
  } cases[] = {
      {"a show that plays", Rows({"p0.png"}), false, false, ""},
      {"a bad colour", Rows({"p0.png"}, "[O]\nBGColor=$nothex\n"), false, true, ""},
      {"a first track that fails", Rows({"p0.png"}, "[BGMusic]\nCount=1\n1=tune.wav\n"), true, true, ""},
      {"a failing OnLoadShow", Rows({"p0.png"}, "[Events]\nOnLoadShow=FAIL load\n"), false, true, ""},
      {"Number 0", "[Header]\nNumber=0\n", false, false, "Nothing to play: the show in"},
      {"only sounds and texts", Rows({"intro.wav", "notes.txt", "tune.mp3"}), false, false,
       "Nothing to play: none of the rows of the show in"},
      {"no Ignore entries", "[Header]\nNumber=2\n[F]\n0=p0.png\n1=p0.png\n", false, false,
       "Nothing to play: none of the rows of the show in"},
  };
  Picture("p0.png");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view = FakePlayerView();
    view.failMusic = c.failMusic;
    Options(c.options);
    Start();
    EXPECT_EQ(core->Failed(), c.failed);
    EXPECT_EQ(view.errors.size(), c.failed ? 1 : 0) << view.errors.join("; ").toStdString();
    if (c.nothing.isEmpty()) EXPECT_TRUE(core->NothingToPlay().isEmpty()) << core->NothingToPlay().toStdString();
    else EXPECT_TRUE(core->NothingToPlay().startsWith(c.nothing)) << core->NothingToPlay().toStdString();
    EXPECT_EQ(view.terminates > 0, c.failed || !c.nothing.isEmpty());
  }
}

TEST_F(PlayerFixture, WindowSetupFromOptions) {
  StartShow(1,
            "[O]\nCaptionStyle=CSWAVE\nCaptionPosition=cpBottom\nHideTools=1\nFormStyle=Dialog\n"
            "WindowState=wsMaximized\nFormWidth=640\nFormHeight=480\nCaption=My Show\nBookTitle=Book\n"
            "AlwaysOnTop=1\nFullScreen=1\nTransitionSpeed=17\n");
  EXPECT_EQ(view.captionStyle, TCaptionStyle::taWave);
  EXPECT_TRUE(view.captionBottom);
  EXPECT_TRUE(view.toolBarVisible);
  EXPECT_EQ(view.border, TBorder::Dialog);
  EXPECT_EQ(view.windowState, TWindowState::Maximized);
  EXPECT_EQ(view.windowSize, QSize(640, 480));
  EXPECT_EQ(view.windowTitle, "My Show");
  EXPECT_EQ(view.appTitle, "Book");
  EXPECT_TRUE(view.stayOnTop);
  EXPECT_TRUE(view.fullScreen);
  EXPECT_EQ(view.step, 17);
}

TEST(PlayerOptionsText, CaptionStylesAndBorders) {
  EXPECT_EQ(CaptionStyleFromText("CSWAVE"), TCaptionStyle::taWave);
  EXPECT_EQ(CaptionStyleFromText("csAll"), TCaptionStyle::taAll);
  EXPECT_EQ(CaptionStyleFromText("csrandom"), TCaptionStyle::taRandom);
  for (const char* t : {"cswind", "other", ""}) EXPECT_EQ(CaptionStyleFromText(t), TCaptionStyle::taWind) << t;
  EXPECT_EQ(BorderFromText("thin"), TBorder::Keep);
  EXPECT_EQ(BorderFromText("normal"), TBorder::Sizeable);
  EXPECT_EQ(BorderFromText("none"), TBorder::None);
}

TEST_F(PlayerFixture, CaptionsAndPerRowSettingsFollowTheRowOfTheSlide) {
  Picture("a.png");
  Picture("c.png");
  Picture("back2.png", {5, 5}, Qt::green);
  Options(
      "[Header]\nNumber=3\n[F]\n0=a.png\n1=intro.wav\n2=c.png\n[Ignore]\n0=no\n1=no\n2=no\n"
      "[C]\n0=First\n2=Third\n[I]\n2=9\n[T]\n2=11\n[B]\n2=back2.png\n[OnComplete]\n0=DONE0\n2=DONE2\n"
      "[O]\nCaptionsVisible=1\n");
  Start();
  EXPECT_EQ(view.caption, "First");
  core->Tick();
  EXPECT_EQ(core->ShownRow(), 2);
  EXPECT_EQ(view.caption, "Third");
  EXPECT_EQ(core->Interval(), 9000);
  EXPECT_EQ(view.style, 11);
  EXPECT_EQ(view.backdrop.pixel(0, 0), QColor(Qt::green).rgb());
  // The index already names the next slide; the completion is that of row 2.
  EXPECT_EQ(core->SlideIndex(), 0);
  core->SlideProgress(100);
  EXPECT_EQ(actions.last(), "DONE2");
  core->SlideProgress(99);
  EXPECT_EQ(actions.count("DONE2"), 1);
}

TEST_F(PlayerFixture, EmptyCaptionStripStillShowsWhenCaptionsVisible) {
  StartShow(1);
  EXPECT_TRUE(view.captionVisible);
  EXPECT_TRUE(view.caption.isEmpty());
}

TEST_F(PlayerFixture, CentringAndStretching) {
  Picture("big.png", {500, 100});
  Picture("small.png", {100, 50});
  Options(Rows({"big.png", "small.png", "small.png"}, "[Center]\n1=yes\n2=Yes\n[Stretch]\n0=Yes\n"));
  view.area = {400, 300};
  Start();
  EXPECT_TRUE(view.filled);
  EXPECT_TRUE(view.placed.isNull());
  core->Tick();  // "yes" in lower case does not centre
  EXPECT_FALSE(view.filled);
  EXPECT_TRUE(view.placed.isNull());
  core->Tick();
  EXPECT_EQ(view.placed, QRect(150, 125, 100, 50));
  // Only CenterInWindow centres again on a resize.
  view.placed = {};
  view.area = {600, 300};
  core->Resize();
  EXPECT_TRUE(view.placed.isNull());
}

TEST_F(PlayerFixture, CenterInWindowCentresEveryPictureAndAgainOnResize) {
  Picture("big.png", {501, 100});
  Options(Rows({"big.png"}, "[O]\nCenterInWindow=1\n"));
  view.area = {400, 300};
  Start();
  EXPECT_EQ(view.placed, QRect(-50, 100, 501, 100));  // truncated toward zero
  view.area = {601, 301};
  core->Resize();
  EXPECT_EQ(view.placed, QRect(50, 100, 501, 100));
}

TEST_F(PlayerFixture, PictureThatCannotLoadIsSkippedAtTheNextTick) {
  Picture("a.png");
  Picture("c.png");
  ASSERT_TRUE(mqtest::WriteFile(Img("broken.png"), "not a picture"));
  Options(Rows({"a.png", "broken.png", "missing.png", "c.png"}, "[C]\n1=Broken\n"));
  Start();
  core->SlideComplete();
  const int executes = view.executes;
  core->Tick();
  EXPECT_EQ(view.caption, "Broken");  // the caption was set before the picture failed
  EXPECT_EQ(view.executes, executes);
  EXPECT_TRUE(core->TimerOn());       // the show goes on
  EXPECT_EQ(view.playImage, 3);       // and the play button says so: a click pauses
  core->PlayPause();
  EXPECT_FALSE(core->TimerOn());
  EXPECT_EQ(view.playImage, 2);
  core->PlayPause();
  EXPECT_TRUE(view.navEnabled);
  EXPECT_EQ(view.picture.size(), QSize(40, 30));  // the previous picture stays
  core->Tick();
  EXPECT_TRUE(core->TimerOn());
  core->Tick();
  EXPECT_EQ(core->CurrentFile(), Img("c.png"));
  EXPECT_EQ(view.executes, executes + 1);
  EXPECT_TRUE(view.errors.isEmpty());
}

TEST_F(PlayerFixture, FailingOnLoadAbandonsTheSlideBeforeItChanges) {
  StartShow(2, "[OnLoad]\n1=FAIL onload\n");
  core->SlideComplete();
  core->Tick();
  EXPECT_EQ(core->CurrentFile(), Img("p0.png"));
  EXPECT_TRUE(core->TimerOn());  // untouched: the next tick moves on
  EXPECT_TRUE(view.errors.isEmpty());
  EXPECT_EQ(core->SlideIndex(), 0);
}

TEST_F(PlayerFixture, FailingEventActionsAreReportedAndStopTheirHandler) {
  StartShow(2, "[Events]\nOnBack=FAIL back\nOnForward=FAIL fwd\n");
  core->Forward();
  EXPECT_EQ(core->CurrentFile(), Img("p1.png"));  // the steps before the action were done
  core->Back();
  EXPECT_EQ(view.errors, (QStringList{"failed: FAIL fwd", "failed: FAIL back"}));
}

TEST_F(PlayerFixture, VideoSlideKeepsTheTimerOffUntilItEnds) {
  Picture("a.png");
  Options(Rows({"a.png", "movie.avi", "clip.mpg"}));
  Start();
  core->SlideComplete();
  core->Tick();
  EXPECT_EQ(view.videos, QStringList{Img("movie.avi")});
  EXPECT_FALSE(view.slideVisible);
  EXPECT_FALSE(core->TimerOn());
  view.videoGoesOn = true;
  core->VideoNotify();
  EXPECT_FALSE(core->TimerOn());
  view.videoGoesOn = false;
  core->VideoNotify();
  EXPECT_TRUE(core->TimerOn());
  EXPECT_TRUE(view.slideVisible);
  EXPECT_TRUE(view.navEnabled);
  core->Tick();
  EXPECT_EQ(view.videos.last(), Img("clip.mpg"));  // MPEG plays as video as well
}

TEST_F(PlayerFixture, VideoThatCannotOpenIsSkipped) {
  Picture("a.png");
  Options(Rows({"a.png", "movie.avi"}));
  view.failVideo = true;
  Start();
  core->SlideComplete();
  core->Tick();
  EXPECT_TRUE(core->TimerOn());
  EXPECT_EQ(view.playImage, 3);
  EXPECT_TRUE(view.slideVisible);
}

// A show ends as one with nothing to play once every slide has been tried
// and none could be shown; one slide that shows keeps it going, and trying
// one damaged slide again and again counts it once.
TEST_F(PlayerFixture, AShowOfOnlyDamagedSlidesEndsOnceEachHasBeenTried) {
  struct Case {
    QStringList rows;
    int showings;  // slides shown after the first, by tick or by JUMP onto slide 0
    bool jumpToFirst;
    bool ends;
  };
  const Case cases[] = {
      {{"broken.png", "empty.png", "movie.avi"}, 2, false, true},
      {{"broken.png", "empty.png", "movie.avi", "a.png"}, 8, false, false},
      {{"a.png", "broken.png", "empty.png"}, 8, false, false},
      {{"broken.png", "empty.png"}, 5, true, false},
  };
  Picture("a.png");
  ASSERT_TRUE(mqtest::WriteFile(Img("broken.png"), "not a picture"));
  ASSERT_TRUE(mqtest::WriteFile(Img("empty.png"), ""));
  ASSERT_TRUE(mqtest::WriteFile(Img("movie.avi"), "not a video"));
  view.failVideo = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.join(u' ').toStdString());
    Options(Rows(c.rows));
    const int terminates = view.terminates;
    Start();
    ASSERT_TRUE(core->NothingToPlay().isEmpty()) << core->NothingToPlay().toStdString();
    for (int i = 0; i < c.showings; ++i) {
      if (c.jumpToFirst) {
        core->SetSlideIndex(0);
        core->ShowSlide();
      } else {
        core->Tick();
      }
    }
    if (c.ends) {
      EXPECT_EQ(view.terminates, terminates + 1);
      EXPECT_FALSE(core->TimerOn());
      const QString why = core->NothingToPlay();
      EXPECT_TRUE(why.startsWith("Nothing to play: none of the slides of the show in ")) << why.toStdString();
      for (const QString& name : c.rows)
        EXPECT_TRUE(why.contains("\"" + name + "\" cannot be shown (")) << why.toStdString();
    } else {
      EXPECT_EQ(view.terminates, terminates);
      EXPECT_TRUE(core->NothingToPlay().isEmpty()) << core->NothingToPlay().toStdString();
    }
    core.reset();
  }
}

TEST_F(PlayerFixture, AnActionThatCallsItsOwnHandlerRunsOncePerUserEvent) {
  StartShow(4, "[Events]\nOnAbout=ABOUT()\nOnForward=NEXT()\nOnBack=BACK()\n");
  core->About();
  EXPECT_EQ(view.abouts.size(), 1u);
  EXPECT_TRUE(view.errors.isEmpty());
  core->About();  // the next press opens the next one
  EXPECT_EQ(view.abouts.size(), 2u);
  core->SlideComplete();
  const int index = core->SlideIndex();
  core->Forward();
  EXPECT_EQ(core->SlideIndex(), index + 1);
  core->Forward();
  EXPECT_EQ(core->SlideIndex(), index + 2);
  core->Back();
  EXPECT_EQ(core->SlideIndex(), index + 1);
  EXPECT_TRUE(view.errors.isEmpty());
}

TEST_F(PlayerFixture, AnOnLoadThatJumpsToItsOwnSlideRunsOnce) {
  StartShow(3, "[OnLoad]\n1=JUMP(1)\n");
  core->SlideComplete();
  actions.clear();
  core->Tick();
  EXPECT_EQ(actions.count("JUMP(1)"), 1);
  EXPECT_EQ(core->CurrentFile(), Img("p1.png"));
  EXPECT_TRUE(view.errors.isEmpty());
}

// ---- hot regions ---------------------------------------------------------------

TEST_F(PlayerFixture, RegionsUnderThePointerRunOnThePress) {
  struct Case {
    const char* name;
    QPoint p;
    QStringList ran;
    bool hand;
  };
  const QString regions =
      "[p0.png]\nTotal=3\nRegion0=\"10\",\"10\",\"50\",\"40\",\"ONE\"\n"
      "Region1=\"30\",\"20\",\"80\",\"60\",\"TWO\"\nRegion2=\"90\",\"90\",\"80\",\"80\",\"REVERSED\"\n"
      "[OnMouseClick]\n0=CLICK\n";
  const Case cases[] = {
      {"inside one", {15, 15}, {"ONE"}, true},
      {"right and bottom edges", {50, 40}, {"ONE", "TWO"}, true},
      {"left and top edges", {10, 10}, {"ONE"}, true},
      {"overlap: lower index first", {35, 25}, {"ONE", "TWO"}, true},
      {"outside every region", {85, 85}, {"CLICK"}, false},
      {"just past the edge", {81, 61}, {"CLICK"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view = FakePlayerView();
    StartShow(1, regions);
    actions.clear();
    core->MouseMove(c.p.x(), c.p.y());
    EXPECT_EQ(view.handCursor, c.hand);
    EXPECT_TRUE(actions.isEmpty());
    core->MouseDown(c.p.x(), c.p.y());
    EXPECT_EQ(actions, c.ran);
    core->Click();
    EXPECT_EQ(actions.last(), "CLICK");
  }
}

TEST_F(PlayerFixture, NoRegionsOrTotalZeroRunTheSlideClickActionOnPressAndClick) {
  for (const char* extra : {"", "[p0.png]\nTotal=0\n"}) {
    SCOPED_TRACE(extra);
    view = FakePlayerView();
    StartShow(1, QString(extra) + "[OnMouseClick]\n0=CLICK\n");
    actions.clear();
    core->MouseMove(1, 1);
    EXPECT_FALSE(view.handCursor);
    core->MouseDown(1, 1);
    core->Click();
    EXPECT_EQ(actions, (QStringList{"CLICK", "CLICK"}));
  }
}

TEST_F(PlayerFixture, ExitInARegionStopsTheRemainingRegions) {
  StartShow(1,
            "[p0.png]\nTotal=3\nRegion0=\"0\",\"0\",\"9\",\"9\",\"A\"\nRegion1=\"0\",\"0\",\"9\",\"9\",\"EXIT\"\n"
            "Region2=\"0\",\"0\",\"9\",\"9\",\"C\"\n[OnMouseClick]\n0=CLICK\n");
  actions.clear();
  core->MouseDown(5, 5);
  EXPECT_EQ(actions, (QStringList{"A", "EXIT"}));
  // Not running any more: the mouse handlers do nothing, the plain click still runs.
  core->MouseDown(5, 5);
  core->MouseEnter();
  EXPECT_EQ(actions.size(), 2);
  core->Click();
  EXPECT_EQ(actions.last(), "CLICK");
}

TEST_F(PlayerFixture, BadRegionIsReportedOnceThenSkipped) {
  StartShow(1,
            "[p0.png]\nTotal=2\nRegion0=\"a\",\"0\",\"9\",\"9\",\"BAD\"\nRegion1=\"0\",\"0\",\"9\",\"9\",\"GOOD\"\n"
            "Region2=\"0\",\"0\",\"9\",\"9\",\"PAST\"\n");
  actions.clear();
  core->MouseMove(5, 5);
  EXPECT_EQ(view.errors.size(), 1);
  EXPECT_FALSE(view.handCursor);
  core->MouseMove(5, 5);
  EXPECT_TRUE(view.handCursor);
  core->MouseDown(5, 5);
  EXPECT_EQ(view.errors.size(), 1);
  // The entry at index Total (one past the last) is read as well.
  EXPECT_EQ(actions, (QStringList{"GOOD", "PAST"}));
}

TEST(HotRegionEntries, ParsingFollowsTheCommaTextRules) {
  struct Case {
    const char* value;
    THotRegion::Kind kind;
    QRect box;  // x1, y1 -> x2, y2
    const char* action;
  };
  const Case cases[] = {
      {R"x("1","2","3","4","POPUP(1,2,3,4,none,""a b.jpg"")")x", THotRegion::Kind::Valid, QRect(QPoint(1, 2), QPoint(3, 4)),
       "POPUP(1,2,3,4,none,\"a b.jpg\")"},
      {R"("1","2","3","4")", THotRegion::Kind::Valid, QRect(QPoint(1, 2), QPoint(3, 4)), ""},
      {"1,2,3,4,GO", THotRegion::Kind::Valid, QRect(QPoint(1, 2), QPoint(3, 4)), "GO"},
      {R"("1","2","3")", THotRegion::Kind::Bad, {}, ""},  // the appended empty item is no number
      {R"("1","2")", THotRegion::Kind::Absent, {}, ""},
      {"", THotRegion::Kind::Absent, {}, ""},
      {R"("1","x","3","4","A")", THotRegion::Kind::Bad, {}, ""},
      {R"("$10","2","3","4","A")", THotRegion::Kind::Bad, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const THotRegion r = ParseRegionEntry(c.value);
    EXPECT_EQ(r.kind, c.kind);
    if (c.kind == THotRegion::Kind::Valid) {
      EXPECT_EQ(QRect(QPoint(r.x1, r.y1), QPoint(r.x2, r.y2)), c.box);
      EXPECT_EQ(r.action, c.action);
    }
  }
}

TEST_F(PlayerFixture, RegionsAreThoseOfTheSlideOnScreenAndReadOncePerSlide) {
  StartShow(2, "[p0.png]\nTotal=1\nRegion0=\"0\",\"0\",\"9\",\"9\",\"ZERO\"\n");
  core->MouseDown(5, 5);
  EXPECT_EQ(actions.last(), "ZERO");
  core->Tick();  // p1 on screen: no regions
  actions.clear();
  core->MouseDown(5, 5);
  EXPECT_TRUE(actions.isEmpty());
  // A popup follows the main window's slide on screen.
  core->Back();  // p0 again
  actions.clear();
  core->PopupMouseDown(5, 5);
  EXPECT_EQ(actions, QStringList{"ZERO"});
  EXPECT_EQ(core->PopupMouseMove(5, 5), std::optional<bool>(true));
}

TEST_F(PlayerFixture, EnterLeaveAndVideoClick) {
  StartShow(1, "[OnMouseOver]\n0=OVER\n[OnMouseOut]\n0=OUT\n[OnMouseClick]\n0=CLICK\n");
  actions.clear();
  core->MouseEnter();
  core->MouseLeave();
  core->VideoClick();
  EXPECT_EQ(actions, (QStringList{"OVER", "OUT", "CLICK"}));
}

// ---- music ---------------------------------------------------------------------

TEST_F(PlayerFixture, MusicPlaylistOrder) {
  struct Case {
    const char* name;
    const char* section;
    QStringList order;  // the tracks started, first one at start-up
  };
  const Case cases[] = {
      {"four tracks in order", "Count=4\n1=C:\\m\\1.mp3\n2=2.mp3\n3=3.mp3\n4=4.mp3\n",
       {"1.mp3", "2.mp3", "3.mp3", "4.mp3", "1.mp3", "2.mp3"}},
      {"count larger than the stored keys", "Count=4\n1=1.mp3\n2=2.mp3\n",
       {"1.mp3", "2.mp3", "1.mp3", "2.mp3", "1.mp3", "2.mp3"}},
      {"huge count", "Count=999999999\n1=1.mp3\n", {"1.mp3", "1.mp3", "1.mp3", "1.mp3", "1.mp3", "1.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view = FakePlayerView();
    StartShow(1, QString("[BGMusic]\n") + c.section);
    view.musicEnded = true;
    for (int i = 0; i < 5; ++i) core->MusicNotify();
    QStringList got;
    for (const QString& m : view.music) got << mq::BareName(m);
    EXPECT_EQ(got, c.order);
  }
}

TEST_F(PlayerFixture, MusicAdvancesOnlyWhenATrackEnds) {
  StartShow(1, "[BGMusic]\nCount=3\n1=1.mp3\n2=2.mp3\n3=3.mp3\n");
  view.musicEnded = false;  // a failure or a stop notifies too
  for (int i = 0; i < 4; ++i) core->MusicNotify();
  EXPECT_EQ(view.music.size(), 1);
  EXPECT_EQ(core->MusicTrack(), 1);
  view.musicEnded = true;
  view.failMusic = true;  // the next track cannot play: the playlist waits
  core->MusicNotify();
  EXPECT_EQ(core->MusicTrack(), 2);
  EXPECT_TRUE(view.errors.isEmpty());
}

TEST_F(PlayerFixture, RandomMusicDrawsFromTheCount) {
  StartShow(1, "[O]\nRandomPlay=1\n[BGMusic]\nCount=3\n1=1.mp3\n2=2.mp3\n3=3.mp3\n");
  view.musicEnded = true;
  nextRandom = 2;
  core->MusicNotify();
  EXPECT_EQ(core->MusicTrack(), 3);
  nextRandom = 0;
  core->MusicNotify();
  EXPECT_EQ(core->MusicTrack(), 1);
}

// ---- about and close -------------------------------------------------------------

TEST_F(PlayerFixture, AboutWindowTexts) {
  StartShow(1, "[O]\nCaption=My Show\nBookTitle=T\nBookAuthor=A\nCopyrightOwner=C\nOwnerWebSite=W\n"
               "[Events]\nOnAbout=ABOUT\n");
  core->About();
  ASSERT_EQ(view.abouts.size(), 1u);
  EXPECT_EQ(view.abouts[0].caption, "AboutMy Show");
  EXPECT_EQ(view.abouts[0].productName, "T");
  EXPECT_EQ(view.abouts[0].version, "A");
  EXPECT_EQ(view.abouts[0].copyright, "C");
  EXPECT_TRUE(view.abouts[0].comments.startsWith("W\n\rCompiled By Movra Quindle\n\r"));
  EXPECT_EQ(actions.last(), "ABOUT");
}

TEST_F(PlayerFixture, CloseRunsExitShowOnceAndGoesOnAfterItsFailure) {
  StartShow(1, "[Events]\nOnExitShow=FAIL exit\n[OnMouseOver]\n0=OVER\n");
  core->Close();
  core->Close();
  EXPECT_EQ(view.errors, QStringList{"failed: FAIL exit"});
  EXPECT_FALSE(core->Running());
  EXPECT_GE(view.musicCloses, 1);
  actions.clear();
  core->MouseEnter();
  EXPECT_TRUE(actions.isEmpty());
}

}  // namespace

// The slide after the one on screen is read ahead; a file that changes or
// vanishes before its tick is read again, or skipped, as without look-ahead.
TEST_F(PlayerFixture, NextFileReplacedWhileTheCurrentSlideShows) {
  auto colourShown = [&] { return view.picture.isNull() ? QColor() : QColor(view.picture.pixel(0, 0)); };
  auto writeAside = [&](const QString& name, QSize size, QColor c) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    ASSERT_TRUE(img.save(Img("tmp-" + name), "PNG"));
  };
  struct Case {
    const char* name;
    std::function<void()> change;  // while slide 0 shows and slide 1 has been read ahead
    bool onLoad;                   // the change is made by slide 1's OnLoad action instead
    QColor expect;                 // slide 1 as shown at the next tick; invalid: not shown
    bool ahead;                    // served by the look-ahead
  };
  const Case cases[] = {
      {"unchanged", [] {}, false, Qt::green, true},
      {"renamed over", [&] {
         writeAside("p1.png", {40, 30}, Qt::blue);
         ASSERT_TRUE(QFile::remove(Img("p1.png")));
         ASSERT_TRUE(QFile::rename(Img("tmp-p1.png"), Img("p1.png")));
       }, false, Qt::blue, false},
      {"rewritten in place, other size", [&] { Picture("p1.png", {50, 30}, Qt::yellow); }, false, Qt::yellow, false},
      {"rewritten in place, same size", [&] {
         QThread::msleep(50);  // past the file system's clock step
         Picture("p1.png", {40, 30}, Qt::cyan);
       }, false, Qt::cyan, false},
      {"rewritten by the slide's own OnLoad", [&] { Picture("p1.png", {40, 30}, Qt::magenta); }, true, Qt::magenta,
       false},
      {"vanished", [&] { ASSERT_TRUE(QFile::remove(Img("p1.png"))); }, false, QColor(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view = FakePlayerView();
    Picture("p0.png", {40, 30}, Qt::red);
    Picture("p1.png", {40, 30}, Qt::green);
    Options(Rows({"p0.png", "p1.png"}, c.onLoad ? "[OnLoad]\n1=CHANGE\n" : ""));
    Start();
    core->SetActionRunner([&](const QString& a) {
      actions << a;
      if (a == "CHANGE") c.change();
    });
    ASSERT_EQ(colourShown(), QColor(Qt::red));
    core->SlideComplete();
    core->LookAhead().WaitIdle();
    if (!c.onLoad) c.change();
    core->Tick();
    EXPECT_EQ(core->LookAhead().LastTakenAhead(), c.ahead);
    if (c.expect.isValid()) {
      EXPECT_EQ(colourShown(), c.expect);
      EXPECT_EQ(core->CurrentFile(), Img("p1.png"));
      EXPECT_FALSE(core->TimerOn());  // until its transition ends
    } else {
      EXPECT_EQ(colourShown(), QColor(Qt::red));  // the previous picture stays
      EXPECT_TRUE(core->TimerOn());              // and the show goes on
    }
    EXPECT_TRUE(view.errors.isEmpty());
  }
}

namespace {
const QString kControlNames[] = {"a\nb", "red\x1b[31mred", "a\tb", QString::fromUtf8("a\u0085b"),
                                 QString::fromUtf8("a\u202eb")};
}  // namespace

// Every failure the player's error box shows (an action of the show, a bad
// number of a hot region) has the control characters of the names in it
// made visible.
TEST_F(PlayerFixture, FailuresShowTheControlCharactersOfTheirNames) {
  for (const QString& name : kControlNames) {
    SCOPED_TRACE(mq::VisibleControls(name).toStdString());
    // An action that fails on a file of this name.
    view = FakePlayerView();
    StartShow(2, "[Events]\nOnForward=FAIL\n");
    core->SetActionRunner([&](const QString&) { throw PlayerError("Cannot open file \"" + name + ".txt\"."); });
    core->Forward();
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_EQ(view.errors[0], "Cannot open file \"" + mq::VisibleControls(name) + ".txt\".");
  }
  // A hot region whose number holds them, as the options file can.
  for (const QString& number : {QString("1\x1b[31m"), QString("1\t2"), QString::fromUtf8("1\u202e")}) {
    SCOPED_TRACE(mq::VisibleControls(number).toStdString());
    view = FakePlayerView();
    StartShow(1, "[p0.png]\nTotal=1\nRegion0=\"" + number + "\",\"1\",\"5\",\"5\",\"ONE\"\n");
    core->MouseDown(2, 2);
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_EQ(view.errors[0], "'" + mq::VisibleControls(number) + "' is not a valid integer value");
  }
}

// The screen saver's loop against the CD front end's: each difference of
// its rules, and that the front end keeps its own.
TEST_F(PlayerFixture, TheScreenSaversLoopRulesLeaveOutAndReorderWhatTheyState) {
  const QString events =
      "[Events]\nOnTimer=TIMER\nOnLoadShow=LOADSHOW\nOnBack=BACKEV\nOnForward=FWDEV\nOnSpeedChange=SPEEDEV\n"
      "OnAbout=ABOUTEV\nOnPlay=PLAYEV\nOnStop=STOPEV\n[OnLoad]\n0=ONLOAD0\n1=ONLOAD1\n[OnMouseClick]\n0=CLICK0\n"
      "[OnMouseOver]\n0=OVER0\n[OnMouseOut]\n0=OUT0\n[OnComplete]\n0=COMPLETE0\n";
  for (const bool saver : {false, true}) {
    SCOPED_TRACE(saver ? "screen saver" : "CD front end");
    view = FakePlayerView();
    actions.clear();
    rules.reset();
    if (saver) rules = TLoopRules::Saver(ReadShowOptions);
    StartShow(3, events);
    // OnLoadShow before the first slide or after it; OnLoad only in the front end.
    const QStringList start = saver ? QStringList({"TIMER", "LOADSHOW"}) : QStringList({"LOADSHOW", "ONLOAD0", "TIMER"});
    EXPECT_EQ(actions, start);
    // OnTimer once the index has moved on, or while it names the slide shown.
    EXPECT_EQ(indexAtOnTimer, saver ? 0 : 1);
    EXPECT_EQ(core->SlideIndex(), 1);
    // OnComplete at the transition's last step, or at its end.
    actions.clear();
    core->SlideProgress(100);
    EXPECT_EQ(actions, saver ? QStringList() : QStringList("COMPLETE0"));
    actions.clear();
    core->SlideComplete();
    EXPECT_EQ(actions, saver ? QStringList("COMPLETE0") : QStringList());
    EXPECT_TRUE(view.TimerFires());
    // The mouse over the slide and its regions, and the clicks on a video.
    actions.clear();
    core->MouseDown(1, 1);
    core->Click();
    core->VideoClick();
    core->MouseEnter();
    core->MouseLeave();
    const QStringList mouse = saver ? QStringList() : QStringList({"CLICK0", "CLICK0", "CLICK0", "OVER0", "OUT0"});
    EXPECT_EQ(actions, mouse);
    // Navigation, play and pause, speed and about: the front end goes to the
    // last slide and back to the second (whose OnLoad runs), and plays.
    actions.clear();
    core->Forward();
    core->Back();
    core->PlayPause();
    core->SpeedChange(7);
    core->About();
    const QStringList controls =
        saver ? QStringList() : QStringList({"FWDEV", "ONLOAD1", "BACKEV", "PLAYEV", "SPEEDEV", "ABOUTEV"});
    EXPECT_EQ(actions, controls);
    EXPECT_EQ(view.abouts.size(), saver ? 0u : 1u);
    EXPECT_EQ(core->Rules().dialect, saver ? mq::TActionDialect::ScreenSaver : mq::TActionDialect::Player);
    // Only ".avi" is a video slide of the screen saver.
    EXPECT_TRUE(core->IsVideoSlide("C:/show/clip.AVI"));
    EXPECT_EQ(core->IsVideoSlide("C:/show/clip.mpg"), !saver);
  }
}

TEST_F(PlayerFixture, TheScreenSaverShowsTheShowsBackgroundAgainAndKeepsItsIntervalOnABadText) {
  for (const bool saver : {false, true}) {
    SCOPED_TRACE(saver ? "screen saver" : "CD front end");
    view = FakePlayerView();
    rules.reset();
    if (saver) rules = TLoopRules::Saver(ReadShowOptions);
    Picture("show.png", {8, 8}, Qt::green);
    Picture("own.png", {8, 8}, Qt::blue);
    StartShow(2, "[O]\nBackground=show.png\nShowSpeed=5\n[B]\n0=own.png\n[I]\n0=3\n1=soon\n");
    EXPECT_EQ(QColor(view.backdrop.pixel(0, 0)), QColor(Qt::blue));
    EXPECT_EQ(view.timerInterval, 3000);
    core->SlideComplete();
    core->Tick();  // the second slide: no background of its own, an interval that is no number
    EXPECT_EQ(QColor(view.backdrop.pixel(0, 0)), saver ? QColor(Qt::green) : QColor(Qt::blue));
    EXPECT_EQ(view.timerInterval, saver ? 3000 : 5000);
  }
}
