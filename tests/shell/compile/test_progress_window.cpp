// The progress window's heading stays whole inside its panel, beside the
// buttons or without them, in every font family the machine has.
#include "shell/compile/uProgress.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace mq;

TEST(ProgressWindow, HeadingFitsItsPanelWithAndWithoutTheButtons) {
  QStringList families = QFontDatabase::families();
  families.prepend(QStringLiteral("Arial Narrow"));  // the designed font, as the machine substitutes it
  for (const QString& family : families) {
    SCOPED_TRACE(family.toStdString());
    TfrmProgress w;
    QFont f(family);
    f.setBold(true);
    f.setPixelSize(35);
    w.Label1->SetFullFont(f);
    w.Open();
    QWidget* panel = w.findChild<QWidget*>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    for (bool buttons : {false, true}) {
      SCOPED_TRACE(buttons ? "buttons shown" : "buttons hidden");
      if (buttons) w.OfferOutput(QStringLiteral("/tmp/show.scr"), true);
      QApplication::processEvents();
      EXPECT_EQ(panel->height(), 45);
      const QFontMetrics fm(w.Label1->font());
      const QRect room = w.Label1->contentsRect().translated(w.Label1->pos());
      EXPECT_TRUE(panel->rect().contains(room));
      EXPECT_LE(fm.horizontalAdvance(w.Label1->text()), room.width());
      EXPECT_LE(fm.height(), room.height());
      for (QPushButton* b : {w.btnInstall, w.btnTest, w.btnConfigure}) {
        EXPECT_EQ(b->isVisible(), buttons);
        if (b->isVisible()) {
          EXPECT_FALSE(b->geometry().intersects(room));
          EXPECT_TRUE(panel->rect().contains(b->geometry()));
        }
      }
      // No smaller than it has to be.
      const int px = w.Label1->font().pixelSize();
      if (px < 35) {
        QFont bigger = w.Label1->font();
        bigger.setPixelSize(px + 1);
        const QFontMetrics bm(bigger);
        EXPECT_TRUE(bm.horizontalAdvance(w.Label1->text()) > room.width() || bm.height() > room.height());
      }
    }
    w.hide();
  }
}

// Every log line stays one line: a name holding a line feed or an escape
// sequence is shown with them made visible.
TEST(ProgressWindow, ALogLineStaysOneLine) {
  TfrmProgress w;
  w.Open();
  w.Log(QStringLiteral("Copying File evil\n.txt To Temporary Directory"));
  w.Log(QStringLiteral("Copying File ") + QChar(0x1b) + QStringLiteral("[2Jx.jpg To Temporary Directory"));
  EXPECT_EQ(w.lb->toPlainText(), QStringLiteral("Copying File evil<U+000A>.txt To Temporary Directory\n"
                                                "Copying File <U+001B>[2Jx.jpg To Temporary Directory"));
}
