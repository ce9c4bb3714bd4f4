#pragma once
// The export wizard: seven pages of settings and the Generate page. It reads
// the project through TWizardProject (filled by the main window), keeps its
// settings in "HTMLExport.ini" of the working folder for a project that has a
// file, and generates through the functions of HtmlExport.h.
#include <QDialog>

#include "htmlexport/HtmlExport.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;

namespace mq {

class TGradProgress;

// The type chosen last in this run of the program (0 at start).
extern int ExportType;

struct TWizardProject {
  QString WorkingDir;  // trailing "/"
  QString ProjectFileName;
  std::vector<TExportSlide> Slides;
};

class TfrmWzExportToHTML : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmWzExportToHTML(const TWizardProject& project, QWidget* parent = nullptr);

  QLabel* imgLeft;
  QStackedWidget* nbWizard;
  QPushButton *Button6, *Button3, *Button4, *Button5;
  QComboBox* cboType;
  QLabel* imgType;
  QLineEdit* deOutput;
  QPushButton* btnBrowseOutput;
  QLineEdit *txtSub, *feOutput, *txtSubThumbs;
  QPushButton* btnBrowsePage;
  QGroupBox* rdoThumbStyle;
  QButtonGroup* rdoThumbStyleGroup;
  QSpinBox *seWidth, *seHeight;
  QCheckBox* chkScale;
  QLineEdit* txtThumbPrefix;
  QPushButton* btnColor;
  QLineEdit* feCSS;
  QPushButton* btnBrowseCSS;
  QComboBox *cboBGColor, *cboForeColor;
  QLineEdit* txtHeading;
  QSpinBox* seColCount;
  QCheckBox* chkIgnoreBody;
  QTabWidget* tabHTML;
  QPlainTextEdit *reHead, *reBefore, *reAfter;
  QPushButton *btnGenerate, *btnPreview, *Button1;
  QListWidget* lbStatus;
  TGradProgress* pbar;

  // The seven type pictures (ilType), in type order.
  QList<QPixmap> ilType;

  TColor EffectColor() const { return effectColor_; }
  void SetEffectColor(TColor c);
  int ThumbStyleIndex() const;
  void SetThumbStyleIndex(int index);  // beyond the last: the last; below -1: -1

  // The thumbnails of the picture slides below the folder, named as a
  // generation with the current settings names them.
  void GenerateThumbnails(const QString& folder);
  bool ExportThumbnailGallery(const QString& page, const QString& outDir);
  bool ExportLinkedGallery(const QString& page, const QString& outDir);
  bool ExportConveyorBelt(const QString& page, const QString& outDir);
  bool ExportDropIn(const QString& page, const QString& outDir);
  bool ExportFadingThumbnails(const QString& page, const QString& outDir);
  bool ExportPopupGallery(const QString& page, const QString& outDir);
  bool ExportRandomTransition(const QString& page, const QString& outDir);

  // The controls as settings, and back.
  THtmlExportSettings Settings() const;
  void ApplySettings(const THtmlExportSettings& s);

  // Cancel, Escape and the close box. While a generation runs they stop it
  // at its next step, and the wizard closes when it has stopped.
  void reject() override;

 public slots:
  void FormCreate();
  void FormClose();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void cboTypeChange();
  void txtSubChange();
  void deOutputAfterDialog(bool accepted, const QString& folder);
  void Button1Click();
  void btnGenerateClick();
  void btnPreviewClick();
  void btnColorClick();

 private:
  bool run(int type, const QString& page, const QString& outDir);
  // The slides under their export names (ExportSlides).
  // asked: the export asked about every thumbnail it replaces (otherwise the
  // thumbnail form asks); failed is told each thumbnail not made and why.
  void GenerateThumbnails(const QString& folder, const std::vector<TExportSlide>& slides, bool asked,
                          const std::function<void(const QString&)>& failed);
  // The project and the controls as a generation sees them.
  THtmlExportJob Job() const;
  // A folder or file typed without a folder of its own lies beside the
  // project file (in the current folder for a project that has none), so
  // it stays where the author put it when the current folder moves.
  QString projectPath(const QString& typed) const;
  QString settingsFile() const;

  TWizardProject project_;
  TColor effectColor_ = clBlack;
  bool busy_ = false;
  // What the last Generate wrote, and the page and folder typed for it: a
  // kept page of the user's gives the page a numbered name.
  QString writtenPage_;
  QString writtenFor_;
  bool cancel_ = false;  // a close was asked for while busy
  bool typingSub_ = false;      // the subfolder edit's change comes from a key
  bool normalizingSub_ = false;  // txtSubChange is changing the text itself
  void endBusy();
};

}  // namespace mq
