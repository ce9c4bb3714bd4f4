/*
 * Builds the screen saver's settings dialog: a navy window holding a white panel of product texts,
 * a white panel of controls, OK and Cancel, and a text line along the bottom. The constructor lays
 * out the widgets and connects the buttons and the transition box, then calls FormCreate to fill
 * the controls from the options stored for programFile_. ControlOptions reads the controls back.
 * OKButtonClick saves that result under the same program file and accepts, while Cancel rejects
 * without saving. A stored colour missing from the list is kept in unknownColor_, so OK writes it
 * back as it was.
 */
#include "saver/uAbout.h"

#include "mq/Version.h"
#include "platform/Colors.h"
#include "platform/Paths.h"
#include "showoptions/ShowOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace mq::saver {

namespace {

// Each panel gets its own white Window palette and fills its background, so it paints white over
// the dialog's navy palette.
QFrame* whitePanel(const char* name, QWidget* parent) {
  auto* p = new QFrame(parent);
  p->setObjectName(name);
  p->setAutoFillBackground(true);
  QPalette pal = p->palette();
  pal.setColor(QPalette::Window, Qt::white);
  p->setPalette(pal);
  p->setFrameShape(QFrame::StyledPanel);
  return p;
}

// The object name lets other code find each label by name.
QLabel* label(const QString& text, const char* name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}
}  // namespace

TfrmAbout::TfrmAbout(const QString& programFile, QWidget* parent) : QDialog(parent), programFile_(programFile) {
  setObjectName("frmAbout");
  setWindowTitle("Movra Quindle Screen Saver");
  setFixedSize(298, 435);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clNavy));
  setPalette(pal);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(6, 6, 6, 6);

  QFrame* panel1 = whitePanel("Panel1", this);
  auto* l1 = new QVBoxLayout(panel1);
  QLabel* product = label("Movra Quindle", "ProductName", panel1);
  QFont pf = product->font();
  pf.setBold(true);
  pf.setPixelSize(16);
  product->setFont(pf);
  product->setStyleSheet("color: navy");
  QLabel* version = label(QString::fromLatin1(kVersionLine), "Version", panel1);
  QFont vf = version->font();
  vf.setItalic(true);
  version->setFont(vf);
  version->setStyleSheet("color: navy");
  QLabel* copyright = label("Copyright Corvane Design. All rights reserved.", "Copyright", panel1);
  copyright->setFont(vf);
  copyright->setWordWrap(true);  // the whole notice, on two lines where one is too narrow
  copyright->setStyleSheet("color: navy");
  QLabel* comments = label("This screen saver carries its own slide show. It may be copied and given away together "
                           "with the show it carries, but not sold.", "Comments", panel1);
  comments->setWordWrap(true);
  comments->setStyleSheet("color: green");
  l1->addWidget(product);
  l1->addWidget(version);
  l1->addWidget(copyright);
  l1->addWidget(comments);
  outer->addWidget(panel1);

  QFrame* panel2 = whitePanel("Panel2", this);
  auto* l2 = new QVBoxLayout(panel2);
  chkCaptions = new QCheckBox("Show &Captions", panel2);
  chkCaptions->setObjectName("chkCaptions");
  chkBGMusic = new QCheckBox("Play &Background Music", panel2);
  chkBGMusic->setObjectName("chkBGMusic");
  l2->addWidget(chkCaptions);
  l2->addWidget(chkBGMusic);
  QLabel* speedLabel = label("Show S&peed", "Label3", panel2);
  tbShowSpeed = new QSlider(Qt::Horizontal, panel2);
  tbShowSpeed->setObjectName("tbShowSpeed");
  // Left is "Faster" and right is "Slower", so a higher value means a slower show. A stored speed
  // outside 1..240 is clamped by the slider when FormCreate sets it.
  tbShowSpeed->setRange(1, 240);
  tbShowSpeed->setSingleStep(1);
  tbShowSpeed->setTickPosition(QSlider::NoTicks);
  tbShowSpeed->setValue(1);
  speedLabel->setBuddy(tbShowSpeed);
  l2->addWidget(speedLabel);
  l2->addWidget(tbShowSpeed);
  auto* ends = new QHBoxLayout;
  ends->addWidget(label("Faster", "Label4", panel2));
  ends->addStretch();
  ends->addWidget(label("Slower", "Label5", panel2));
  l2->addLayout(ends);
  QLabel* colorLabel = label("B&ackground Color", "Label6", panel2);
  cboBGColor = new QComboBox(panel2);
  cboBGColor->setObjectName("cboBGColor");
  cboBGColor->addItems(ColorNames());
  colorLabel->setBuddy(cboBGColor);
  l2->addWidget(colorLabel);
  l2->addWidget(cboBGColor);
  l2->addWidget(label("Image Transition", "Label7", panel2));
  cboTransition = new QComboBox(panel2);
  cboTransition->setObjectName("cboTransition");
  // The box is editable, but NoInsert keeps typed text from ever becoming a new entry.
  // ControlOptions turns text that matches no chosen entry into -1.
  cboTransition->setEditable(true);
  cboTransition->setInsertPolicy(QComboBox::NoInsert);
  cboTransition->addItems(options::TransitionLabels());
  l2->addWidget(cboTransition);
  outer->addWidget(panel2);

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("btnCancel");
  buttons->addWidget(ok);
  buttons->addStretch();
  buttons->addWidget(cancel);
  outer->addLayout(buttons);

  Label21 = label("Visit Corvane Design's Web site", "Label21", this);
  Label21->setAlignment(Qt::AlignCenter);
  QFont lf = Label21->font();
  lf.setPixelSize(13);
  lf.setBold(true);
  Label21->setFont(lf);
  Label21->setStyleSheet("color: navy; background: white");
  outer->addWidget(Label21);

  connect(ok, &QPushButton::clicked, this, &TfrmAbout::OKButtonClick);
  connect(cancel, &QPushButton::clicked, this, &TfrmAbout::btnCancelClick);
  // activated fires only on the user's choice. cboTransitionChange then writes that entry's text
  // into the edit field, so the text and the index agree again.
  connect(cboTransition, qOverload<int>(&QComboBox::activated), this, &TfrmAbout::cboTransitionChange);
  // This runs after the connections. Its setCurrentIndex calls are programmatic, so they do not
  // emit activated.
  FormCreate();
}

void TfrmAbout::FormCreate() {
  const SaverOptions o = LoadSaverOptions(programFile_);
  chkCaptions->setChecked(o.ShowCaptions);
  chkBGMusic->setChecked(o.BGMusic);
  tbShowSpeed->setValue(o.ShowSpeed);
  // With no match the index stays -1 and the box shows no entry. If several entries match, the
  // loop keeps the last one; matching ignores ASCII case.
  int colorIndex = -1;
  for (int i = 0; i < cboBGColor->count(); ++i)
    if (SameTextAscii(cboBGColor->itemText(i), o.BGColor)) colorIndex = i;
  cboBGColor->setCurrentIndex(colorIndex);
  // Cleared when the stored colour is listed, so a later pick from the list replaces it.
  unknownColor_ = colorIndex < 0 ? o.BGColor : QString();
  // A stored transition that is negative or not below the entry count selects nothing.
  // ControlOptions then yields -1 for it.
  cboTransition->setCurrentIndex(o.Transition >= 0 && o.Transition < cboTransition->count() ? o.Transition : -1);
}

SaverOptions TfrmAbout::ControlOptions() const {
  SaverOptions o;
  o.ShowCaptions = chkCaptions->isChecked();
  o.BGMusic = chkBGMusic->isChecked();
  o.ShowSpeed = tbShowSpeed->value();
  // A listed colour is stored with the list's own spelling, not the spelling that was read.
  o.BGColor = cboBGColor->currentIndex() >= 0 ? cboBGColor->currentText() : unknownColor_;
  // A text typed into the box that is not the chosen entry's text means no entry.
  const int idx = cboTransition->currentIndex();
  // Example: entry 2 is chosen and the user then edits its text. The current text no longer equals
  // item 2's text, so -1 is stored.
  o.Transition = (idx >= 0 && cboTransition->currentText() == cboTransition->itemText(idx)) ? idx : -1;
  return o;
}

void TfrmAbout::OKButtonClick() {
  // The options are written before accept(), so a caller that reloads them after the dialog closes
  // sees the new values.
  SaveSaverOptions(programFile_, ControlOptions());
  accept();
}

void TfrmAbout::btnCancelClick() { reject(); }

void TfrmAbout::cboTransitionChange(int index) {
  // A negative index, meaning no entry, leaves the typed text untouched.
  if (index >= 0) cboTransition->setEditText(cboTransition->itemText(index));
}

}  // namespace mq::saver
