/*
 * Builds the about dialog as a white window of fixed width: four coloured, wrapping labels stacked
 * above a right-aligned OK button. Its height follows the texts. The constructor, SetComments and
 * each show all call Fit. Fit asks the vertical layout how tall it must be at 298 pixels and
 * centres the window again. Texts put straight onto the labels after construction are therefore
 * measured by the time the dialog appears.
 */
#include "player/vantel/uAbout.h"

#include "platform/TextFile.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace mq::vantel {

namespace {
QLabel* MakeLabel(QWidget* parent, const char* name, const QColor& colour, bool bold, bool italic, int grow) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  l->setPalette(p);
  QFont f = l->font();
  f.setBold(bold);
  f.setItalic(italic);
  // grow is added to the inherited point size, so 4 makes the product name four points larger and
  // 0 keeps the size.
  if (grow) f.setPointSizeF(f.pointSizeF() + grow);
  l->setFont(f);
  return l;
}
}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setFixedSize(kWidth, kHeight);
  auto* lay = new QVBoxLayout(this);
  ProductName = MakeLabel(this, "ProductName", QColor(0, 0, 0x80), true, false, 4);
  Version = MakeLabel(this, "Version", QColor(0, 0, 0x80), false, true, 0);
  Copyright = MakeLabel(this, "Copyright", QColor(0, 0, 0x80), false, true, 0);
  Comments = MakeLabel(this, "Comments", QColor(0, 0x80, 0), false, false, 0);
  // Every text shows whole: a long one wraps onto more lines, and the
  // comments area (269 x 52 at least) and the window grow with it.
  for (QLabel* l : {ProductName, Version, Copyright, Comments}) l->setWordWrap(true);
  // The fixed width makes long comments wrap at 269 pixels instead of widening the window.
  Comments->setFixedWidth(269);
  Comments->setMinimumHeight(52);
  Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  for (QWidget* w : {static_cast<QWidget*>(ProductName), static_cast<QWidget*>(Version),
                     static_cast<QWidget*>(Copyright), static_cast<QWidget*>(Comments)})
    lay->addWidget(w);
  lay->addWidget(OKButton, 0, Qt::AlignRight);
  Fit();
}

void TfrmAbout::Fit() {
  QLayout* lay = layout();
  // Drops the layout's cached sizes so that texts changed since the last call are measured again.
  lay->invalidate();
  // Wrapping labels make the height depend on the width, so the height at 298 is used. A layout
  // that needs 190 gives 298 x 190; one that needs 120 stays at 157.
  const int needed = lay->hasHeightForWidth() ? lay->totalHeightForWidth(kWidth) : lay->totalSizeHint().height();
  setFixedSize(kWidth, std::max(kHeight, needed));
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TfrmAbout::showEvent(QShowEvent* event) {
  // Runs before the base show so that the size and place are final when the window first appears.
  Fit();
  QDialog::showEvent(event);
}

void TfrmAbout::SetComments(const QString& text) {
  Comments->setText(SingleLineBreaks(text));
  Fit();
}

}  // namespace mq::vantel
