/*
 * Builds the about box of the authoring program and shows it modally. The dialog has a navy
 * background with a raised white panel inside it, and an OK button below the panel. The panel
 * holds a picture painted at run time and four word-wrapped labels in a column. The OK button
 * accepts the dialog through OKButtonClick.
 */
#include "editors/uAbout.h"

#include "mq/Version.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace mq {

namespace {
// Paints the 64 by 64 picture at run time onto a transparent pixmap: a rounded frame, then a green
// polygon, then a yellow circle. It returns the pixmap by value.
QPixmap ProgramPicture() {
  QPixmap pm(64, 64);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 0, 128), 3));
  p.setBrush(QColor(230, 236, 255));
  p.drawRoundedRect(QRectF(6, 10, 52, 40), 4, 4);
  p.setBrush(QColor(0, 128, 0));
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF({QPointF(10, 46), QPointF(28, 24), QPointF(40, 38), QPointF(54, 46)}));
  p.setBrush(QColor(255, 200, 0));
  p.drawEllipse(QRectF(40, 16, 10, 10));
  return pm;
}

// Makes a word-wrapped label in the given color. A size of 0 or less keeps the point size the
// label inherits.
QLabel* Line(const QString& text, QWidget* parent, const QColor& color, bool bold, bool italic, int size = 0) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(bold);
  f.setItalic(italic);
  if (size > 0) f.setPointSize(size);
  l->setFont(f);
  QPalette p = l->palette();
  // A QLabel draws its text in the WindowText role, so setting that role sets the text color.
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  l->setWordWrap(true);
  return l;
}
}  // namespace

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About - Movra Quindle"));
  // Without autoFillBackground the Window palette color is not painted; the panel sets it for the
  // same reason.
  setAutoFillBackground(true);
  QPalette bg = palette();
  bg.setColor(QPalette::Window, QColor(0, 0, 128));
  setPalette(bg);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setAutoFillBackground(true);
  QPalette pp = panel->palette();
  pp.setColor(QPalette::Window, Qt::white);
  panel->setPalette(pp);

  const QColor navy(0, 0, 128);
  auto* picture = new QLabel(panel);
  picture->setObjectName(QStringLiteral("ProgramIcon"));
  picture->setPixmap(ProgramPicture());
  auto* text = new QVBoxLayout;
  QLabel* product = Line(QStringLiteral("Movra Quindle"), panel, navy, true, false, 14);
  product->setObjectName(QStringLiteral("ProductName"));
  // fromLatin1 maps each byte of kVersionLine to one code point.
  QLabel* version = Line(QString::fromLatin1(kVersionLine), panel, navy, false, true);
  version->setObjectName(QStringLiteral("Version"));
  QLabel* rights = Line(QStringLiteral("Copyright \u00A9 Orbenware. All rights reserved."), panel, navy, false, true);
  rights->setObjectName(QStringLiteral("Copyright"));
  QLabel* notice = Line(QStringLiteral("Please read the files \"readme.txt\" and \"licence.txt\" for the terms of use "
                                       "and the latest notes."),
                        panel, QColor(0, 128, 0), false, false);
  notice->setObjectName(QStringLiteral("Comments"));
  text->addWidget(product);
  text->addWidget(version);
  text->addWidget(rights);
  text->addWidget(notice);
  // The panel owns this layout. The picture keeps its natural size at the top, and the text column
  // takes stretch 1.
  auto* pl = new QHBoxLayout(panel);
  pl->addWidget(picture, 0, Qt::AlignTop);
  pl->addLayout(text, 1);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  // As the default button it is pressed by Enter, so Enter also closes the box.
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &TfrmAbout::OKButtonClick);
  auto* top = new QVBoxLayout(this);
  top->addWidget(panel, 1);
  top->addWidget(OKButton, 0, Qt::AlignHCenter);
  resize(380, 220);
}

void ShowAbout(QWidget* owner) {
  // The dialog lives on the stack, so it is destroyed as soon as exec() returns.
  TfrmAbout dlg(owner);
  dlg.exec();
}

}  // namespace mq
