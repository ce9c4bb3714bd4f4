// Save As of both editors through the real file dialog, driven by typing the
// name and pressing Enter as a user does: a name typed without its extension
// must be completed before the dialog asks about an existing file, so "No"
// keeps that file untouched.
#include "editors/library/uImageLibrary.h"
#include "editors/scripts/uQSAEditor.h"
#include "platform/Dialogs.h"
#include "platform/QtDialogs.h"
#include "support/TestSupport.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

using namespace mq;

namespace {

// Runs fn on the next modal dialog of type T, unless *alive turned false first.
template <class T>
void WhenModal(std::shared_ptr<bool> alive, std::function<void(T*)> fn, int turns = 2000) {
  QTimer::singleShot(0, [alive, fn, turns] {
    if (!*alive) return;
    if (T* w = qobject_cast<T*>(QApplication::activeModalWidget())) return fn(w);
    if (turns > 0) WhenModal<T>(alive, fn, turns - 1);
  });
}

struct DialogRun {
  bool asked = false;      // the replace question came up
  QString question;        // its text
  QString suffixOffered;   // the dialog's default suffix
};

// Types `typed` into the next save dialog and clicks Save; a replace
// question is answered with `replace`; after "No" the dialog is cancelled.
DialogRun DriveSaveDialog(const QString& folder, const QString& typed, bool replace,
                          const std::function<void()>& command) {
  DialogRun run;
  // Polls still waiting when the command returns (no question came) stop here.
  auto alive = std::make_shared<bool>(true);
  WhenModal<QFileDialog>(alive, [&run, alive, folder, typed, replace](QFileDialog* fd) {
    run.suffixOffered = fd->defaultSuffix();
    fd->setDirectory(folder);
    auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    WhenModal<QMessageBox>(alive, [&run, alive, replace](QMessageBox* box) {
      ASSERT_NE(box->button(QMessageBox::Yes), nullptr) << box->text().toStdString();
      run.asked = true;
      run.question = box->text();
      box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
      if (!replace) WhenModal<QFileDialog>(alive, [](QFileDialog* d) { d->reject(); });
    });
    // The dialog only completes names into a field that has no focus.
    QApplication::setActiveWindow(fd);
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    EXPECT_EQ(edit->text(), typed);
    auto* box = fd->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    QPushButton* save = box->button(QDialogButtonBox::Save);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);

  });
  command();
  *alive = false;
  return run;
}

class SaveAsDialog : public ::testing::Test {
 protected:
  void SetUp() override { InstallQtDialogs(); }
  void TearDown() override { SetDialogs(nullptr); }
  mqtest::TempFolder t;
};

TEST_F(SaveAsDialog, BareNameOverAnExistingFileAsksAndNoKeepsItByteForByte) {
  const QByteArray old("old content\x01\x02", 13);
  struct Case {
    const char* editor;   // "script" or "library"
    const char* typed;    // name typed into the dialog (in the test folder)
    const char* existing; // file present before, "" for none
    bool replace;         // answer to the question
    bool asks;
    const char* written;  // file expected to hold the new content, "" for none
  };
  const Case cases[] = {
      {"script", "s", "s.qsa", false, true, ""},
      {"script", "s", "s.qsa", true, true, "s.qsa"},
      {"script", "s.qsa", "s.qsa", false, true, ""},
      {"script", "fresh", "", false, false, "fresh.qsa"},
      {"library", "l", "l.qlx", false, true, ""},
      {"library", "l", "l.qlx", true, true, "l.qlx"},
      {"library", "fresh", "", false, false, "fresh.qlx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.editor) + " typed " + c.typed + (c.replace ? " yes" : " no"));
    mqtest::TempFolder dir;
    if (*c.existing) {
      ASSERT_TRUE(mqtest::WriteFile(dir.file(c.existing), old));
    }
    const QString typed = QString::fromLatin1(c.typed);
    DialogRun run;
    QString expectedSuffix;
    if (QByteArray(c.editor) == "script") {
      TfrmQSAEditor form;
      form.editor->setPlainText(QStringLiteral("JUMP(1)"));
      run = DriveSaveDialog(dir.path(), typed, c.replace, [&] { form.FileSaveAsItem1Click(); });
      expectedSuffix = QStringLiteral("qsa");
      if (*c.written) {
        EXPECT_EQ(mqtest::ReadFile(dir.file(c.written)), "JUMP(1)\r\n");
      }
    } else {
      TfrmImageLibrary form;
      ASSERT_TRUE(mqtest::WriteFile(dir.file("pic/a.png"), "png"));
      form.JvDragDrop1Drop({dir.file("pic/a.png")});
      run = DriveSaveDialog(dir.path(), typed, c.replace, [&] { form.btnSaveClick(); });
      expectedSuffix = QStringLiteral("qlx");
      if (*c.written) {
        const QByteArray now = mqtest::ReadFile(dir.file(c.written));
        EXPECT_FALSE(now.isEmpty());
        EXPECT_NE(now, old);
        EXPECT_EQ(form.LibraryFileName, dir.file(c.written));
      }
    }
    EXPECT_EQ(run.suffixOffered, expectedSuffix);
    EXPECT_EQ(run.asked, c.asks) << run.question.toStdString();
    if (c.asks) {
      EXPECT_TRUE(run.question.contains(QFileInfo(dir.file(c.existing)).fileName())) << run.question.toStdString();
    }
    if (*c.existing && !c.replace) {
      EXPECT_EQ(mqtest::ReadFile(dir.file(c.existing)), old);
    }
    // Nothing is written under the bare name itself.
    if (QFileInfo(typed).suffix().isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(dir.file(typed)));
    }
  }
}

}  // namespace
