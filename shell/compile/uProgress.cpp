/*
 * Builds the compile's progress window and serves as the view the compiler talks to. The window
 * holds a heading that shrinks its font to fit, a read-only log, a gradient bar and three output
 * buttons. Open empties the log and hides the buttons, Log and SetBar report progress, and
 * OfferOutput remembers the written file and shows the buttons that fit it. Those buttons then
 * hand that remembered file to the shell. SetStatus does nothing itself and only passes its text
 * to OnStatus when the main window has set one.
 */
#include "shell/compile/uProgress.h"

#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/GradProgress.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace mq {

// The heading is sized by the layout alone, so a long text shrinks its font rather than widening
// the panel.
TFitHeading::TFitHeading(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // The heading takes the room the buttons leave and never pushes them aside.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TFitHeading::SetFullFont(const QFont& f) {
  full_ = f;
  fit();
}

void TFitHeading::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  fit();
}

void TFitHeading::fit() {
  // The largest size up to the designed one whose text fits the label.
  const QRect room = contentsRect();
  QFont f = full_;
  // A font set in points reports pixelSize -1, so the search then starts from 35 pixels.
  int px = full_.pixelSize() > 0 ? full_.pixelSize() : 35;
  // Steps down one pixel at a time and stops at the first size where both width and height fit.
  // With a 35 px design and room for the text only from 28 px, the loop breaks at 28. If nothing
  // fits, the loop ends at 6, which is the floor.
  for (; px > 6; --px) {
    f.setPixelSize(px);
    const QFontMetrics fm(f);
    if (fm.horizontalAdvance(text()) <= room.width() && fm.height() <= room.height()) break;
  }
  f.setPixelSize(px);
  // When the size found is the one already in use, the label is left untouched.
  if (f != font()) setFont(f);
}

TfrmProgress::TfrmProgress(QWidget* parent) : QDialog(parent) {
  setObjectName("frmProgress");
  setWindowTitle("Compiler Progress");
  // It stays on top so that questions about the output, which Owner() parents to this window, are
  // not hidden behind the main window.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(488, 217);
  // Non-modal, so the main window keeps running while the compile pumps events through PumpEvents.
  setModal(false);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  panel->setFixedHeight(45);
  auto* top = new QHBoxLayout(panel);
  top->setContentsMargins(6, 2, 6, 2);
  top->setSpacing(4);
  Label1 = new TFitHeading(QStringLiteral("Compiling File"), panel);
  Label1->setObjectName("Label1");
  QFont tf("Arial Narrow");
  tf.setBold(true);
  tf.setPixelSize(35);
  Label1->SetFullFont(tf);
  QPalette hp = Label1->palette();
  hp.setColor(QPalette::WindowText, ToQColor(clNavy));
  Label1->setPalette(hp);
  top->addWidget(Label1, 1);
  btnInstall = new QPushButton("&Install", panel);
  btnInstall->setObjectName("btnInstall");
  btnTest = new QPushButton("&Test File", panel);
  btnTest->setObjectName("btnTest");
  btnConfigure = new QPushButton("&Configure", panel);
  btnConfigure->setObjectName("btnConfigure");
  // The buttons start disabled and hidden, and stay that way until OfferOutput reports a written
  // file.
  for (QPushButton* b : {btnInstall, btnTest, btnConfigure}) {
    b->setEnabled(false);
    b->setVisible(false);
    top->addWidget(b);
  }
  outer->addWidget(panel);

  lb = new QPlainTextEdit(this);
  lb->setObjectName("lb");
  lb->setReadOnly(true);
  lb->setFrameShape(QFrame::NoFrame);
  lb->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont lf("Courier New");
  lf.setBold(true);
  lf.setPixelSize(13);
  lb->setFont(lf);
  QPalette lp = lb->palette();
  lp.setColor(QPalette::Base, ToQColor(clBtnFace));
  lp.setColor(QPalette::Text, ToQColor(clNavy));
  lb->setPalette(lp);
  outer->addWidget(lb, 1);

  pbar = new TGradProgress(this);
  pbar->setObjectName("pbar");
  pbar->setFixedHeight(16);
  pbar->SetStartColor(0xFF8080);  // RGB 128, 128, 255
  pbar->SetEndColor(0xFF7475);    // RGB 117, 116, 255
  pbar->SetMaxValue(100);
  pbar->SetStep(1);
  QFont pf = pbar->font();
  pf.setPixelSize(13);
  pbar->setFont(pf);
  pbar->SetBackColor(clBtnFace);
  outer->addWidget(pbar);

  connect(btnTest, &QPushButton::clicked, this, &TfrmProgress::btnTestClick);
  connect(btnConfigure, &QPushButton::clicked, this, &TfrmProgress::btnConfigureClick);
  connect(btnInstall, &QPushButton::clicked, this, &TfrmProgress::btnInstallClick);
  // Every change to the log scrolls it to the end (lbChange), so the newest line stays in view.
  connect(lb, &QPlainTextEdit::textChanged, this, &TfrmProgress::lbChange);
}

void TfrmProgress::Open() {
  show();
  raise();
  lb->clear();
  // Reset on each Open, so a failed compile never offers the previous compile's output.
  for (QPushButton* b : {btnInstall, btnTest, btnConfigure}) {
    b->setEnabled(false);
    b->setVisible(false);
  }
}

// One line each: a name in it (a row of a received project, a file the
// archive left out) can neither split it nor steer the text.
void TfrmProgress::Log(const QString& line) { lb->appendPlainText(VisibleControls(line)); }

void TfrmProgress::SetBar(int maxValue, int position) {
  pbar->SetMaxValue(maxValue);
  pbar->SetPosition(position);
}

void TfrmProgress::OfferOutput(const QString& outputFile, bool screenSaver) {
  // Test, Configure and Install all act on this path, not on the compiler's state.
  OutputFile = outputFile;
  btnTest->setEnabled(true);
  btnTest->setVisible(true);
  // Configure and Install appear only for a screen saver. For a standalone show, only Test is
  // shown.
  btnConfigure->setEnabled(screenSaver);
  btnConfigure->setVisible(screenSaver);
  btnInstall->setEnabled(screenSaver);
  btnInstall->setVisible(screenSaver);
}

void TfrmProgress::SetStatus(const QString& text) {
  if (OnStatus) OnStatus(text);
}

// Runs pending window messages, so the log and bar repaint while the compile loop still holds the
// thread.
void TfrmProgress::PumpEvents() { QApplication::processEvents(); }

void TfrmProgress::lbChange() {
  QScrollBar* sb = lb->verticalScrollBar();
  sb->setValue(sb->maximum());
}

void TfrmProgress::btnTestClick() {
  QString why;
  // Starts the output with the single argument "/s". The reason ShellOpen gives is shown in the
  // box together with the file name.
  if (!ShellOpen(OutputFile, {QStringLiteral("/s")}, &why))
    ShowErrorBox(QStringLiteral("Cannot run %1: %2").arg(OutputFile, why), this);
}

void TfrmProgress::btnConfigureClick() {
  QString err;
  // When the shell gives no reason, the box at least names the file.
  if (!ShellVerb(OutputFile, QStringLiteral("config"), &err)) ShowErrorBox(err.isEmpty() ? OutputFile : err, this);
}

void TfrmProgress::btnInstallClick() {
  QString err;
  if (!ShellVerb(OutputFile, QStringLiteral("install"), &err)) ShowErrorBox(err.isEmpty() ? OutputFile : err, this);
}

}  // namespace mq
