// The player's windows on the offscreen platform: a CD front-end folder in
// the compile's layout, the slide control driven synchronously, media fakes.
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "player/vantel/uAbout.h"
#include "player/vantel/uMain.h"
#include "player/vantel/uPopup.h"
#include "player/common/uSplash.h"
#include "player/vantel/uText.h"
#include "platform/Dialogs.h"
#include "platform/Media.h"
#include "platform/VideoPlayback.h"
#include "support/TestSupport.h"
#include "transitions/FramePipeline.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace mq::vantel;
using namespace mq::player;

namespace {

// Runs f on the modal window that the next call opens, then closes it.
void OnNextModal(std::function<void(QWidget*)> f) {
  QTimer::singleShot(0, [f] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      f(w);
      w->close();
    }
  });
}

class FormFixture : public ::testing::Test {
 protected:
  mqtest::TempFolder dir;
  mq::ScopedFakeMedia media;
  mq::ScopedFakeVideo video;
  mq::ScopedFakeDialogs dialogs;
  std::unique_ptr<TfrmMain> form;
  uint32_t clock = 0;

  QString Img(const QString& name) const { return dir.file("img/" + name); }
  void Picture(const QString& name, QSize size = {40, 30}, QColor c = Qt::red) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    QDir().mkpath(dir.file("img"));
    ASSERT_TRUE(img.save(Img(name), "PNG"));
  }
  void Options(const QStringList& files, const QString& extra = {}) {
    QString t = QString("[Header]\nNumber=%1\n[F]\n").arg(files.size());
    QString ign = "[Ignore]\n";
    for (int i = 0; i < files.size(); ++i) {
      t += QString("%1=C:\\work\\%2\n").arg(i).arg(files[i]);
      ign += QString("%1=No\n").arg(i);
    }
    ASSERT_TRUE(mqtest::WriteFile(Img("Options.ini"), (t + ign + extra).toUtf8()));
  }
  void Start(bool show = true) {
    mq::RegisterPlayerFormats();
    form = std::make_unique<TfrmMain>();
    // Transitions run to their end inside Execute, without waiting.
    form->imgSlide->SetThreaded(false);
    mq::TRevealTiming timing;
    timing.tick = [this] { return clock += 1000; };
    timing.sleep = [](int) {};
    timing.wait = [](int) {};
    form->imgSlide->SetTiming(timing);
    form->FormCreate(dir.path());
    if (!show) return;
    ShowOnScreen();
  }
  void ShowOnScreen() {
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->OnScreen(); }, 10000));
  }
  int PlayImage() const { return form->ToolButton1->property("imageIndex").toInt(); }
};

// A P6 picture of 4 x 2 pixels in eight colours, turned into TGA and PCX by netpbm.
const QRgb kPattern[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00, 0x00FFFF, 0xFF00FF};

QByteArray PatternPpm() {
  QByteArray ppm = "P6\n4 2\n255\n";
  for (QRgb c : kPattern) {
    ppm += char(qRed(c));
    ppm += char(qGreen(c));
    ppm += char(qBlue(c));
  }
  return ppm;
}

TEST_F(FormFixture, TgaAndPcxSlidesShowTheirPixels) {
  QDir().mkpath(dir.file("img"));
  const auto tga = mqtest::Run("/usr/bin/ppmtotga", {"-rgb", "-norle"}, PatternPpm());
  const auto pcx = mqtest::Run("/usr/bin/ppmtopcx", {"-24bit"}, PatternPpm());
  ASSERT_EQ(tga.exitCode, 0) << tga.err.toStdString();
  ASSERT_EQ(pcx.exitCode, 0) << pcx.err.toStdString();
  ASSERT_TRUE(mqtest::WriteFile(Img("pattern.tga"), tga.out));
  ASSERT_TRUE(mqtest::WriteFile(Img("PATTERN.PCX"), pcx.out));
  Options({"pattern.tga", "PATTERN.PCX"});
  Start();
  for (const char* name : {"tga", "pcx"}) {
    SCOPED_TRACE(name);
    const QImage shot = form->imgSlide->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GE(shot.width(), 4);
    ASSERT_GE(shot.height(), 2);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(shot.pixel(i % 4, i / 4) & 0xFFFFFF, kPattern[i]) << "pixel " << i;
    form->tmrSlideTimer();
  }
}

TEST_F(FormFixture, TheFirstSlidesWaitBeginsWhenTheWindowIsOnTheScreen) {
  Picture("a.png");
  Picture("b.png");
  Options({"a.png", "b.png"}, "[O]\nShowSpeed=3\n");
  Start(false);
  // The first slide's transition has ended during start-up: the timer is on,
  // but it counts only once the user can see the slide.
  EXPECT_TRUE(form->Core().TimerOn());
  EXPECT_EQ(form->tmrSlide->interval(), 3000);
  EXPECT_FALSE(form->tmrSlide->isActive());
  ShowOnScreen();
  EXPECT_TRUE(form->tmrSlide->isActive());
  EXPECT_GT(form->tmrSlide->remainingTime(), 2000);
  // From then on the timer runs as it is switched.
  form->tmrSlideTimer();
  EXPECT_TRUE(form->tmrSlide->isActive());
}

TEST_F(FormFixture, SlideLoopThroughTheTimerAndTheSlideControl) {
  for (const char* n : {"a.png", "b.png", "c.png"}) Picture(n);
  Options({"a.png", "b.png", "c.png"}, "[O]\nHideTools=1\nCaptionsVisible=1\n[C]\n1=Second\n");
  Start();
  // The transition ran to its end: buttons enabled, timer running.
  EXPECT_TRUE(form->btnBack->isEnabled());
  EXPECT_TRUE(form->tmrSlide->isActive());
  EXPECT_EQ(form->tmrSlide->interval(), 5000);
  EXPECT_EQ(PlayImage(), 3);
  EXPECT_TRUE(form->ToolBar1->isVisible());
  // The speed bar has the tool bar's second row.
  EXPECT_GE(form->ShowSpeedBar->mapTo(form.get(), QPoint(0, 0)).y(),
            form->btnBack->mapTo(form.get(), QPoint(0, form->btnBack->height())).y());
  form->tmrSlideTimer();
  EXPECT_EQ(form->Core().CurrentFile(), Img("b.png"));
  EXPECT_EQ(form->txtCaption->Text(), "Second");
  EXPECT_TRUE(form->txtCaption->isVisible());
  // The play button stops and starts the show.
  form->ToolButton1->click();
  EXPECT_FALSE(form->tmrSlide->isActive());
  EXPECT_EQ(PlayImage(), 2);
  form->btnForward->click();
  EXPECT_EQ(form->Core().CurrentFile(), Img("c.png"));
  EXPECT_FALSE(form->tmrSlide->isActive());  // AutoPlay is off now
  // The speed bar sets the interval.
  form->ToolButton1->click();
  form->findChild<QSlider*>("ShowSpeed")->setValue(9);
  EXPECT_EQ(form->tmrSlide->interval(), 9000);
}

TEST_F(FormFixture, ASlideLargerThanTheAreaCanBeScrolledTo) {
  Picture("big.png", {2000, 1500}, Qt::blue);
  Picture("small.png", {40, 30});
  Options({"big.png", "small.png", "big.png"}, "[Stretch]\n2=Yes\n");
  Start();
  QCoreApplication::processEvents();
  mq::TScrollBox* box = form->sbImage;
  ASSERT_TRUE(box->horizontalScrollBar()->isVisible());
  ASSERT_TRUE(box->verticalScrollBar()->isVisible());
  EXPECT_EQ(box->Client()->size(), QSize(2000, 1500));
  EXPECT_EQ(form->AreaSize(), box->viewport()->size());
  // Scrolled to the end, the picture's last column and row show.
  box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->maximum());
  box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
  const QImage shot = box->viewport()->grab().toImage();
  EXPECT_EQ(shot.pixel(shot.width() - 1, shot.height() - 1) & 0xFFFFFF, QColor(Qt::blue).rgb() & 0xFFFFFF);
  // A small slide needs no scroll bars, nor does a stretched one.
  for (const char* name : {"small.png", "stretched big.png"}) {
    SCOPED_TRACE(name);
    form->tmrSlideTimer();
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(box->verticalScrollBar()->isVisible());
    EXPECT_EQ(box->Client()->size(), box->viewport()->size());
  }
}

// The first slide is placed during start-up, before the window has shown and
// laid out its slide area: it is centred in the area the window will have.
TEST_F(FormFixture, TheFirstSlideIsCentredInTheAreaItShowsIn) {
  Picture("small.png", {300, 200});
  Picture("big.png", {2000, 1500});
  for (const char* show : {"[O]\nCenterInWindow=1\n", "[Center]\n0=Yes\n"}) {
    for (const char* first : {"small.png", "big.png"}) {
      SCOPED_TRACE(std::string(show) + first);
      Options({first, "small.png"}, QString("[O]\nFormWidth=800\nFormHeight=600\n") + show);
      Start();
      QCoreApplication::processEvents();
      const QSize area = form->sbImage->viewport()->size();
      const QSize pic = form->imgSlide->Picture().size();
      EXPECT_EQ(form->AreaSize(), area);
      EXPECT_EQ(form->imgSlide->geometry(),
                QRect(QPoint((area.width() - pic.width()) / 2, (area.height() - pic.height()) / 2), pic));
      form.reset();
    }
  }
}

TEST_F(FormFixture, ZeroSpeedStopsTheTimer) {
  Picture("a.png");
  Options({"a.png", "a.png"}, "[O]\nShowSpeed=0\n");
  Start();
  EXPECT_TRUE(form->Core().TimerOn());
  EXPECT_FALSE(form->tmrSlide->isActive());
}

TEST_F(FormFixture, ActionsDriveThePlayer) {
  for (const char* n : {"a.png", "b.png", "c.png"}) Picture(n);
  ASSERT_TRUE(mqtest::WriteFile(Img("Notes.rtf"), "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}Hello {\\b bold}\\par next}"));
  Options({"a.png", "b.png", "c.png"});
  Start();
  auto& run = form->Interpreter();
  run.RunAction("STOP()");
  EXPECT_FALSE(form->Core().AutoPlay());
  EXPECT_FALSE(form->tmrSlide->isActive());
  run.RunAction("PLAY()");
  EXPECT_TRUE(form->Core().AutoPlay());
  EXPECT_TRUE(form->tmrSlide->isActive());
  run.RunAction("JUMP(2)");
  EXPECT_EQ(form->Core().CurrentFile(), Img("c.png"));
  // TEXT: the timer is off while the window is open, on afterwards.
  QString shown;
  bool timerWhileOpen = true;
  OnNextModal([&](QWidget* w) {
    if (auto* t = qobject_cast<TfrmText*>(w)) shown = t->edText->toPlainText();
    timerWhileOpen = form->tmrSlide->isActive();
  });
  run.RunAction("TEXT(notes.rtf)");
  EXPECT_EQ(shown, "Hello bold\nnext");
  EXPECT_FALSE(timerWhileOpen);
  EXPECT_TRUE(form->Core().TimerOn());
  // AUTORUN changes what the end of the next slide does.
  run.RunAction("AUTORUN(off)");
  form->tmrSlideTimer();
  EXPECT_FALSE(form->Core().TimerOn());
}

TEST_F(FormFixture, AboutWindowCaption) {
  Picture("a.png");
  Options({"a.png"}, "[O]\nCaption=My Show\nBookTitle=The Book\nOwnerWebSite=Coast walks\n");
  Start();
  QString title, product, comments;
  OnNextModal([&](QWidget* w) {
    title = w->windowTitle();
    if (auto* a = qobject_cast<TfrmAbout*>(w)) {
      product = a->ProductName->text();
      comments = a->Comments->text();
    }
  });
  form->ToolButton3->click();
  EXPECT_EQ(title, "AboutMy Show");
  EXPECT_EQ(product, "The Book");
  // One break per line feed and carriage return, nothing left to draw as a blank.
  EXPECT_EQ(comments.split(u'\n').mid(0, 2), QStringList({"Coast walks", "Compiled By Movra Quindle"}));
  EXPECT_FALSE(comments.contains(u'\r'));
}

// Long texts show whole: each label is as tall as its wrapped text needs,
// inside the window, and none reaches under the OK button.
TEST(AboutWindow, LongTextsShowWhole) {
  const QString site = "Walks along the coast, the cliffs and the coves of the whole county, www.example.org/walks";
  const QString title = "Coastal walks for the whole family and for the dog as well";
  const struct {
    const char* name;
    QString product, comments;
  } cases[] = {
      {"short texts", "Walks", "Coast walks\n\rCompiled By Movra Quindle\n\rMake your own shows."},
      {"a web site that wraps", "Walks", site + "\n\rCompiled By Movra Quindle\n\rMake your own shows with Movra Quindle."},
      {"a long book title", title, "Coast walks\n\rCompiled By Movra Quindle\n\rMake your own shows."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmAbout about;
    about.ProductName->setText(c.product);
    about.Version->setText("Sam Walker");
    about.Copyright->setText("Copyright Sam Walker 2026");
    about.SetComments(c.comments);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const QRect inside = about.rect();
    EXPECT_EQ(about.width(), 298);
    EXPECT_GE(about.height(), 157);
    EXPECT_GE(about.Comments->width(), 269);
    EXPECT_GE(about.Comments->height(), 52);
    const QRect ok = about.OKButton->geometry();
    EXPECT_TRUE(inside.contains(ok)) << ok.y() << " " << ok.height() << " " << about.height();
    for (QLabel* l : {about.ProductName, about.Version, about.Copyright, about.Comments}) {
      SCOPED_TRACE(l->objectName().toStdString());
      EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
      EXPECT_TRUE(inside.contains(l->geometry()));
      EXPECT_LE(l->geometry().bottom(), ok.top()) << "under the OK button";
      // Every word fits the label's width.
      const QFontMetrics fm(l->font());
      for (const QString& line : l->text().split(u'\n'))
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) EXPECT_LE(fm.horizontalAdvance(word), l->width());
    }
  }
}

TEST_F(FormFixture, PopupWindows) {
  Picture("a.png", {30, 20}, Qt::green);
  Options({"a.png"}, "[O]\nCaption=Pop\n");
  Start();
  auto& run = form->Interpreter();
  run.RunAction("POPUP(-5,-7,99999,120,Dialog,a.png)");
  run.RunAction("POPUP(10,20,50,60,thin,a.png)");
  run.RunAction("POPUP(1,1,50,50,none,movie.avi)");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto popups = form->Popups();
  ASSERT_EQ(popups.size(), 2);
  EXPECT_EQ(popups[0]->pos(), QPoint(0, 0));
  EXPECT_EQ(popups[0]->width(), form->ScreenSize().width());
  EXPECT_EQ(popups[0]->property("border").toString(), "dialog");
  EXPECT_EQ(popups[1]->property("border").toString(), "single");
  EXPECT_EQ(popups[1]->pos(), QPoint(20, 10));
  for (TfrmPopup* p : popups) {
    EXPECT_EQ(p->windowTitle(), "Pop");
    EXPECT_EQ(p->imgSlide->Style(), 0);
    EXPECT_EQ(p->imgSlide->Picture().pixel(0, 0), QColor(Qt::green).rgb());
  }
  // The popups close with the main window.
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form->Popups().isEmpty());
}

// A press on a popup's picture whose region action ends up closing that
// popup (the show ends while a sound plays and the window messages run): the
// popup goes only after the press has been delivered to it.
TEST_F(FormFixture, APopupClosedByItsOwnRegionActionOutlivesThePress) {
  Picture("a.png", {60, 40}, Qt::green);
  Options({"a.png"}, "[O]\nCaption=Pop\n[a.png]\nTotal=1\nRegion0=\"0\",\"0\",\"59\",\"39\",\"PLAYWAV(ding.wav)\"\n");
  Start();
  int played = 0;
  mq::SetWavePlayer([&](const QString&) {
    ++played;
    form->close();
    QEventLoop loop;  // as a real sound does, the window messages run meanwhile
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
  });
  form->Interpreter().RunAction("POPUP(10,10,200,150,single,a.png)");
  ASSERT_EQ(form->Popups().size(), 1);
  QPointer<TfrmPopup> popup = form->Popups().first();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.data()));
  QTest::mouseClick(popup->imgSlide, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(QTest::qWaitFor([&] { return played == 1 && !popup; }, 5000));
  mq::SetWavePlayer({});
}

TEST_F(FormFixture, ExitInARegionClosesThePlayerMidLoop) {
  Picture("a.png");
  Picture("b.png");
  Options({"a.png", "b.png"},
          "[a.png]\nTotal=2\nRegion0=\"0\",\"0\",\"10\",\"10\",\"EXIT()\"\nRegion1=\"0\",\"0\",\"10\",\"10\",\"JUMP(1)\"\n");
  Start();
  form->imgSlide->OnMouseDown(*form->imgSlide, Qt::LeftButton, {}, 10, 10);
  EXPECT_FALSE(form->Core().Running());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->Core().CurrentFile(), Img("a.png"));
}

TEST_F(FormFixture, HandCursorOverARegion) {
  Picture("a.png");
  Options({"a.png"}, "[A.PNG]\nTotal=1\nRegion0=\"5\",\"5\",\"10\",\"10\",\"\"\n");
  Start();
  form->imgSlide->OnMouseMove(*form->imgSlide, {}, 7, 7);
  EXPECT_EQ(form->imgSlide->cursor().shape(), Qt::PointingHandCursor);
  form->imgSlide->OnMouseMove(*form->imgSlide, {}, 11, 7);
  EXPECT_EQ(form->imgSlide->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FormFixture, MusicAndVideoThroughTheMediaLayer) {
  Picture("a.png");
  Options({"a.png", "clip.avi"}, "[BGMusic]\nCount=2\n1=C:\\m\\one.mp3\n2=two.mp3\n");
  Start();
  ASSERT_NE(media.last, nullptr);
  EXPECT_TRUE(media.log.contains("play " + Img("one.mp3")));
  media.last->Finish();
  EXPECT_TRUE(media.log.contains("play " + Img("two.mp3")));
  form->tmrSlideTimer();
  EXPECT_TRUE(video.log.contains("open " + Img("clip.avi")));
  EXPECT_FALSE(form->imgSlide->isVisible());
  EXPECT_FALSE(form->tmrSlide->isActive());
  video.last->Finish();
  EXPECT_TRUE(form->imgSlide->isVisible());
  EXPECT_TRUE(form->tmrSlide->isActive());
  EXPECT_TRUE(form->btnForward->isEnabled());
}

// Every frame of a slide's transition is the frame that the style composes
// from the picture area as it was on screen and the new picture.
TEST_F(FormFixture, TransitionFramesAreComposedFromTheScreenAndTheNewPicture) {
  struct Case {
    const char* name;
    int style;
    bool alpha;  // the new picture has an alpha channel
  };
  const Case cases[] = {{"wipe", 5, false}, {"random blocks", 40, false}, {"rotation", 100, false},
                        {"picture with alpha", 5, true}, {"random with alpha", 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir().mkpath(dir.file("img"));
    QImage first(64, 48, QImage::Format_RGB32), second(64, 48, c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        first.setPixel(x, y, qRgb(x * 4, y * 5, 90));
        second.setPixel(x, y, qRgba(200, x * 3, y * 2, c.alpha ? (x * 4) & 255 : 255));
      }
    ASSERT_TRUE(first.save(Img("first.png")));
    ASSERT_TRUE(second.save(Img("second.png")));
    Options({"first.png", "second.png"}, QString("[O]\nTransition=%1\nTransitionSpeed=7\n").arg(c.style));
    Start();
    form->imgSlide->RenderScreen();  // as the next paint does
    const QImage oldFrame = form->imgSlide->ScreenBuffer().copy(0, 0, 64, 48);
    QImage newFrame(64, 48, QImage::Format_RGB32);
    newFrame.fill(form->imgSlide->Color());
    QPainter(&newFrame).drawImage(0, 0, mq::LoadSlidePicture(Img("second.png")));
    mq::TStdRandom shown(7), reference(7);
    form->imgSlide->SetRandomSource(&shown);
    std::vector<std::pair<int, QImage>> frames;
    const auto progress = form->imgSlide->OnProgress;
    form->imgSlide->OnProgress = [&](mq::TCustomPicReveal& s) {
      frames.emplace_back(s.Progress(), s.DisplayBitmap().copy());
      progress(s);
    };
    form->tmrSlideTimer();
    form->imgSlide->OnProgress = progress;
    EXPECT_EQ(form->imgSlide->DisplayBitmap(), newFrame);  // what stays on screen
    form->imgSlide->SetRandomSource(nullptr);
    ASSERT_GE(frames.size(), 10u);
    EXPECT_EQ(frames.back().first, 100);
    for (const auto& [progress, frame] : frames)
      EXPECT_EQ(frame, mq::ComposeFrame(oldFrame, newFrame, c.style, progress, 7, reference)) << "at " << progress;
    form.reset();
  }
}

TEST_F(FormFixture, StartUpWithoutAShowEnds) {
  Start();
  EXPECT_TRUE(form->TerminateRequested());
  EXPECT_TRUE(form->StartSplash.isNull());
}

}  // namespace
