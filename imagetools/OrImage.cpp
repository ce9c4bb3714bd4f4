/*
 * Keeps the untouched source in original_ and shows picture_, which is computed from it through
 * fx_. Each setter clamps its value, drops any value it cannot be combined with, marks the noise
 * pattern or filter cache for rebuilding if needed, and calls ApplyEffects. ApplyEffects either
 * computes on the spot (noise, then filter cache, then ApplyEffectPixels) or hands a copy of the
 * state to the TEffectWorker. generation_ is raised by every request, so install shows only the
 * newest result. noiseEpoch_ and cacheEpoch_ are raised whenever the pattern or cache goes stale,
 * so install keeps a worker-made pattern or cache only while it still matches.
 */
#include "imagetools/OrImage.h"

#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace mq {

namespace {
// Only names which filter clearFiltersExcept keeps; the filter setters use it so that at most one
// neighbourhood filter is set at a time.
enum FilterKind { kEmboss, kMosaic, kSplitBlur, kGaussian, kAntiAlias, kTrace, kTile };
}

TOrImage::TOrImage(QWidget* parent) : QWidget(parent) { resize(105, 105); }

TOrImage::~TOrImage() {
  // A recompute under way finishes first; its result is not shown.
  work_.reset();
}

void TOrImage::SetPictureOriginal(const QImage& picture) {
  original_ = EffectBitmap(picture);
  PictureOriginalChanged();
}

void TOrImage::SetPictureOriginal(const Graphic* graphic) {
  if (!graphic || graphic->Empty()) {
    original_ = QImage();
    PictureOriginalChanged();
    return;
  }
  // While converting_ is set, PictureOriginalChanged returns at once; it is cleared before the one
  // call below.
  converting_ = true;
  QImage bitmap;
  try {
    bitmap = ToBitmap24(graphic);
  } catch (...) {
    bitmap = QImage();
  }
  converting_ = false;
  original_ = EffectBitmap(bitmap);
  PictureOriginalChanged();
}

void TOrImage::PictureOriginalChanged() {
  if (converting_) return;
  if (original_.isNull()) {
    picture_ = QImage();
    noise_ = QImage();
    cache_ = QImage();
    PictureChanged();
    return;
  }
  // ApplyEffects does nothing while picture_ is null, so it is seeded from the source first. The
  // epochs are raised because any pattern or cache a running job returns was made from the old
  // source.
  picture_ = original_;
  noise_ = QImage();
  cache_ = QImage();
  ++noiseEpoch_;
  ++cacheEpoch_;
  ApplyEffects();
  PictureChanged();
}

void TOrImage::SetPicture(const QImage& picture) {
  ++generation_;  // a recompute under way is not shown
  if (work_) work_->DropPending();
  picture_ = EffectBitmap(picture);
  PictureChanged();
}

void TOrImage::ApplyEffects() {
  if (original_.isNull() || picture_.isNull()) return;
  // The worker gets copies of the current state; a null pattern or cache in the job tells it to
  // make its own.
  if (background_ && work_) {
    queueWork(false, nullptr);
    return;
  }
  // Raised so that a background result still on its way is dropped by install instead of
  // overwriting this one.
  ++generation_;
  // A pattern is built only when none exists; the noise setters call rebuildNoise so that a new
  // amount gets a fresh pattern.
  if ((fx_.PicColorNoise > 0 || fx_.PicMonoNoise > 0) && noise_.isNull()) rebuildNoise();
  const bool anyFilter = fx_.PicEmboss || fx_.PicMosaic > 0 || fx_.PicSplitBlur > 0 ||
                         fx_.PicGaussianBlur > 0 || fx_.PicAntiAlias > 0 || fx_.PicTrace > 0 ||
                         fx_.PicTile > 0;
  if (anyFilter && cache_.isNull()) rebuildCache();
  // If the cache could not be built, the unfiltered source is used instead.
  const QImage& source = (anyFilter && !cache_.isNull()) ? cache_ : original_;
  ApplyEffectPixels(source, noise_.isNull() ? nullptr : &noise_, fx_, picture_);
  update();
}

void TOrImage::ResetEffects() {
  ++generation_;  // a recompute under way is not shown
  ++noiseEpoch_;
  ++cacheEpoch_;
  if (work_) work_->DropPending();
  fx_ = TEffectValues();
  noise_ = QImage();
  cache_ = QImage();
  // No recompute is needed: with every value at zero the shown picture is the source itself.
  picture_ = original_;
  PictureChanged();
}

void TOrImage::clearFiltersExcept(int keep) {
  if (keep != kEmboss) fx_.PicEmboss = false;
  if (keep != kMosaic) fx_.PicMosaic = 0;
  if (keep != kSplitBlur) fx_.PicSplitBlur = 0;
  if (keep != kGaussian) fx_.PicGaussianBlur = 0;
  if (keep != kAntiAlias) fx_.PicAntiAlias = 0;
  if (keep != kTrace) fx_.PicTrace = 0;
  if (keep != kTile) fx_.PicTile = 0;
}

void TOrImage::rebuildNoise() {
  ++noiseEpoch_;
  // In background mode the pattern stays null for the worker to make. The raised epoch makes
  // install refuse a pattern from an older job.
  noise_ = background_ ? QImage() : BuildEffectNoise(original_, fx_);
}

void TOrImage::rebuildCache() {
  ++cacheEpoch_;
  if (background_) {
    // The worker makes the cache; the tile count is known at once.
    cache_ = QImage();
    // Written back at once so that PicTile() gives the kept count before the worker finishes, as
    // BuildEffectCache's write-back does on the spot.
    if (fx_.PicTile > 0 && !original_.isNull()) fx_.PicTile = TileCount(original_.size(), fx_.PicTile);
    return;
  }
  cache_ = BuildEffectCache(original_, fx_, nullptr);
}

void TOrImage::SetBackgroundEffects(bool on) {
  if (on == background_) return;
  // Waits and installs the last background result before synchronous recomputes take over.
  if (!on) WaitForEffects();
  background_ = on;
  // The worker is made once and kept across off and on. Its callback runs on the worker thread
  // while the worker holds its lock, so it only posts; the QPointer covers a control destroyed
  // before the posted call runs.
  if (on && !work_) {
    QPointer<TOrImage> self(this);
    work_ = std::make_unique<TEffectWorker>([self] {
      // Shown on the interface thread; dropped there when overtaken.
      QMetaObject::invokeMethod(
          self.data(),
          [self] {
            // self is null once the control is gone; work_ is null once the destructor has reset
            // it.
            if (!self || !self->work_) return;
            const std::optional<TEffectResult> res = self->work_->TakeLatest();
            if (res) self->install(*res);
          },
          Qt::QueuedConnection);
    });
  }
}

void TOrImage::DropBackgroundEffects() {
  if (!background_) return;
  // work_ is kept, so a later SetBackgroundEffects(true) reuses the same thread.
  ++generation_;  // the result under way is not shown
  if (work_) work_->DropPending();
  background_ = false;
}

bool TOrImage::EffectsBusy() const { return work_ && work_->Busy(); }

qint64 TOrImage::EffectsRunningMs() const { return work_ ? work_->RunningMs() : -1; }

int TOrImage::EffectsProgress() const { return work_ ? work_->Progress() : -1; }

int TOrImage::EffectsComputed() const { return work_ ? work_->Computed() : 0; }

void TOrImage::SetEffectsStartHook(std::function<void()> hook) {
  if (work_) work_->SetStartHook(std::move(hook));
}

void TOrImage::WaitForEffects() {
  if (!work_) return;
  const std::optional<TEffectResult> res = work_->WaitIdle();
  if (res) install(*res);
}

void TOrImage::install(const TEffectResult& r) {
  // The noise pattern and filter cache are kept while their epochs are
  // current, even from an overtaken result.
  if (r.noiseEpoch == noiseEpoch_ && noise_.isNull() && !r.noise.isNull()) noise_ = r.noise;
  if (r.cacheEpoch == cacheEpoch_ && cache_.isNull() && !r.cache.isNull()) cache_ = r.cache;
  // The generation is checked after the epochs, so an overtaken result still contributes its
  // pattern and cache.
  if (r.generation != generation_) return;
  picture_ = r.picture;
  PictureChanged();
  update();
  emit effectsShown();
}

void TOrImage::queueWork(bool operation, std::function<void(QImage&)> op) {
  TEffectJob job;
  // Pre-increment: the job carries the new generation, and install compares it with generation_.
  job.generation = ++generation_;
  job.noiseEpoch = noiseEpoch_;
  job.cacheEpoch = cacheEpoch_;
  job.original = original_;
  job.noise = noise_;
  job.cache = cache_;
  job.fx = fx_;
  job.operation = operation;
  job.op = std::move(op);
  work_->Queue(std::move(job));  // replaces one that has not started
}

void TOrImage::ShowOperation(std::function<void(QImage&)> op) {
  if (original_.isNull()) return;
  if (background_ && work_) {
    queueWork(true, std::move(op));
    return;
  }
  // SetPicture raises the generation again and drops any pending job, so a queued background
  // result cannot replace this picture.
  ++generation_;
  QImage bitmap = original_.convertToFormat(QImage::Format_RGB32);
  // convertToFormat may hand back a shared copy when the format already matches; detach makes op
  // write to pixels of its own and leaves original_ untouched.
  bitmap.detach();
  if (op) op(bitmap);
  SetPicture(bitmap);
  update();
}

// Brightness is clamped to -255..255; contrast and saturation have only a lower bound, and
// lightness and darkness only an upper one.
void TOrImage::SetPicBrightness(int v) { fx_.PicBrightness = std::clamp(v, -255, 255); ApplyEffects(); }
void TOrImage::SetPicContrast(int v) { fx_.PicContrast = std::max(v, -255); ApplyEffects(); }
void TOrImage::SetPicGrayScale(bool v) { fx_.PicGrayScale = v; ApplyEffects(); }
void TOrImage::SetPicLightness(int v) { fx_.PicLightness = std::min(v, 255); ApplyEffects(); }
void TOrImage::SetPicDarkness(int v) { fx_.PicDarkness = std::min(v, 255); ApplyEffects(); }
void TOrImage::SetPicSaturation(int v) { fx_.PicSaturation = std::max(v, -255); ApplyEffects(); }
void TOrImage::SetPicSplitlight(int v) { fx_.PicSplitlight = std::clamp(v, 0, 10); ApplyEffects(); }
void TOrImage::SetPicInvert(bool v) { fx_.PicInvert = v; ApplyEffects(); }

// Colour and mono noise cannot be combined. The pattern is rebuilt before ApplyEffects, which
// would otherwise reuse the old one because it only builds when none exists.
void TOrImage::SetPicColorNoise(int v) {
  fx_.PicColorNoise = std::max(v, 0);
  fx_.PicMonoNoise = 0;
  rebuildNoise();
  ApplyEffects();
}

void TOrImage::SetPicMonoNoise(int v) {
  fx_.PicMonoNoise = std::max(v, 0);
  fx_.PicColorNoise = 0;
  rebuildNoise();
  ApplyEffects();
}

// Posterize and solarize cannot be combined; each setter zeroes the other.
void TOrImage::SetPicPosterize(int v) {
  fx_.PicPosterize = std::max(v, 0);
  fx_.PicSolorize = 0;
  ApplyEffects();
}

void TOrImage::SetPicSolorize(int v) {
  fx_.PicSolorize = std::clamp(v, 0, 255);
  fx_.PicPosterize = 0;
  ApplyEffects();
}

void TOrImage::SetPicEmboss(bool v) {
  clearFiltersExcept(kEmboss);
  fx_.PicEmboss = v;
  // The cache is rebuilt before ApplyEffects, which builds one only when none exists and would
  // otherwise reuse the previous filter's result.
  rebuildCache();
  ApplyEffects();
}

void TOrImage::SetPicMosaic(int v) {
  clearFiltersExcept(kMosaic);
  // Without a source only the lower bound holds; with one, the block size is capped at the larger
  // side.
  if (v < 0) v = 0;
  else if (!original_.isNull()) v = std::min(v, std::max(original_.height(), original_.width()));
  fx_.PicMosaic = v;
  rebuildCache();
  ApplyEffects();
}

void TOrImage::SetPicSplitBlur(int v) {
  clearFiltersExcept(kSplitBlur);
  fx_.PicSplitBlur = std::clamp(v, 0, 255);
  rebuildCache();
  ApplyEffects();
}

void TOrImage::SetPicGaussianBlur(int v) {
  clearFiltersExcept(kGaussian);
  fx_.PicGaussianBlur = std::clamp(v, 0, 50);
  rebuildCache();
  ApplyEffects();
}

void TOrImage::SetPicAntiAlias(int v) {
  clearFiltersExcept(kAntiAlias);
  fx_.PicAntiAlias = std::clamp(v, 0, 50);
  rebuildCache();
  ApplyEffects();
}

void TOrImage::SetPicTrace(int v) {
  clearFiltersExcept(kTrace);
  fx_.PicTrace = std::clamp(v, 0, 10);
  rebuildCache();
  ApplyEffects();
}

void TOrImage::SetPicTile(int v) {
  clearFiltersExcept(kTile);
  fx_.PicTile = v <= 0 ? 0 : v;
  rebuildCache();
  ApplyEffects();
}

void TOrImage::SetAutoSize(bool v) {
  // Unlike the other layout setters, this always re-lays out, even when the value is unchanged.
  autoSize_ = v;
  PictureChanged();
}

void TOrImage::SetStretch(bool v) {
  if (v == stretch_) return;
  stretch_ = v;
  PictureChanged();
}

void TOrImage::SetCenter(bool v) {
  if (v == center_) return;
  center_ = v;
  PictureChanged();
}

void TOrImage::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  PictureChanged();
}

void TOrImage::PictureChanged() {
  // Resized first, because covers below compares the picture with the control's size.
  if (autoSize_ && !picture_.isNull()) resize(picture_.size());
  // Opaque unless the picture leaves part of the control uncovered; without
  // a picture nothing is painted, so the parent's background must show.
  const bool covers = !picture_.isNull() &&
                      (stretch_ || (picture_.width() >= width() && picture_.height() >= height()));
  setAttribute(Qt::WA_OpaquePaintEvent, covers && !transparent_);
  // No repaint is scheduled while paintEvent is running.
  if (!drawing_) update();
}

QRect TOrImage::DestRect() const {
  if (stretch_) return QRect(0, 0, width(), height());
  const int w = picture_.width(), h = picture_.height();
  // When the picture is larger than the control the offset goes negative and both sides are
  // cropped equally: a 140-wide picture in a 100-wide control starts at x = -20.
  if (center_) return QRect((width() - w) / 2, (height() - h) / 2, w, h);
  return QRect(0, 0, w, h);
}

void TOrImage::paintTo(QPainter& p) const {
  if (picture_.isNull()) return;
  p.drawImage(DestRect(), picture_);
}

void TOrImage::paintEvent(QPaintEvent*) {
  drawing_ = true;
  QPainter p(this);
  paintTo(p);
  drawing_ = false;
}

QImage TOrImage::Render() const {
  // At least 1x1, so an empty control still yields a valid image; white stands in for the parent's
  // background.
  QImage out(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  paintTo(p);
  p.end();
  return out;
}

void TOrImage::Progress(int stage, int percent, bool redrawNow, const QRect& r,
                        const QString& msg) {
  // repaint draws at once rather than queuing, so progress shows during long work; it is done only
  // when incremental display is on.
  if (redrawNow && incremental_) repaint();
  if (OnProgress) OnProgress(this, stage, percent, redrawNow, r, msg);
}

void TOrImage::enterEvent(QEnterEvent*) {
  if (OnMouseEnter) OnMouseEnter();
}

void TOrImage::leaveEvent(QEvent*) {
  if (OnMouseExit) OnMouseExit();
}

void TOrImage::mouseReleaseEvent(QMouseEvent* e) {
  // Fires only when the left button is released inside the control, so dragging off before release
  // cancels the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
    OnClick();
}

void TOrImage::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) OnDblClick();
}

}  // namespace mq
