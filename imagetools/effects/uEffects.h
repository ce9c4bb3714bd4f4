#pragma once
// TfrmEffects: the "Picture Effects" dialog. Its bars and boxes write the
// effect properties of a target TOrImage; the "&More" page puts effects of the
// image-effects pack straight into the target's shown picture.
#include <QDialog>
#include <QPointer>

#include <optional>

class QCheckBox;
class QProgressBar;
class QTimer;
class QComboBox;
class QPushButton;
class QSlider;
class QTabWidget;

namespace mq {

class TOrImage;

class TfrmEffects : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmEffects(QWidget* parent = nullptr);

  // The control the dialog works on (not owned); null after creation.
  TOrImage* Target = nullptr;

  QTabWidget* PageControl = nullptr;
  // "Main Settings"
  QSlider* TrackBarBrightness = nullptr;
  QSlider* TrackBarContrast = nullptr;
  QSlider* TrackBarDarkness = nullptr;
  QSlider* TrackBarLightness = nullptr;
  QSlider* TrackBarSplitlight = nullptr;
  QSlider* TrackBarSaturation = nullptr;
  QCheckBox* CheckBoxEmboss = nullptr;
  QCheckBox* CheckBoxGrayscale = nullptr;
  QCheckBox* CheckBoxInvert = nullptr;
  // "Special Effects"
  QSlider* TrackBarColorNoise = nullptr;
  QSlider* TrackBarMonoNoise = nullptr;
  QSlider* TrackBarPosterize = nullptr;
  QSlider* TrackBarSolorize = nullptr;
  QSlider* TrackBarMosaic = nullptr;
  QSlider* TrackBarSplitBlur = nullptr;
  QSlider* TrackBarGaussianBlur = nullptr;
  QSlider* TrackBarAntiAlias = nullptr;
  QSlider* TrackBarTrace = nullptr;
  QSlider* TrackBarTile = nullptr;
  // "&More"
  QSlider* tbBtnWeight = nullptr;
  QSlider* tbbtnDepth = nullptr;
  QComboBox* cboBTNType = nullptr;
  QComboBox* cboRipple = nullptr;
  QSlider* tbRipple = nullptr;
  QSlider* tbTriangles = nullptr;
  QSlider* tbMaskMandelBrot = nullptr;
  // Button row
  QPushButton* ButtonReset = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonCancel = nullptr;
  QPushButton* ButtonThumbnails = nullptr;
  // Progress of a recompute that takes longer than kProgressAfterMs.
  QProgressBar* pbEffects = nullptr;
  static constexpr qint64 kProgressAfterMs = 500;
  // Shows or hides the progress bar for the target's running recompute.
  void UpdateProgress();

  void ButtonResetClick();
  void ButtonOKClick();
  void ButtonCancelClick();

  void TrackBarBrightnessChange();
  void TrackBarContrastChange();
  void TrackBarSaturationChange();
  void TrackBarDarknessChange();
  void TrackBarLightnessChange();
  void TrackBarSplitlightChange();
  void CheckBoxGrayscaleClick();
  void CheckBoxInvertClick();
  void CheckBoxEmbossClick();
  void TrackBarColorNoiseChange();
  void TrackBarMonoNoiseChange();
  void TrackBarPosterizeChange();
  void TrackBarSolorizeChange();
  void TrackBarMosaicChange();
  void TrackBarSplitBlurChange();
  void TrackBarGaussianBlurChange();
  void TrackBarAntiAliasChange();
  void TrackBarTraceChange();
  void TrackBarTileChange();

  void tbBtnWeightChange();
  void cboRippleChange();
  void tbTrianglesChange();
  void tbMaskMandelBrotChange();

  // OK during a recompute closes once its picture is there, with the window
  // live meanwhile; Cancel (or Escape) closes at once and drops it.
  void done(int r) override;
  // Whether OK waits for a recompute to end.
  bool Closing() const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void finishClosing();
  // Everything but Cancel, which stays live while OK waits.
  void setChangesEnabled(bool on);

  QTimer* busyTimer_ = nullptr;
  std::optional<int> closingResult_;
  QPointer<TOrImage> busyTarget_;
};

}  // namespace mq
