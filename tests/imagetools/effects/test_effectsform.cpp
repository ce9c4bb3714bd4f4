/*
 * Drives the effects dialog through its widgets and checks what reaches the TOrImage it targets:
 * slider ranges and defaults, property write-through, the pairs that exclude each other, reset,
 * the More page's pack results, dialog results, and the recompute that runs off the window thread
 * while the dialog is shown. Fixture joins a dialog to an image loaded with a fixed gradient. Gate
 * blocks each recompute at its start hook, so a test can see the busy state, the progress bar and
 * the OK/Cancel handling before any result lands. HeldChange bundles a shown dialog, one held
 * brightness change and a timed opener for the gate.
 */
#include "imagetools/effects/uEffects.h"

#include "imagetools/OrImage.h"
#include "imagetools/effects/EffectsPack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace mq;

namespace {

// Red is x * 6 (at most 234) and green is y * 8 (at most 232), so every pixel differs and no
// channel needs clamping.
QImage Picture() {
  QImage img(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) img.setPixel(x, y, qRgb(x * 6, y * 8, 100));
  return img;
}

// The image is declared before the dialog, so the dialog is destroyed first, while its Target
// pointer is still valid.
struct Fixture {
  TOrImage image;
  TfrmEffects dlg;
  Fixture() {
    image.SetPictureOriginal(Picture());
    dlg.Target = &image;
  }
};

}  // namespace

// Checks the dialog's own layout, with no target attached.
TEST(EffectsForm, PagesControlsAndRanges) {
  TfrmEffects dlg;
  EXPECT_EQ(dlg.windowTitle(), "Picture Effects");
  ASSERT_EQ(dlg.PageControl->count(), 3);
  EXPECT_EQ(dlg.PageControl->tabText(0), "Main Settings");
  EXPECT_EQ(dlg.PageControl->tabText(1), "Special Effects");
  EXPECT_EQ(dlg.PageControl->tabText(2), "&More");
  struct Bar { const char* name; int lo, hi; const char* hint; };
  const Bar bars[] = {
      {"TrackBarBrightness", -255, 255, "Brightness"}, {"TrackBarContrast", -255, 2550, "Contrast"},
      {"TrackBarDarkness", -2550, 255, "Darkness"},    {"TrackBarLightness", -2550, 255, "Lightness"},
      {"TrackBarSplitlight", 0, 10, "Splitlight"},     {"TrackBarSaturation", -255, 2550, "Saturation"},
      {"TrackBarColorNoise", 0, 5000, "ColorNoise"},   {"TrackBarMonoNoise", 0, 5000, "MonoNoise"},
      {"TrackBarPosterize", 0, 500, "Posterize"},      {"TrackBarSolorize", 0, 255, "Solorize"},
      {"TrackBarMosaic", 0, 100, "Mosaic"},            {"TrackBarSplitBlur", 0, 255, "SplitBlur"},
      {"TrackBarGaussianBlur", 0, 50, "GaussianBlur"}, {"TrackBarAntiAlias", 0, 50, "AntiAlias"},
      {"TrackBarTrace", 0, 10, "Trace"},               {"TrackBarTile", 0, 100, "Tile"},
      {"tbBtnWeight", 1, 255, ""},                     {"tbbtnDepth", 1, 254, ""},
      {"tbRipple", 1, 255, ""},                        {"tbTriangles", 1, 255, ""},
      {"tbMaskMandelBrot", 1, 50, ""},
  };
  for (const Bar& b : bars) {
    auto* s = dlg.findChild<QSlider*>(b.name);
    ASSERT_NE(s, nullptr) << b.name;
    EXPECT_EQ(s->minimum(), b.lo) << b.name;
    EXPECT_EQ(s->maximum(), b.hi) << b.name;
    // A slider starts at its minimum when that is positive, else at 0: tbBtnWeight (1..255) starts
    // at 1, TrackBarDarkness (-2550..255) at 0.
    EXPECT_EQ(s->value(), b.lo > 0 ? b.lo : 0) << b.name;
    EXPECT_EQ(s->toolTip(), b.hint) << b.name;
  }
  for (const char* name : {"CheckBoxEmboss", "CheckBoxGrayscale", "CheckBoxInvert"})
    EXPECT_NE(dlg.findChild<QCheckBox*>(name), nullptr) << name;
  EXPECT_EQ(dlg.cboBTNType->count(), 4);
  EXPECT_EQ(dlg.cboBTNType->itemText(3), "Doubleround");
  EXPECT_EQ(dlg.cboRipple->itemText(1), "Tooth");
  EXPECT_EQ(dlg.ButtonThumbnails->text(), "&Thumbnails");
  // Without a target every handler does nothing.
  dlg.TrackBarBrightness->setValue(50);
  dlg.tbTriangles->setValue(9);
  // Nothing is asserted here; the test passes if these calls return without a crash.
  QTest::mouseClick(dlg.ButtonReset, Qt::LeftButton);
}

TEST(EffectsForm, BarsAndBoxesWriteTheTargetsProperties) {
  Fixture f;
  f.dlg.TrackBarBrightness->setValue(40);
  f.dlg.TrackBarContrast->setValue(1000);
  f.dlg.TrackBarSplitlight->setValue(3);
  f.dlg.CheckBoxGrayscale->setChecked(true);
  f.dlg.TrackBarGaussianBlur->setValue(5);
  EXPECT_EQ(f.image.PicBrightness(), 40);
  EXPECT_EQ(f.image.PicContrast(), 1000);
  EXPECT_EQ(f.image.PicSplitlight(), 3);
  EXPECT_TRUE(f.image.PicGrayScale());
  EXPECT_EQ(f.image.PicGaussianBlur(), 5);
  f.dlg.CheckBoxInvert->setChecked(true);
  EXPECT_TRUE(f.image.PicInvert());
  f.dlg.TrackBarDarkness->setValue(-300);
  EXPECT_EQ(f.image.PicDarkness(), -300);
}

// Colour and mono noise exclude each other, as do posterize and solarize.
TEST(EffectsForm, ExclusivePairsMoveTheOtherBarWithoutCountingIt) {
  Fixture f;
  f.dlg.TrackBarMonoNoise->setValue(100);
  EXPECT_EQ(f.image.PicMonoNoise(), 100);
  f.dlg.TrackBarColorNoise->setValue(50);
  EXPECT_EQ(f.image.PicColorNoise(), 50);
  // Mono noise is cleared on the image.
  EXPECT_EQ(f.image.PicMonoNoise(), 0);
  EXPECT_EQ(f.dlg.TrackBarMonoNoise->value(), 0);
  // Moving the mono bar to 0 by code did not run its handler in a way that cleared the colour
  // noise again.
  EXPECT_EQ(f.image.PicColorNoise(), 50);  // the display move did not clear colour noise

  f.dlg.TrackBarPosterize->setValue(100);
  f.dlg.TrackBarSolorize->setValue(30);
  EXPECT_EQ(f.image.PicSolorize(), 30);
  EXPECT_EQ(f.dlg.TrackBarPosterize->value(), 0);
  f.dlg.TrackBarPosterize->setValue(20);
  EXPECT_EQ(f.image.PicPosterize(), 20);
  EXPECT_EQ(f.dlg.TrackBarSolorize->value(), 0);
  // The exclusion works both ways: posterize clears solarize on the image as well as on its bar.
  EXPECT_EQ(f.image.PicSolorize(), 0);
}

// The mosaic bar keeps its value but leaves PicMosaic at 0.
TEST(EffectsForm, FilterBarsAreNotSynchronised) {
  Fixture f;
  f.dlg.TrackBarMosaic->setValue(5);
  f.dlg.TrackBarSplitBlur->setValue(2);
  EXPECT_EQ(f.image.PicMosaic(), 0);
  EXPECT_EQ(f.image.PicSplitBlur(), 2);
  EXPECT_EQ(f.dlg.TrackBarMosaic->value(), 5);
  TOrImage only;
  only.SetPictureOriginal(Picture());
  only.SetPicSplitBlur(2);
  // The picture equals one with split blur 2 alone, so no mosaic was applied.
  EXPECT_EQ(f.image.Picture(), only.Picture());
}

// Reset restores the picture and the properties but not the controls.
TEST(EffectsForm, ResetRestoresThePictureAndKeepsTheControls) {
  Fixture f;
  f.dlg.TrackBarBrightness->setValue(60);
  f.dlg.CheckBoxInvert->setChecked(true);
  ASSERT_NE(f.image.Picture(), Picture());
  QTest::mouseClick(f.dlg.ButtonReset, Qt::LeftButton);
  EXPECT_EQ(f.image.Picture(), Picture());
  EXPECT_EQ(f.image.PicBrightness(), 0);
  EXPECT_EQ(f.dlg.TrackBarBrightness->value(), 60);
  EXPECT_TRUE(f.dlg.CheckBoxInvert->isChecked());
  // The next move applies only its own effect.
  f.dlg.TrackBarContrast->setValue(100);
  TOrImage only;
  only.SetPictureOriginal(Picture());
  only.SetPicContrast(100);
  EXPECT_EQ(f.image.Picture(), only.Picture());
}

// Each More-page control shows one pack operation on the plain picture, replacing any property
// effects.
TEST(EffectsForm, MorePageShowsPackResultsUntilTheNextPropertyChange) {
  struct Case {
    const char* name;
    std::function<void(TfrmEffects&)> drive;
    std::function<void(QImage&)> expected;
  };
  const std::vector<Case> cases = {
      {"bevel, no type", [](TfrmEffects& d) { d.tbbtnDepth->setValue(6); d.tbBtnWeight->setValue(50); },
       [](QImage& b) { Buttonise(b, 6, 50); }},
      {"normal bevel", [](TfrmEffects& d) { d.tbBtnWeight->setValue(30); d.cboBTNType->setCurrentIndex(0); },
       [](QImage& b) { Buttonise(b, 1, 30); }},
      {"oval round", [](TfrmEffects& d) { d.tbbtnDepth->setValue(5); d.tbBtnWeight->setValue(60); d.cboBTNType->setCurrentIndex(2); },
       [](QImage& b) { OvalButtonise(b, 5, 60, "round"); }},
      {"oval doubleround", [](TfrmEffects& d) { d.tbBtnWeight->setValue(60); d.cboBTNType->setCurrentIndex(3); },
       [](QImage& b) { OvalButtonise(b, 1, 60, "doubleround"); }},
      {"tooth ripple", [](TfrmEffects& d) { d.tbRipple->setValue(4); d.cboRipple->setCurrentIndex(1); },
       [](QImage& b) { RippleTooth(b, 4); }},
      {"triangle ripple", [](TfrmEffects& d) { d.cboRipple->setCurrentIndex(2); d.tbRipple->setValue(3); },
       [](QImage& b) { RippleTriangles(b, 3); }},
      {"triangles", [](TfrmEffects& d) { d.tbTriangles->setValue(6); }, [](QImage& b) { Triangles(b, 6); }},
      {"mandelbrot", [](TfrmEffects& d) { d.tbMaskMandelBrot->setValue(7); }, [](QImage& b) { MandelbrotMask(b, 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.dlg.TrackBarBrightness->setValue(20);  // a property effect that the pack result replaces
    // The brightness set just before is not part of the expected picture: the pack result replaces
    // it.
    c.drive(f.dlg);
    QImage want = Picture();
    c.expected(want);
    EXPECT_EQ(f.image.Picture(), want);
    // The original picture is never changed by a pack operation.
    EXPECT_EQ(f.image.PictureOriginal(), Picture());
  }
  // A bevel followed by a brightness change shows the brightness on the plain picture.
  Fixture f;
  f.dlg.tbBtnWeight->setValue(80);
  f.dlg.TrackBarBrightness->setValue(30);
  TOrImage only;
  only.SetPictureOriginal(Picture());
  only.SetPicBrightness(30);
  EXPECT_EQ(f.image.Picture(), only.Picture());
}

// Each click closes the dialog, so it is shown again before the next one.
TEST(EffectsForm, ButtonsSetTheModalResult) {
  Fixture f;
  f.dlg.show();
  QTest::mouseClick(f.dlg.ButtonOK, Qt::LeftButton);
  EXPECT_EQ(f.dlg.result(), QDialog::Accepted);
  f.dlg.show();
  QTest::mouseClick(f.dlg.ButtonCancel, Qt::LeftButton);
  EXPECT_EQ(f.dlg.result(), QDialog::Rejected);
  // "&Thumbnails" does nothing.
  f.dlg.show();
  f.dlg.TrackBarBrightness->setValue(10);
  const QImage before = f.image.Picture();
  QTest::mouseClick(f.dlg.ButtonThumbnails, Qt::LeftButton);
  EXPECT_TRUE(f.dlg.isVisible());
  EXPECT_EQ(f.image.Picture(), before);
}

namespace {

// Holds every recompute at its start until released.
struct Gate {
  // Guards open and waiting; every wait below uses cv.
  std::mutex m;
  std::condition_variable cv;
  // Once set, open is never cleared, so each later Hold returns at once.
  bool open = false;
  // Counts Hold calls, so WaitForHeld knows a recompute has reached its start.
  int waiting = 0;
  void Hold() {
    std::unique_lock<std::mutex> lock(m);
    ++waiting;
    // Notifies before waiting, so a thread in WaitForHeld wakes while this one is still held.
    cv.notify_all();
    cv.wait(lock, [this] { return open; });
  }
  void WaitForHeld() {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [this] { return waiting > 0; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }
  // Opens by itself after a while, so a window that waits for the held
  // recompute on its own thread comes back (and the check shows it).
  std::thread OpenLater(int ms) {
    // The thread captures this, so it must be joined before the Gate is destroyed.
    return std::thread([this, ms] {
      std::unique_lock<std::mutex> lock(m);
      // wait_for with a predicate returns false only on timeout; after an earlier Open the thread
      // simply ends.
      if (!cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return open; })) {
        open = true;
        cv.notify_all();
      }
    });
  }
};

// Computes brightness alone on source, with no noise picture and every other value as
// TEffectValues initialises it.
QImage Expected(const QImage& source, int brightness) {
  TEffectValues e;
  e.PicBrightness = brightness;
  QImage out;
  ApplyEffectPixels(source, nullptr, e, out);
  return out;
}

}  // namespace

TEST(EffectsForm, ShownDialogRecomputesOffTheWindowThreadAndKeepsOnlyTheNewestValue) {
  Fixture f;
  f.dlg.show();
  // Showing the dialog puts the image in background mode.
  ASSERT_TRUE(f.image.BackgroundEffects());
  Gate gate;
  // The hook runs at the start of each recompute, so the worker blocks in Hold.
  f.image.SetEffectsStartHook([&] { gate.Hold(); });
  // The first change starts a recompute that is held; the handlers of the
  // next ones still return at once, each replacing the one waiting.
  f.dlg.TrackBarBrightness->setValue(10);
  // Waiting here makes sure the first change, 10, is the one held before the next changes arrive.
  gate.WaitForHeld();
  for (int v = 11; v <= 40; ++v) f.dlg.TrackBarBrightness->setValue(v);
  EXPECT_EQ(f.image.PicBrightness(), 40);  // the value is stored at once
  EXPECT_TRUE(f.image.EffectsBusy());
  EXPECT_EQ(f.image.Picture(), Picture());  // nothing shown yet
  gate.Open();
  f.image.WaitForEffects();
  // Of the values 11 to 40, only 40 is computed: each newer change replaced the one waiting.
  EXPECT_EQ(f.image.EffectsComputed(), 2);  // the held one and the newest
  EXPECT_EQ(f.image.Picture(), Expected(Picture(), 40));
  // A result that arrives after a reset is not shown.
  f.dlg.TrackBarBrightness->setValue(90);
  f.dlg.ButtonResetClick();
  f.image.WaitForEffects();
  // Lets any queued delivery of the late result run before the picture is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(f.image.Picture(), Picture());
  f.dlg.done(QDialog::Accepted);
  // Closing the dialog ends background mode.
  EXPECT_FALSE(f.image.BackgroundEffects());
}

TEST(EffectsForm, LongRecomputeShowsProgressAndOkKeepsTheLastChange) {
  Fixture f;
  f.dlg.show();
  Gate gate;
  f.image.SetEffectsStartHook([&] { gate.Hold(); });
  f.dlg.TrackBarGaussianBlur->setValue(3);
  gate.WaitForHeld();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 400) QTest::qWait(20);
  // At 400 ms the bar is still hidden, so it shows only after a delay.
  EXPECT_FALSE(f.dlg.pbEffects->isVisible());
  while (!f.dlg.pbEffects->isVisible() && t.elapsed() < 5000) QTest::qWait(20);
  EXPECT_TRUE(f.dlg.pbEffects->isVisible());
  gate.Open();
  // OK waits for the recompute, so the viewer keeps the picture of the last change.
  f.dlg.ButtonOKClick();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !f.dlg.isVisible(); }, 10000));
  EXPECT_EQ(f.dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(f.dlg.pbEffects->isVisible());
  // The expected picture is the blurred source passed through the pixel pipeline with default
  // values.
  QImage want = Picture();
  GaussianBlurFilter(want, 3);
  QImage shown;
  ApplyEffectPixels(want, nullptr, TEffectValues{}, shown);
  EXPECT_EQ(f.image.Picture(), shown);
}

// With the dialog shown, pack operations also go through the worker, and only the newest change is
// shown.
TEST(EffectsForm, MorePageResultsAlsoComeFromTheWorker) {
  Fixture f;
  f.dlg.show();
  f.dlg.TrackBarBrightness->setValue(50);
  f.dlg.tbTriangles->setValue(20);
  f.image.WaitForEffects();
  QImage want = Picture();
  Triangles(want, 20);
  EXPECT_EQ(f.image.Picture(), want);  // the brightness result was overtaken
  f.dlg.done(QDialog::Rejected);
}

namespace {

// Where the button row lies in the dialog.
std::vector<QRect> ButtonRects(const TfrmEffects& dlg) {
  std::vector<QRect> out;
  for (QPushButton* b : {dlg.ButtonReset, dlg.ButtonOK, dlg.ButtonCancel, dlg.ButtonThumbnails})
    out.push_back(QRect(b->mapTo(&dlg, QPoint(0, 0)), b->size()));
  return out;
}

}  // namespace

TEST(EffectsForm, ButtonsStayPutWhileTheProgressBarShows) {
  Fixture f;
  f.dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dlg));
  const QSize size = f.dlg.size();
  const std::vector<QRect> before = ButtonRects(f.dlg);
  Gate gate;
  // If the gate is never opened, it opens after 20 seconds, so the test cannot hang in Hold.
  std::thread watchdog = gate.OpenLater(20000);
  f.image.SetEffectsStartHook([&] { gate.Hold(); });
  f.dlg.TrackBarGaussianBlur->setValue(5);
  gate.WaitForHeld();
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.dlg.pbEffects->isVisible(); }, 5000));
  // Lets the layout settle after the bar appears, before sizes are compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(f.dlg.size(), size);
  EXPECT_EQ(ButtonRects(f.dlg), before);
  // The bar lies between the pages and the buttons, above them all.
  const QRect bar(f.dlg.pbEffects->mapTo(&f.dlg, QPoint(0, 0)), f.dlg.pbEffects->size());
  // Every button's top lies at or below the bar's bottom.
  for (const QRect& r : before) EXPECT_LE(bar.bottom(), r.top());
  gate.Open();
  // Opened first, so the timed thread ends at once and the join does not wait 20 seconds.
  watchdog.join();
  f.image.WaitForEffects();
  f.dlg.done(QDialog::Rejected);
}

namespace {

// The dialog on show with a brightness change whose recompute is held.
struct HeldChange {
  // Declared before f, so the gate is destroyed after the fixture and stays valid for any Hold
  // still running while f is torn down.
  Gate gate;
  Fixture f;
  std::thread watchdog;
  HeldChange() {
    f.dlg.show();
    watchdog = gate.OpenLater(8000);
    f.image.SetEffectsStartHook([this] { gate.Hold(); });
    f.dlg.TrackBarBrightness->setValue(60);
    gate.WaitForHeld();
  }
  // Opens the gate and joins the timed thread before the members go, so neither the worker nor
  // that thread is left blocked.
  ~HeldChange() {
    gate.Open();
    watchdog.join();
  }
};

}  // namespace

TEST(EffectsForm, OkOrCancelDuringALongRecomputeLeaveTheWindowLive) {
  struct Case {
    const char* name;
    bool ok;
  };
  // Each case builds its own HeldChange, so the two clicks do not share a held recompute.
  for (const Case c : {Case{"OK", true}, Case{"Cancel", false}}) {
    SCOPED_TRACE(c.name);
    HeldChange h;
    Fixture& f = h.f;
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(c.ok ? f.dlg.ButtonOK : f.dlg.ButtonCancel, Qt::LeftButton);
    // The click returns while the recompute is still held.
    EXPECT_LT(t.elapsed(), 4000);
    if (c.ok) {
      // The window stays up and live until the picture of the last change is there.
      EXPECT_TRUE(f.dlg.isVisible());
      // While OK waits, the pages are disabled but Cancel stays usable.
      EXPECT_TRUE(f.dlg.Closing());
      EXPECT_FALSE(f.dlg.PageControl->isEnabled());
      EXPECT_TRUE(f.dlg.ButtonCancel->isEnabled());
      QTest::qWait(50);  // events still run
      EXPECT_TRUE(f.dlg.isVisible());
      h.gate.Open();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !f.dlg.isVisible(); }, 10000));
      EXPECT_EQ(f.dlg.result(), QDialog::Accepted);
      EXPECT_EQ(f.image.Picture(), Expected(Picture(), 60));
    } else {
      EXPECT_FALSE(f.dlg.isVisible());
      EXPECT_EQ(f.dlg.result(), QDialog::Rejected);
      // Cancel ends background mode at once, without waiting for the held recompute.
      EXPECT_FALSE(f.image.BackgroundEffects());
      h.gate.Open();
      // The dropped recompute's result never replaces the picture.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !f.image.EffectsBusy(); }, 10000));
      QTest::qWait(50);
      EXPECT_EQ(f.image.Picture(), Picture());
      // The control computes on the interface thread again.
      f.image.SetPicBrightness(20);
      EXPECT_EQ(f.image.Picture(), Expected(Picture(), 20));
    }
  }
}

// Cancel overrides a pending OK.
TEST(EffectsForm, CancelWhileOkWaitsClosesAtOnce) {
  HeldChange h;
  Fixture& f = h.f;
  QTest::mouseClick(f.dlg.ButtonOK, Qt::LeftButton);
  ASSERT_TRUE(f.dlg.Closing());
  QTest::mouseClick(f.dlg.ButtonCancel, Qt::LeftButton);
  EXPECT_FALSE(f.dlg.isVisible());
  EXPECT_EQ(f.dlg.result(), QDialog::Rejected);
  // Closing is cleared and the pages are enabled again, so the dialog can be shown again.
  EXPECT_FALSE(f.dlg.Closing());
  EXPECT_TRUE(f.dlg.PageControl->isEnabled());  // ready for the next showing
}
