// The main window on the offscreen platform: its menus, the slide list and the
// project's round trip through the window's handlers.
#include "tests/container/ContainerPy.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "shell/dialogs/uTipDialog.h"
#include "shell/uMovra.h"
#include "tests/editors/ModalDriver.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

#include "ListInk.h"
#include "SlideRows.h"

using namespace mq;
using namespace mqtest;

namespace {

// Bundles what each window test needs. Members are built in declaration order and destroyed in
// reverse, so the scripted dialogs and recording launcher exist before FormCreate runs and outlive
// Shutdown.
struct Form {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  TempFolder src;
  TfrmMovra f;
  // The arguments reach FormCreate as the start-up command line. One test passes a project path
  // here, and TipsOpenAtStart treats a non-empty list as a start with a project.
  explicit Form(const QStringList& args = {}) { f.FormCreate(args); }
  // The destructor body runs before the members are destroyed, so Shutdown still sees the dialogs
  // and the temp folder.
  ~Form() { f.Shutdown(); }
  // Writes the file into the source folder and hands it to the drop handler, so the window's add
  // routine decides whether it becomes a row. For example, "skipped.txt" yields no row.
  void addFile(const QString& name, const QByteArray& bytes = "data") {
    WriteFile(src.file(name), bytes);
    f.FileDropper1Drop(src.file(name));
  }
  // Selects whole rows, from column 0 to column 12, the last of the thirteen. ClearAndSelect drops
  // any earlier selection. The order of the given rows does not matter: {2, 0} reads back as {0,
  // 2}.
  void selectInView(const std::vector<int>& rows) {
    QItemSelection sel;
    for (int r : rows) sel.select(f.lvFiles->model()->index(r, 0), f.lvFiles->model()->index(r, 12));
    f.lvFiles->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
  }
};

}  // namespace

// Each action is looked up by its object name and checked for caption, shortcut and enabled state.
TEST(MovraForm, MenusCarryTheirCaptionsShortcutsAndNames) {
  Form w;
  struct Item {
    const char* name;
    const char* caption;
    const char* key;
    bool enabled;
  } items[] = {
      {"mnuNew", "&New", "Ctrl+N", true},
      {"mnuOpen", "&Open", "Ctrl+O", true},
      {"mnuSave", "&Save", "Ctrl+S", true},
      {"mnuSaveAs", "&Save As", "F12", true},
      {"ImportImagePackage1", "&Image Package", "Ctrl+I", true},
      {"PallotCreskSlideShow1", "Import Show", "Ctrl+Alt+I", true},
      {"ExportImagePackage1", "&Image Package", "Ctrl+E", true},
      {"SelectedImages1", "&Selected Images", "", true},
      {"AllImages1", "&All Images", "", true},
      {"Exit1", "E&xit", "Alt+F4", true},
      {"ClearMRUList1", "&Clear MRU List", "", true},
      {"RemoveObsolete1", "&Remove Obsolete", "", true},
      {"AddFile1", "&Add File", "Ins", true},
      {"AddDirectory1", "A&dd Directory", "Ctrl+Ins", true},
      {"Rename1", "&Rename", "", true},
      {"SelectAll1", "&Select All", "Ctrl+A", true},
      {"SelectNone1", "&Select None", "Shift+Ctrl+A", true},
      {"InvertSelection1", "&Invert Selection", "Ctrl+Alt+A", true},
      {"DeleteSelectedItems1", "&Delete Selected Items", "Del", true},
      {"CheckFiles1", "&Check Files", "Shift+Ctrl+F2", true},
      {"Regions1", "&Regions", "Ctrl+R", true},
      {"Compile1", "&Compile As Standalone", "Ctrl+F9", true},
      {"CompileAsCDFrontEnd1", "&Compile As CD Front End", "Shift+Ctrl+F9", true},
      {"CompileAsScreeSaver1", "Compile As &ScreenSaver", "Ctrl+Alt+F9", true},
      {"Test1", "&Test", "F9", true},
      {"ExportToHTML1", "&Export To HTML", "Ctrl+F5", true},
      {"ShowProperties1", "&Show Properties", "F11", true},
      {"QSAEditor1", "&QSA Editor", "F2", true},
      {"ImageLibraryEditor1", "&Image Library Editor", "F4", true},
      {"CreateThumbnails1", "Create Thumb&nails", "F5", true},
      {"Contents1", "&Contents", "F1", true},
      {"KeyboardShortcuts1", "&Keyboard Shortcuts", "", true},
      {"CreatingSlideshows1", "&Creating Slideshows", "", true},
      {"ShowTips1", "&Show Tips", "", true},
      {"About1", "&About...", "Ctrl+F1", true},
      {"OpenFile1", "&Open File", "", true},
      {"EditRegions1", "&Edit Regions", "", true},
      {"DeleteSelected1", "&Delete Selected", "Del", true},
      {"Properties1", "&Properties", "", true},
      {"RemoveSelectedActions1", "Actions", "", true},
      {"Captions1", "Captions", "", true},
  };
  for (const Item& it : items) {
    // Names the failing item in the assertion output.
    SCOPED_TRACE(it.name);
    QAction* a = w.f.Action(it.name);
    ASSERT_NE(a, nullptr);
    // Only the part before a tab is compared, since a menu line may carry key text after a tab, as
    // the ScreenSaver line below does.
    EXPECT_EQ(a->text().section(u'\t', 0, 0), QString::fromUtf8(it.caption));
    // An empty key string parses to an empty sequence, so entries with "" assert that the action
    // has no shortcut.
    EXPECT_EQ(a->shortcut(), QKeySequence::fromString(it.key, QKeySequence::PortableText));
    EXPECT_EQ(a->isEnabled(), it.enabled);
  }
  // "Compile As ScreenSaver" also answers a key the Linux desktops pass on,
  // and its menu line names both keys.
  QAction* saver = w.f.Action("CompileAsScreeSaver1");
  // The primary key is Ctrl+Alt+F9 from the table, and the second is Shift+Ctrl+Alt+F9.
  ASSERT_EQ(saver->shortcuts().size(), 2);
  EXPECT_EQ(saver->shortcuts()[1], QKeySequence::fromString("Shift+Ctrl+Alt+F9", QKeySequence::PortableText));
  // The caption lists both keys in native form, joined by a comma and a space after the tab.
  EXPECT_EQ(saver->text(), "Compile As &ScreenSaver\t" + saver->shortcuts()[0].toString(QKeySequence::NativeText) +
                               ", " + saver->shortcuts()[1].toString(QKeySequence::NativeText));
  // The two field submenus, in the Edit menu and the context menu.
  for (const char* suffix : {"1", "2"}) {
    // Suffix 1 is the Edit menu's copy and suffix 2 the context menu's copy. Both are checked by
    // name.
    QMenu* rem = w.f.findChild<QMenu*>(QStringLiteral("RemoveSelected") + suffix);
    QMenu* chg = w.f.findChild<QMenu*>(QStringLiteral("ChangeSelected") + suffix);
    ASSERT_TRUE(rem && chg);
    EXPECT_EQ(rem->title(), "&Remove Selected");
    EXPECT_EQ(chg->title(), "Change Selected");
    QStringList r, c;
    for (QAction* a : rem->actions()) r << a->text();
    for (QAction* a : chg->actions()) c << a->text();
    // Only the Remove submenu has Actions. The Change list below has seven items without it.
    EXPECT_EQ(r, (QStringList{"Captions", "Transitions", "Intervals", "Background", "Stretch", "Centre", "Actions",
                              "Ignore"}));
    EXPECT_EQ(c, (QStringList{"Captions", "Transitions", "Intervals", "Background", "Stretch", "Centre", "Ignore"}));
  }
  // Double-clicking in the slide list's popup falls back to Open File.
  EXPECT_EQ(w.f.pmFiles->defaultAction(), w.f.Action("OpenFile1"));
  // Each tool button must exist under its object name.
  for (const char* b : {"btnNew", "btnOpen", "btnSave", "btnCompile", "btnCompileHTML", "btnTest", "btnShowProperties",
                        "btnHelp", "btnAddFile", "btnRemoveFile", "btnAddDir", "btnOpenFile", "btnCheckFiles",
                        "btnProperties"})
    EXPECT_NE(w.f.findChild<QToolButton*>(b), nullptr) << b;
  // The slide list: thirteen columns with their captions and widths.
  ASSERT_EQ(w.f.lvFiles->model()->columnCount(), 13);
  // Column 6 is headed "Centre", matching the Centre field in the submenus.
  EXPECT_EQ(w.f.lvFiles->model()->headerData(6, Qt::Horizontal).toString(), "Centre");
  EXPECT_EQ(w.f.lvFiles->columnWidth(0), 250);
  EXPECT_EQ(w.f.lvFiles->columnWidth(3), 65);
  EXPECT_EQ(w.f.windowTitle(), "Movra Quindle");
  EXPECT_EQ(w.f.objectName(), "frmMovra");
  // The global frmMovra points at the window created last.
  EXPECT_EQ(frmMovra, &w.f);
}

TEST(MovraForm, SaveAndOpenThroughTheWindow) {
  Form w;
  // Adds a 2000-byte image, a sound and a text file that the add routine refuses.
  w.addFile("b.jpg", RandomBytes(2000, 5));
  w.addFile("intro.wav", "RIFF");
  w.addFile("skipped.txt", "ignored");
  // Only the image and the sound became rows.
  ASSERT_EQ(w.f.Rows().size(), 2u);
  // SetRows replaces every row. The 600-character OnLoad field checks that long values survive the
  // save and open.
  std::vector<TSlideRec> rows = {Row("b.jpg", "x"), Row("intro.wav")};
  rows[0].Fields[sfOnLoad] = QString(600, u'a');
  w.f.SetRows(rows);
  const QString project = w.src.file("show.mqp");
  // The next save dialog answers with this path.
  w.dlg.fake.saveAnswers = {project};
  // No project name yet, so Save goes through the save dialog. Afterwards the title carries the
  // file name and Modified is cleared.
  w.f.btnSaveClick();  // no name yet: Save As
  EXPECT_EQ(w.f.ProjectFileName, project);
  EXPECT_EQ(w.f.windowTitle(), "show.mqp - Movra Quindle");
  EXPECT_FALSE(w.f.Modified);
  // An independent reader lists the saved container, one "name|" line per entry. Both the slide
  // and project.ini must appear.
  const ProcessResult py = RunPython(kContainerReader, {project});
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  EXPECT_TRUE(py.out.contains("\nb.jpg|"));
  EXPECT_TRUE(py.out.contains("\nproject.ini|"));

  // The Reopen menu is rebuilt on aboutToShow, so the signal is emitted by hand. The saved project
  // then heads the list, followed by the two housekeeping items.
  emit w.f.mnuReopen->aboutToShow();
  QStringList reopen;
  for (QAction* a : w.f.mnuReopen->actions())
    if (!a->isSeparator()) reopen << a->text();
  EXPECT_EQ(reopen, (QStringList{project, "&Clear MRU List", "&Remove Obsolete"}));
  // A literal ampersand is doubled in the menu text so Qt shows it instead of using it as a
  // mnemonic.
  w.f.MRU.Add(w.src.file("Tom & Jerry.mqp"));
  emit w.f.mnuReopen->aboutToShow();
  EXPECT_EQ(w.f.mnuReopen->actions().value(0)->text(), w.src.file("Tom && Jerry.mqp"));

  // A second window opens the project through the open dialog and must show the same rows.
  Form v;
  v.dlg.fake.openAnswers = {{project}};
  v.f.btnOpenClick();
  EXPECT_EQ(v.f.Rows(), rows);
  EXPECT_EQ(v.f.lvFiles->model()->rowCount(), 2);
  // Column 7 displays the OnLoad field, here the 600 characters.
  EXPECT_EQ(v.f.lvFiles->model()->index(0, 7).data().toString(), QString(600, u'a'));
  EXPECT_EQ(v.f.windowTitle(), "show.mqp - Movra Quindle");
  v.f.SetModified(true);
  // No skips saving the changes. The open dialog then gets no file, so nothing is replaced and
  // Modified stays set.
  v.dlg.fake.messageAnswers = {MsgResult::No};
  v.f.btnOpenClick();  // cancelled: the changes are still unsaved
  EXPECT_TRUE(v.f.Modified);
  EXPECT_EQ(v.f.Rows(), rows);
}

namespace {
// A named project with a slide added since its save.
struct ChangedProject : Form {
  QString project;
  // Saves a one-slide project, then adds a second slide so the project is named but changed.
  // Clearing the call log leaves each test only its own dialog calls.
  ChangedProject() {
    addFile("a.jpg");
    project = src.file("trip.mqp");
    EXPECT_TRUE(f.SaveAs(project));
    addFile("b.jpg");
    dlg.fake.calls.clear();
  }
  // Returns the kind of each recorded dialog call, in call order.
  QStringList kinds() const {
    QStringList k;
    for (const FakeDialogs::Call& c : dlg.fake.calls) k << c.kind;
    return k;
  }
};
}  // namespace

TEST(MovraForm, CancelOnTheSaveQuestionKeepsTheProject) {
  // Every command that would replace or drop a changed project asks first;
  // Cancel leaves the window, the rows and Modified as they were.
  struct Command {
    const char* name;
    // Each command runs against a fresh changed project.
    std::function<void(ChangedProject&)> run;
  } commands[] = {
      {"close", [](ChangedProject& w) { w.f.show(); EXPECT_FALSE(w.f.close()); }},
      {"Exit", [](ChangedProject& w) { w.f.show(); w.f.Action("Exit1")->trigger(); }},
      {"New", [](ChangedProject& w) { w.f.Action("mnuNew")->trigger(); }},
      {"Open", [](ChangedProject& w) { w.f.Action("mnuOpen")->trigger(); }},
      {"Reopen", [](ChangedProject& w) { w.f.sysMRUMRUItemClick(w.project); }},
      {"Import Show", [](ChangedProject& w) { w.f.Action("PallotCreskSlideShow1")->trigger(); }},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    // A new fixture per command, so no command sees another's effects.
    ChangedProject w;
    // Kept so the check can show that Cancel neither moves nor deletes the scratch folders.
    const QString session = w.f.SessionDir, work = w.f.WorkingDir;
    // The save question is answered with Cancel.
    w.dlg.fake.messageAnswers = {MsgResult::Cancel};
    c.run(w);
    // Only the question was shown. No save or open dialog followed it.
    EXPECT_EQ(w.kinds(), QStringList{"message"});  // no file dialog after Cancel
    EXPECT_EQ(w.dlg.fake.Messages().value(0), "Do you wish to save the current file before exiting?");
    EXPECT_EQ(w.f.Rows().size(), 2u);
    EXPECT_TRUE(w.f.Modified);
    EXPECT_EQ(w.f.ProjectFileName, w.project);
    EXPECT_EQ(w.f.windowTitle(), "trip.mqp - Movra Quindle");
    EXPECT_EQ(w.f.WorkingDir, work);
    // WorkingDir ends in a separator, so appending the name gives the slide's path. The slide
    // added after the save is still there.
    EXPECT_TRUE(QFileInfo::exists(work + "b.jpg"));
    EXPECT_TRUE(QFileInfo(session).isDir());
  }
  // No goes on without saving; Yes saves first.
  {
    // No goes ahead without saving, so New empties the rows and drops the name.
    ChangedProject w;
    w.dlg.fake.messageAnswers = {MsgResult::No};
    w.f.Action("mnuNew")->trigger();
    EXPECT_TRUE(w.f.Rows().empty());
    EXPECT_TRUE(w.f.ProjectFileName.isEmpty());
  }
  {
    ChangedProject w;
    w.dlg.fake.messageAnswers = {MsgResult::Yes};
    // Yes saves to trip.mqp first, then reopens it, so the reopened project holds both slides and
    // is unmodified.
    w.f.sysMRUMRUItemClick(w.project);
    EXPECT_EQ(w.f.Rows().size(), 2u);  // saved, then opened again
    EXPECT_FALSE(w.f.Modified);
  }
}

TEST(MovraForm, FailedOrCancelledOpenKeepsModified) {
  ChangedProject w;
  // A file with the project extension that the open must fail on.
  WriteFile(w.src.file("bad.mqp"), "not a project at all, far too short? no: long enough to hold a trailer....");
  struct Case {
    const char* what;
    QStringList chosen;
  } cases[] = {{"cancelled", {}}, {"a damaged file", {w.src.file("bad.mqp")}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the log each round so Messages holds only this round's texts.
    w.dlg.fake.calls.clear();
    // No lets the command go past the save question to the open dialog.
    w.dlg.fake.messageAnswers = {MsgResult::No};
    w.dlg.fake.openAnswers = {c.chosen};
    w.f.btnOpenClick();
    EXPECT_TRUE(w.f.Modified);
    EXPECT_EQ(w.f.Rows().size(), 2u);
    EXPECT_EQ(w.f.ProjectFileName, w.project);
    // So closing asks again.
    w.dlg.fake.calls.clear();
    // Cancel on the close question keeps the window open, and exactly one question is asked.
    w.dlg.fake.messageAnswers = {MsgResult::Cancel};
    w.f.show();
    EXPECT_FALSE(w.f.close());
    EXPECT_EQ(w.dlg.fake.Messages(), QStringList{"Do you wish to save the current file before exiting?"});
  }
}

TEST(MovraForm, SaveOfAnUnnamedProjectRunsSaveAs) {
  // The menu's Save (Ctrl+S) as the tool-bar's: a project without a name is
  // saved through the save dialog, and a cancelled dialog writes nothing.
  for (const char* item : {"mnuSave", "btnSave"}) {
    SCOPED_TRACE(item);
    Form w;
    w.addFile("a.jpg");
    // Action finds the tool button's action by name as well as the menu item's, so both paths are
    // driven the same way.
    QAction* save = w.f.Action(item);
    ASSERT_NE(save, nullptr);
    // No save answer is queued, so the dialog returns nothing and nothing is written.
    save->trigger();  // cancelled
    // Exactly one call, the save dialog, with no error message after the cancel.
    ASSERT_EQ(w.dlg.fake.calls.size(), 1u);
    EXPECT_EQ(w.dlg.fake.calls[0].kind, "save");
    EXPECT_TRUE(w.f.ProjectFileName.isEmpty());
    EXPECT_TRUE(w.f.Modified);
    const QString project = w.src.file("new.mqp");
    w.dlg.fake.saveAnswers = {project};
    save->trigger();
    EXPECT_EQ(w.f.ProjectFileName, project);
    EXPECT_EQ(w.f.windowTitle(), "new.mqp - Movra Quindle");
    EXPECT_FALSE(w.f.Modified);
    const ProcessResult py = RunPython(kContainerReader, {project});
    ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
    EXPECT_TRUE(py.out.contains("\na.jpg|"));
  }
}

TEST(MovraForm, FailedSaveAsKeepsTheTitle) {
  ChangedProject w;
  // Once b.jpg is too large for a container, the save to other.mqp fails. The title, name, first
  // MRU entry and Modified must all still describe trip.mqp.
  ASSERT_TRUE(SetFileSize(w.f.WorkingDir + "b.jpg", kTooLargeForAProject));  // no container can hold it
  w.dlg.fake.saveAnswers = {w.src.file("other.mqp")};
  w.f.Action("mnuSaveAs")->trigger();
  EXPECT_EQ(w.f.windowTitle(), "trip.mqp - Movra Quindle");
  EXPECT_EQ(w.f.ProjectFileName, w.project);
  // The failed target is not pushed into the MRU list.
  EXPECT_EQ(w.f.MRU.Items().value(0), w.project);
  EXPECT_TRUE(w.f.Modified);
}

TEST(MovraForm, TipsOpenAtStartUnlessTurnedOff) {
  TempFolder prog;
  // The tips file sits in the program folder passed to ShowStartTips.
  ASSERT_TRUE(WriteFile(prog.file("tips.tpf"), "First tip\nSecond tip\n"));
  struct Case {
    const char* what;
    bool turnedOff;
    QStringList args;
    bool opens;
  } cases[] = {{"a plain start", false, {}, true},
               {"Don't Show Tips ticked", true, {}, false},
               {"a start with a project", false, {"show.mqp"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stored tick of the tips dialog's check box decides whether tips open.
    TRegSettings("Orbenware\\Kestrow").WriteBool("Tips", "CheckBox1.Checked", c.turnedOff);
    // The static check combines the stored tick with the arguments. A project on the command line
    // suppresses tips even when the box is unticked.
    EXPECT_EQ(TfrmMovra::TipsOpenAtStart(c.args), c.opens);
    Form w;
    // Shared so the flag stays valid however late the modal hook runs.
    auto opened = std::make_shared<bool>(false);
    OnNextModal<TfrmTips>([opened](TfrmTips* d) {
      *opened = true;
      // Closes the tips dialog without pressing OK.
      d->reject();
    }, 50);
    w.f.ShowStartTips(c.args, prog.path());
    // Lets queued events run so a posted tips dialog has its chance to open.
    for (int i = 0; i < 200; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(*opened, c.opens);
  }
  // Ticking the box in the dialog turns them off for the next start.
  TRegSettings("Orbenware\\Kestrow").WriteBool("Tips", "CheckBox1.Checked", false);
  Form w;
  // Ticks the box and presses OK, which should store the tick.
  OnNextModal<TfrmTips>([](TfrmTips* d) {
    d->CheckBox1->setChecked(true);
    d->btnOKClick();
  });
  w.f.ShowStartTips({}, prog.path());
  // The stored tick now keeps tips closed at the next start.
  EXPECT_FALSE(TfrmMovra::TipsOpenAtStart({}));
  // Without a tips file the start says nothing.
  TRegSettings("Orbenware\\Kestrow").WriteBool("Tips", "CheckBox1.Checked", false);
  TempFolder none;
  w.dlg.fake.calls.clear();
  // The empty folder has no tips.tpf, so no dialog or message is recorded.
  w.f.ShowStartTips({}, none.path());
  EXPECT_TRUE(w.dlg.fake.calls.empty());
}

TEST(MovraForm, StartWithAProjectAndCloseRemovesTheScratchTree) {
  TempFolder dir;
  QString project;
  {
    Form w;
    w.addFile("a.jpg");
    project = dir.file("p.mqp");
    ASSERT_TRUE(w.f.SaveAs(project));
  }
  // This window is built without Form, so it needs its own scripted dialogs.
  ScopedFakeDialogs dlg;
  auto* f = new TfrmMovra;
  // A project path as the argument is opened during creation.
  f->FormCreate({project});
  ASSERT_EQ(f->Rows().size(), 1u);
  EXPECT_EQ(f->Rows()[0].FileName, "a.jpg");
  // The session folder exists while the project is open.
  const QString session = f->SessionDir;
  ASSERT_TRUE(QFileInfo(session).isDir());
  f->show();
  // Nothing changed, so close is accepted without a question, and the session folder is deleted on
  // close.
  EXPECT_TRUE(f->close());
  EXPECT_FALSE(QFileInfo::exists(session));
  // Deleted only after close has run its clean-up.
  delete f;
}

TEST(MovraForm, FailedSaveOnClosingStopsTheClose) {
  Form w;
  w.addFile("a.jpg");
  ASSERT_TRUE(w.f.SaveAs(w.src.file("c.mqp")));
  w.addFile("b.jpg");
  // The oversized file makes the save fail.
  ASSERT_TRUE(SetFileSize(w.f.WorkingDir + "b.jpg", kTooLargeForAProject));  // no container can hold it
  // Yes asks for a save on closing. The failed save refuses the close, so the session folder and
  // Modified survive.
  w.dlg.fake.messageAnswers = {MsgResult::Yes};
  w.f.show();
  EXPECT_FALSE(w.f.close());
  EXPECT_TRUE(QFileInfo(w.f.SessionDir).isDir());
  EXPECT_TRUE(w.f.Modified);
}

TEST(MovraForm, SelectionFollowsTheViewAndTheCommands) {
  Form w;
  // As the checks below show, Row fills fields from its second argument: row 1's caption reads
  // "b0" and row 0's OnLoad "a6".
  w.f.SetRows({Row("0.jpg", "a"), Row("1.jpg", "b"), Row("2.jpg", "c")});
  w.selectInView({2, 0});
  // SelectedRows comes back sorted, and SelectedRow is the lowest selected row.
  EXPECT_EQ(w.f.SelectedRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(w.f.SelectedRow(), 0);
  // Inverting {0, 2} among three rows leaves only row 1.
  w.f.Action("InvertSelection1")->trigger();
  EXPECT_EQ(w.f.lvFiles->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(w.f.SelectedRow(), 1);
  // Removing Actions clears OnLoad on the selected row only. Its caption and row 0's OnLoad are
  // kept.
  w.f.Action("RemoveSelectedActions1")->trigger();
  EXPECT_TRUE(w.f.Rows()[1].Fields[sfOnLoad].isEmpty());
  EXPECT_EQ(w.f.Rows()[1].Fields[sfCaption], "b0");
  EXPECT_EQ(w.f.Rows()[0].Fields[sfOnLoad], "a6");
  EXPECT_EQ(w.f.SelectedRow(), 1);  // the selection survives the refresh
  w.f.Action("SelectAll1")->trigger();
  EXPECT_EQ(w.f.lvFiles->selectionModel()->selectedRows().size(), 3);
  // Suffix 2 is the context menu's copy of Remove Selected > Captions.
  w.f.Action("RemoveSelectedCaptions2")->trigger();  // the context menu's item
  for (const TSlideRec& r : w.f.Rows()) EXPECT_TRUE(r.Fields[sfCaption].isEmpty());
  w.selectInView({1});
  // Deleting row 1 leaves rows 0 and 2, so 2.jpg moves to index 1.
  w.f.Action("DeleteSelectedItems1")->trigger();
  ASSERT_EQ(w.f.Rows().size(), 2u);
  EXPECT_EQ(w.f.Rows()[1].FileName, "2.jpg");
}

TEST(MovraForm, SelectedRowsStayReadable) {
  Form w;
  // Identical rows, so only the selection can make the cells look different.
  w.f.SetRows({Row("same name.jpg", "t"), Row("same name.jpg", "t"), Row("same name.jpg", "t")});
  w.f.show();
  w.selectInView({0, 1});
  QAbstractItemModel* m = w.f.lvFiles->model();
  for (int col : {0, 1}) {
    SCOPED_TRACE(col);
    // Samples the painted cell's background and how much text ink it shows.
    const RowLook selected = LookOfCell(w.f.lvFiles, m->index(0, col));
    const RowLook plain = LookOfCell(w.f.lvFiles, m->index(2, col));
    // The plain row must show real text, or the comparison below would mean nothing.
    EXPECT_GT(plain.ink, 20);
    EXPECT_NE(selected.background, plain.background);  // the selection shows
    // The selected text keeps more than half the ink of plain text.
    EXPECT_GT(selected.ink, plain.ink / 2);             // and its text with it
  }
}

TEST(MovraForm, ChangeSelectedTakesTheDialogsValue) {
  Form w;
  w.f.SetRows({Row("0.jpg"), Row("1.jpg")});
  w.f.SetSelectedRows({1});
  QStringList asked;
  // The hook receives the field name in lower case without the ampersand, so "&Intervals" arrives
  // as "intervals". Returning nullopt cancels that change.
  w.f.AskChangeValue = [&](const QString& c) -> std::optional<QString> {
    asked << c;
    if (c == "stretch") return std::nullopt;  // cancelled
    return QStringLiteral("10");
  };
  // Cleared so the check below proves the change sets Modified.
  w.f.Modified = false;
  w.f.ChangeSelected("&Intervals");
  w.f.ChangeSelected("Stretch");
  EXPECT_EQ(asked, (QStringList{"intervals", "stretch"}));
  // Only selected row 1 takes the value. The cancelled Stretch stays empty, and row 0 is
  // untouched.
  EXPECT_EQ(w.f.Rows()[1].Fields[sfInterval], "10");
  EXPECT_TRUE(w.f.Rows()[1].Fields[sfStretch].isEmpty());
  EXPECT_TRUE(w.f.Rows()[0].Fields[sfInterval].isEmpty());
  EXPECT_TRUE(w.f.Modified);
}

TEST(MovraForm, OpenFileHandsEachKindToItsWindow) {
  Form w;
  for (const char* n : {"s.qsa", "p.jpg", "lib.qlx", "readme.rtf"}) w.addFile(n);
  QStringList seen;
  // Each hook records the path instead of opening its window.
  w.f.ShowScriptEditor = [&](const QString& p) { seen << "script:" + p; };
  w.f.ShowImageViewer = [&](const QString& p) { seen << "viewer:" + p; };
  w.f.ShowImageLibrary = [&](const QString& p) { seen << "library:" + p; };
  // Expected paths use WorkingDir, so a changed current folder must not alter the opened path.
  QDir::setCurrent(w.src.path());  // the current folder plays no part
  for (int i = 0; i < 4; ++i) {
    w.f.SetSelectedRows({i});
    w.f.Modified = false;
    // A double-click opens the one selected row by its file kind.
    w.f.lvFilesDblClick();
    EXPECT_EQ(w.f.Modified, i == 1);  // only the image viewer marks the project
  }
  const QString wd = w.f.WorkingDir;
  EXPECT_EQ(seen, (QStringList{"script:" + wd + "s.qsa", "viewer:" + wd + "p.jpg", "library:" + wd + "lib.qlx"}));
  // A kind with no window of its own goes to the system launcher, once.
  ASSERT_EQ(w.launcher.fake.calls.size(), 1u);
  EXPECT_EQ(w.launcher.fake.calls[0].target, wd + "readme.rtf");
}

TEST(MovraForm, RenameRegionsAndCheckFiles) {
  Form w;
  w.addFile("a.jpg");
  w.addFile("intro.wav");
  w.f.SetSelectedRows({0});
  w.f.SetModified(false);
  // The input dialog answers with the new name. Its title and prompt are checked below.
  w.dlg.fake.inputAnswers = {QStringLiteral("z.jpg")};
  w.f.Action("Rename1")->trigger();
  EXPECT_EQ(w.f.Rows()[0].FileName, "z.jpg");
  EXPECT_EQ(w.dlg.fake.calls.back().title, "Movra Quindle");
  EXPECT_EQ(w.dlg.fake.calls.back().text, "Rename");
  EXPECT_TRUE(w.f.Modified);  // only a save puts the new name into the project file

  int regions = 0;
  bool pressedOK = false;
  // Counts editor openings and returns pressedOK as the editor's OK or Cancel result.
  w.f.ShowRegionEditor = [&](int) {
    ++regions;
    return pressedOK;
  };
  // Without a project name, Regions only shows a message and opens no editor.
  w.f.Regions1Click();
  EXPECT_EQ(w.dlg.fake.Messages().value(0), "Please save project first");
  // Setting the name directly passes the check without a save.
  w.f.ProjectFileName = w.src.file("x.mqp");
  w.f.SetSelectedRows({1});
  // With the sound selected, the editor is not opened and the count stays 0.
  w.f.Regions1Click();  // a sound has no regions
  EXPECT_EQ(regions, 0);
  w.f.SetSelectedRows({0});
  // Cancel changes nothing; OK wrote the regions, which only a save keeps.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    w.f.SetModified(false);
    pressedOK = ok;
    w.f.Action("Regions1")->trigger();
    // Only OK marks the project modified.
    EXPECT_EQ(w.f.Modified, ok);
  }
  // The two loop rounds each opened the editor. The earlier refusals did not.
  EXPECT_EQ(regions, 2);

  // With the sound's working copy deleted, Check Files empties that row's name. The row itself
  // still exists at index 1.
  QFile::remove(w.f.WorkingDir + "intro.wav");
  w.f.Action("CheckFiles1")->trigger();
  EXPECT_EQ(w.f.Rows()[1].FileName, "");
  EXPECT_EQ(w.f.sbar->currentMessage(), "Missing Files Removed");
  EXPECT_EQ(w.f.lvFiles->model()->index(1, 0).data().toString(), "");
}

// Files the add routine does not take are told in one message, each with
// its reason, whether they came from the Add File dialog or a drop.
TEST(MovraForm, RefusedFilesAreToldOnceWithTheirReasons) {
  Form w;
  WriteFile(w.src.file("notes.txt"), "t");
  WriteFile(w.src.file("ok.jpg"), "p");
  // A backslash in the name is refused.
  WriteFile(w.src.file("odd\\name.jpg"), "p");
  // A folder named like an image is refused as not a file.
  QDir().mkpath(w.src.file("album.png"));
  const QStringList files = {w.src.file("notes.txt"), w.src.file("ok.jpg"), w.src.file("odd\\name.jpg"),
                             w.src.file("album.png")};
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop" : "Add File");
    // Each round starts with no rows and an empty log.
    w.f.SetRows({});
    w.dlg.fake.calls.clear();
    if (drop) {
      w.f.dndDrop(files);
    } else {
      w.dlg.fake.openAnswers = {files};
      w.f.Action("AddFile1")->trigger();
    }
    // Only ok.jpg is taken, and one message lists the other three.
    EXPECT_EQ(w.f.Rows().size(), 1u);
    const QStringList shown = w.dlg.fake.Messages();
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[0].startsWith("3 files were not added:")) << shown[0].toStdString();
    for (const QString& part : {w.src.file("notes.txt") + " was not added: files of the kind \".txt\"",
                                w.src.file("odd\\name.jpg") + " was not added: its name holds a \"\\\"",
                                w.src.file("album.png") + " was not added: it is not a file"})
      EXPECT_TRUE(shown[0].contains(part)) << part.toStdString() << "\n" << shown[0].toStdString();
  }
}

TEST(MovraForm, DroppedFilesBecomeRows) {
  Form w;
  WriteFile(w.src.file("d1.png"), "p");
  WriteFile(w.src.file("d2.txt"), "t");
  WriteFile(w.src.file("d3.gif"), "g");
  // Three local files plus one web address.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(w.src.file("d1.png")), QUrl::fromLocalFile(w.src.file("d2.txt")),
                QUrl::fromLocalFile(w.src.file("d3.gif"))});
  mime.setUrls(mime.urls() << QUrl(QStringLiteral("https://example.org/x.jpg")));
  // DroppedFiles keeps only local files. The add routine then refuses the text file, leaving two
  // rows in drop order.
  w.f.dndDrop(TfrmMovra::DroppedFiles(mime));
  ASSERT_EQ(w.f.Rows().size(), 2u);
  EXPECT_EQ(w.f.Rows()[0].FileName, "d1.png");
  EXPECT_EQ(w.f.Rows()[1].FileName, "d3.gif");
}

TEST(MovraForm, HeaderClickSortsAndTheColumnStateIsKept) {
  {
    Form w;
    w.f.SetRows({Row("b.jpg"), Row("c.jpg"), Row("a.jpg")});
    QHeaderView* h = w.f.lvFiles->header();
    w.f.Modified = false;
    // A header click sorts by that column and marks the project modified. The first click sorts
    // ascending, the second descending.
    emit h->sectionClicked(0);
    EXPECT_EQ(w.f.Rows()[0].FileName, "a.jpg");
    EXPECT_EQ(w.f.Rows()[2].FileName, "c.jpg");
    EXPECT_TRUE(w.f.Modified);
    emit h->sectionClicked(0);
    EXPECT_EQ(w.f.Rows()[0].FileName, "c.jpg");
    // Resizes column 1 and moves column 12 to visual position 1, both to be restored later.
    h->resizeSection(1, 321);
    h->moveSection(h->visualIndex(12), 1);
    w.f.show();
    // The rows have no project name yet, so closing asks. No closes without saving.
    w.dlg.fake.messageAnswers = {MsgResult::No};  // the unnamed rows are asked about
    EXPECT_TRUE(w.f.close());
  }
  Form again;
  QHeaderView* h = again.f.lvFiles->header();
  // Width, order and sort state come back in the new window.
  EXPECT_EQ(h->sectionSize(1), 321);
  EXPECT_EQ(h->logicalIndex(1), 12);
  EXPECT_EQ(h->sortIndicatorSection(), 0);
  EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
  // The column state was written to the settings file for the grid's key.
  EXPECT_TRUE(QFileInfo::exists(TRegSettings::FileForKey("\\Software\\Orbenware\\MQGrid")));
}
