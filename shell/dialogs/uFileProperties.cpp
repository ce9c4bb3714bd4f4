/*
 * Builds and drives the slide Properties dialog: a Slide tab with filename, caption, transition,
 * interval, background image and three flags, and an Events tab with five action edits.
 * FillFromRow copies a slide row's fields into the controls and WriteToRow copies them back. Apply
 * (Button3) writes into SlideItem, OK does the same and then accepts, and done() forgets SlideItem
 * on every close, so the opener must set it again before each showing. The interval keeps the
 * row's own text unless that text parsed as a number or the slider moved, which intervalSet_
 * tracks.
 */
#include "shell/dialogs/uFileProperties.h"

#include "editors/uAction.h"
#include "platform/Numbers.h"
#include "showoptions/ShowOptions.h"
#include "shell/dialogs/DialogParts.h"
#include "shell/dialogs/uBGImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

namespace mq {

// The same filter text as the background picker's Load Other.
QString SlidePictureFilter() { return QStringLiteral("Supported Formats|*.bmp;*.jpg;*.jpeg;*.tga;*.png;*.gif"); }

TfrmProperties::TfrmProperties(QWidget* owner, const QString& programDir) : QDialog(owner), programDir_(programDir) {
  setObjectName(QStringLiteral("frmProperties"));
  setWindowTitle(QStringLiteral("Properties"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("pcProperties"));

  // "&Slide"
  auto* slide = new QWidget;
  slide->setObjectName(QStringLiteral("tsSlide"));
  auto* form = new QFormLayout(slide);
  lblFilename = new TLinkLabel(QStringLiteral("&Filename"), slide);
  lblFilename->setObjectName(QStringLiteral("Label5"));
  feFilename = new QLineEdit(slide);
  feFilename->setObjectName(QStringLiteral("feFilename"));
  // The filename is only displayed: the edit is read-only and disabled, so WriteToRow writes back
  // what FillFromRow put there.
  feFilename->setReadOnly(true);
  feFilename->setEnabled(false);
  lblFilename->setBuddy(feFilename);
  form->addRow(lblFilename, feFilename);

  txtCaption = new QLineEdit(slide);
  txtCaption->setObjectName(QStringLiteral("txtCaption"));
  form->addRow(QStringLiteral("&Caption"), txtCaption);

  // Only an item can be chosen: a typed text would have no transition number.
  cboTransition = new QComboBox(slide);
  cboTransition->setObjectName(QStringLiteral("cboTransition"));
  cboTransition->addItems(options::TransitionLabels());
  cboTransition->setCurrentIndex(-1);
  form->addRow(QStringLiteral("Transiti&on"), cboTransition);

  auto* intervalRow = new QHBoxLayout;
  tbInterval = new QSlider(Qt::Horizontal, slide);
  tbInterval->setObjectName(QStringLiteral("tbInterval"));
  // Intervals run from 1 to 240 seconds; the slider clamps a row value outside that range, so "0"
  // reads back as "1" once the slider counts.
  tbInterval->setRange(1, 240);
  tbInterval->setPageStep(10);
  lblSpeed = new QLabel(slide);
  lblSpeed->setObjectName(QStringLiteral("lblSpeed"));
  lblSpeed->setMinimumWidth(90);
  intervalRow->addWidget(tbInterval, 1);
  intervalRow->addWidget(lblSpeed);
  form->addRow(QStringLiteral("Slide Interval"), intervalRow);

  Label31 = new TLinkLabel(QStringLiteral("BG &Image"), slide);
  Label31->setObjectName(QStringLiteral("Label31"));
  feBGImage = new TFileEdit(TFileEdit::Mode::File, SlidePictureFilter(), slide);
  feBGImage->setObjectName(QStringLiteral("feBGImage"));
  Label31->setBuddy(feBGImage);
  form->addRow(Label31, feBGImage);

  chkStretch = new QCheckBox(QStringLiteral("&Stretch Image"), slide);
  chkStretch->setObjectName(QStringLiteral("chkStretch"));
  chkCenter = new QCheckBox(QStringLiteral("&Center Image"), slide);
  chkCenter->setObjectName(QStringLiteral("chkCenter"));
  chkIgnore = new QCheckBox(QStringLiteral("Exclude From Slide Show"), slide);
  chkIgnore->setObjectName(QStringLiteral("chkIgnore"));
  form->addRow(chkStretch);
  form->addRow(chkCenter);
  form->addRow(chkIgnore);
  pages->addTab(slide, QStringLiteral("&Slide"));

  // "&Events"
  auto* events = new QWidget;
  events->setObjectName(QStringLiteral("tsEvents"));
  auto* eform = new QFormLayout(events);
  auto addEvent = [&](const char* name, const char* label) {
    auto* e = new TEditButton(events);
    e->setObjectName(QString::fromLatin1(name));
    auto* l = new TLinkLabel(QString::fromLatin1(label), events);
    eform->addRow(l, e);
    // Each edit's button passes the edit itself, so the one handler fills whichever of the five
    // was clicked.
    connect(e, &TEditButton::buttonClicked, this, [this, e] { cboOnLoadButtonClick(e); });
    return e;
  };
  cboOnLoad = addEvent("cboOnLoad", "OnLoad");
  cboOnComplete = addEvent("cboOnComplete", "OnComplete");
  cboOnMouseOver = addEvent("cboOnMouseOver", "OnMouseOver");
  cboOnMouseOut = addEvent("cboOnMouseOut", "OnMouseOut");
  cboOnMouseClick = addEvent("cboOnMouseClick", "OnMouseClick");
  pages->addTab(events, QStringLiteral("&Events"));

  QHBoxLayout* buttons = MakeButtonRow(
      this, btnHelp, {{&Button1, QStringLiteral("&OK")}, {&Button2, QStringLiteral("&Cancel")}, {&Button3, QStringLiteral("&Apply")}},
      true);

  auto* top = new QVBoxLayout(this);
  top->addWidget(pages);
  top->addLayout(buttons);
  top->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border, sized to its controls

  connect(Button1, &QPushButton::clicked, this, &TfrmProperties::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TfrmProperties::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TfrmProperties::Button3Click);
  connect(btnHelp, &QPushButton::clicked, this, &TfrmProperties::btnHelpClick);
  connect(chkStretch, &QCheckBox::toggled, this, &TfrmProperties::chkStretchClick);
  connect(chkCenter, &QCheckBox::toggled, this, &TfrmProperties::chkCenterClick);
  connect(tbInterval, &QSlider::valueChanged, this, &TfrmProperties::tbIntervalChange);
  connect(Label31, &TLinkLabel::clicked, this, &TfrmProperties::Label31Click);
}

void TfrmProperties::FillFromRow(const TSlideRec& row) {
  feFilename->setText(row.FileName);
  txtCaption->setText(row.Fields[sfCaption]);
  // A whole number inside the item range selects that item, so "3" selects the fourth transition,
  // while "99" clears the selection; text that is not a number leaves the combo as it was.
  if (const auto t = ParseInt(row.Fields[sfTransition])) cboTransition->setCurrentIndex(*t >= 0 && *t < cboTransition->count() ? *t : -1);
  intervalText_ = row.Fields[sfInterval];
  // Cleared first so that a non-numeric interval, such as empty text, is written back unchanged;
  // setValue also fires tbIntervalChange when the value changes, which sets the flag and fills the
  // label.
  intervalSet_ = false;
  if (const auto i = ParseInt(row.Fields[sfInterval])) {
    tbInterval->setValue(*i);
    intervalSet_ = true;
  }
  feBGImage->setText(row.Fields[sfBackground]);
  // A flag counts as set only for the exact text "Yes"; any other text, including "yes", leaves
  // the box clear.
  chkStretch->setChecked(row.Fields[sfStretch] == QLatin1String("Yes"));
  // The toggle handlers run as each box is set: with both flags "Yes", Stretch is checked while
  // Center is still clear, then chkCenterClick sees both and unchecks Center, so Stretch wins.
  chkCenter->setChecked(row.Fields[sfCenter] == QLatin1String("Yes"));
  cboOnLoad->setText(row.Fields[sfOnLoad]);
  cboOnComplete->setText(row.Fields[sfOnComplete]);
  cboOnMouseOver->setText(row.Fields[sfOnMouseOver]);
  cboOnMouseOut->setText(row.Fields[sfOnMouseOut]);
  cboOnMouseClick->setText(row.Fields[sfOnMouseClick]);
  chkIgnore->setChecked(row.Fields[sfIgnore] == QLatin1String("Yes"));
}

void TfrmProperties::WriteToRow(TSlideRec& row) const {
  row.FileName = feFilename->text();
  row.Fields[sfCaption] = txtCaption->text();
  const int t = cboTransition->currentIndex();
  // No selection writes an empty transition; otherwise the item index, such as "3".
  row.Fields[sfTransition] = t < 0 ? QString() : QString::number(t);
  // A row without an interval of its own keeps it unless the slider was
  // moved: the show's speed still applies to it.
  row.Fields[sfInterval] = intervalSet_ ? QString::number(tbInterval->value()) : intervalText_;
  row.Fields[sfBackground] = feBGImage->text();
  row.Fields[sfStretch] = options::FlagText(chkStretch->isChecked());
  row.Fields[sfCenter] = options::FlagText(chkCenter->isChecked());
  row.Fields[sfOnLoad] = cboOnLoad->text();
  row.Fields[sfOnComplete] = cboOnComplete->text();
  row.Fields[sfOnMouseOver] = cboOnMouseOver->text();
  row.Fields[sfOnMouseOut] = cboOnMouseOut->text();
  row.Fields[sfOnMouseClick] = cboOnMouseClick->text();
  row.Fields[sfIgnore] = options::FlagText(chkIgnore->isChecked());
}

void TfrmProperties::Button3Click() {
  // A failure here is swallowed; the fields written before it stay.
  try {
    if (SlideItem) WriteToRow(*SlideItem);
  } catch (...) {
  }
}

void TfrmProperties::Button1Click() {
  // Apply runs before accept, so OK closes the dialog even when the write failed partway, and with
  // a null SlideItem it only closes.
  Button3Click();
  accept();
}

void TfrmProperties::Button2Click() { reject(); }

void TfrmProperties::done(int r) {
  SlideItem = nullptr;  // the form forgets the row when it closes
  QDialog::done(r);
}

void TfrmProperties::chkStretchClick() {
  // The two flags exclude each other. Ticking Stretch while Center is ticked is undone at once, so
  // the box ticked first keeps its state until the user clears it.
  if (chkCenter->isChecked() && chkStretch->isChecked()) chkStretch->setChecked(false);
}

void TfrmProperties::chkCenterClick() {
  if (chkStretch->isChecked() && chkCenter->isChecked()) chkCenter->setChecked(false);
}

void TfrmProperties::tbIntervalChange() {
  // Any change, whether from the user or from FillFromRow's setValue, makes the slider value
  // count; at 45 the label shows "45 seconds".
  intervalSet_ = true;
  lblSpeed->setText(QString::number(tbInterval->value()) + QStringLiteral(" seconds"));
}

void TfrmProperties::Label31Click() {
  Guarded(this, [this] {
    // Cancel in the picker leaves the edit alone, and OK with nothing loaded empties it.
    if (const auto picked = PickBackground(this, programDir_)) feBGImage->setText(*picked);
  });
}

void TfrmProperties::cboOnLoadButtonClick(TEditButton* edit) {
  Guarded(this, [this, edit] {
    // With no value returned, the clicked edit keeps its text.
    if (const auto action = EditAction(this)) edit->setText(*action);
  });
}

void TfrmProperties::btnHelpClick() { Guarded(this, [this] { ShowDialogHelp(this); }); }

}  // namespace mq
