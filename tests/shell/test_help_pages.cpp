// Every Help item and Help button of the authoring program, pressed as a user
// presses it: each opens a page of the manual that is shipped beside the
// program. MQ_PROGRAM_UNDER_TEST names the program whose folder is searched
// (the build tree's by default; the installed one when the test runs after
// "cmake --install").
#include "editors/library/uImageLibrary.h"
#include "editors/scripts/uQSAEditor.h"
#include "editors/uAction.h"
#include "htmlexport/uWzExportToHTML.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/System.h"
#include "shell/dialogs/uAddDir.h"
#include "shell/dialogs/uFileProperties.h"
#include "shell/dialogs/uRegions.h"
#include "shell/dialogs/uShowProperties.h"
#include "shell/uMovra.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QSet>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mq;

namespace {

QString ProgramUnderTest() {
  const QString env = qEnvironmentVariable("MQ_PROGRAM_UNDER_TEST");
  // The default is the build tree's program. The variable points the tests at another copy, such
  // as an installed one.
  return env.isEmpty() ? QStringLiteral(MQ_BIN_DIR "/Movra_Quindle") : env;
}

struct ProgramFolder {
  // Each test that searches the program's folder holds one of these. The destructor clears the
  // override with an empty string, so later tests are not affected.
  ProgramFolder() { SetProgramFileOverride(ProgramUnderTest()); }
  ~ProgramFolder() { SetProgramFileOverride(QString()); }
  // The trailing slash lets page paths relative to the folder be appended directly.
  QString dir() const { return QFileInfo(ProgramUnderTest()).absolutePath() + u'/'; }
};

}  // namespace

TEST(HelpPages, EveryHelpItemAndButtonOpensItsShippedPage) {
  ProgramFolder prog;
  ScopedFakeDialogs dialogs;
  ScopedRecordingLauncher launcher;
  mqtest::TempFolder work;
  // Gives the dialogs that take a working folder a project file with an empty [O] section to read.
  ASSERT_TRUE(mqtest::WriteFile(work.file("project.ini"), "[O]\n"));
  const QString wd = work.file("");

  TfrmMovra main;
  main.FormCreate({});
  TfrmProperties properties;
  TfrmAddDirectory addDir(nullptr);
  TfrmRegions regions(wd);
  TfrmShowProperties show(wd, TCompileSettings{});
  TfrmAction action;
  TWizardProject project;
  project.WorkingDir = wd;
  TfrmWzExportToHTML wizard(project);
  TfrmImageLibrary library;
  TfrmQSAEditor scripts;

  struct Ask {
    const char* who;
    std::function<void()> press;
    // The help target is checked as the program's folder plus this path, character for character.
    const char* page;  // relative to the program's folder
  } asks[] = {
      {"Help > Contents", [&] { main.Action("Contents1")->trigger(); }, "Movra_Quindle.html"},
      {"help tool button", [&] { main.Action("btnHelp")->trigger(); }, "Movra_Quindle.html"},
      {"Help > Keyboard Shortcuts", [&] { main.Action("KeyboardShortcuts1")->trigger(); },
       "help/KeyboardShortcuts.html"},
      {"Help > Creating Slideshows", [&] { main.Action("CreatingSlideshows1")->trigger(); },
       "help/CreatingSlideshows.html"},
      {"slide Properties", [&] { QTest::mouseClick(properties.btnHelp, Qt::LeftButton); }, "help/frmProperties.html"},
      {"Add Directory", [&] { QTest::mouseClick(addDir.btnHelp, Qt::LeftButton); }, "help/frmAddDirectory.html"},
      {"Region Editor", [&] { QTest::mouseClick(regions.btnHelp, Qt::LeftButton); }, "help/frmRegions.html"},
      {"Show Properties", [&] { QTest::mouseClick(show.btnHelp, Qt::LeftButton); }, "help/frmShowProperties.html"},
      {"Action Builder", [&] { QTest::mouseClick(action.btnHelp, Qt::LeftButton); }, "help/frmAction.html"},
      {"Export To HTML", [&] { QTest::mouseClick(wizard.Button6, Qt::LeftButton); }, "help/frmWzExportToHTML.html"},
      {"image library editor", [&] { library.RxSpeedButton1->click(); }, "help/frmImageLibrary.html"},
      {"script editor > Contents", [&] { scripts.Contents1->trigger(); }, "help/frmQSAEditor.html"},
      {"script editor help button", [&] { scripts.ToolButton13->click(); }, "help/frmQSAEditor.html"},
      {"F1 in the script editor",
       [&] {
         // The window must be shown and active for the F1 key event to reach the editor.
         scripts.show();
         QApplication::setActiveWindow(&scripts);
         QTest::keyClick(scripts.editor, Qt::Key_F1);
       },
       "help/frmQSAEditor.html"},
  };
  for (const Ask& a : asks) {
    SCOPED_TRACE(a.who);
    launcher.fake.calls.clear();
    a.press();
    // Each press must launch exactly one thing, an "open" of the exact page, and that page must
    // exist as a file.
    ASSERT_EQ(launcher.fake.calls.size(), 1u);
    EXPECT_EQ(launcher.fake.calls[0].kind, "open");
    EXPECT_EQ(launcher.fake.calls[0].target.toStdString(), (prog.dir() + a.page).toStdString());
    EXPECT_TRUE(QFileInfo(launcher.fake.calls[0].target).isFile());
  }
  // A help press that also raised a message fails the test here, with the messages joined in the
  // output.
  EXPECT_TRUE(dialogs.fake.Messages().isEmpty()) << dialogs.fake.Messages().join('\n').toStdString();
  main.Shutdown();
}

TEST(HelpPages, LinksOfTheManualLeadToShippedFiles) {
  ProgramFolder prog;
  QStringList pages{prog.dir() + "Movra_Quindle.html"};
  // Lists only the files of help itself; subfolders are not searched.
  for (QDirIterator it(prog.dir() + "help", {"*.html"}, QDir::Files); it.hasNext();) pages << it.next();
  // Fails when help holds no pages, so a missing help folder cannot pass.
  ASSERT_GT(pages.size(), 1);
  // The capture stops at a quote or '#', so "a.html#top" is checked as "a.html". A bare
  // href="#top" does not match at all.
  const QRegularExpression ref(QStringLiteral("(?:href|src)=\"([^\"#]+)"));
  for (const QString& page : pages) {
    SCOPED_TRACE(page.toStdString());
    const QString html = QString::fromUtf8(mqtest::ReadFile(page));
    EXPECT_TRUE(html.contains("<title>"));
    for (auto m = ref.globalMatch(html); m.hasNext();) {
      const QString target = m.next().captured(1);
      // External links, those containing "://", are not checked.
      if (target.contains("://")) continue;
      // Relative targets are resolved against the folder of the page that holds them.
      EXPECT_TRUE(QFileInfo(QFileInfo(page).absolutePath() + u'/' + target).isFile()) << target.toStdString();
    }
  }
}

// Each page's title names the page once ("Movra Quindle Help" for the
// contents, "<page> - Movra Quindle Help" for the others), and the shortcut
// page calls the import item that has no menu by the caption it carries.
TEST(HelpPages, TitlesAndTheHiddenImportItem) {
  ProgramFolder prog;
  // A page without a title captures "", and that fails the check that the last part is "Movra
  // Quindle Help".
  const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
  QStringList pages{prog.dir() + "Movra_Quindle.html"};
  for (QDirIterator it(prog.dir() + "help", {"*.html"}, QDir::Files); it.hasNext();) pages << it.next();
  for (const QString& page : pages) {
    SCOPED_TRACE(page.toStdString());
    const QString t = title.match(QString::fromUtf8(mqtest::ReadFile(page))).captured(1);
    const QStringList parts = t.split(QStringLiteral(" - "));
    // Duplicate parts make the set smaller than the list. For example, "Shortcuts - Shortcuts -
    // Movra Quindle Help" gives a set of 2 against a list of 3.
    EXPECT_EQ(QSet<QString>(parts.begin(), parts.end()).size(), parts.size()) << t.toStdString();
    EXPECT_EQ(parts.last(), "Movra Quindle Help");
  }
  EXPECT_EQ(title.match(QString::fromUtf8(mqtest::ReadFile(prog.dir() + "Movra_Quindle.html"))).captured(1),
            "Movra Quindle Help");

  ScopedFakeDialogs dialogs;
  TfrmMovra main;
  main.FormCreate({});
  QAction* import = main.Action("PallotCreskSlideShow1");
  ASSERT_NE(import, nullptr);
  // Removing '&' drops the mnemonic marker from the caption. PortableText gives the shortcut as
  // "Ctrl+Alt+I" whatever the platform.
  const QString row = "<tr><td>" + QString(import->text()).remove(u'&') + "</td><td><kbd>" +
                      import->shortcut().toString(QKeySequence::PortableText) + "</kbd></td></tr>";
  EXPECT_EQ(row, "<tr><td>Import Show</td><td><kbd>Ctrl+Alt+I</kbd></td></tr>");
  // The shortcut page must hold this exact row, built from the action itself, so a change to the
  // caption or shortcut shows here.
  EXPECT_TRUE(QString::fromUtf8(mqtest::ReadFile(prog.dir() + "help/KeyboardShortcuts.html")).contains(row));
  main.Shutdown();
}
