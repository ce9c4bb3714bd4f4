#pragma once
// TfrmChange: the Change Selected dialog. A notebook of five pages, each with
// one control; the opener activates a page by name, sets the start value,
// shows the dialog and reads the control on OK.
//
// AskChangeSelected() is the whole "Change Selected" command for the slide
// list: given the clicked item ("Transitions", "Captions", ...), it opens the
// right page (or the background picker) and returns the field and the value
// to set in every selected row; ApplyChange() sets them.
#include "showoptions/SlideRow.h"

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace mq {

class TFileEdit;

class TfrmChange : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmChange(QWidget* owner = nullptr);

  // Shows the page of that name ("Dropdown", "TextBox", "Filename",
  // "Tracker", "Logical"), compared without regard to case; false when there
  // is none.
  bool ActivatePage(const QString& name);
  QString ActivePageName() const;

  void cboDropdownChange(int index);
  void tbTrackerChange();

  QStackedWidget* Notebook1 = nullptr;
  QComboBox* cboDropdown = nullptr;
  QLineEdit* txtText = nullptr;
  TFileEdit* feFilename = nullptr;
  QSlider* tbTracker = nullptr;
  QLabel* lblSpeed = nullptr;
  QCheckBox* chkCheck = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};

struct FieldChange {
  int field = 0;  // a SlideField
  QString value;
  bool operator==(const FieldChange&) const = default;
};

// item: the "Change Selected" submenu item ("Captions", "Transitions",
// "Intervals", "Background", "Stretch", "Centre", "Ignore"), any case, "&"
// ignored. Nothing when the user cancels or the item is unknown.
std::optional<FieldChange> AskChangeSelected(QWidget* owner, const QString& item,
                                             const QString& programDir = QString());

// Sets the field of every row given.
void ApplyChange(const std::vector<TSlideRec*>& rows, const FieldChange& change);

}  // namespace mq
