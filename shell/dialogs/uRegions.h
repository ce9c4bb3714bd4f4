#pragma once
// TfrmRegions: the Region Editor. Edits the hot regions of one slide picture:
// a list page (rows with Top, Left, Right, Bottom and Action) and a picture
// page on which two clicks define a rectangle. LoadRegions reads the picture's
// section of the working folder's "project.ini"; OK writes it back
// (SaveRegions), Cancel writes nothing.
#include "shell/dialogs/RegionStore.h"

#include <QDialog>
#include <QLabel>
#include <QString>
#include <vector>

class QComboBox;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace mq {

class TEditButton;
class TLinkLabel;

// The picture of the editor, shown at its natural size: reports presses and
// moves in picture coordinates.
class TRegionImage : public QLabel {
  Q_OBJECT
 public:
  explicit TRegionImage(QWidget* parent = nullptr);
 signals:
  void pressed(int x, int y);
  void moved(int x, int y);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
};

class TfrmRegions : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRegions(const QString& workingDir, QWidget* owner = nullptr);

  // The slide's file name as the slide list holds it.
  QString SlideFileName;

  void LoadRegions();
  // false (after a message) when the file cannot be written.
  bool SaveRegions();
  std::vector<TRegionRec> Regions() const;  // the list's rows

  void btnOKClick();
  void Button1Click();  // "&Add"
  void Button2Click();  // "&Update"
  void Button3Click();  // "&Delete"
  void Button4Click();  // "&Define"
  void lvRegionsDblClick();
  void txtActionButtonClick();
  void btnHelpClick();
  void Image1MouseDown(int x, int y);
  void Image1MouseMove(int x, int y);
  bool SecondClick() const { return secondClick_; }

  QStackedWidget* PageControl1 = nullptr;
  QWidget* tsImage = nullptr;
  QWidget* tsRegions = nullptr;
  QLabel* lblStatus = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  TRegionImage* Image1 = nullptr;
  QLabel* Label7 = nullptr;
  QTreeWidget* lvRegions = nullptr;
  QComboBox* cboType = nullptr;
  QSpinBox* seTop = nullptr;
  QSpinBox* seLeft = nullptr;
  QSpinBox* seRight = nullptr;
  QSpinBox* seBottom = nullptr;
  TLinkLabel* Label5 = nullptr;
  TEditButton* txtAction = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

 private:
  QString iniPath() const;
  void setRow(QTreeWidgetItem* item) const;
  QString workingDir_;
  bool secondClick_ = false;
};

}  // namespace mq
