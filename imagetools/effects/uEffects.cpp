/*
 * Builds the "Picture Effects" dialog and routes every control change to the target TOrImage. Bars
 * and boxes on the first two pages call the target's setters; the paired noise and posterize bars
 * also mirror the value the target reports back, with signals blocked. The "More" page runs one
 * pack operation on a copy of the target's source picture. Each control handler runs inside
 * Guarded, so an error shows in a box. showEvent turns background recomputing on, a 100 ms timer
 * polls its progress, and done turns it off again before the dialog closes.
 */
#include "imagetools/effects/uEffects.h"
#include "platform/ToolWindow.h"

#include "imagetools/OrImage.h"
#include "imagetools/effects/EffectsPack.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <initializer_list>

namespace mq {

namespace {

// Runs a handler so that no failure reaches the event loop.
void Guarded(QWidget* parent, const std::function<void()>& fn) {
  // The caught exception's message is shown in an error box parented to the dialog, and the event
  // loop goes on.
  try {
    fn();
  } catch (const std::exception& e) {
    ShowErrorBox(QString::fromUtf8(e.what()), parent);
  }
}

}  // namespace

// Target is still null here, so the controls only get their starting values; a handler acts once
// the caller has set Target.
TfrmEffects::TfrmEffects(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmEffects"));
  setWindowTitle(QStringLiteral("Picture Effects"));
  MakeButtonlessToolWindow(this);

  auto* root = new QVBoxLayout(this);
  root->setSizeConstraint(QLayout::SetFixedSize);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  root->addWidget(PageControl);

  auto bar = [this](QFormLayout* form, const char* name, const QString& caption, int lo, int hi, const QString& hint,
                    void (TfrmEffects::*handler)()) {
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    // The start value is the one in range nearest zero: -255..255 gives 0, 1..255 gives 1,
    // -2550..255 gives 0. It is set before the connect below, so building the dialog runs no
    // handler.
    s->setValue(lo > 0 ? lo : (hi < 0 ? hi : 0));
    if (!hint.isEmpty()) s->setToolTip(hint);
    s->setMinimumWidth(200);
    form->addRow(caption, s);
    // The member pointer is captured by value, and the connection is tied to the dialog, so it
    // ends when the dialog is destroyed.
    connect(s, &QSlider::valueChanged, this, [this, handler] { Guarded(this, [&] { (this->*handler)(); }); });
    return s;
  };
  auto box = [this](QFormLayout* form, const char* name, const QString& caption, void (TfrmEffects::*handler)()) {
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(QString::fromLatin1(name));
    form->addRow(c);
    connect(c, &QCheckBox::toggled, this, [this, handler] { Guarded(this, [&] { (this->*handler)(); }); });
    return c;
  };

  auto* main = new QWidget;
  auto* mf = new QFormLayout(main);
  TrackBarBrightness = bar(mf, "TrackBarBrightness", "Brigness:", -255, 255, "Brightness", &TfrmEffects::TrackBarBrightnessChange);
  TrackBarContrast = bar(mf, "TrackBarContrast", "Contrast", -255, 2550, "Contrast", &TfrmEffects::TrackBarContrastChange);
  TrackBarDarkness = bar(mf, "TrackBarDarkness", "Darkness", -2550, 255, "Darkness", &TfrmEffects::TrackBarDarknessChange);
  TrackBarLightness = bar(mf, "TrackBarLightness", "Lightness", -2550, 255, "Lightness", &TfrmEffects::TrackBarLightnessChange);
  TrackBarSplitlight = bar(mf, "TrackBarSplitlight", "Splitlight", 0, 10, "Splitlight", &TfrmEffects::TrackBarSplitlightChange);
  TrackBarSaturation = bar(mf, "TrackBarSaturation", "Saturation", -255, 2550, "Saturation", &TfrmEffects::TrackBarSaturationChange);
  CheckBoxEmboss = box(mf, "CheckBoxEmboss", "Emboss", &TfrmEffects::CheckBoxEmbossClick);
  CheckBoxGrayscale = box(mf, "CheckBoxGrayscale", "Gray scale", &TfrmEffects::CheckBoxGrayscaleClick);
  CheckBoxInvert = box(mf, "CheckBoxInvert", "Invert", &TfrmEffects::CheckBoxInvertClick);
  PageControl->addTab(main, QStringLiteral("Main Settings"));

  auto* special = new QWidget;
  auto* sf = new QFormLayout(special);
  TrackBarColorNoise = bar(sf, "TrackBarColorNoise", "ColorNoise", 0, 5000, "ColorNoise", &TfrmEffects::TrackBarColorNoiseChange);
  TrackBarMonoNoise = bar(sf, "TrackBarMonoNoise", "MonoNoise", 0, 5000, "MonoNoise", &TfrmEffects::TrackBarMonoNoiseChange);
  TrackBarPosterize = bar(sf, "TrackBarPosterize", "Posterize", 0, 500, "Posterize", &TfrmEffects::TrackBarPosterizeChange);
  TrackBarSolorize = bar(sf, "TrackBarSolorize", "Solorize", 0, 255, "Solorize", &TfrmEffects::TrackBarSolorizeChange);
  TrackBarMosaic = bar(sf, "TrackBarMosaic", "Mosaic", 0, 100, "Mosaic", &TfrmEffects::TrackBarMosaicChange);
  TrackBarSplitBlur = bar(sf, "TrackBarSplitBlur", "SplitBlur", 0, 255, "SplitBlur", &TfrmEffects::TrackBarSplitBlurChange);
  TrackBarGaussianBlur = bar(sf, "TrackBarGaussianBlur", "GaussianBlur", 0, 50, "GaussianBlur", &TfrmEffects::TrackBarGaussianBlurChange);
  TrackBarAntiAlias = bar(sf, "TrackBarAntiAlias", "AntiAlias", 0, 50, "AntiAlias", &TfrmEffects::TrackBarAntiAliasChange);
  TrackBarTrace = bar(sf, "TrackBarTrace", "Trace", 0, 10, "Trace", &TfrmEffects::TrackBarTraceChange);
  TrackBarTile = bar(sf, "TrackBarTile", "Tile", 0, 100, "Tile", &TfrmEffects::TrackBarTileChange);
  PageControl->addTab(special, QStringLiteral("Special Effects"));

  auto* more = new QWidget;
  auto* mv = new QVBoxLayout(more);
  auto group = [&](const QString& caption) {
    auto* g = new QGroupBox(caption, more);
    mv->addWidget(g);
    return new QFormLayout(g);
  };
  auto combo = [this](QFormLayout* form, const char* name, const QStringList& items, void (TfrmEffects::*handler)()) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    // Nothing is selected at first, and this happens before the connect, so it calls no handler.
    // The "More" handlers treat index -1 and its empty text as "Normal" or "Random".
    c->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Type"), c);
    connect(c, &QComboBox::currentIndexChanged, this, [this, handler] { Guarded(this, [&] { (this->*handler)(); }); });
    return c;
  };
  QFormLayout* gb = group(QStringLiteral("&Buttonise"));
  tbBtnWeight = bar(gb, "tbBtnWeight", "Weight", 1, 255, "", &TfrmEffects::tbBtnWeightChange);
  // Depth and the type box share tbBtnWeightChange, which reads all three bevel controls on every
  // change, so any one of them redraws with the current set.
  tbbtnDepth = bar(gb, "tbbtnDepth", "Depth", 1, 254, "", &TfrmEffects::tbBtnWeightChange);
  cboBTNType = combo(gb, "cboBTNType", {"Normal", "Rimmed", "Round", "Doubleround"}, &TfrmEffects::tbBtnWeightChange);
  QFormLayout* gr = group(QStringLiteral("Ripple"));
  cboRipple = combo(gr, "cboRipple", {"Random", "Tooth", "Triangles"}, &TfrmEffects::cboRippleChange);
  // The amount bar shares cboRippleChange, so each move also draws a new random seed.
  tbRipple = bar(gr, "tbRipple", "Amount", 1, 255, "", &TfrmEffects::cboRippleChange);
  QFormLayout* go = group(QStringLiteral("Other"));
  tbTriangles = bar(go, "tbTriangles", "Triangles", 1, 255, "", &TfrmEffects::tbTrianglesChange);
  tbMaskMandelBrot = bar(go, "tbMaskMandelBrot", "MandelBrot", 1, 50, "", &TfrmEffects::tbMaskMandelBrotChange);
  PageControl->addTab(more, QStringLiteral("&More"));

  // Shown while a recompute has run for more than half a second. Its place
  // is kept while it is hidden, so the fixed-size window never grows and the
  // buttons below stay where the user aims at them.
  pbEffects = new QProgressBar(this);
  pbEffects->setObjectName(QStringLiteral("pbEffects"));
  pbEffects->setRange(0, 100);
  QSizePolicy keep = pbEffects->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  pbEffects->setSizePolicy(keep);
  pbEffects->setVisible(false);
  root->addWidget(pbEffects);
  busyTimer_ = new QTimer(this);
  // Every tick refreshes the progress bar and checks whether a pending OK can now close the
  // dialog.
  busyTimer_->setInterval(100);
  connect(busyTimer_, &QTimer::timeout, this, [this] {
    UpdateProgress();
    finishClosing();
  });

  auto* buttons = new QHBoxLayout;
  root->addLayout(buttons);
  auto button = [&](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  ButtonReset = button("ButtonReset", "Reset");
  ButtonOK = button("ButtonOK", "OK");
  ButtonCancel = button("ButtonCancel", "Cancel");
  ButtonThumbnails = button("ButtonThumbnails", "&Thumbnails");
  connect(ButtonReset, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
}

// With no target, Reset does nothing.
void TfrmEffects::ButtonResetClick() {
  if (Target) Target->ResetEffects();
}
void TfrmEffects::ButtonOKClick() { done(QDialog::Accepted); }
void TfrmEffects::ButtonCancelClick() { done(QDialog::Rejected); }

void TfrmEffects::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // While the dialog is up the target recomputes off the interface thread,
  // so moving a bar never holds up the window.
  if (Target) {
    // busyTarget_ keeps the target that was switched to background work, so done switches off that
    // one even if Target is changed later. As a QPointer, it becomes null if the target is
    // destroyed.
    Target->SetBackgroundEffects(true);
    busyTarget_ = Target;
    busyTimer_->start();
  }
}

void TfrmEffects::done(int r) {
  // Escape reaches here through reject as well. A busy target on Cancel has its result dropped,
  // and the dialog closes. On OK, the result is stored, the controls are disabled and the dialog
  // stays open; finishClosing calls done again once the work ends, and then this test fails and
  // the normal close runs.
  if (busyTarget_ && busyTarget_->EffectsBusy()) {
    if (r != QDialog::Accepted) {
      // The caller puts the unchanged picture back: the recompute under way
      // is not waited for, and its result is dropped.
      busyTarget_->DropBackgroundEffects();
    } else {
      // The caller keeps the picture of the last change: the window stays
      // live (the bar goes on showing the progress, Cancel still drops the
      // change) and closes as soon as that picture is there.
      closingResult_ = r;
      setChangesEnabled(false);
      return;
    }
  }
  // This also clears an OK that was waiting when Cancel is pressed, so the timer cannot close the
  // dialog a second time.
  closingResult_.reset();
  // The caller reads the target's picture as the last change left it.
  if (busyTarget_) {
    busyTarget_->SetBackgroundEffects(false);
    busyTarget_ = nullptr;
  }
  busyTimer_->stop();
  pbEffects->setVisible(false);
  // The controls are enabled again so that a dialog shown again starts live.
  setChangesEnabled(true);
  QDialog::done(r);
}

void TfrmEffects::setChangesEnabled(bool on) {
  // ButtonCancel is left out, so it stays usable while OK waits.
  for (QWidget* w : std::initializer_list<QWidget*>{PageControl, ButtonReset, ButtonOK, ButtonThumbnails})
    w->setEnabled(on);
}

bool TfrmEffects::Closing() const { return closingResult_.has_value(); }

void TfrmEffects::finishClosing() {
  // Nothing happens until an OK is pending and the target is idle. If the target was destroyed,
  // busyTarget_ is null and the pending close goes ahead.
  if (!closingResult_ || (busyTarget_ && busyTarget_->EffectsBusy())) return;
  done(*closingResult_);
}

void TfrmEffects::UpdateProgress() {
  // With no target, ms is -1, which is below the threshold, so the bar hides and Target is only
  // used when it is set. For example, 300 ms hides the bar, 800 ms with 40 percent shows 40, and
  // 800 ms with -1 shows a busy bar.
  const qint64 ms = Target ? Target->EffectsRunningMs() : -1;
  if (ms < kProgressAfterMs) {
    pbEffects->setVisible(false);
    return;
  }
  const int percent = Target->EffectsProgress();
  if (percent < 0) {
    pbEffects->setRange(0, 0);  // running, amount not known
  } else {
    pbEffects->setRange(0, 100);
    pbEffects->setValue(percent);
  }
  pbEffects->setVisible(true);
}

// Each expansion defines a handler that passes the control's current value or check state to the
// target's setter; without a target it does nothing.
#define MQ_SET(handler, setter, control, getter) \
  void TfrmEffects::handler() {                   \
    if (Target) Target->setter(control->getter()); \
  }
MQ_SET(TrackBarBrightnessChange, SetPicBrightness, TrackBarBrightness, value)
MQ_SET(TrackBarContrastChange, SetPicContrast, TrackBarContrast, value)
MQ_SET(TrackBarSaturationChange, SetPicSaturation, TrackBarSaturation, value)
MQ_SET(TrackBarDarknessChange, SetPicDarkness, TrackBarDarkness, value)
MQ_SET(TrackBarLightnessChange, SetPicLightness, TrackBarLightness, value)
MQ_SET(TrackBarSplitlightChange, SetPicSplitlight, TrackBarSplitlight, value)
MQ_SET(CheckBoxGrayscaleClick, SetPicGrayScale, CheckBoxGrayscale, isChecked)
MQ_SET(CheckBoxInvertClick, SetPicInvert, CheckBoxInvert, isChecked)
MQ_SET(CheckBoxEmbossClick, SetPicEmboss, CheckBoxEmboss, isChecked)
MQ_SET(TrackBarMosaicChange, SetPicMosaic, TrackBarMosaic, value)
MQ_SET(TrackBarSplitBlurChange, SetPicSplitBlur, TrackBarSplitBlur, value)
MQ_SET(TrackBarGaussianBlurChange, SetPicGaussianBlur, TrackBarGaussianBlur, value)
MQ_SET(TrackBarAntiAliasChange, SetPicAntiAlias, TrackBarAntiAlias, value)
MQ_SET(TrackBarTraceChange, SetPicTrace, TrackBarTrace, value)
MQ_SET(TrackBarTileChange, SetPicTile, TrackBarTile, value)
#undef MQ_SET

// The exclusive pairs: the other bar shows the control's value, without that
// move counting as a change.
#define MQ_PAIR(handler, setter, control, other, getter) \
  void TfrmEffects::handler() {                          \
    if (!Target) return;                                 \
    Target->setter(control->value());                    \
    const QSignalBlocker block(other);                   \
    other->setValue(Target->getter());                   \
  }
MQ_PAIR(TrackBarColorNoiseChange, SetPicColorNoise, TrackBarColorNoise, TrackBarMonoNoise, PicMonoNoise)
MQ_PAIR(TrackBarMonoNoiseChange, SetPicMonoNoise, TrackBarMonoNoise, TrackBarColorNoise, PicColorNoise)
MQ_PAIR(TrackBarPosterizeChange, SetPicPosterize, TrackBarPosterize, TrackBarSolorize, PicSolorize)
MQ_PAIR(TrackBarSolorizeChange, SetPicSolorize, TrackBarSolorize, TrackBarPosterize, PicPosterize)
#undef MQ_PAIR

namespace {

// A 24-bit copy of the target's source picture, run through one pack
// operation and shown in place of the computed picture (off the interface
// thread while the dialog is up).
void ShowPackResult(TOrImage* target, std::function<void(QImage&)> op) {
  // Without a target, or with a null source picture, nothing is shown. The operation may run later
  // on another thread, so the handlers capture plain values and not the controls.
  if (!target || target->PictureOriginal().isNull()) return;
  target->ShowOperation(std::move(op));
}

}  // namespace

// For example, depth 10, weight 80 and type "Round" call OvalButtonise with "round". The depth
// bar's range 1..254 fits the uint8_t cast.
void TfrmEffects::tbBtnWeightChange() {
  const int depth = tbbtnDepth->value(), weight = tbBtnWeight->value();
  const QString type = cboBTNType->currentText();
  // Index -1 (nothing chosen) counts as "Normal"; the other items, lowered, are the rim styles the
  // pack accepts.
  const bool plain = cboBTNType->currentIndex() < 0 || type == QLatin1String("Normal");
  ShowPackResult(Target, [=](QImage& b) {
    if (plain)
      Buttonise(b, uint8_t(depth), weight);
    else
      OvalButtonise(b, depth, weight, LowerAscii(type));
  });
}

void TfrmEffects::cboRippleChange() {
  const int amount = tbRipple->value();
  const QString type = cboRipple->currentText();
  // The seed is drawn here on the interface thread and captured, so each change gives a new random
  // ripple and one recompute uses one fixed seed.
  const quint32 seed = QRandomGenerator::global()->generate();
  ShowPackResult(Target, [=](QImage& b) {
    // The empty text of an unset box, and "Random", fall through to RippleRandom.
    if (type == QLatin1String("Tooth"))
      RippleTooth(b, amount);
    else if (type == QLatin1String("Triangles"))
      RippleTriangles(b, amount);
    else
      RippleRandom(b, amount, seed);
  });
}

void TfrmEffects::tbTrianglesChange() {
  const int amount = tbTriangles->value();
  // The bar's lower end of 1 is raised to 2 by the pack.
  ShowPackResult(Target, [=](QImage& b) { Triangles(b, amount); });
}

void TfrmEffects::tbMaskMandelBrotChange() {
  const int factor = tbMaskMandelBrot->value();
  // The bar's range 1..50 matches the pack's factor range; 50 gives 200 iterations for each pixel.
  ShowPackResult(Target, [=](QImage& b) { MandelbrotMask(b, factor); });
}

}  // namespace mq
