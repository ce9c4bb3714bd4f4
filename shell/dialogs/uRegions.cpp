/*
 * Implements the Region Editor dialog, which keeps one slide picture's rectangular regions as rows
 * of text in a list and stores them in that picture's section of the working folder's project ini.
 * The list page edits one row at a time through a type combo, four spin boxes and an action field.
 * Define loads the picture onto a second page, where TRegionImage turns presses into coordinates
 * and Image1MouseDown fills the spin boxes over two clicks before switching back. Rows stay plain
 * text until OK, when Regions collects them and SaveRegions writes them; the dialog closes only if
 * that write succeeds.
 */
#include "shell/dialogs/uRegions.h"

#include "editors/uAction.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "showoptions/ShowOptions.h"
#include "shell/dialogs/DialogParts.h"
#include "shell/dialogs/PictureFiles.h"
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>
#include <stdexcept>

namespace mq {

// Mouse tracking makes moveEvent fire without a button held, so the coordinate readout follows the
// pointer. Top-left alignment and zero margins keep widget coordinates equal to picture pixel
// coordinates.
TRegionImage::TRegionImage(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setContentsMargins(0, 0, 0, 0);
}

void TRegionImage::mousePressEvent(QMouseEvent* e) {
  // The fractional event position is rounded to whole pixels before it is emitted.
  const QPoint p = e->position().toPoint();
  // Accepting the press stops it from reaching the scroll area behind the picture.
  e->accept();
  emit pressed(p.x(), p.y());
}

void TRegionImage::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  emit moved(p.x(), p.y());
}

namespace {
// The full int range means a stored coordinate is shown as it stands rather than clamped to the
// spin box's default 0..99.
QSpinBox* NewSpin(QWidget* parent, const char* name) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(INT_MIN, INT_MAX);
  return s;
}
QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}
}  // namespace

TfrmRegions::TfrmRegions(const QString& workingDir, QWidget* owner) : QDialog(owner), workingDir_(workingDir) {
  setObjectName(QStringLiteral("frmRegions"));
  setWindowTitle(QStringLiteral("Region Editor"));
  RegisterRegionEditorFormats();
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

  // The list page is added first and made current, so the dialog opens on the list and the picture
  // page is reached only through Define.
  PageControl1 = new QStackedWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));

  // The picture page.
  tsImage = new QWidget;
  tsImage->setObjectName(QStringLiteral("tsImage"));
  lblStatus = new QLabel(QStringLiteral("Click Top Left Corner"), tsImage);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  QFont sf = lblStatus->font();
  sf.setBold(true);
  lblStatus->setFont(sf);
  QPalette sp = lblStatus->palette();
  sp.setColor(QPalette::WindowText, Qt::red);
  lblStatus->setPalette(sp);
  ScrollBox1 = new QScrollArea(tsImage);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  Image1 = new TRegionImage;
  Image1->setObjectName(QStringLiteral("Image1"));
  ScrollBox1->setWidget(Image1);
  ScrollBox1->setWidgetResizable(false);
  Label7 = new QLabel(tsImage);
  Label7->setObjectName(QStringLiteral("Label7"));
  auto* il = new QVBoxLayout(tsImage);
  il->addWidget(lblStatus);
  il->addWidget(ScrollBox1, 1);
  il->addWidget(Label7);

  // The list page.
  tsRegions = new QWidget;
  tsRegions->setObjectName(QStringLiteral("tsRegions"));
  lvRegions = new QTreeWidget(tsRegions);
  lvRegions->setObjectName(QStringLiteral("lvRegions"));
  lvRegions->setHeaderLabels({"Type", "Top", "Left", "Right", "Bottom", "Action"});
  lvRegions->setRootIsDecorated(false);
  lvRegions->setSelectionBehavior(QAbstractItemView::SelectRows);
  ShowGridLines(lvRegions);
  lvRegions->setColumnWidth(0, 150);
  lvRegions->setColumnWidth(5, 200);
  cboType = new QComboBox(tsRegions);
  cboType->setObjectName(QStringLiteral("cboType"));
  cboType->addItem(QStringLiteral("Region"));
  seTop = NewSpin(tsRegions, "seTop");
  seLeft = NewSpin(tsRegions, "seLeft");
  seRight = NewSpin(tsRegions, "seRight");
  seBottom = NewSpin(tsRegions, "seBottom");
  Label5 = new TLinkLabel(QStringLiteral("Action"), tsRegions);
  Label5->setObjectName(QStringLiteral("Label5"));
  txtAction = new TEditButton(tsRegions);
  txtAction->setObjectName(QStringLiteral("txtAction"));
  Button1 = NewButton(tsRegions, "Button1", "&Add");
  Button2 = NewButton(tsRegions, "Button2", "&Update");
  Button3 = NewButton(tsRegions, "Button3", "&Delete");
  Button4 = NewButton(tsRegions, "Button4", "&Define");
  btnOK = NewButton(tsRegions, "btnOK", "&OK");
  btnCancel = NewButton(tsRegions, "btnCancel", "&Cancel");
  btnHelp = NewButton(tsRegions, "btnHelp", "&Help");

  auto* g = new QGridLayout;
  g->addWidget(new QLabel(QStringLiteral("Type"), tsRegions), 0, 0);
  g->addWidget(cboType, 1, 0);
  int col = 1;
  for (auto [w, caption] : {std::pair<QSpinBox*, const char*>{seTop, "Top"}, {seLeft, "Left"}, {seRight, "Right"},
                            {seBottom, "Bottom"}}) {
    g->addWidget(new QLabel(QString::fromLatin1(caption), tsRegions), 0, col);
    g->addWidget(w, 1, col++);
  }
  g->addWidget(Label5, 2, 0);
  g->addWidget(txtAction, 2, 1, 1, 4);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {Button1, Button2, Button3, Button4}) buttons->addWidget(b);
  buttons->addStretch(1);
  for (QPushButton* b : {btnOK, btnCancel, btnHelp}) buttons->addWidget(b);
  auto* rl = new QVBoxLayout(tsRegions);
  rl->addWidget(lvRegions, 1);
  rl->addLayout(g);
  rl->addLayout(buttons);

  PageControl1->addWidget(tsRegions);
  PageControl1->addWidget(tsImage);
  PageControl1->setCurrentWidget(tsRegions);
  auto* top = new QVBoxLayout(this);
  top->addWidget(PageControl1);

  connect(btnOK, &QPushButton::clicked, this, &TfrmRegions::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, &TfrmRegions::btnHelpClick);
  connect(Button1, &QPushButton::clicked, this, &TfrmRegions::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TfrmRegions::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TfrmRegions::Button3Click);
  // Define and double-click go through Guarded because Button4Click and lvRegionsDblClick can
  // throw.
  connect(Button4, &QPushButton::clicked, this, [this] { Guarded(this, [this] { Button4Click(); }); });
  connect(lvRegions, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded(this, [this] { lvRegionsDblClick(); }); });
  connect(txtAction, &TEditButton::buttonClicked, this, &TfrmRegions::txtActionButtonClick);
  connect(Label5, &TLinkLabel::clicked, this, &TfrmRegions::txtActionButtonClick);
  connect(Image1, &TRegionImage::pressed, this, &TfrmRegions::Image1MouseDown);
  connect(Image1, &TRegionImage::moved, this, &TfrmRegions::Image1MouseMove);
  resize(640, 420);
}

// Both loading and saving go through this path, so they always address the same project ini inside
// the working folder.
QString TfrmRegions::iniPath() const { return options::ProjectIniIn(workingDir_); }

// Copies the editing fields into one row, in the column order of the header labels: type, the four
// spin values as decimal text, then the action.
void TfrmRegions::setRow(QTreeWidgetItem* item) const {
  item->setText(0, cboType->currentText());
  item->setText(1, QString::number(seTop->value()));
  item->setText(2, QString::number(seLeft->value()));
  item->setText(3, QString::number(seRight->value()));
  item->setText(4, QString::number(seBottom->value()));
  item->setText(5, txtAction->text());
}

// The list is cleared first, so a picture without a section name ends up with an empty list rather
// than the previous rows.
void TfrmRegions::LoadRegions() {
  lvRegions->clear();
  if (RegionSection(SlideFileName).isEmpty()) return;
  TBigIniFile ini(iniPath());
  for (const TRegionRec& r : ReadRegions(ini, RegionSection(SlideFileName)))
    new QTreeWidgetItem(lvRegions, QStringList{r.Kind, r.X1, r.Y1, r.X2, r.Y2, r.Action});
}

// Rows are returned in list order and as the displayed texts, with no parsing of the coordinate
// columns.
std::vector<TRegionRec> TfrmRegions::Regions() const {
  std::vector<TRegionRec> out;
  for (int i = 0; i < lvRegions->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = lvRegions->topLevelItem(i);
    out.push_back({it->text(0), it->text(1), it->text(2), it->text(3), it->text(4), it->text(5)});
  }
  return out;
}

bool TfrmRegions::SaveRegions() {
  // No picture, no section: an empty name would write a "[]" section.
  if (RegionSection(SlideFileName).isEmpty()) return true;
  TBigIniFile ini(iniPath());
  WriteRegions(ini, RegionSection(SlideFileName), Regions());
  QString error;
  if (ini.UpdateFile(&error)) return true;
  ShowErrorBox(QStringLiteral("Cannot write \"%1\": %2").arg(ini.FileName(), error), this);
  return false;
}

void TfrmRegions::btnOKClick() {
  if (SaveRegions()) accept();
}

// The new row takes whatever the fields currently hold; nothing is checked against the picture
// size or the other rows.
void TfrmRegions::Button1Click() {
  // A picture holds at most as many regions as a show reads back.
  if (lvRegions->topLevelItemCount() >= kMaxRegions) {
    ShowErrorBox(QStringLiteral("The region was not added: a picture can have at most %1 regions.").arg(kMaxRegions),
                 this);
    return;
  }
  setRow(new QTreeWidgetItem(lvRegions));
}

void TfrmRegions::Button2Click() {
  // Both current and selected are required, so a row that is current but deselected is left
  // unchanged.
  if (QTreeWidgetItem* it = lvRegions->currentItem(); it && it->isSelected()) setRow(it);
}

void TfrmRegions::Button3Click() {
  // Deleting the item also removes it from the list; as with Update, a current row that is not
  // selected is left alone.
  if (QTreeWidgetItem* it = lvRegions->currentItem(); it && it->isSelected()) delete it;
}

// The status text is reset before loading, so a second Define starts again from the first-corner
// prompt.
void TfrmRegions::Button4Click() {
  lblStatus->setText(QStringLiteral("Click The Top Left Hand Corner"));
  // The picture is first looked up case-insensitively in the working folder; if none is found, the
  // plain joined path is still tried and left to LoadPictureFile to fail.
  const QString found = FindFileCI(workingDir_, BareName(SlideFileName));
  const QString path = found.isEmpty() ? IncludeTrailingSlash(workingDir_) + BareName(SlideFileName) : found;
  const QImage img = LoadPictureFile(path);  // throws: the editor stays on the list page
  Image1->setPixmap(QPixmap::fromImage(img));
  // The label is sized to the picture so the scroll area scrolls over the whole image at its
  // natural size.
  Image1->resize(img.size());
  // Resetting the flag makes the next press the first corner, even after an earlier Define that
  // ended after one click.
  secondClick_ = false;
  PageControl1->setCurrentWidget(tsImage);
}

// A two-step state machine: the first press after Define fills seTop and seLeft and arms
// secondClick_; the second fills seRight and seBottom and returns to the list. Example: presses at
// (10,20) then (110,80) set the spin boxes to 10, 20, 110 and 80 in that order.
void TfrmRegions::Image1MouseDown(int x, int y) {
  if (!secondClick_) {
    seTop->setValue(x);
    seLeft->setValue(y);
    secondClick_ = true;
    lblStatus->setText(QStringLiteral("Click The Bottom Right Hand Corner"));
    return;
  }
  seRight->setValue(x);
  seBottom->setValue(y);
  // secondClick_ stays true here; only the next Define clears it.
  PageControl1->setCurrentWidget(tsRegions);
}

// Shows the pointer position in picture pixels, e.g. "(37/112)".
void TfrmRegions::Image1MouseMove(int x, int y) {
  Label7->setText(QStringLiteral("(%1/%2)").arg(x).arg(y));
}

void TfrmRegions::lvRegionsDblClick() {
  QTreeWidgetItem* it = lvRegions->currentItem();
  if (!it) return;
  // A type text that is not an item gives index -1, which leaves the combo with no choice.
  cboType->setCurrentIndex(cboType->findText(it->text(0)));
  QSpinBox* boxes[] = {seTop, seLeft, seRight, seBottom};
  for (int c = 0; c < 4; ++c) {
    // Columns 1 to 4 are parsed in turn; on text such as "12a" the throw comes after the earlier
    // boxes were already set, and the action field is not touched.
    const auto v = ParseInt(it->text(c + 1));
    if (!v) throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(it->text(c + 1)).toStdString());
    boxes[c]->setValue(*v);
  }
  txtAction->setText(it->text(5));
}

void TfrmRegions::txtActionButtonClick() {
  Guarded(this, [this] {
    // The action editor starts from the current text; a cancelled editor returns no value and the
    // field is kept.
    if (const auto a = EditAction(this, txtAction->text())) txtAction->setText(*a);
  });
}

void TfrmRegions::btnHelpClick() { Guarded(this, [this] { ShowDialogHelp(this); }); }

}  // namespace mq
