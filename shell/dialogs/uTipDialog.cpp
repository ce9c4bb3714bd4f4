/*
 * Builds the Tip Of The Day dialog and the two functions that open it. FormCreate reads the stored
 * tip number and checkbox from the settings layer, reads "tips.tpf" once for its line count,
 * clamps the number and calls ShowTip. ShowTip reads the file again, shows the line and records
 * the path, index and count in one record shared by the whole run, which Next, Last and OK step
 * through. Every close goes through done, which stores the tip number and checkbox; OK first moves
 * the number on, so the next opening shows the following tip. While shown, the dialog watches its
 * owner window's moves and resizes to stay centred over it.
 */
#include "shell/dialogs/uTipDialog.h"

#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/TextFile.h"
#include "shell/dialogs/DialogParts.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace mq {

namespace {
// Changes only when ShowTip lands on a line in range, so until then path is empty and count is 0.
struct SharedTips {
  QString path;
  int current = 0;
  int count = 0;
};
// A function-local static, built on first use; ResetSharedState puts a fresh default record in its
// place.
SharedTips& Shared() {
  static SharedTips s;
  return s;
}
const QString kKey = QStringLiteral("Orbenware\\Kestrow");
const QString kSection = QStringLiteral("Tips");
// The stored values sit under these names, so renaming them would lose each user's stored tip
// number and choice.
const QString kTipNum = QStringLiteral("txtTipNum.Text");
const QString kDontShow = QStringLiteral("CheckBox1.Checked");

// Draws the tip picture in code: a yellow circle over a grey block, on a transparent 48 x 48
// pixmap.
QPixmap TipPicture() {
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 220, 60));
  p.setPen(QPen(QColor(120, 90, 0), 2));
  p.drawEllipse(QRectF(10, 4, 28, 28));
  p.setBrush(QColor(150, 150, 150));
  p.drawRect(QRectF(17, 32, 14, 10));
  return pm;
}
}  // namespace

QString TfrmTips::InvitationPage() const {
  const QString base = programDir_.isEmpty() ? ProgramDir() : programDir_;
  return HelpPageFile(IncludeTrailingSlash(base) + QStringLiteral("Movra_Quindle.hlp"), QString());
}

QString TfrmTips::InvitationLine() const {
  const QString page = InvitationPage();
  // Without the page file the sentence carries no link; with it, the absolute path becomes a fully
  // encoded file URL, HTML-escaped for the href.
  if (!QFileInfo(page).isFile())
    return QStringLiteral("The Movra Quindle Help tells more about every window and command.");
  return QStringLiteral("The Movra Quindle Help tells more about every window and command: <a href=\"%1\">%2</a>")
      .arg(QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()).toString(QUrl::FullyEncoded).toHtmlEscaped(),
           QStringLiteral("Movra Quindle Help"));
}
int TfrmTips::CurrentTip() { return Shared().current; }
int TfrmTips::LineCount() { return Shared().count; }
void TfrmTips::ResetSharedState() { Shared() = SharedTips{}; }

TfrmTips::TfrmTips(QWidget* owner, const QString& programDir) : QDialog(owner), programDir_(programDir) {
  setObjectName(QStringLiteral("frmTips"));
  setWindowTitle(QStringLiteral("Tip Of The Day"));
  // Frameless, so the user cannot drag it; CentreOnOwner alone sets its position.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

  imgTip = new QLabel(this);
  imgTip->setObjectName(QStringLiteral("Image1"));
  imgTip->setPixmap(TipPicture());
  imgTip->setAlignment(Qt::AlignTop);

  lblHeading = new QLabel(QStringLiteral("Did You Know : -"), this);
  lblHeading->setObjectName(QStringLiteral("Label1"));
  QFont hf = lblHeading->font();
  hf.setPointSize(16);
  hf.setBold(true);
  hf.setItalic(true);
  lblHeading->setFont(hf);
  QPalette hp = lblHeading->palette();
  hp.setColor(QPalette::WindowText, QColor(0, 0, 128));
  lblHeading->setPalette(hp);

  tip = new QTextBrowser(this);
  tip->setObjectName(QStringLiteral("tip"));
  // The browser follows no link itself; anchorClicked goes to tipURLClick, which passes the URL to
  // ShellOpen.
  tip->setOpenLinks(false);
  tip->setOpenExternalLinks(false);
  QFont tf = tip->font();
  tf.setBold(true);
  tip->setFont(tf);
  QPalette tp = tip->palette();
  // The text area takes the button colour, so it blends with the dialog.
  tp.setColor(QPalette::Base, tp.color(QPalette::Button));
  tip->setPalette(tp);

  CheckBox1 = new QCheckBox(QStringLiteral("&Don't Show Tips"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnLastTip = new QPushButton(QStringLiteral("&Last Tip"), this);
  btnLastTip->setObjectName(QStringLiteral("btnLastTip"));
  btnNextTip = new QPushButton(QStringLiteral("&Next Tip"), this);
  btnNextTip->setObjectName(QStringLiteral("btnNextTip"));
  txtTipNum = new QLineEdit(this);
  txtTipNum->setObjectName(QStringLiteral("txtTipNum"));
  // Hidden: it holds the current tip number as text, the value that restoreState and storeState
  // move to and from the settings.
  txtTipNum->hide();

  auto* right = new QVBoxLayout;
  right->addWidget(lblHeading);
  right->addWidget(tip, 1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(imgTip);
  middle->addLayout(right, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(CheckBox1);
  bottom->addStretch(1);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnLastTip);
  bottom->addWidget(btnNextTip);
  auto* top = new QVBoxLayout(this);
  top->addLayout(middle, 1);
  top->addLayout(bottom);
  btnOK->setFocus();

  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  // ShowTip reads the file again and can throw, so Next and Last run through Guarded.
  connect(btnNextTip, &QPushButton::clicked, this, [this] { Guarded(this, [this] { btnNextTipClick(); }); });
  connect(btnLastTip, &QPushButton::clicked, this, [this] { Guarded(this, [this] { btnLastTipClick(); }); });
  connect(tip, &QTextBrowser::anchorClicked, this, [this](const QUrl& u) { tipURLClick(u); });
  resize(480, 240);
}

void TfrmTips::restoreState() {
  TRegSettings reg(kKey);
  txtTipNum->setText(reg.ReadString(kSection, kTipNum, QString()));
  CheckBox1->setChecked(reg.ReadBool(kSection, kDontShow, false));
}

void TfrmTips::storeState() {
  TRegSettings reg(kKey);
  reg.WriteString(kSection, kTipNum, txtTipNum->text());
  reg.WriteBool(kSection, kDontShow, CheckBox1->isChecked());
}

// The lines of the tips file, or an error naming the file and the reason.
static QStringList ReadTipLines(const QString& path) {
  QString why;
  const auto text = ReadTextFile(path, &why);
  if (!text) throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2.").arg(path, why).toStdString());
  return SplitLines(*text);
}

void TfrmTips::FormCreate() {
  restoreState();
  const QString base = programDir_.isEmpty() ? ProgramDir() : programDir_;
  const QString path = IncludeTrailingSlash(base) + QStringLiteral("tips.tpf");
  // The file is read here only for its line count; ShowTip reads it again to show the line.
  const int count = int(ReadTipLines(path).size());
  // A stored number that is no number, or lies outside the file, is clamped to it.
  const int stored = ParseInt(txtTipNum->text()).value_or(0);
  // With 5 lines, a stored 7 becomes 4 and a stored -3 becomes 0; an empty file gives 0, which
  // ShowTip finds out of range, so the text stays empty.
  const int n = count <= 0 ? 0 : qBound(0, stored, count - 1);
  ShowTip(path, n);
}

void TfrmTips::ShowTip(const QString& path, int n) {
  const QStringList lines = ReadTipLines(path);
  SharedTips& s = Shared();
  // An n out of range leaves the text and the shared state as they were, and the old current
  // number is written back to txtTipNum.
  if (n >= 0 && n < lines.size()) {
    const QString line = lines[n];
    // A blank or whitespace-only line shows the invitation to the help.
    if (line.trimmed().isEmpty())
      tip->setHtml(InvitationLine());
    else
      tip->setPlainText(line);
    s.current = n;
    s.path = path;
    s.count = int(lines.size());
  }
  txtTipNum->setText(QString::number(s.current));
}

void TfrmTips::btnNextTipClick() {
  SharedTips& s = Shared();
  int n = s.current + 1;
  // Wraps: with 5 lines and current 4, Next shows tip 0.
  if (n >= s.count) n = 0;
  ShowTip(s.path, n);
}

void TfrmTips::btnLastTipClick() {
  SharedTips& s = Shared();
  // Last stops at tip 0 rather than wrapping.
  ShowTip(s.path, qMax(0, s.current - 1));
}

void TfrmTips::btnOKClick() {
  SharedTips& s = Shared();
  // Moves on before storing, so the next opening shows the following tip; with 5 lines, 4 becomes
  // 0. accept then reaches done, which stores the same values again.
  s.current = s.current + 1 >= s.count ? 0 : s.current + 1;
  txtTipNum->setText(QString::number(s.current));
  storeState();
  accept();
}

QWidget* TfrmTips::ownerWindow() const { return parentWidget() ? parentWidget()->window() : nullptr; }

void TfrmTips::CentreOnOwner() {
  const QWidget* owner = ownerWindow();
  const QScreen* screen = owner && owner->screen() ? owner->screen() : this->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  // Client areas: while the window manager reparents a window, the frame
  // Qt reckons for it can be nonsense (a 1 x 1 frame), and this dialog has
  // no frame anyway.
  QRect r(QPoint(), size());
  // The owner's centre only while it is visible; otherwise the centre of the screen's available
  // area.
  r.moveCenter(owner && owner->isVisible() ? owner->geometry().center() : area.center());
  // Right and bottom are clamped before left and top, so a dialog larger than the area keeps its
  // top-left corner on screen.
  if (area.isValid()) {
    r.moveRight(std::min(r.right(), area.right()));
    r.moveBottom(std::min(r.bottom(), area.bottom()));
    r.moveLeft(std::max(r.left(), area.left()));
    r.moveTop(std::max(r.top(), area.top()));
  }
  move(r.topLeft());
}

void TfrmTips::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The filter is installed on show and removed on hide, so the owner's moves count only while the
  // tip is up.
  if (QWidget* owner = ownerWindow()) owner->installEventFilter(this);
  CentreOnOwner();
}

void TfrmTips::hideEvent(QHideEvent* e) {
  if (QWidget* owner = ownerWindow()) owner->removeEventFilter(this);
  QDialog::hideEvent(e);
}

void TfrmTips::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (isVisible()) CentreOnOwner();
}

bool TfrmTips::eventFilter(QObject* watched, QEvent* e) {
  // Only the owner window's Move and Resize count, and every event is still passed on to QDialog.
  if (watched == ownerWindow() && (e->type() == QEvent::Move || e->type() == QEvent::Resize) && isVisible())
    CentreOnOwner();
  return QDialog::eventFilter(watched, e);
}

void TfrmTips::done(int r) {
  // Every close, including Escape and reject, stores the tip number and the checkbox.
  storeState();
  QDialog::done(r);
}

void TfrmTips::tipURLClick(const QUrl& url) {
  Guarded(this, [&url] { ShellOpen(url.toString()); });
}

bool ShowTips(QWidget* owner, const QString& programDir) {
  auto dlg = std::make_unique<TfrmTips>(owner, programDir);
  try {
    dlg->FormCreate();
  } catch (const std::exception& e) {
    ShowErrorBox(QString::fromLocal8Bit(e.what()), owner);
    return false;
  }
  dlg->exec();
  return true;
}

bool TipsTurnedOff() { return TRegSettings(kKey).ReadBool(kSection, kDontShow, false); }

bool ShowTipsAtStart(QWidget* owner, const QString& programDir) {
  // The stored choice is checked before any dialog is built or any file is read.
  if (TipsTurnedOff()) return false;
  auto dlg = std::make_unique<TfrmTips>(owner, programDir);
  try {
    dlg->FormCreate();
  } catch (const std::exception&) {
    // The start-up path says nothing when the tips file cannot be read.
    return false;
  }
  dlg->exec();
  return true;
}

}  // namespace mq
