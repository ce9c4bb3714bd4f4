/*
 * Lays out the TEXT action's dialog: the rich-text view takes all the height above a sunken
 * 41-pixel panel, whose OK and Cancel buttons accept and reject the dialog.
 */
#include "player/vantel/uText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace mq::vantel {

TfrmText::TfrmText(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmText"));
  setWindowTitle(QStringLiteral("Text"));
  // This call replaces every window flag the QDialog constructor set, so Qt::Dialog has to stay in
  // the list.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(433, 467);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  edText = new TRichView(this);
  edText->setObjectName(QStringLiteral("edText"));
  lay->addWidget(edText, 1);
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  Panel1->setFixedHeight(41);
  auto* row = new QHBoxLayout(Panel1);
  // The stretch ahead of the buttons pushes them to the panel's right edge.
  row->addStretch();
  btnOK = new QPushButton(QStringLiteral("&OK"), Panel1);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // As the default button, OK answers Enter.
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), Panel1);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  row->addWidget(btnOK);
  row->addWidget(btnCancel);
  lay->addWidget(Panel1);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  btnOK->setFocus();
}

}  // namespace mq::vantel
