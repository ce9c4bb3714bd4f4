/*
 * Builds a frameless, always-on-top 240 x 35 splash window that holds one gradient progress bar
 * and places it at the centre of the primary screen. Progress then moves the bar as the
 * percentages arrive.
 */
#include "player/common/uSplash.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace mq {

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmSplash"));
  setFixedSize(240, 35);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  pbar = new TGradProgress(this);
  pbar->setObjectName(QStringLiteral("pbar"));
  pbar->setFixedSize(240, 35);
  QFont f = pbar->font();
  f.setPixelSize(13);
  pbar->setFont(f);
  QPalette pal = pbar->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  pbar->setPalette(pal);
  pbar->SetBevelStyle(TBevelStyle::bsLowered);
  pbar->SetBevelWidth(1);
  pbar->SetStartColor(clNavy);
  pbar->SetEndColor(0xFF7575);
  pbar->SetBackColor(clBtnFace);
  pbar->SetMaxValue(100);
  pbar->SetPosition(0);
  pbar->SetStep(1);
  pbar->SetShowPercent(true);
  lay->addWidget(pbar, 0, Qt::AlignBottom);
  // With no primary screen the window is left wherever the window system puts it.
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TfrmSplash::Progress(int percent) {
  // The maximum is set again on each call, so the position always reads as a percentage. A value
  // outside 0..100, such as -1 or 150, leaves the bar where it was.
  pbar->SetMaxValue(100);
  if (percent >= 0 && percent <= 100) pbar->SetPosition(percent);
}

}  // namespace mq
