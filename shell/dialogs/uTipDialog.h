#pragma once
// TfrmTips: the Tip Of The Day dialog. Tips come from "tips.tpf" in the
// program's folder, one tip a line (tip n is line n, from 0; an empty line
// stands for an invitation to read the help installed beside the program).
// The current tip number
// and the "&Don't Show Tips" box are kept in the settings layer, key
// "Orbenware\Kestrow", section "Tips". The tips file's path, the current tip
// and the line count are shared by every tip dialog of the run.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace mq {

class TfrmTips : public QDialog {
  Q_OBJECT
 public:
  // programDir: the folder holding "tips.tpf" ("" = the program's own).
  explicit TfrmTips(QWidget* owner = nullptr, const QString& programDir = QString());

  // Restores the stored state and shows the current tip. Throws
  // std::runtime_error when the tips file cannot be read; the dialog must not
  // be shown then.
  void FormCreate();
  // Shows tip n of the file at path when n is below its line count.
  // Throws std::runtime_error when the file cannot be read.
  void ShowTip(const QString& path, int n);

  void btnNextTipClick();
  void btnLastTipClick();
  void btnOKClick();
  void tipURLClick(const QUrl& url);

  // The invitation shown for an empty line: to the help's contents page
  // beside the program, a link while that page is there, else plain text.
  QString InvitationLine() const;
  QString InvitationPage() const;  // the contents page's file
  // The state shared by all tip dialogs of the run.
  static int CurrentTip();
  static int LineCount();
  static void ResetSharedState();

  QLabel* imgTip = nullptr;
  QLabel* lblHeading = nullptr;
  QTextBrowser* tip = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnLastTip = nullptr;
  QPushButton* btnNextTip = nullptr;
  QLineEdit* txtTipNum = nullptr;

  // Puts the dialog in the middle of its owner's window (of the screen when
  // it has none), inside the screen.
  void CentreOnOwner();

 protected:
  void done(int r) override;
  // While shown, the dialog follows its owner's window: at the program's
  // start the window manager places the main window only after the tip has
  // opened, and a frameless dialog cannot be moved by the user anyway.
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  // And stays centred when its own size settles after it was placed.
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void restoreState();
  void storeState();
  QWidget* ownerWindow() const;
  QString programDir_;
};

// Shows the tip dialog modally; false (after an error box) when the tips
// file cannot be read.
bool ShowTips(QWidget* owner, const QString& programDir = QString());

// The stored state of "&Don't Show Tips".
bool TipsTurnedOff();
// The tips as they open by themselves at start: not when turned off, and
// without a word when the tips file cannot be read (the user did not ask).
// True when the dialog was shown.
bool ShowTipsAtStart(QWidget* owner, const QString& programDir = QString());

}  // namespace mq
