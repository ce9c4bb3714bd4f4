/*
 * Runs the Change Selected command for the slide list. The dialog is a stack of pages built by
 * MakePage, each a "Change To" label, one control and sometimes a companion label, named so that
 * ActivatePage can find it. AskChangeSelected maps the menu item to a field, picks the page and
 * its start value, runs the dialog modally and turns the control's state into a field value; the
 * Background item goes to the background picker instead. ApplyChange then writes that one value
 * into each given row.
 */
#include "shell/dialogs/uChange.h"

#include "platform/Paths.h"
#include "shell/MovraProject.h"
#include "showoptions/ShowOptions.h"
#include "shell/dialogs/DialogParts.h"
#include "shell/dialogs/uBGImage.h"
#include "shell/dialogs/uFileProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

namespace mq {

namespace {
// setParent gives the page ownership of control and extra; the page's object name is the key
// ActivatePage matches, and pages take stack indices in creation order.
QWidget* MakePage(QStackedWidget* book, const char* name, QWidget* control, QWidget* extra = nullptr) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  auto* lay = new QHBoxLayout(page);
  lay->addWidget(new QLabel(QStringLiteral("Change To"), page));
  control->setParent(page);
  lay->addWidget(control, 1);
  if (extra) {
    extra->setParent(page);
    lay->addWidget(extra);
  }
  book->addWidget(page);
  return page;
}
}  // namespace

TfrmChange::TfrmChange(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmChange"));
  setWindowTitle(QStringLiteral("Change Selected"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowCloseButtonHint);

  Notebook1 = new QStackedWidget(this);
  Notebook1->setObjectName(QStringLiteral("Notebook1"));

  cboDropdown = new QComboBox;
  cboDropdown->setObjectName(QStringLiteral("cboDropdown"));
  MakePage(Notebook1, "Dropdown", cboDropdown);

  txtText = new QLineEdit;
  txtText->setObjectName(QStringLiteral("txtText"));
  MakePage(Notebook1, "TextBox", txtText);

  feFilename = new TFileEdit(TFileEdit::Mode::File, SlidePictureFilter());
  feFilename->setObjectName(QStringLiteral("feFilename"));
  MakePage(Notebook1, "Filename", feFilename);

  tbTracker = new QSlider(Qt::Horizontal);
  tbTracker->setObjectName(QStringLiteral("tbTracker"));
  // Seconds from 0 to 240 with a tick every 10; lblSpeed stays empty until tbTrackerChange first
  // runs.
  tbTracker->setRange(0, 240);
  tbTracker->setTickPosition(QSlider::TicksBothSides);
  tbTracker->setTickInterval(10);
  lblSpeed = new QLabel;
  lblSpeed->setObjectName(QStringLiteral("lblSpeed"));
  lblSpeed->setMinimumWidth(90);
  MakePage(Notebook1, "Tracker", tbTracker, lblSpeed);

  chkCheck = new QCheckBox;
  chkCheck->setObjectName(QStringLiteral("chkCheck"));
  MakePage(Notebook1, "Logical", chkCheck);

  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* top = new QVBoxLayout(this);
  top->addWidget(Notebook1);
  top->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cboDropdown, &QComboBox::activated, this, &TfrmChange::cboDropdownChange);
  connect(tbTracker, &QSlider::valueChanged, this, &TfrmChange::tbTrackerChange);
  resize(420, 110);
}

bool TfrmChange::ActivatePage(const QString& name) {
  // The first page whose name matches wins; with no match the current page is left as it was.
  for (int i = 0; i < Notebook1->count(); ++i)
    if (SameTextAscii(Notebook1->widget(i)->objectName(), name)) {
      Notebook1->setCurrentIndex(i);
      return true;
    }
  return false;
}

QString TfrmChange::ActivePageName() const {
  return Notebook1->currentWidget() ? Notebook1->currentWidget()->objectName() : QString();
}

void TfrmChange::cboDropdownChange(int index) {
  // A negative index is ignored, so the current selection stays.
  if (index >= 0) cboDropdown->setCurrentIndex(index);
}

void TfrmChange::tbTrackerChange() { lblSpeed->setText(QString::number(tbTracker->value()) + QStringLiteral(" seconds")); }

std::optional<FieldChange> AskChangeSelected(QWidget* owner, const QString& item, const QString& programDir) {
  // "&Background" lowers to "background" and loses its accelerator sign, so any case and any
  // placement of "&" match.
  QString key = LowerAscii(item);
  key.remove(u'&');
  if (key == QLatin1String("background")) {
    const auto picked = PickBackground(owner, programDir);
    if (!picked) return std::nullopt;
    // OK in the picker with nothing loaded gives an empty value, which ApplyChange then writes
    // into every row.
    return FieldChange{sfBackground, *picked};
  }
  // The field comes from the slide list's one table of submenu captions.
  const TFieldCommand* command = ChangeCommandFor(key);
  // An unknown item yields nothing before any dialog opens.
  if (!command) return std::nullopt;
  const int field = command->firstField;

  auto dlg = std::make_unique<TfrmChange>(owner);
  switch (field) {
    case sfTransition:
      // The page is named "Dropdown", and the case-insensitive match still finds it. No item is
      // selected at first, so OK without a choice gives an empty value.
      dlg->ActivatePage(QStringLiteral("DropDown"));
      dlg->cboDropdown->addItems(options::TransitionLabels());
      dlg->cboDropdown->setCurrentIndex(-1);
      break;
    case sfCaption:
      dlg->ActivatePage(QStringLiteral("TextBox"));
      dlg->txtText->clear();
      break;
    case sfInterval:
      dlg->ActivatePage(QStringLiteral("Tracker"));
      dlg->tbTracker->setValue(10);
      // setValue emits valueChanged only when the value changes, so the direct call makes sure the
      // label reads "10 seconds".
      dlg->tbTrackerChange();
      break;
    default:
      // Every other field gets the check-box page, starting unchecked; the Filename page is never
      // activated here.
      dlg->ActivatePage(QStringLiteral("Logical"));
      dlg->chkCheck->setChecked(false);
      break;
  }
  if (dlg->exec() != QDialog::Accepted) return std::nullopt;
  FieldChange c{field, QString()};
  switch (field) {
    case sfTransition: {
      const int i = dlg->cboDropdown->currentIndex();
      // The value is the item's index as text, so the third transition gives "2".
      c.value = i < 0 ? QString() : QString::number(i);
      break;
    }
    case sfCaption:
      c.value = dlg->txtText->text();
      break;
    case sfInterval:
      c.value = QString::number(dlg->tbTracker->value());
      break;
    default:
      c.value = options::FlagText(dlg->chkCheck->isChecked());
      break;
  }
  return c;
}

void ApplyChange(const std::vector<TSlideRec*>& rows, const FieldChange& change) {
  // A field outside 0..sfFieldCount-1 changes nothing and keeps the Fields index in range; null
  // rows are skipped, and each other row gets the same value.
  if (change.field < 0 || change.field >= sfFieldCount) return;
  for (TSlideRec* r : rows)
    if (r) r->Fields[size_t(change.field)] = change.value;
}

}  // namespace mq
