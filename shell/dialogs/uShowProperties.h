#pragma once
// TfrmShowProperties: the Show Properties dialog. It reads the show-wide
// sections "O", "Events", "BGMusic" and "H" of the working folder's
// "project.ini" when it is created, and writes them on OK and Apply.
//
// The compile choices: the opener passes its current settings; loading
// copies "CompileSS" and "CompileVantel" into them (even when the dialog is
// then cancelled), and each save sets them from the dialog. Read
// CompileSettings() after the dialog has closed, whatever the result.
#include <QDialog>
#include <QString>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace mq {

class IMediaPlayer;
class TEditButton;
class TFileEdit;
class TLinkLabel;

// The main window's compile settings that the dialog reads and sets.
struct TCompileSettings {
  int CompressionChoice = 2;
  bool OptimizeFiles = false;
  bool CompileAsCDFrontEnd = false;
  bool CompileAsScreenSaver = false;
  bool CompileAsFlash = false;
  bool operator==(const TCompileSettings&) const = default;
};

class TfrmShowProperties : public QDialog {
  Q_OBJECT
 public:
  // workingDir: the project's working folder; programDir: where the
  // background picker finds "Images/Backgrounds/" ("" = the program's own).
  TfrmShowProperties(const QString& workingDir, const TCompileSettings& compile, QWidget* owner = nullptr,
                     const QString& programDir = QString());
  ~TfrmShowProperties() override;

  // The options file read and written ("project.ini" in the working folder,
  // found without regard to case).
  QString OptionsFile() const { return iniPath_; }
  const TCompileSettings& CompileSettings() const { return compile_; }

  void FormCreate();  // load
  // Writes the dialog into the options file and updates the compile
  // settings; false (after a message) when the file cannot be written.
  bool SaveShowProperties();

  void Button1Click();  // OK
  void Button2Click();  // Cancel
  void Button3Click();  // Apply
  void btnHelpClick();
  void tbShowSpeedChange();
  void Label9Click();   // "BG Color"
  void Label31Click();  // "BG &Image"
  void Label18Click();  // "BGImage" of the HTML tab
  void cboOnBackButtonClick(TEditButton* edit);
  void btnAddClick();
  void btnDeleteClick();
  void lvBGMusicDblClick();
  QStringList MusicFiles() const;  // the rows of lvBGMusic in the order shown
  int CompileAsIndex() const;

  QTabWidget* pages = nullptr;
  // "&Show"
  QLineEdit* txtCaption = nullptr;
  QLineEdit* txtBookTitle = nullptr;
  QLineEdit* txtBookAuthor = nullptr;
  QLineEdit* txtCopyrightOwner = nullptr;
  QLineEdit* txtOwnerWebSite = nullptr;
  QCheckBox* chkAutoRun = nullptr;
  // "&Multimedia"
  TLinkLabel* Label31 = nullptr;
  TFileEdit* feBGImage = nullptr;
  QComboBox* cboCaptionStyle = nullptr;
  QComboBox* cboCaptionPosition = nullptr;
  QCheckBox* chkCaptionsVisible = nullptr;
  QSlider* tbShowSpeed = nullptr;
  QLabel* lblSpeed = nullptr;
  QComboBox* cboTransition = nullptr;
  QSlider* tbTransitionSpeed = nullptr;
  // "&BG Music"
  QGroupBox* rdoBGMusic = nullptr;
  QRadioButton* rbPlayInOrder = nullptr;
  QRadioButton* rbRandomOrder = nullptr;
  QTreeWidget* lvBGMusic = nullptr;
  QToolButton* btnAdd = nullptr;
  QToolButton* btnDelete = nullptr;
  // "&Visual"
  QSpinBox* seFormTop = nullptr;
  QSpinBox* seFormLeft = nullptr;
  QSpinBox* seFormHeight = nullptr;
  QSpinBox* seFormWidth = nullptr;
  TLinkLabel* Label9 = nullptr;
  QComboBox* cboColor = nullptr;
  QComboBox* cboFont = nullptr;
  QComboBox* cboFormStyle = nullptr;
  QComboBox* cboWindowState = nullptr;
  QCheckBox* chkFullScreen = nullptr;
  QCheckBox* chkCenterInWindow = nullptr;
  QCheckBox* chkStretchToWindowSize = nullptr;
  QCheckBox* chkHideTools = nullptr;
  QCheckBox* chkCenterForm = nullptr;
  QCheckBox* chkStayOnTop = nullptr;
  // "&Basic HTML Show" (never shown)
  TFileEdit* deDestination = nullptr;
  QCheckBox* chkCopyFiles = nullptr;
  QComboBox* cboBGColor = nullptr;
  QComboBox* cboForeColor = nullptr;
  QLineEdit* txtHeading = nullptr;
  TLinkLabel* Label18 = nullptr;
  TFileEdit* cboBGImage2 = nullptr;
  // "&Compiler"
  QComboBox* cboCompressionLevel = nullptr;
  QGroupBox* rdoCompileAs = nullptr;
  QButtonGroup* compileAsGroup = nullptr;
  QCheckBox* chkOptimize = nullptr;
  QLineEdit* txtVantelName = nullptr;
  TFileEdit* deVantelOutDir = nullptr;
  QCheckBox* chkCreateAutoRunFile = nullptr;
  // "&Global Events", in key order
  TEditButton* cboOnBack = nullptr;
  TEditButton* cboOnForward = nullptr;
  TEditButton* cboOnPlay = nullptr;
  TEditButton* cboOnStop = nullptr;
  TEditButton* cboOnAbout = nullptr;
  TEditButton* cboOnSpeedChange = nullptr;
  TEditButton* cboOnLoadShow = nullptr;
  TEditButton* cboOnExitShow = nullptr;
  TEditButton* cboOnTimer = nullptr;
  QList<TEditButton*> eventEdits;

  QPushButton* btnHelp = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;

 protected:
  void done(int r) override;

 private:
  QString workingDir_;
  QString programDir_;
  QString iniPath_;
  TCompileSettings compile_;
  std::unique_ptr<IMediaPlayer> player_;
  Qt::SortOrder musicOrder_ = Qt::DescendingOrder;
};

// The filter of "&Add Files".
QString MusicFilesFilter();

}  // namespace mq
