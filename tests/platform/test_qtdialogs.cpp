// The real message box: its text is shown as plain text, whatever names it
// holds.
#include "platform/Dialogs.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mq;

// A received name that looks like markup neither turns the message into
// rich text (which would join its lines and render the tags) nor loses
// its characters.
TEST(QtDialogs, MessageTextIsPlain) {
  InstallQtDialogs();
  const QString text = QStringLiteral("These files were left out:\n<b>bold</b>.jpg\n<img src=x.png>.jpg");
  Qt::TextFormat format = Qt::AutoText;
  QString shown;
  int turns = 2000;
  std::function<void()> poll = [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      format = box->textFormat();
      shown = box->text();
      box->accept();
    } else if (--turns > 0) {
      QTimer::singleShot(1, poll);
    }
  };
  QTimer::singleShot(0, poll);
  ShowMessage(text);
  SetDialogs(nullptr);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown, text);
}
