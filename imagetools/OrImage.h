#pragma once
// TOrImage: a picture control that keeps the author's picture unchanged in
// PictureOriginal and shows a second picture computed from it through a chain
// of effects (brightness, contrast, noise, posterize, filters ...).
//
// The per-pixel work lives in plain functions on Format_RGB32 bitmaps (the
// "effect pipeline" of EffectEngine.h), so it can be used and checked
// without a widget; so does the worker that runs it off the interface thread.
#include "imagetools/EffectEngine.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

namespace mq {

class Graphic;

// ---- The control ----

class TOrImage : public QWidget {
  Q_OBJECT
 public:
  explicit TOrImage(QWidget* parent = nullptr);
  ~TOrImage() override;

  // The source picture (a 24-bit bitmap, or null).
  const QImage& PictureOriginal() const { return original_; }
  // Copies the picture in; any pixel format becomes Format_RGB32.
  void SetPictureOriginal(const QImage& picture);
  // A graphic of any class is drawn onto a 24-bit bitmap of its size.
  void SetPictureOriginal(const Graphic* graphic);

  // The shown picture (what is painted).
  const QImage& Picture() const { return picture_; }
  // Replaces the shown picture (the source stays as it is).
  void SetPicture(const QImage& picture);

  const TEffectValues& Effects() const { return fx_; }
  const QImage& NoisePattern() const { return noise_; }
  const QImage& FilterCache() const { return cache_; }

  int PicBrightness() const { return fx_.PicBrightness; }
  int PicContrast() const { return fx_.PicContrast; }
  bool PicGrayScale() const { return fx_.PicGrayScale; }
  int PicLightness() const { return fx_.PicLightness; }
  int PicDarkness() const { return fx_.PicDarkness; }
  int PicSaturation() const { return fx_.PicSaturation; }
  int PicSplitlight() const { return fx_.PicSplitlight; }
  bool PicInvert() const { return fx_.PicInvert; }
  int PicColorNoise() const { return fx_.PicColorNoise; }
  int PicMonoNoise() const { return fx_.PicMonoNoise; }
  int PicPosterize() const { return fx_.PicPosterize; }
  int PicSolorize() const { return fx_.PicSolorize; }
  bool PicEmboss() const { return fx_.PicEmboss; }
  int PicMosaic() const { return fx_.PicMosaic; }
  int PicSplitBlur() const { return fx_.PicSplitBlur; }
  int PicGaussianBlur() const { return fx_.PicGaussianBlur; }
  int PicAntiAlias() const { return fx_.PicAntiAlias; }
  int PicTrace() const { return fx_.PicTrace; }
  int PicTile() const { return fx_.PicTile; }

  void SetPicBrightness(int v);
  void SetPicContrast(int v);
  void SetPicGrayScale(bool v);
  void SetPicLightness(int v);
  void SetPicDarkness(int v);
  void SetPicSaturation(int v);
  void SetPicSplitlight(int v);
  void SetPicInvert(bool v);
  void SetPicColorNoise(int v);
  void SetPicMonoNoise(int v);
  void SetPicPosterize(int v);
  void SetPicSolorize(int v);
  void SetPicEmboss(bool v);
  void SetPicMosaic(int v);
  void SetPicSplitBlur(int v);
  void SetPicGaussianBlur(int v);
  void SetPicAntiAlias(int v);
  void SetPicTrace(int v);
  void SetPicTile(int v);

  QString PictureEffects;  // free text, kept for the caller

  bool AutoSize() const { return autoSize_; }
  bool Stretch() const { return stretch_; }
  bool Center() const { return center_; }
  bool IncrementalDisplay() const { return incremental_; }
  bool Transparent() const { return transparent_; }
  void SetAutoSize(bool v);
  void SetStretch(bool v);
  void SetCenter(bool v);
  void SetIncrementalDisplay(bool v) { incremental_ = v; }
  void SetTransparent(bool v);

  // Recomputes the shown picture from the filter stage and the values.
  void ApplyEffects();

  // Off the interface thread: while on, every recompute (and the filter and
  // noise it needs) runs on a worker thread of the control; the setters
  // store their values at once and return. A recompute that has not started
  // yet is replaced by a newer one; the result of one that has been
  // overtaken is dropped. The shown picture changes when the latest result
  // arrives (the effectsShown signal follows).
  void SetBackgroundEffects(bool on);
  // Switches background recomputes off without waiting: one still running
  // finishes on the worker and its result is never shown; the shown picture
  // stays as the last result left it.
  void DropBackgroundEffects();
  bool BackgroundEffects() const { return background_; }
  // Whether a recompute is waiting or running.
  bool EffectsBusy() const;
  // How long the running recompute has run (ms), -1 when none runs.
  qint64 EffectsRunningMs() const;
  // Percent done of the running recompute's filter, -1 when not known.
  int EffectsProgress() const;
  // Waits until the worker is idle and shows the latest result.
  void WaitForEffects();
  // Number of recomputes the worker has run (for checks).
  int EffectsComputed() const;
  // Runs on the worker at the start of every recompute, once background
  // effects have been switched on (for checks).
  void SetEffectsStartHook(std::function<void()> hook);
  // Replaces the shown picture with op applied to a copy of the source,
  // off the interface thread when background effects are on.
  void ShowOperation(std::function<void(QImage&)> op);

 signals:
  void effectsShown();

 public:
  // Every effect off, pattern and cache dropped, source copied to shown.
  void ResetEffects();

  // Where the shown picture is drawn in the control.
  QRect DestRect() const;
  // The control as it paints, for checks without a screen.
  QImage Render() const;
  // Progress of the shown picture: repaints when asked and fires OnProgress.
  void Progress(int stage, int percent, bool redrawNow, const QRect& r, const QString& msg);

  std::function<void()> OnMouseEnter;
  std::function<void()> OnMouseExit;
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  std::function<void(TOrImage* sender, int stage, int percent, bool redrawNow, const QRect& r,
                     const QString& msg)>
      OnProgress;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  void PictureOriginalChanged();
  void PictureChanged();
  void clearFiltersExcept(int keep);
  void rebuildNoise();
  void rebuildCache();
  void queueWork(bool operation, std::function<void(QImage&)> op);
  void install(const TEffectResult& r);
  void paintTo(class QPainter& p) const;

  QImage original_;
  QImage noise_;
  QImage cache_;
  bool converting_ = false;
  TEffectValues fx_;
  QImage picture_;
  bool autoSize_ = false;
  bool stretch_ = false;
  bool center_ = false;
  bool incremental_ = false;
  bool transparent_ = false;
  bool drawing_ = false;
  // Background recomputes: the worker, the generation of the latest request
  // and the epochs of the noise pattern and filter cache it may reuse.
  bool background_ = false;
  std::unique_ptr<TEffectWorker> work_;
  uint64_t generation_ = 0;
  uint64_t noiseEpoch_ = 0, cacheEpoch_ = 0;
};

}  // namespace mq
