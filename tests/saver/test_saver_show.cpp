#include "archive/backup.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/Media.h"
#include "platform/VideoPlayback.h"
#include "player/common/ShowStyles.h"
#include "saver/SaverShow.h"
#include "saver/uMain.h"
#include "support/TestSupport.h"
#include "transitions/FramePipeline.h"
#include "transitions/PicReveal.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include <functional>

using namespace mq;
using namespace mq::saver;

namespace {

// A screen saver as the compile writes it: the built player, then a show archive.
struct SaverFixture {
  mqtest::TempFolder t;
  QString saver;
  QString show() const { return t.file("show"); }

  explicit SaverFixture(const std::vector<std::array<QString, 3>>& extra = {}, bool damage = false) {
    QDir().mkpath(show());
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(show() + "/a.png");
    QImage blue(40, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    blue.save(show() + "/b.bmp");
    mqtest::WriteFile(show() + "/song.mid", "music");
    TBigIniFile ini(show() + "/Options.ini");
    ini.WriteInteger("Header", "Number", 3);
    ini.WriteString("F", "0", "a.png");
    ini.WriteString("F", "1", "song.mid");
    ini.WriteString("F", "2", "C:\\pics\\b.bmp");
    ini.WriteString("C", "0", "First");
    ini.WriteString("I", "2", "9");
    ini.WriteString("T", "0", "0");
    ini.WriteString("BGMusic", "Count", "1");
    ini.WriteString("BGMusic", "1", "C:\\music\\song.mid");
    ini.WriteString("O", "ShowSpeed", "77");  // the user's setting replaces it
    for (const auto& e : extra) ini.WriteString(e[0], e[1], e[2]);
    ini.UpdateFile();
    TBackupFile cab;
    cab.SaveFileID = true;
    cab.CompressionLevel = clMax;
    const QString archive = t.file("show.arc");
    EXPECT_TRUE(cab.Backup({show() + "/Options.ini", show() + "/a.png", show() + "/b.bmp", show() + "/song.mid"}, archive));
    QByteArray bytes = mqtest::ReadFile(QStringLiteral(MQ_BIN_DIR "/dozeshow.bin"));
    EXPECT_FALSE(bytes.isEmpty());
    QByteArray arc = mqtest::ReadFile(archive);
    if (damage) arc = arc.left(arc.size() / 2) + QByteArray(64, '\x55');
    saver = t.file("trip.scr");
    mqtest::WriteFile(saver, bytes + arc);
  }
};

void quickTransitions(TfrmMain& w) {
  w.imgSlide->SetThreaded(false);
  TRevealTiming timing;
  timing.wait = [](int) {};
  w.imgSlide->SetTiming(timing);
}

// Starts the show and puts its window on the screen.
bool StartOnScreen(TfrmMain& w) {
  quickTransitions(w);
  if (!w.StartUp()) return false;
  w.show();
  return QTest::qWaitFor([&] { return w.OnScreen(); }, 10000);
}

QStringList tempEntries() {
  return QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The pointer moved by the user: an event from the window system.
void moveTo(QWidget* w, QPoint global) {
  QMouseEvent e(QEvent::MouseMove, w->mapFromGlobal(QPointF(global)), QPointF(global), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
  QSpontaneKeyEvent::setSpontaneous(&e);
  qApp->notify(w, &e);
}

// A key typed by the user.
void typeKey(QWidget* w, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, modifiers, text);
  QSpontaneKeyEvent::setSpontaneous(&e);
  qApp->notify(w, &e);
}

// The show ends once the event that ended it has been delivered.
bool endsSoon(TfrmMain& w) { return QTest::qWaitFor([&] { return w.Ending(); }, 5000); }

}  // namespace

TEST(SaverShow, GatheringSkipsSoundAndTextKinds) {
  TBigIniFile ini;
  // "Ignore" has no effect in the screen saver: a row of "yes" (or none) is a slide.
  ini.LoadFromText("[F]\n0=a.jpg\n1=b.mid\n2=c.tx\n3=noext\n4=d.mi\n5=e.txt\n6=f.pcx\n[Ignore]\n0=yes\n");
  const auto rules = player::TLoopRules::Saver(nullptr);
  const auto list =
      player::GatherSlides(ini, "/x/", 5, rules.skippedKinds, rules.honourIgnore);  // rows 0 .. Number + 1
  std::vector<QString> paths;
  for (const auto& s : list) paths.push_back(s.path);
  EXPECT_EQ(paths, (std::vector<QString>{"/x/a.jpg", "/x/noext", "/x/f.pcx"}));
  EXPECT_EQ(list[2].row, 6);
}

TEST(SaverShow, ColoursAndTransitionNumbers) {
  EXPECT_EQ(SaverColorFromText("silver", clBtnFace), clSilver);
  EXPECT_EQ(SaverColorFromText("$00ff0000", clBtnFace), clBlue);
  EXPECT_EQ(SaverColorFromText("$zz", clBtnFace), clBtnFace);
  EXPECT_EQ(SaverColorFromText("pink", clBtnFace), clBtnFace);
  auto r = [](int n) { return n - 1; };
  EXPECT_EQ(StyleForTransition(128, r), 126);
  EXPECT_EQ(StyleForTransition(129, r), 0);
  EXPECT_EQ(StyleForTransition(-1, r), 0);
  EXPECT_EQ(StyleForTransition(5, r), 5);
}

TEST(SaverShow, ExtractsPlaysAndEndsOnMovementLeavingNothingBehind) {
  SaverFixture f({{"Events", "OnTimer", "SETTITLE(tick %RandomIDX%)"}, {"Events", "OnLoadShow", "SETCAPTION(Loaded)"}});
  ScopedFakeMedia media;
  ScopedFakeVideo video;
  ScopedFakeDialogs d;
  const QStringList before = tempEntries();
  {
    TfrmMain w(f.saver);
    quickTransitions(w);
    ASSERT_TRUE(w.StartUp()) << d.fake.Messages().join("; ").toStdString();
    EXPECT_EQ(w.SlideList().size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(w.ExtractDir() + "a.png"));
    EXPECT_EQ(w.ShownRow(), 0);
    EXPECT_EQ(w.SlideIndex(), 1);
    EXPECT_TRUE(w.windowTitle().startsWith("tick "));
    EXPECT_EQ(w.tmrSlide.interval(), 1000);  // the user's default speed, not the show's 77
    // The first transition has completed, but the window is not on the screen
    // yet: the first slide's second begins when it is.
    EXPECT_FALSE(w.tmrSlide.isActive());
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.OnScreen(); }, 10000));
    EXPECT_TRUE(w.tmrSlide.isActive());
    EXPECT_GT(w.tmrSlide.remainingTime(), 500);
    EXPECT_EQ(QColor(w.imgSlide->DisplayBitmap().pixel(5, 5)), QColor(Qt::red));
    EXPECT_TRUE(media.log.join(' ').contains("song.mid")) << media.log.join(' ').toStdString();
    w.tmrSlideTimer();  // the second slide, with its own interval
    EXPECT_EQ(w.ShownRow(), 2);
    EXPECT_EQ(w.tmrSlide.interval(), 9000);
    EXPECT_EQ(w.SlideIndex(), 0);

    w.show();
    const QString dir = w.ExtractDir();
    moveTo(w.imgSlide, QPoint(100, 100));  // the first report is only remembered
    QTest::qWait(50);
    EXPECT_FALSE(w.Ending());
    typeKey(&w, Qt::Key_Shift, QString(), Qt::ShiftModifier);
    QTest::qWait(50);
    EXPECT_FALSE(w.Ending());
    moveTo(w.imgSlide, QPoint(101, 100));
    EXPECT_TRUE(endsSoon(w));
    EXPECT_FALSE(QFileInfo::exists(dir));
    w.close();  // a second request changes nothing
  }
  EXPECT_EQ(tempEntries(), before);
}

TEST(SaverShow, CharacterKeyEndsAndUserSettingsApply) {
  SaverFixture f;
  mq::saver::SaverOptions o;
  o.ShowSpeed = 3;
  o.BGColor = "Teal";
  o.BGMusic = false;
  SaveSaverOptions(f.saver, o);
  ScopedFakeMedia media;
  ScopedFakeVideo video;
  TfrmMain w(f.saver);
  quickTransitions(w);
  ASSERT_TRUE(w.StartUp());
  EXPECT_EQ(w.tmrSlide.interval(), 3000);
  EXPECT_EQ(w.palette().color(QPalette::Window), QColor(0, 128, 128));
  EXPECT_FALSE(media.log.join(' ').contains("song.mid"));
  typeKey(&w, Qt::Key_A, "a");
  EXPECT_TRUE(endsSoon(w));
}

TEST(SaverShow, DamagedOrMissingArchiveEndsWithTheErrorAndLeavesNothing) {
  for (bool damaged : {true, false}) {
    SaverFixture f({}, damaged);
    if (!damaged) mqtest::WriteFile(f.saver, mqtest::ReadFile(QStringLiteral(MQ_BIN_DIR "/dozeshow.bin")));
    ScopedFakeDialogs d;
    ScopedFakeMedia media;
    ScopedFakeVideo video;
    const QStringList before = tempEntries();
    {
      TfrmMain w(f.saver);
      EXPECT_FALSE(w.StartUp());
      if (damaged) {
        // The archive's own error box, then a failure.
        EXPECT_FALSE(d.fake.Messages().isEmpty());
        EXPECT_TRUE(w.Failed());
        EXPECT_TRUE(w.NothingToPlay().isEmpty());
      } else {
        // The player alone: the program tells that there is nothing to play.
        EXPECT_TRUE(d.fake.Messages().isEmpty()) << d.fake.Messages().join("; ").toStdString();
        EXPECT_TRUE(w.NothingToPlay().contains("no show follows the program")) << w.NothingToPlay().toStdString();
      }
    }
    EXPECT_EQ(tempEntries(), before) << damaged;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

// The player itself, without a show, started from a shell.
TEST(SaverShow, ThePlayerAloneSaysWhatItCanDo) {
  mqtest::TempFolder dir;
  const QString program = dir.file("dozeshow");
  ASSERT_TRUE(QFile::copy(QStringLiteral(MQ_BIN_DIR "/dozeshow.bin"), program));
  const struct {
    QStringList args;
    int status;
    const char* told;
  } cases[] = {
      {{"/s"}, 1, "dozeshow: Nothing to play: no show follows the program "},
      {{"--help"}, 2, "dozeshow: nothing to do for \"--help\": \"/s\" runs the show"},
      {{"/p", "1234"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const auto r = mqtest::Run(program, c.args, {}, 60000);
    EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
    if (*c.told) EXPECT_TRUE(QString::fromUtf8(r.err).contains(c.told)) << r.err.toStdString();
  }
}

TEST(SaverShow, AFullTemporaryFolderGivesTheSystemsReason) {
  SaverFixture f;
  ScopedFakeDialogs d;
  ScopedFakeMedia media;
  ScopedFakeVideo video;
  const QStringList before = tempEntries();
  // Files may not grow past 16 bytes while the show is restored, as on a full disk.
  const bool started = mqtest::WithFileSizeLimit(16, [&] {
    TfrmMain w(f.saver);
    return w.StartUp();
  });
  EXPECT_FALSE(started);
  ASSERT_EQ(d.fake.Messages().size(), 1);
  EXPECT_TRUE(d.fake.Messages().first().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
      << d.fake.Messages().first().toStdString();
  EXPECT_EQ(tempEntries(), before);
}

// A start-up that ends without a show tells why: in its box and on standard
// error with the reason, or as nothing to play, and leaves nothing behind.
TEST(SaverShow, AStartUpThatEndsSaysWhatWentWrong) {
  const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
  const struct Case {
    const char* name;
    std::vector<std::array<QString, 3>> rows;
    rlim_t sizeLimit;  // 0: none
    bool damaged;
    bool failed;
    QString told;     // in the box (failed) or as nothing to play
    QString stderrHas;  // "" for nothing to play: the program tells that
    QString never;
  } cases[] = {
      {"a write that fails", {}, 16, false, true, "Cannot write the show's files: ", tooLarge, "Cannot read file"},
      {"a damaged show", {}, 0, true, true, "cannot be read", "cannot be read", ""},
      {"only sounds and texts", {{"F", "0", "intro.wav"}, {"F", "2", "notes.txt"}}, 0, false, false,
       "Nothing to play: none of the show's rows is a slide", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaverFixture f(c.rows, c.damaged);
    ScopedFakeDialogs d;
    ScopedFakeMedia media;
    ScopedFakeVideo video;
    const QStringList before = tempEntries();
    bool started = true, failed = false;
    QString nothing, err;
    {
      mqtest::StandardErrorCapture capture;
      auto run = [&] {
        TfrmMain w(f.saver);
        started = w.StartUp();
        failed = w.Failed();
        nothing = w.NothingToPlay();
        return started;
      };
      if (c.sizeLimit) mqtest::WithFileSizeLimit(c.sizeLimit, run);
      else run();
      err = capture.Text();
    }
    EXPECT_FALSE(started);
    EXPECT_EQ(failed, c.failed);
    if (c.failed) {
      ASSERT_EQ(d.fake.Messages().size(), 1);
      const QString box = d.fake.Messages().first();
      EXPECT_TRUE(box.contains(c.told)) << box.toStdString();
      if (!c.never.isEmpty()) EXPECT_FALSE(box.contains(c.never)) << box.toStdString();
      if (c.sizeLimit) EXPECT_TRUE(box.contains(tooLarge)) << box.toStdString();
      EXPECT_TRUE(err.contains(c.stderrHas)) << err.toStdString();
      if (!c.never.isEmpty()) EXPECT_FALSE(err.contains(c.never)) << err.toStdString();
    } else {
      EXPECT_TRUE(d.fake.Messages().isEmpty()) << d.fake.Messages().join("; ").toStdString();
      EXPECT_TRUE(nothing.startsWith(c.told)) << nothing.toStdString();
    }
    EXPECT_EQ(tempEntries(), before);
  }
}

// Only the user's own pointer and keys end the show: the moves Qt makes
// itself (a widget under the pointer appears or goes) and what reaches other
// windows do not, not even as the first move.
TEST(SaverShow, OnlyTheUsersOwnInputEndsTheShow) {
  SaverFixture f;
  ScopedFakeMedia media;
  ScopedFakeVideo video;
  TfrmMain w(f.saver);
  ASSERT_TRUE(StartOnScreen(w));
  QWidget other;
  other.resize(100, 100);
  other.show();
  const auto synthetic = [](QWidget* target, QPoint global) {
    QMouseEvent e(QEvent::MouseMove, target->mapFromGlobal(QPointF(global)), QPointF(global), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  };
  const struct {
    const char* name;
    std::function<void()> act;
  } ignored[] = {
      {"a move Qt makes", [&] { synthetic(w.imgSlide, QPoint(7, 7)); }},
      {"a move Qt makes elsewhere", [&] { synthetic(w.sbImage, QPoint(300, 200)); }},
      {"a move in another window", [&] { moveTo(&other, QPoint(40, 40)); }},
      {"a key Qt sends", [&] {
         QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
         QApplication::sendEvent(&w, &a);
       }},
      {"the user's first move", [&] { moveTo(w.imgSlide, QPoint(100, 100)); }},
      {"a move Qt makes after it", [&] { synthetic(w.imgSlide, QPoint(9, 9)); }},
      {"the user's pointer where it was", [&] { moveTo(w.sbImage, QPoint(100, 100)); }},
  };
  for (const auto& c : ignored) {
    SCOPED_TRACE(c.name);
    c.act();
    QTest::qWait(20);
    EXPECT_FALSE(w.Ending());
  }
  moveTo(w.imgSlide, QPoint(100, 101));
  EXPECT_TRUE(endsSoon(w));
}

// The slide after the one on screen is read ahead; a file that is replaced or
// removed before its tick is read again, or skipped, as without look-ahead.
TEST(SaverShow, NextFileReplacedWhileTheCurrentSlideShows) {
  struct Case {
    const char* name;
    QColor replacement;  // invalid: the file is removed
    bool change;
  };
  const Case cases[] = {{"unchanged", QColor(), false}, {"replaced", Qt::green, true}, {"removed", QColor(), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaverFixture f;
    ScopedFakeMedia media;
    ScopedFakeVideo video;
    TfrmMain w(f.saver);
    ASSERT_TRUE(StartOnScreen(w));
    ASSERT_EQ(QColor(w.imgSlide->DisplayBitmap().pixel(5, 5)), QColor(Qt::red));
    w.LookAhead().WaitIdle();
    const QString next = w.ExtractDir() + "b.bmp";
    if (c.change) {
      ASSERT_TRUE(QFile::remove(next));
      if (c.replacement.isValid()) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(c.replacement);
        ASSERT_TRUE(img.save(w.ExtractDir() + "new.bmp"));
        ASSERT_TRUE(QFile::rename(w.ExtractDir() + "new.bmp", next));
      }
    }
    w.tmrSlideTimer();
    EXPECT_EQ(w.ShownRow(), 2);
    EXPECT_EQ(w.LookAhead().LastTakenAhead(), !c.change);
    if (c.change && !c.replacement.isValid()) {
      EXPECT_TRUE(w.imgSlide->DisplayBitmap().isNull());  // cleared for a slide that then failed
    } else {
      EXPECT_EQ(QColor(w.imgSlide->DisplayBitmap().pixel(5, 5)), c.change ? c.replacement : QColor(Qt::blue));
    }
    EXPECT_TRUE(w.tmrSlide.isActive());  // after the transition, or at once for a slide that cannot load
  }
}

void SetSlidePictureNow(TfrmMain& w, const QImage& picture) {
  const int style = w.imgSlide->Style();
  RevealAtOnce(*w.imgSlide, picture);
  w.imgSlide->SetStyle(style);
}

// A picture centred in the show window: every frame of its transition is the
// frame that the style composes from that part of the screen and the picture.
TEST(SaverShow, CentredTransitionFramesAreComposedFromTheScreen) {
  SaverFixture f({{"O", "CenterInWindow", "1"}, {"T", "0", ""}});
  mq::saver::SaverOptions o;
  o.Transition = 5;
  SaveSaverOptions(f.saver, o);
  ScopedFakeMedia media;
  ScopedFakeVideo video;
  TfrmMain w(f.saver);
  quickTransitions(w);
  TRevealTiming timing;
  uint32_t clock = 0;
  timing.tick = [&] { return clock += 1000; };  // every frame is due at once
  timing.wait = [](int) {};
  w.imgSlide->SetTiming(timing);
  ASSERT_TRUE(w.StartUp());
  w.show();
  QImage pattern(40, 30, QImage::Format_RGB32);  // on screen in place of the first slide
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) pattern.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) & 255));
  SetSlidePictureNow(w, pattern);
  w.imgSlide->RenderScreen();  // as the next paint does
  const QRect area = w.imgSlide->PictureRect();
  ASSERT_EQ(area.size(), QSize(40, 30));
  ASSERT_GT(area.left(), 0);  // inside the screen, not at its corner
  const QImage oldFrame = w.imgSlide->ScreenBuffer().copy(area);
  QImage newFrame(40, 30, QImage::Format_RGB32);
  newFrame.fill(Qt::blue);
  mq::TStdRandom shown(3), reference(3);
  w.imgSlide->SetRandomSource(&shown);
  std::vector<std::pair<int, QImage>> frames;
  w.imgSlide->OnProgress = [&](TCustomPicReveal& s) { frames.emplace_back(s.Progress(), s.DisplayBitmap().copy()); };
  w.tmrSlideTimer();
  w.imgSlide->OnProgress = nullptr;
  w.imgSlide->SetRandomSource(nullptr);
  ASSERT_GE(frames.size(), 5u);
  for (const auto& [progress, frame] : frames)
    EXPECT_EQ(frame, ComposeFrame(oldFrame, newFrame, 5, progress, w.imgSlide->Step(), reference)) << progress;
  EXPECT_EQ(QColor(w.imgSlide->DisplayBitmap().pixel(5, 5)), QColor(Qt::blue));
}
