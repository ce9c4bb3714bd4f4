// The export wizard driven offscreen.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <functional>

#include "platform/System.h"
#include "htmlexport/ThumbStep.h"
#include "htmlexport/uWzExportToHTML.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "support/TestSupport.h"

using namespace mq;
using namespace mqtest;

namespace {

struct Env {
  TempFolder tmp;
  TWizardProject project;
  std::vector<TThumbRequest> thumbs;
  ScopedFakeDialogs dlg;
  Env() {
    project.WorkingDir = tmp.file("work/");
    WriteFile(project.WorkingDir + "a.jpg", "A");
    project.Slides = {{"a.jpg", "Alpha"}};
    SetThumbnailRunner([this](QWidget*, const TThumbRequest& r) { thumbs.push_back(r); });
  }
  ~Env() { SetThumbnailRunner({}); }
  QString ini() const { return project.WorkingDir + "HTMLExport.ini"; }
};

QStringList Status(const TfrmWzExportToHTML& w) {
  QStringList l;
  for (int i = 0; i < w.lbStatus->count(); ++i) l << w.lbStatus->item(i)->text();
  return l;
}

}  // namespace

TEST(WzExportToHTML, WithoutAProjectFileTheFormValuesShowAndNothingIsWritten) {
  Env e;
  ExportType = 0;
  {
    TfrmWzExportToHTML w(e.project);
    EXPECT_EQ(w.windowTitle(), "Export To HTML");
    EXPECT_EQ(w.size(), QSize(525, 329));
    EXPECT_EQ(w.nbWizard->count(), 7);
    EXPECT_EQ(w.nbWizard->currentIndex(), 0);
    EXPECT_EQ(w.seWidth->value(), 150);
    EXPECT_EQ(w.seHeight->value(), 150);
    EXPECT_TRUE(w.chkScale->isChecked());
    EXPECT_EQ(w.txtThumbPrefix->text(), "tn_");
    EXPECT_EQ(w.ThumbStyleIndex(), 10);
    EXPECT_EQ(w.seColCount->value(), 0);
    EXPECT_EQ(w.cboType->currentIndex(), -1);
    EXPECT_FALSE(w.btnPreview->isEnabled());
    EXPECT_EQ(w.cboBGColor->count(), 140);
    // Back and Next stop at the ends.
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    EXPECT_EQ(w.nbWizard->currentIndex(), 0);
    for (int i = 0; i < 9; ++i) QTest::mouseClick(w.Button4, Qt::LeftButton);
    EXPECT_EQ(w.nbWizard->currentIndex(), 6);
    EXPECT_TRUE(w.Button3->isEnabled() && w.Button4->isEnabled());
    QTest::mouseClick(w.Button5, Qt::LeftButton);
  }
  EXPECT_FALSE(QFileInfo::exists(e.ini()));
}

TEST(WzExportToHTML, SettingsAreReadOnOpeningAndWrittenOnClosing) {
  Env e;
  e.project.ProjectFileName = e.tmp.file("show.mqp");
  WriteFile(e.ini(), "[H]\nThumbStyle=11\nType=3\nTWidth=64\nTBorder=clRed\nHeading=Hi\n"
                     "[Head]\nCount=2\n1=<meta a>\n2=<meta b>\n[After]\nCount=4\n1=x\n2=y\n3=z\n4=w\n");
  {
    TfrmWzExportToHTML w(e.project);
    EXPECT_EQ(w.ThumbStyleIndex(), 10);
    EXPECT_EQ(w.cboType->currentIndex(), 3);
    EXPECT_EQ(ExportType, 3);
    EXPECT_EQ(w.seWidth->value(), 64);
    EXPECT_EQ(w.EffectColor(), clRed);
    EXPECT_EQ(w.txtThumbPrefix->text(), "tb_");
    EXPECT_EQ(w.reHead->toPlainText(), "<meta a>\n<meta b>");
    EXPECT_EQ(w.cboBGColor->currentText(), "White");
    w.reAfter->setPlainText("only");
    w.cboBGColor->setEditText("my own colour");
    w.cboType->setCurrentIndex(5);
    EXPECT_EQ(ExportType, 5);
    w.show();
    w.close();  // the close box
  }
  TBigIniFile ini(e.ini());
  ini.Reload();
  EXPECT_EQ(ini.ReadString("H", "Type", ""), "5");
  EXPECT_EQ(ini.ReadString("H", "BGColor", ""), "my own colour");
  EXPECT_EQ(ini.ReadString("H", "TBorder", ""), "clRed");
  EXPECT_EQ(ini.ReadSection("After"), (QStringList{"Count", "1"}));
  EXPECT_EQ(ini.ReadString("head", "2", ""), "<meta b>");
  // The type choice lives on into the next wizard of this run.
  Env other;
  TfrmWzExportToHTML w2(other.project);
  EXPECT_EQ(w2.cboType->currentIndex(), -1);
  EXPECT_EQ(ExportType, 5);
}

// A separator typed may start the next folder's name ("pics/big"); once the
// name is typed (the edit is left), or when it is set from outside, no
// trailing separator remains.
TEST(WzExportToHTML, TrailingSeparatorsAreRemovedOnceTheNameIsTyped) {
  Env e;
  TfrmWzExportToHTML w(e.project);
  struct Case {
    QLineEdit* edit;
    const char* typed;
    const char* whileTyping;
    const char* want;
  } cases[] = {{w.txtSub, "images/", "images/", "images"},
               {w.txtSubThumbs, "th\\//", "th///", "th"},
               {w.txtSub, "/", "/", ""},
               {w.txtSub, "pics\\big", "pics/big", "pics/big"},
               {w.txtSubThumbs, "pics/small\\", "pics/small/", "pics/small"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    c.edit->clear();
    QTest::keyClicks(c.edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(c.edit->text(), c.whileTyping);
    QTest::keyClick(c.edit, Qt::Key_Return);
    EXPECT_EQ(c.edit->text(), c.want);
  }
  w.txtSub->setText("images//");
  EXPECT_EQ(w.txtSub->text(), "images");
}

// A subfolder given with "\", typed or pasted, or stored by the original
// platform, is one with "/": the folders made and the page's references agree.
TEST(WzExportToHTML, ABackslashInASubfolderBecomesASlashWhereTheSettingIsRead) {
  for (const bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "settings file" : "typed");
    Env e;
    e.project.ProjectFileName = e.tmp.file("show.mqp");
    if (fromFile) WriteFile(e.ini(), "[H]\nImageSub=pics\\big\\\nThumbSub=pics\\small\nType=0\n");
    TfrmWzExportToHTML w(e.project);
    if (!fromFile) {
      w.txtSub->setText("pics\\big\\");  // pasted
      w.txtSubThumbs->clear();
      QTest::keyClicks(w.txtSubThumbs, "pics\\small");
      QTest::keyClick(w.txtSubThumbs, Qt::Key_Return);
      w.cboType->setCurrentIndex(0);
    }
    EXPECT_EQ(w.txtSub->text(), "pics/big");
    EXPECT_EQ(w.txtSubThumbs->text(), "pics/small");
    w.deOutput->setText(e.tmp.file("out"));
    w.feOutput->setText("show.html");
    QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
    ASSERT_EQ(e.thumbs.size(), 1u);
    EXPECT_EQ(e.thumbs[0].Folder, e.tmp.file("out/pics/small/"));
    EXPECT_TRUE(QFileInfo::exists(e.tmp.file("out/pics/big/a.jpg")));
    const QString page = QString::fromUtf8(ReadFile(e.tmp.file("out/show.html")));
    EXPECT_TRUE(page.contains("<a href=\"pics/big/a.jpg\"><IMG SRC=\"pics/small/tb_a.jpg\"")) << page.toStdString();
    EXPECT_FALSE(page.contains("%5C")) << page.toStdString();
    w.show();
    w.close();
    TBigIniFile ini(e.ini());
    ini.Reload();
    EXPECT_EQ(ini.ReadString("H", "ImageSub", ""), "pics/big");
    EXPECT_EQ(ini.ReadString("H", "ThumbSub", ""), "pics/small");
  }
}

TEST(WzExportToHTML, GenerateMakesThumbnailsWritesThePageAndEnablesPreview) {
  Env e;
  TfrmWzExportToHTML w(e.project);
  w.deOutput->setText(e.tmp.file("out"));
  w.feOutput->setText(e.tmp.file("out/show.html"));
  w.txtSubThumbs->setText("thumbs");
  w.seWidth->setValue(200);
  w.cboType->setCurrentIndex(3);  // drop-in: thumbnails of exact size
  QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
  ASSERT_EQ(e.thumbs.size(), 1u);
  EXPECT_EQ(e.thumbs[0].Folder, e.tmp.file("out/thumbs/"));
  EXPECT_FALSE(e.thumbs[0].Prop);
  EXPECT_EQ(e.thumbs[0].Width, 200);
  EXPECT_EQ(e.thumbs[0].Prefix, "tn_");
  EXPECT_TRUE(w.chkScale->isChecked());  // restored
  EXPECT_TRUE(QFileInfo(e.tmp.file("out/thumbs")).isDir());
  EXPECT_EQ(Status(w).last(), "Drop In HTML Gallery Created");
  EXPECT_TRUE(QFileInfo::exists(e.tmp.file("out/a.jpg")));
  EXPECT_TRUE(w.btnPreview->isEnabled());
  ScopedRecordingLauncher launch;
  QTest::mouseClick(w.btnPreview, Qt::LeftButton);
  ASSERT_EQ(launch.fake.calls.size(), 1u);
  EXPECT_EQ(launch.fake.calls[0].target, e.tmp.file("out/show.html"));
  EXPECT_TRUE(e.dlg.fake.Messages().isEmpty());
}

TEST(WzExportToHTML, FailuresShowAnErrorBoxAndLeavePreviewAlone) {
  Env e;
  TfrmWzExportToHTML w(e.project);
  w.cboType->setCurrentIndex(0);
  // Thumbnails only without an output folder: nothing.
  QTest::mouseClick(w.Button1, Qt::LeftButton);
  EXPECT_TRUE(e.thumbs.empty());
  // A page in a folder that does not exist cannot be saved.
  w.deOutput->setText(e.tmp.file("out"));
  w.feOutput->setText(e.tmp.file("nowhere/x/show.html"));
  QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
  EXPECT_EQ(e.dlg.fake.Messages().size(), 1);
  EXPECT_FALSE(Status(w).contains("Thumbnail HTML Gallery Created"));
  EXPECT_TRUE(Status(w).contains("Saving File"));
  EXPECT_FALSE(w.btnPreview->isEnabled());
  // Thumbnails only with a folder.
  QTest::mouseClick(w.Button1, Qt::LeftButton);
  ASSERT_EQ(e.thumbs.size(), 2u);
  EXPECT_TRUE(e.thumbs[1].Prop);
}

TEST(WzExportToHTML, APageNameWithoutAFolderLiesInTheOutputFolder) {
  struct Case {
    const char* typed;
    const char* want;  // below the temporary folder; "" = refused
  } cases[] = {{"index.html", "out/index.html"}, {"pages/show.html", "out/pages/show.html"}, {"../up.html", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Env e;
    QDir().mkpath(e.tmp.file("out/pages"));
    TfrmWzExportToHTML w(e.project);
    w.cboType->setCurrentIndex(0);
    w.deOutput->setText(e.tmp.file("out"));
    w.feOutput->setText(c.typed);
    QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
    ScopedRecordingLauncher launch;
    QTest::mouseClick(w.btnPreview, Qt::LeftButton);
    if (*c.want) {
      EXPECT_TRUE(QFileInfo::exists(e.tmp.file(c.want)));
      EXPECT_EQ(Status(w).last(), "Thumbnail HTML Gallery Created");
      ASSERT_EQ(launch.fake.calls.size(), 1u);
      EXPECT_EQ(launch.fake.calls[0].target, e.tmp.file(c.want));  // Preview opens what Generate wrote
    } else {
      EXPECT_EQ(e.dlg.fake.Messages().size(), 1);
      EXPECT_FALSE(QFileInfo::exists(e.tmp.file("up.html")));
      EXPECT_TRUE(launch.fake.calls.empty());
    }
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(c.typed)));
  }
}

TEST(WzExportToHTML, ALineBreakAtTheEndOfAnEditorAddsNoLine) {
  struct Case {
    const char* text;
    int count;
  } cases[] = {{"<meta a>\n<meta b>\n", 2}, {"<meta a>\n<meta b>", 2}, {"a\n\n", 2}, {"\n", 1}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Env e;
    e.project.ProjectFileName = e.tmp.file("show.mqp");
    {
      TfrmWzExportToHTML w(e.project);
      w.reHead->setPlainText(QString::fromUtf8(c.text));
      w.show();
      w.close();
    }
    TBigIniFile ini(e.ini());
    ini.Reload();
    EXPECT_EQ(ini.ReadInteger("HEAD", "Count", -1), c.count);
    // Opened again, the editor holds the same lines, and saving keeps the count.
    {
      TfrmWzExportToHTML w(e.project);
      w.show();
      w.close();
    }
    ini.Reload();
    EXPECT_EQ(ini.ReadInteger("HEAD", "Count", -1), c.count);
  }
}

TEST(WzExportToHTML, AFolderTypedWithoutItsOwnFolderLiesBesideTheProjectFile) {
  // The current folder moves (a compile makes its output folder current);
  // what the author typed stays beside the project.
  Env e;
  e.project.ProjectFileName = e.tmp.file("shows/trip.mqp");
  WriteFile(e.tmp.file("shows/look.css"), "h1 {}");
  QDir().mkpath(e.tmp.file("elsewhere"));
  const QString was = QDir::currentPath();
  QDir::setCurrent(e.tmp.file("elsewhere"));
  {
    TfrmWzExportToHTML w(e.project);
    w.cboType->setCurrentIndex(0);
    w.deOutput->setText("web site");
    w.feOutput->setText("index.html");
    w.feCSS->setText("look.css");
    QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    ScopedRecordingLauncher launch;
    QTest::mouseClick(w.btnPreview, Qt::LeftButton);
    EXPECT_TRUE(e.dlg.fake.Messages().isEmpty()) << e.dlg.fake.Messages().join("\n").toStdString();
    EXPECT_EQ(Status(w).last(), "Thumbnail HTML Gallery Created");
    ASSERT_EQ(launch.fake.calls.size(), 1u);
    EXPECT_EQ(launch.fake.calls[0].target, e.tmp.file("shows/web site/index.html"));
    w.show();
    w.close();
  }
  QDir::setCurrent(was);
  EXPECT_TRUE(QFileInfo::exists(e.tmp.file("shows/web site/index.html")));
  EXPECT_TRUE(QFileInfo::exists(e.tmp.file("shows/web site/a.jpg")));
  EXPECT_TRUE(QFileInfo::exists(e.tmp.file("shows/web site/look.css")));
  ASSERT_EQ(e.thumbs.size(), 2u);  // Generate, then thumbnails only
  for (const TThumbRequest& r : e.thumbs) EXPECT_EQ(r.Folder, e.tmp.file("shows/web site/"));
  EXPECT_TRUE(QDir(e.tmp.file("elsewhere")).isEmpty());
  // The settings keep the text as typed, so the folder moves with the project.
  TBigIniFile ini(e.ini());
  ini.Reload();
  EXPECT_EQ(ini.ReadString("H", "OutputDir", ""), "web site");
}

TEST(WzExportToHTML, CancelWhileGeneratingStopsTheGenerationAndThenCloses) {
  // Cancel, Escape or the close box pressed while a generation lets window
  // messages run: the wizard stays until the generation has stopped, so the
  // main window cannot be used (or closed) under a running export.
  struct Case {
    const char* how;
    std::function<void(TfrmWzExportToHTML&)> press;
  } cases[] = {{"Cancel", [](TfrmWzExportToHTML& w) { QTest::mouseClick(w.Button5, Qt::LeftButton); }},
               {"Escape", [](TfrmWzExportToHTML& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
               {"close box", [](TfrmWzExportToHTML& w) { w.close(); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Env e;
    e.project.ProjectFileName = e.tmp.file("show.mqp");
    for (const char* name : {"b.jpg", "c.jpg"}) {
      WriteFile(e.project.WorkingDir + name, "B");
      e.project.Slides.push_back({name, ""});
    }
    TfrmWzExportToHTML w(e.project);
    bool visibleAfterPress = false;
    SetThumbnailRunner([&](QWidget*, const TThumbRequest&) {
      c.press(w);
      visibleAfterPress = w.isVisible();
    });
    w.cboType->setCurrentIndex(0);
    w.deOutput->setText(e.tmp.file("out"));
    w.feOutput->setText("index.html");
    w.show();
    QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
    EXPECT_TRUE(visibleAfterPress);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(QFileInfo::exists(e.tmp.file("out/index.html")));  // stopped before the page
    EXPECT_FALSE(QFileInfo::exists(e.tmp.file("out/c.jpg")));
    EXPECT_FALSE(Status(w).contains("Finished"));
    EXPECT_TRUE(e.dlg.fake.Messages().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(e.ini()));  // closing kept the settings
  }
}

TEST(WzExportToHTML, TheSettingsFileIsFoundWhateverTheCaseOfItsName) {
  Env e;
  e.project.ProjectFileName = e.tmp.file("show.mqp");
  const QString stored = e.project.WorkingDir + "htmlexport.INI";
  WriteFile(stored, "[H]\nOutputDir=/srv/web\nTWidth=77\n");
  {
    TfrmWzExportToHTML w(e.project);
    EXPECT_EQ(w.deOutput->text(), "/srv/web");
    EXPECT_EQ(w.seWidth->value(), 77);
    w.seWidth->setValue(78);
    w.show();
    w.close();
  }
  // Written back into the same file: the project holds one settings file.
  EXPECT_EQ(QDir(e.project.WorkingDir).entryList({"*.ini", "*.INI"}, QDir::Files), QStringList{"htmlexport.INI"});
  TBigIniFile ini(stored);
  ini.Reload();
  EXPECT_EQ(ini.ReadInteger("H", "TWidth", 0), 78);
}

TEST(WzExportToHTML, EnterInAnEditOpensNoPickerAndStartsNothing) {
  Env e;
  TfrmWzExportToHTML w(e.project);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  struct Case {
    int page;
    QWidget* edit;
  } cases[] = {{2, w.deOutput}, {2, w.feOutput}, {3, w.txtThumbPrefix}, {4, w.txtHeading}, {6, w.lbStatus}};
  w.deOutput->setText(e.tmp.file("out"));
  w.feOutput->setText("index.html");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit->objectName().toStdString());
    w.nbWizard->setCurrentIndex(c.page);
    c.edit->setFocus();
    QTest::keyClick(c.edit, Qt::Key_Return);
    QTest::keyClick(c.edit, Qt::Key_Enter);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(e.dlg.fake.calls.empty()) << e.dlg.fake.calls.front().kind.toStdString();
    EXPECT_TRUE(e.thumbs.empty());
    EXPECT_EQ(w.nbWizard->currentIndex(), c.page);
  }
  EXPECT_FALSE(QFileInfo::exists(e.tmp.file("out/index.html")));
  w.close();
}

TEST(WzExportToHTML, TheStatusListShowsItsNewestLineAfterGenerate) {
  Env e;
  e.project.Slides.clear();
  for (int i = 0; i < 40; ++i) {
    const QString name = QStringLiteral("p%1.jpg").arg(i);
    WriteFile(e.project.WorkingDir + name, "P");
    e.project.Slides.push_back({name, name});
  }
  TfrmWzExportToHTML w(e.project);
  w.nbWizard->setCurrentIndex(6);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.deOutput->setText(e.tmp.file("out"));
  w.feOutput->setText(e.tmp.file("out/show.html"));
  w.cboType->setCurrentIndex(0);
  QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_GT(w.lbStatus->count(), 80);
  QListWidgetItem* last = w.lbStatus->item(w.lbStatus->count() - 1);
  EXPECT_EQ(last->text(), "Thumbnail HTML Gallery Created");
  const QRect shown = w.lbStatus->viewport()->rect();
  EXPECT_TRUE(shown.contains(w.lbStatus->visualItemRect(last))) << "the completion message is scrolled out of view";
}

// The thumbnail form is handed the slides under the names the pages give
// them (a.png beside a.jpg, A.jpg in other capitals), as files of their own
// in a folder that is gone afterwards, for Generate and for thumbnails only.
// When that folder cannot be made, the generation ends saying why.
TEST(WzExportToHTML, TheThumbnailFormSeesTheSlidesUnderTheirExportNames) {
  Env e;
  WriteFile(e.project.WorkingDir + "a.png", "PNG");
  WriteFile(e.project.WorkingDir + "A.jpg", "capital A");
  e.project.Slides = {{"a.jpg", "Alpha"}, {"a.png", "png"}, {"A.jpg", "capital"}};
  QStringList seen;
  QString folder;
  SetThumbnailRunner([&](QWidget*, const TThumbRequest& r) {
    folder = r.Project->WorkingFolder();
    for (const TSlideRec& row : r.Project->SlideRows())
      seen << row.FileName + u'=' + QString::fromUtf8(ReadFile(folder + row.FileName));
  });
  const QStringList want{"a.jpg=A", "a (2).png=PNG", "A (3).jpg=capital A"};
  TfrmWzExportToHTML w(e.project);
  w.deOutput->setText(e.tmp.file("out"));
  w.feOutput->setText("index.html");
  w.cboType->setCurrentIndex(0);
  QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
  EXPECT_EQ(seen, want);
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(Status(w).last(), "Thumbnail HTML Gallery Created");
  seen.clear();
  QTest::mouseClick(w.Button1, Qt::LeftButton);
  EXPECT_EQ(seen, want);

  // A temporary folder that is not there (the process's environment stays as it is).
  SetTempDirOverride(e.tmp.file("missing"));
  seen.clear();
  // The first export's files are there: one Yes to All for all of them.
  e.dlg.fake.calls.clear();
  e.dlg.fake.messageAnswers = {MsgResult::YesToAll};
  QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
  SetTempDirOverride(QString());
  EXPECT_TRUE(seen.isEmpty());
  ASSERT_EQ(e.dlg.fake.Messages().size(), 2);
  EXPECT_TRUE(e.dlg.fake.Messages()[0].contains(" already exists.")) << e.dlg.fake.Messages()[0].toStdString();
  EXPECT_TRUE(e.dlg.fake.Messages()[1].startsWith("The thumbnails cannot be made")) << e.dlg.fake.Messages()[1].toStdString();
  EXPECT_TRUE(e.dlg.fake.Messages()[1].contains(e.tmp.file("missing")));
  EXPECT_FALSE(Status(w).contains("Thumbnail HTML Gallery Created"));
}

namespace {

// A BMP header of a picture of the given size and no rows.
QByteArray BmpHeaderOnly(int w, int h) {
  QByteArray b(54, '\0');
  auto put32 = [&b](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, quint32(w));
  put32(22, quint32(h));
  b[26] = 1;
  b[28] = 24;
  return b;
}

// The wizard with the real thumbnail form.
struct RealThumbs : Env {
  RealThumbs() {
    SetThumbnailRunner({});
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    EXPECT_TRUE(img.save(project.WorkingDir + "a.jpg", "JPG"));
    project.ProjectFileName = tmp.file("work/show.mqp");
  }
};

}  // namespace

// Files of the export that cannot be written are each told in the log, and
// the export ends saying it is incomplete, for every kind of page.
TEST(WzExportToHTML, FilesThatCannotBeWrittenAreToldAndTheExportIsIncomplete) {
  RealThumbs e;
  TfrmWzExportToHTML w(e.project);
  w.feOutput->setText("index.html");
  w.txtSub->setText("images");
  w.txtSubThumbs->setText("thumbs");
  for (int type = 0; type <= 6; ++type) {
    SCOPED_TRACE(type);
    // A folder of its own for each kind (a page an earlier export wrote would
    // be asked about). Plain files stand where the picture and thumbnail
    // folders go (a folder where a picture goes is never replaced: the
    // picture takes a name beside it).
    const QString out = e.tmp.file(QStringLiteral("out%1").arg(type));
    ASSERT_TRUE(WriteFile(out + "/images", "a file"));
    ASSERT_TRUE(WriteFile(out + "/thumbs", "a file"));
    w.deOutput->setText(out);
    w.cboType->setCurrentIndex(type);
    QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
    const QStringList status = Status(w);
    auto told = [&](const QString& start) {
      return std::any_of(status.begin(), status.end(), [&](const QString& l) { return l.startsWith(start); });
    };
    EXPECT_TRUE(told("Cannot copy a.jpg to " + out + "/images/a.jpg: ")) << status.join('\n').toStdString();
    const bool thumbnails = type != 1;  // the linked gallery makes none
    if (thumbnails) EXPECT_TRUE(told("The thumbnails were not all made: ")) << status.join('\n').toStdString();
    EXPECT_EQ(status.last(), QStringLiteral("The export is incomplete: %1 of its files could not be written")
                                 .arg(thumbnails ? 2 : 1));
    EXPECT_FALSE(status.contains(CompletionMessage(type)));
  }
  EXPECT_TRUE(e.dlg.fake.Messages().isEmpty());
}

// A picture the thumbnail form leaves out (here one refused for its size)
// is told in the export's log with its reason.
TEST(WzExportToHTML, APictureLeftOutOfTheThumbnailsIsToldWithItsReason) {
  RealThumbs e;
  ASSERT_TRUE(WriteFile(e.project.WorkingDir + "panorama.bmp", BmpHeaderOnly(30000, 4000)));
  e.project.Slides.push_back({"panorama.bmp", "Wide"});
  TfrmWzExportToHTML w(e.project);
  w.deOutput->setText(e.tmp.file("out"));
  w.feOutput->setText("index.html");
  w.cboType->setCurrentIndex(0);
  QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
  const QStringList status = Status(w);
  const auto line = std::find_if(status.begin(), status.end(),
                                 [](const QString& l) { return l.startsWith("panorama.bmp: "); });
  ASSERT_NE(line, status.end()) << status.join('\n').toStdString();
  EXPECT_TRUE(line->contains("30000 x 4000")) << line->toStdString();
  EXPECT_EQ(status.last(), "The export is incomplete: 1 of its files could not be written");
  EXPECT_TRUE(QFileInfo::exists(e.tmp.file("out/") + w.txtThumbPrefix->text() + "a.jpg"));
}

// Under a file-size limit, every copy and thumbnail cut short is told with
// its reason, and the export ends saying it is incomplete, never that it was
// created; for every kind of page.
TEST(WzExportToHTML, UnderAFileSizeLimitEachFileCutShortIsToldAndTheExportIsIncomplete) {
  RealThumbs e;
  // Noise compresses badly: the picture (75 KB) and its thumbnail (8 KB)
  // both pass the limit, while the pages (4 KB at most) and the other
  // picture and its thumbnail stay below it.
  ASSERT_TRUE(NoisePicture(160, 160).save(e.project.WorkingDir + "noise.bmp", "BMP"));
  e.project.Slides.push_back({"noise.bmp", "Noise"});
  TfrmWzExportToHTML w(e.project);
  w.feOutput->setText("index.html");
  w.txtSub->setText("images");
  w.txtSubThumbs->setText("thumbs");
  for (int type = 0; type <= 6; ++type) {
    SCOPED_TRACE(type);
    const QString out = e.tmp.file(QStringLiteral("out%1").arg(type));
    ASSERT_TRUE(QDir().mkpath(out));
    w.deOutput->setText(out);
    w.cboType->setCurrentIndex(type);
    WithFileSizeLimit(6000, [&] { QTest::mouseClick(w.btnGenerate, Qt::LeftButton); });
    const QStringList status = Status(w);
    const QString all = status.join('\n');
    // Each failure once, with the system's reason.
    EXPECT_TRUE(status.contains("Cannot copy noise.bmp to " + out + "/images/noise.bmp: File too large"))
        << all.toStdString();
    const bool thumbnails = type != 1;  // the linked gallery makes none
    if (thumbnails)
      EXPECT_TRUE(status.contains("The thumbnails were not all made: " + out + "/thumbs/" + w.txtThumbPrefix->text() +
                                  "noise.jpg: File too large"))
          << all.toStdString();
    EXPECT_EQ(status.last(), QStringLiteral("The export is incomplete: %1 of its files could not be written")
                                 .arg(thumbnails ? 2 : 1));
    EXPECT_FALSE(status.contains(CompletionMessage(type)));
    for (const QString& l : status) EXPECT_FALSE(l.contains("Created")) << l.toStdString();
    EXPECT_TRUE(QFileInfo(out + "/images/a.jpg").isFile()) << "a file within the limit is copied";
  }
  EXPECT_TRUE(e.dlg.fake.Messages().isEmpty()) << e.dlg.fake.Messages().join('\n').toStdString();
}

// The output folder holds the user's own page of the typed name. Kept (No),
// the export writes its page as "index (2).html", and Preview opens that one,
// never the user's page; replaced (Yes), Preview opens the typed name. Every
// page type.
TEST(WzExportToHTML, PreviewOpensThePageThatWasWritten) {
  for (int type = 0; type < 7; ++type) {
    for (const bool keep : {true, false}) {
      SCOPED_TRACE(QStringLiteral("type %1, %2").arg(type).arg(keep ? "kept" : "replaced").toStdString());
      Env e;
      e.project.ProjectFileName = e.tmp.file("show.mqp");  // the linked gallery needs one
      WriteFile(e.tmp.file("out/index.html"), "<p>the user's page</p>");
      e.dlg.fake.messageAnswers = {keep ? MsgResult::No : MsgResult::Yes};
      TfrmWzExportToHTML w(e.project);
      w.cboType->setCurrentIndex(type);
      w.deOutput->setText(e.tmp.file("out"));
      w.feOutput->setText("index.html");
      QTest::mouseClick(w.btnGenerate, Qt::LeftButton);
      ASSERT_EQ(e.dlg.fake.Messages().size(), 1) << e.dlg.fake.Messages().join("\n").toStdString();
      const QString written = e.tmp.file(keep ? "out/index (2).html" : "out/index.html");
      ASSERT_TRUE(QFileInfo::exists(written));
      EXPECT_EQ(ReadFile(e.tmp.file("out/index.html")) == "<p>the user's page</p>", keep);
      ScopedRecordingLauncher launch;
      QTest::mouseClick(w.btnPreview, Qt::LeftButton);
      ASSERT_EQ(launch.fake.calls.size(), 1u);
      EXPECT_EQ(launch.fake.calls[0].target, written);
      // Another name typed afterwards is that name's page.
      WriteFile(e.tmp.file("out/other.html"), "<p>another</p>");
      w.feOutput->setText("other.html");
      QTest::mouseClick(w.btnPreview, Qt::LeftButton);
      ASSERT_EQ(launch.fake.calls.size(), 2u);
      EXPECT_EQ(launch.fake.calls[1].target, e.tmp.file("out/other.html"));
    }
  }
}
