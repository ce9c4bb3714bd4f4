#pragma once
#include "platform/GridLines.h"
// Pieces shared by the authoring program's dialogs: link labels, edits with
// an ellipsis button (action, file and folder edits), the help button.
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QToolButton;

namespace mq {

// A label drawn blue and underlined that acts as a link: red and bold (and
// italic when pressedItalic is set) while the mouse button is down on it;
// clicked() on release over the label. An "&" in the caption marks its
// mnemonic: the letter is shown underlined (the "&" itself never shows) and
// Alt+letter moves the focus to the buddy control (setBuddy).
class TLinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLinkLabel(const QString& text, QWidget* parent = nullptr, bool pressedItalic = false);
  bool IsPressedLook() const { return pressed_; }
  // The caption as the user reads it, without the mnemonic marker.
  QString Caption() const;
 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void setLook(bool pressed);
  bool pressed_ = false;
  bool pressedItalic_ = false;
};

// The caption of a label or button with its mnemonic marker removed ("&&" stays one "&").
QString StripMnemonic(const QString& caption);


// A line edit with an ellipsis button beside it. The widget carries the
// control's name; the edit inside is reachable as Edit().
class TEditButton : public QWidget {
  Q_OBJECT
 public:
  explicit TEditButton(QWidget* parent = nullptr);
  QString text() const { return edit_->text(); }
  void setText(const QString& t) { edit_->setText(t); }
  QLineEdit* Edit() const { return edit_; }
  QToolButton* Button() const { return button_; }
 signals:
  void buttonClicked();

 private:
  QLineEdit* edit_;
  QToolButton* button_;
};

// An edit whose button opens the open-file dialog (filter given) or the
// folder browser, and puts the chosen path into the edit.
class TFileEdit : public TEditButton {
  Q_OBJECT
 public:
  enum class Mode { File, Folder };
  TFileEdit(Mode mode, const QString& filter, QWidget* parent = nullptr);
  QString Filter() const { return filter_; }
  // Opens the picker; a chosen path goes into the edit and emits picked().
  void Browse();
 signals:
  void picked();

 private:
  Mode mode_;
  QString filter_;
};

// The help buttons of the dialogs: the running program's help file, topic
// "IDH_1910", on the page of the asking window (its object name).
void ShowDialogHelp(const QWidget* window);

// The dialogs' button row: "&Help" (btnHelp) at the left, then the given
// buttons at the right, named Button1, Button2, ... in order; the first is the
// default button when firstIsDefault is set.
QHBoxLayout* MakeButtonRow(QWidget* owner, QPushButton*& help, const std::vector<std::pair<QPushButton**, QString>>& buttons,
                           bool firstIsDefault);

// Runs a handler; an exception becomes a message box with its text.
void Guarded(QWidget* parent, const std::function<void()>& fn);

}  // namespace mq
