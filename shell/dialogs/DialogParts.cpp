/*
 * Gathers small pieces reused by the dialogs. These are mnemonic stripping, a link label with a
 * pressed look, a line edit with an ellipsis button and its file or folder variant, the help
 * launch, an exception guard and the standard button row. TFileEdit ties its own buttonClicked to
 * Browse, which writes the chosen path into the edit and then emits picked. Guarded wraps handlers
 * so that a throw becomes a message box instead of leaving the event handler.
 */
#include "shell/dialogs/DialogParts.h"

#include "platform/Dialogs.h"
#include "platform/Launcher.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QMouseEvent>
#include <QToolButton>
#include <exception>

namespace mq {

QString StripMnemonic(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // The "&" is skipped and the character after it is kept. "&Save" gives "Save", "A&&B" gives
    // "A&B", and a trailing lone "&" is dropped by the break.
    if (caption[i] == u'&' && ++i >= caption.size()) break;  // "&x" shows x, "&&" one "&"
    out += caption[i];
  }
  return out;
}

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent, bool pressedItalic)
    : QLabel(text, parent), pressedItalic_(pressedItalic) {
  // Plain text keeps the "&" as the mnemonic marker: QLabel shows the marked
  // letter underlined and moves the focus to the buddy on Alt+letter.
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  // Starts in the unpressed look: blue and underlined, not bold.
  setLook(false);
}

QString TLinkLabel::Caption() const { return StripMnemonic(text()); }

void TLinkLabel::setLook(bool pressed) {
  pressed_ = pressed;
  QFont f = font();
  f.setUnderline(true);
  f.setBold(pressed);
  f.setItalic(pressed && pressedItalic_);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, pressed ? Qt::red : Qt::blue);
  setPalette(p);
}

void TLinkLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) setLook(true);
  e->accept();  // keeps the release for this label
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  // Whether the press began on this label is read before setLook clears it.
  const bool was = pressed_;
  setLook(false);
  e->accept();
  // Fires only for a left-button press and release that both happen on this label. Dragging off
  // before releasing cancels the click.
  if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

TEditButton::TEditButton(QWidget* parent) : QWidget(parent) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(2);
  edit_ = new QLineEdit(this);
  button_ = new QToolButton(this);
  button_->setText(QStringLiteral("..."));
  lay->addWidget(edit_, 1);
  lay->addWidget(button_);
  setFocusProxy(edit_);
  setFocusPolicy(edit_->focusPolicy());  // so a label's mnemonic can hand it the focus
  connect(button_, &QToolButton::clicked, this, &TEditButton::buttonClicked);
}

TFileEdit::TFileEdit(Mode mode, const QString& filter, QWidget* parent)
    : TEditButton(parent), mode_(mode), filter_(filter) {
  // The ellipsis button opens the picker for this edit.
  connect(this, &TEditButton::buttonClicked, this, &TFileEdit::Browse);
}

void TFileEdit::Browse() {
  if (mode_ == Mode::Folder) {
    // The browser starts at the edit's current text. A cancelled browse returns an empty path and
    // leaves the edit and picked() alone.
    const QString dir = Dialogs().BrowseFolder(this, QString(), text());
    if (!dir.isEmpty()) {
      setText(dir);
      emit picked();
    }
    return;
  }
  const QStringList files = Dialogs().OpenFiles(this, QString(), text(), filter_, false);
  if (!files.isEmpty()) {
    // Only the first path returned is used.
    setText(files.first());
    emit picked();
  }
}

void ShowDialogHelp(const QWidget* window) {
  // The page is named by the top-level window's object name, and is empty when no window is given.
  ShowHelp(ProgramHelpFile(), QStringLiteral("IDH_1910"), window ? window->window()->objectName() : QString());
}

void Guarded(QWidget* parent, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    // A std::exception shows its own text. Any other thrown type gets a fixed message. Either way,
    // nothing leaves fn.
    ShowErrorBox(QString::fromLocal8Bit(e.what()), parent);
  } catch (...) {
    ShowErrorBox(QStringLiteral("Unknown failure."), parent);
  }
}

QHBoxLayout* MakeButtonRow(QWidget* owner, QPushButton*& help, const std::vector<std::pair<QPushButton**, QString>>& buttons,
                           bool firstIsDefault) {
  help = new QPushButton(QStringLiteral("&Help"), owner);
  help->setObjectName(QStringLiteral("btnHelp"));
  auto* row = new QHBoxLayout;
  row->addWidget(help);
  row->addStretch(1);
  int n = 0;
  for (const auto& [slot, caption] : buttons) {
    auto* b = new QPushButton(caption, owner);
    // The counter is raised before use, so the names run Button1, Button2, and so on.
    b->setObjectName(QStringLiteral("Button%1").arg(++n));
    if (n == 1 && firstIsDefault) b->setDefault(true);
    row->addWidget(b);
    *slot = b;
  }
  // The row has no parent. The caller adds it to its own layout, which then takes it over.
  return row;
}

}  // namespace mq
