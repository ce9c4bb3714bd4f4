#pragma once
// TfrmAction, the Action Builder: the author picks a verb, gets its parameter
// template and description, and completes the parameters (the box's context
// menu inserts macros). The dialog only composes text.
//
// Callers: create it owned by the calling form, optionally Prefill() it,
// exec(); only on Accepted read ActionText() (verb + "(" + params + ")");
// then delete it. EditAction() does all of that in one call.
#include <QDialog>
#include <QString>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace mq {

class TfrmAction : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAction(QWidget* owner = nullptr);

  // Fills the dialog from an existing action text: the verb is chosen when it
  // is one of the list (without regard to case), its description shown, and
  // the parameter text put into the parameters box.
  void Prefill(const QString& actionText);

  QString VerbText() const;
  QString ParamsText() const;
  // VerbText() + "(" + ParamsText() + ")", with no trimming or checking.
  QString ActionText() const;

  // With a chosen verb: shows its template (or clears the box) and its
  // description. Typed text that is not an item changes nothing.
  void cboActionChange();
  // Appends a macro caption to the parameters text.
  void Window1Click(const QString& caption);
  void btnHelpClick();

  QComboBox* cboAction = nullptr;
  QLineEdit* cboParams = nullptr;
  QLabel* lblDescription = nullptr;
  QMenu* popMacros = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Opens the builder modally, owned by owner; with prefill set it is filled
// from that text first. The joined action text on OK, nothing otherwise.
std::optional<QString> EditAction(QWidget* owner, const std::optional<QString>& prefill = std::nullopt);

}  // namespace mq
