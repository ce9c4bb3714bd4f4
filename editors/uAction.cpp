/*
 * Builds a modal dialog that composes an action text from a verb, picked from or typed into an
 * editable combo box, and a free parameter line. Picking a listed verb fills the parameter line
 * with that verb's template and shows its description. The parameter box's context menu appends
 * macro captions to the parameters. Enter in the verb box presses OK unless the drop-down list is
 * open. Prefill loads an existing text before exec, and EditAction runs the whole cycle and
 * returns the joined text.
 */
#include "editors/uAction.h"

#include "editors/ActionText.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

namespace mq {

TfrmAction::TfrmAction(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmAction"));
  setWindowTitle(QStringLiteral("Action Builder"));

  auto* grid = new QGridLayout;
  auto* lblAction = new QLabel(QStringLiteral("Action"), this);
  auto* lblParams = new QLabel(QStringLiteral("Paramaters"), this);

  cboAction = new QComboBox(this);
  cboAction->setObjectName(QStringLiteral("cboAction"));
  cboAction->setEditable(true);
  cboAction->setInsertPolicy(QComboBox::NoInsert);
  cboAction->addItems(ActionVerbNames());
  // A typed verb stays as typed: no completion into a list item, and Enter
  // closes the dialog with OK instead of turning the text into a choice.
  cboAction->setCompleter(nullptr);
  cboAction->lineEdit()->installEventFilter(this);
  // With no verb chosen and an empty edit text, the description label keeps its default text until
  // the author picks a verb.
  cboAction->setCurrentIndex(-1);
  cboAction->setEditText(QString());

  cboParams = new QLineEdit(this);
  cboParams->setObjectName(QStringLiteral("cboParams"));
  cboParams->setContextMenuPolicy(Qt::CustomContextMenu);

  popMacros = new QMenu(this);
  popMacros->setObjectName(QStringLiteral("popMacros"));
  const QStringList& captions = MacroCaptions();
  const QStringList& names = MacroItemNames();
  // names[i] is read for each caption, so MacroItemNames must hold at least as many entries as
  // MacroCaptions.
  for (int i = 0; i < captions.size(); ++i) {
    QAction* item = popMacros->addAction(captions[i]);
    item->setObjectName(names[i]);
    item->setData(captions[i]);  // the inserted text, independent of any accelerator the desktop adds
    connect(item, &QAction::triggered, this, [this, item] { Window1Click(item->data().toString()); });
  }
  // popup() takes screen coordinates, so the widget-local click position is mapped first.
  connect(cboParams, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popMacros->popup(cboParams->mapToGlobal(pos)); });

  lblAction->setBuddy(cboAction);
  lblParams->setBuddy(cboParams);
  grid->addWidget(lblAction, 0, 0);
  grid->addWidget(cboAction, 1, 0);
  grid->addWidget(lblParams, 0, 1);
  grid->addWidget(cboParams, 1, 1);
  grid->setColumnStretch(1, 2);

  lblDescription = new QLabel(DefaultActionDescription(), this);
  lblDescription->setObjectName(QStringLiteral("lblDescription"));
  lblDescription->setWordWrap(true);
  lblDescription->setAutoFillBackground(true);
  QPalette pal = lblDescription->palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::red);
  lblDescription->setPalette(pal);
  QFont f = lblDescription->font();
  f.setBold(true);
  f.setItalic(true);
  lblDescription->setFont(f);
  lblDescription->setMinimumHeight(40);

  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = new QPushButton(QStringLiteral("&Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, &TfrmAction::btnHelpClick);
  // activated fires only on a user's choice and not on setCurrentIndex, so Prefill calls
  // cboActionChange itself.
  connect(cboAction, &QComboBox::activated, this, [this](int) { cboActionChange(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);

  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(buttons);
  top->addWidget(lblDescription);
  resize(520, 170);
}

bool TfrmAction::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cboAction->lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // While the drop-down list is open, Enter is left to the combo box to pick the highlighted
    // item; otherwise it clicks OK, and returning true stops the key from reaching the line edit.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !cboAction->view()->isVisible()) {
      btnOK->click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmAction::cboActionChange() {
  const int i = cboAction->currentIndex();
  // Index -1 (no choice, or a typed verb that is not listed) changes nothing.
  if (i < 0 || i >= int(ActionVerbs().size())) return;
  // A typed text that differs from the chosen item is no choice.
  if (cboAction->currentText() != cboAction->itemText(i)) return;
  const ActionVerb& v = ActionVerbs()[size_t(i)];
  // Puts the item's exact spelling back into the edit text.
  cboAction->setEditText(cboAction->itemText(i));
  cboParams->setText(QString::fromLatin1(v.params));
  lblDescription->setText(QString::fromLatin1(v.description));
}

void TfrmAction::Window1Click(const QString& caption) { cboParams->setText(cboParams->text() + caption); }

void TfrmAction::btnHelpClick() {
  try {
    // A std::exception from ShowHelp is shown in an error box instead of leaving the slot.
    ShowHelp(ProgramHelpFile(), QStringLiteral("IDH_1910"), objectName());
  } catch (const std::exception& e) {
    ShowErrorBox(QString::fromLocal8Bit(e.what()), this);
  }
}

void TfrmAction::Prefill(const QString& actionText) {
  const ParsedAction p = ParseActionText(actionText);
  const int i = ActionVerbIndex(p.verb);
  cboAction->setCurrentIndex(i);
  // An unlisted verb keeps its parsed spelling; cboActionChange then returns early and the
  // description stays as it was.
  if (i < 0) cboAction->setEditText(p.verb);
  cboActionChange();
  // This runs after cboActionChange, so the parsed parameters replace any template it filled in.
  cboParams->setText(p.params);
}

QString TfrmAction::VerbText() const { return cboAction->currentText(); }
QString TfrmAction::ParamsText() const { return cboParams->text(); }
QString TfrmAction::ActionText() const { return JoinActionText(VerbText(), ParamsText()); }

std::optional<QString> EditAction(QWidget* owner, const std::optional<QString>& prefill) {
  // The unique_ptr deletes the dialog when the function returns, on either path.
  auto dlg = std::make_unique<TfrmAction>(owner);
  if (prefill) dlg->Prefill(*prefill);
  // Cancel, Escape and closing the window all give no value.
  if (dlg->exec() != QDialog::Accepted) return std::nullopt;
  return dlg->ActionText();
}

}  // namespace mq
