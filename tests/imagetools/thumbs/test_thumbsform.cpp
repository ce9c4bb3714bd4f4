#include "imagetools/thumbs/uThumbs.h"

#include "imagetools/OrImage.h"
#include "platform/Dialogs.h"
#include "platform/GradProgress.h"
#include "shell/MovraProject.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace mq;
using mqtest::TempFolder;

namespace {

QImage Filled(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

QString PillowInfo(const QString& file) {
  auto r = mqtest::RunPython(
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nprint(im.format, im.size[0], im.size[1])\n",
      {file});
  return QString::fromUtf8(r.out).trimmed();
}

// A project whose working folder holds a few slides.
struct Project {
  TempFolder tmp;
  TMovraProject project;
  explicit Project(const std::vector<std::pair<QString, QImage>>& pictures, const QStringList& others = {}) {
    project.WorkingDir = tmp.file("work/");
    QDir().mkpath(project.WorkingDir);
    std::vector<TSlideRec> rows;
    for (const auto& [name, img] : pictures) {
      EXPECT_TRUE(img.save(project.WorkingDir + name, name.endsWith(".JP") ? "JPG" : nullptr)) << name.toStdString();
      rows.push_back(TSlideRec{name, {}});
    }
    for (const QString& name : others) {
      mqtest::WriteFile(project.WorkingDir + name, "not a picture");
      rows.push_back(TSlideRec{name, {}});
    }
    project.Slides.SetRows(rows);
  }
};

}  // namespace

TEST(ThumbsForm, StartsWithTheFormsDefaults) {
  TfrmThumbs f(nullptr);
  EXPECT_EQ(f.windowTitle(), "Thumbnail Export");
  for (const char* name : {"txtFolder", "Button1", "rdoStyle", "seWidth", "seHeight", "txtPrefix", "cboOutStyle",
                           "btnColor", "chkProp", "btnGo", "imgThumbs", "pbar"})
    EXPECT_NE(f.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(f.txtFolder->text(), "");
  EXPECT_EQ(f.rdoStyle->Count(), 11);
  EXPECT_EQ(f.rdoStyle->ItemIndex(), 4);
  EXPECT_EQ(f.seWidth->value(), 150);
  EXPECT_EQ(f.seHeight->value(), 150);
  f.seWidth->setValue(5000);  // no limits
  EXPECT_EQ(f.seWidth->value(), 5000);
  EXPECT_EQ(f.txtPrefix->text(), "tn_");
  EXPECT_EQ(f.cboOutStyle->count(), 4);
  EXPECT_EQ(f.cboOutStyle->currentText(), "JPG Files");
  EXPECT_EQ(f.btnColor->Color(), clBlack);
  EXPECT_TRUE(f.chkProp->isChecked());
  EXPECT_EQ(f.btnGo->text(), "&Create thumbnails using options now");
  EXPECT_TRUE(f.imgThumbs->Stretch());
  EXPECT_TRUE(f.imgThumbs->Center());
  EXPECT_EQ(f.pbar->StartColor(), clNavy);
  EXPECT_EQ(f.pbar->EndColor(), clWhite);
  EXPECT_FALSE(f.Busy);
}

TEST(ThumbsForm, ACallerSetsTheControlsAndRunsGoAsTheWebExportDoes) {
  Project p({{"Beach.PNG", Filled(300, 200, qRgb(255, 0, 0))}, {"odd.JP", Filled(50, 100, qRgb(0, 255, 0))}},
            {"song.mid", "notes.txt"});
  TfrmThumbs f(&p.project);
  f.show();
  const QString out = p.tmp.file("site/thumbs");  // missing, no trailing slash
  f.txtFolder->setText(out);
  f.cboOutStyle->setCurrentIndex(1);
  f.rdoStyle->SetItemIndex(3);
  f.btnColor->SetColor(clRed);
  f.txtPrefix->setText("t_");
  f.seWidth->setValue(100);
  f.seHeight->setValue(80);
  f.chkProp->setChecked(true);

  const TOptRec opt = f.GatherOptions();
  EXPECT_EQ(opt.Folder, out);
  EXPECT_EQ(opt.Prefix, "t_");
  EXPECT_EQ(opt.Style, 3);
  EXPECT_EQ(opt.OutputType, 1);
  EXPECT_EQ(opt.Width, 100);
  EXPECT_EQ(opt.Height, 80);
  EXPECT_EQ(opt.EffectColor, clRed);
  EXPECT_TRUE(opt.Proportional);
  EXPECT_EQ(opt.Files, QStringList({p.project.WorkingDir + "Beach.PNG", p.project.WorkingDir + "odd.JP"}));

  f.Busy = true;
  f.btnGoClick();
  EXPECT_FALSE(f.Busy);
  EXPECT_EQ(PillowInfo(out + "/t_Beach.png"), "PNG 100 66");
  // ".JP" passes the slide test but no picture class reads it: no thumbnail.
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList({"t_Beach.png"}));
  EXPECT_TRUE(f.imgThumbs->Picture().isNull());  // the preview is emptied at the end
  EXPECT_EQ(f.pbar->Position(), 0);
}

TEST(ThumbsForm, NoChosenStyleIsPlainAndAProjectWithoutPicturesWritesNothing) {
  Project p({{"a.bmp", Filled(20, 20, qRgb(1, 2, 3))}});
  TfrmThumbs f(&p.project);
  f.txtFolder->setText(p.tmp.file("out/"));
  f.rdoStyle->SetItemIndex(-1);
  EXPECT_EQ(f.rdoStyle->ItemIndex(), -1);
  f.cboOutStyle->setCurrentIndex(3);
  f.btnGoClick();
  EXPECT_EQ(PillowInfo(p.tmp.file("out/tn_a.bmp")), "BMP 150 150");
  const QImage thumb(p.tmp.file("out/tn_a.bmp"));
  EXPECT_EQ(thumb.pixel(75, 75), qRgb(1, 2, 3));

  Project none({}, {"song.mid"});
  TfrmThumbs g(&none.project);
  g.txtFolder->setText(none.tmp.file("empty"));
  g.Busy = true;
  g.btnGoClick();
  EXPECT_FALSE(g.Busy);
  EXPECT_FALSE(QFileInfo::exists(none.tmp.file("empty")));
  EXPECT_TRUE(g.imgThumbs->Picture().isNull());
}

TEST(ThumbsForm, AFailedRunPropagatesToACallerAndShowsAnErrorForTheButton) {
  Project p({{"a.png", Filled(20, 20, qRgb(1, 2, 3))}});
  ASSERT_TRUE(mqtest::WriteFile(p.tmp.file("blocker"), "x"));
  TfrmThumbs f(&p.project);
  f.txtFolder->setText(p.tmp.file("blocker/out"));
  f.Busy = true;
  EXPECT_THROW(f.btnGoClick(), std::exception);
  EXPECT_TRUE(f.Busy);  // left for the caller to clear

  ScopedFakeDialogs dlg;
  f.show();
  QTest::mouseClick(f.btnGo, Qt::LeftButton);
  ASSERT_EQ(dlg.fake.calls.size(), 1u);
  EXPECT_TRUE(dlg.fake.calls[0].text.contains("blocker")) << dlg.fake.calls[0].text.toStdString();
}

// Under a file-size limit (ulimit -f) the thumbnail that cannot be written
// is named with the system's reason, and the box says the export is
// incomplete; the thumbnail within the limit stays.
TEST(ThumbsForm, UnderAFileSizeLimitTheThumbnailCutShortIsToldAndTheExportIsIncomplete) {
  Project p({{"a.png", Filled(20, 20, qRgb(1, 2, 3))}, {"noise.png", mqtest::NoisePicture(160, 160)}});
  ScopedFakeDialogs dlg;
  TfrmThumbs f(&p.project);
  f.txtFolder->setText(p.tmp.file("out"));
  f.show();
  // The noise thumbnail takes some 8 KB, the other under 1 KB.
  mqtest::WithFileSizeLimit(6000, [&] { QTest::mouseClick(f.btnGo, Qt::LeftButton); });
  ASSERT_EQ(dlg.fake.calls.size(), 1u);
  const QString text = dlg.fake.calls[0].text;
  const QString out = p.tmp.file("out/") + f.txtPrefix->text();
  EXPECT_TRUE(text.startsWith("The thumbnail export is incomplete: ")) << text.toStdString();
  EXPECT_TRUE(text.contains(out + "noise.jpg")) << text.toStdString();
  EXPECT_TRUE(text.contains("File too large")) << text.toStdString();
  EXPECT_EQ(PillowInfo(out + "a.jpg").section(' ', 0, 0), "JPEG");
  EXPECT_FALSE(QFileInfo::exists(out + "noise.jpg"));
}

TEST(ThumbsForm, BrowseStartsAtTheTypedFolderAndCancelKeepsIt) {
  ScopedFakeDialogs dlg;
  TfrmThumbs f(nullptr);
  f.txtFolder->setText("/typed");
  dlg.fake.folderAnswers = {"/chosen", QString()};
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  EXPECT_EQ(f.txtFolder->text(), "/chosen");
  ASSERT_EQ(dlg.fake.calls.size(), 1u);
  EXPECT_EQ(dlg.fake.calls[0].kind, "folder");
  f.Button1Click();
  EXPECT_EQ(f.txtFolder->text(), "/chosen");
  // The colour button picks through the platform's colour dialog.
  dlg.fake.colorAnswers = {QColor(0, 0, 255)};
  QTest::mouseClick(f.btnColor, Qt::LeftButton);
  EXPECT_EQ(f.btnColor->Color(), clBlue);
}

// Cancel, Escape and the window's close button stop a run: the run ends as
// cancelled, no error is shown, and the form closes once the run is over.
// Idle, Cancel closes the form. Pictures left out are told in one box, also
// when the run ends cancelled.
TEST(ThumbsForm, CancelEscapeAndCloseStopTheRun) {
  Project p({{"a.png", Filled(20, 20, qRgb(1, 2, 3))}, {"b.png", Filled(20, 20, qRgb(4, 5, 6))}}, {"c.jpg"});
  const std::vector<std::pair<const char*, std::function<void(TfrmThumbs&)>>> stops = {
      {"Cancel", [](TfrmThumbs& f) { QTest::mouseClick(f.btnCancel, Qt::LeftButton); }},
      {"Escape", [](TfrmThumbs& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
      {"close button", [](TfrmThumbs& f) { f.close(); }},
  };
  // The stop comes with the first window messages the run lets through, or
  // once every picture has been handed to the form. Which pictures a run has
  // started when an early stop comes depends on the cores free, so only the
  // late stop knows that c.jpg was reached.
  for (const bool late : {false, true})
    for (const auto& [name, stop] : stops) {
      SCOPED_TRACE(std::string(name) + (late ? ", late" : ", early"));
      ScopedFakeDialogs dlg;
      TfrmThumbs f(&p.project);
      // A folder of its own each time: thumbnails an earlier run left would be
      // asked about.
      f.txtFolder->setText(p.tmp.file(QStringLiteral("out-%1-%2").arg(QString::fromLatin1(name)).arg(late)));
      f.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, &f, [&f, &poll, late, stop = stop] {
        if (late && f.pbar->Position() < 2) return;
        poll.stop();
        stop(f);
      });
      poll.start(0);
      f.Busy = true;
      EXPECT_THROW(f.btnGoClick(), EThumbsCancelled);
      EXPECT_FALSE(f.isVisible());
      EXPECT_TRUE(f.Busy);
      // c.jpg is no picture: told, the one box of the run.
      ASSERT_LE(dlg.fake.calls.size(), 1u);
      if (late) ASSERT_EQ(dlg.fake.calls.size(), 1u);
      if (!dlg.fake.calls.empty())
        EXPECT_TRUE(dlg.fake.calls[0].text.contains("c.jpg: ")) << dlg.fake.calls[0].text.toStdString();
    }
  TfrmThumbs idle(&p.project);
  idle.show();
  QTest::mouseClick(idle.btnCancel, Qt::LeftButton);
  EXPECT_FALSE(idle.isVisible());
}
