// The export wizard opened from the main window, with the real thumbnail form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QFileInfo>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "htmlexport/ReferenceReader.h"
#include "htmlexport/uWzExportToHTML.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "shell/uMovra.h"
#include "support/TestSupport.h"

using namespace mq;
using namespace mqtest;

TEST(HtmlExportShell, WizardFromTheMainWindowMakesThumbnailsAndThePage) {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  TempFolder src;
  QImage img(120, 90, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(src.file("Beach.png")));
  WriteFile(src.file("intro.wav"), "RIFF");
  TfrmMovra f;
  f.FormCreate({});
  f.FileDropper1Drop(src.file("Beach.png"));
  f.FileDropper1Drop(src.file("intro.wav"));
  ASSERT_EQ(f.Rows().size(), 2u);
  f.SetModified(false);
  const QString out = src.file("site");
  QStringList status;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<TfrmWzExportToHTML*>(QApplication::activeModalWidget());
    if (!w) return;
    seen = true;
    w->deOutput->setText(out);
    w->feOutput->setText(out + "/index.html");
    w->txtSubThumbs->setText("thumbs");
    w->txtSub->setText("images");
    w->seWidth->setValue(40);
    w->seHeight->setValue(30);
    w->cboType->setCurrentIndex(6);  // exact-size thumbnails
    QTest::mouseClick(w->btnGenerate, Qt::LeftButton);
    for (int i = 0; i < w->lbStatus->count(); ++i) status << w->lbStatus->item(i)->text();
    QTest::mouseClick(w->Button5, Qt::LeftButton);
  });
  f.btnCompileHTMLClick();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(f.Modified);
  EXPECT_EQ(status.last(), "DHTML Transition Show Created");
  QImageReader thumb(out + "/thumbs/tn_Beach.jpg");
  EXPECT_EQ(thumb.format(), "jpeg");
  EXPECT_EQ(thumb.size(), QSize(40, 30));
  EXPECT_FALSE(QFile::exists(out + "/thumbs/tn_intro.jpg"));  // only pictures get thumbnails
  EXPECT_TRUE(QFile::exists(out + "/images/intro.wav"));
  const QString page = QString::fromUtf8(ReadFile(out + "/index.html"));
  EXPECT_TRUE(page.contains("photos[0]=\"thumbs/tn_Beach.jpg\""));
  EXPECT_TRUE(page.contains("photoslink[1]=\"images/intro.wav\""));
  // A project without a file keeps no settings.
  EXPECT_FALSE(QFile::exists(f.WorkingDir + "HTMLExport.ini"));
  f.Shutdown();
}

TEST(HtmlExportShell, ARowNamingItsFileInAnotherCaseGetsItsThumbnailAndWorkingReferences) {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  TempFolder src;
  QImage img(64, 48, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(src.file("Sunset.png")));
  TfrmMovra f;
  f.FormCreate({});
  f.FileDropper1Drop(src.file("Sunset.png"));
  ASSERT_EQ(f.Rows().size(), 1u);
  // The row says "sunset.PNG" while the file in the project is "Sunset.png"
  // (an imported show or a project written elsewhere).
  TSlideRec row = f.Rows()[0];
  row.FileName = "sunset.PNG";
  f.SetRow(0, row);
  f.SetModified(false);
  const QString out = src.file("site");
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<TfrmWzExportToHTML*>(QApplication::activeModalWidget());
      if (!w) return;
      w->deOutput->setText(out);
      w->feOutput->setText("index.html");
      w->txtSubThumbs->setText("thumbs");
      w->txtSub->setText("images");
      w->cboType->setCurrentIndex(type);
      QTest::mouseClick(w->btnGenerate, Qt::LeftButton);
      QTest::mouseClick(w->Button5, Qt::LeftButton);
    });
    f.ProjectFileName = type == 1 ? src.file("show.mqp") : QString();  // the linked gallery wants a file
    f.btnCompileHTMLClick();
    // Every address the page holds names a file that is there, as written on disk.
    const QString page = QString::fromUtf8(ReadFile(out + "/index.html"));
    const QString shown = type == 0 ? page : QString::fromUtf8(ReadFile(out + "/Sunset.html"));
    QRegularExpression ref(R"re((?:href|src)="([^"#:]+)")re", QRegularExpression::CaseInsensitiveOption);
    int refs = 0;
    for (const QString& text : {page, shown})
      for (auto m = ref.globalMatch(text); m.hasNext();) {
        const QString r = QUrl::fromPercentEncoding(m.next().captured(1).toUtf8());
        if (r == "Unknown") continue;  // the web site of show options that name none
        EXPECT_TRUE(QFileInfo(out + "/" + r).isFile()) << r.toStdString();
        ++refs;
      }
    EXPECT_GE(refs, type == 0 ? 2 : 3);
    if (type == 0) {
      EXPECT_TRUE(QFileInfo(out + "/thumbs/tn_Sunset.jpg").isFile());
    }
  }
  f.ProjectFileName.clear();
  f.SetModified(false);
  f.Shutdown();
}

namespace {

// The mean colour of each picture file, read by PIL.
const char* kMeanColours = R"PY(
import sys, json
from PIL import Image, ImageStat
out = []
for path in sys.argv[1:]:
    with Image.open(path) as im:
        out.append([round(v) for v in ImageStat.Stat(im.convert("RGB")).mean])
print(json.dumps(out))
)PY";

}  // namespace

// Slides of one stem with other extensions (a.jpg, a.png), of one name in
// other capitals (a.jpg from one card, A.jpg from another) and with blanks,
// exported from the main window with the real thumbnail form: the pages'
// every picture, thumbnail and slide page, read by Python and opened with
// PIL, shows that slide's own colour.
TEST(HtmlExportShell, SlidesOfOneStemOrInOtherCapitalsKeepTheirOwnPicturesThumbnailsAndPages) {
  ScopedFakeDialogs dlg;
  ScopedRecordingLauncher launcher;
  TempFolder src;
  // A.jpg enters the project under a name of its own, since a show takes it
  // for a.jpg.
  const struct {
    const char* file;
    QColor colour;
    const char* row;
  } slides[] = {{"card1/a.jpg", Qt::red, "a.jpg"},
                {"card1/a.png", Qt::green, "a.png"},
                {"card2/A.jpg", Qt::blue, "A (2).jpg"},
                {"card1/my pic.png", Qt::yellow, "my pic.png"},
                {"card1/my pic.jpg", Qt::magenta, "my pic.jpg"}};
  TfrmMovra f;
  f.FormCreate({});
  for (const auto& s : slides) {
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(s.colour);
    QDir().mkpath(QFileInfo(src.file(s.file)).absolutePath());
    ASSERT_TRUE(img.save(src.file(s.file), nullptr, 95));
    f.FileDropper1Drop(src.file(s.file));
  }
  const int n = int(f.Rows().size());
  ASSERT_EQ(n, 5);
  f.SetModified(false);
  for (const int type : {0, 1, 6}) {
    SCOPED_TRACE(type);
    const QString out = src.file(QStringLiteral("site%1").arg(type));
    QStringList status;
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<TfrmWzExportToHTML*>(QApplication::activeModalWidget());
      if (!w) return;
      w->deOutput->setText(out);
      w->feOutput->setText("index.html");
      w->txtSubThumbs->setText("thumbs");
      w->txtSub->setText("full size");
      w->cboType->setCurrentIndex(type);
      QTest::mouseClick(w->btnGenerate, Qt::LeftButton);
      for (int i = 0; i < w->lbStatus->count(); ++i) status << w->lbStatus->item(i)->text();
      QTest::mouseClick(w->Button5, Qt::LeftButton);
    });
    f.ProjectFileName = type == 1 ? src.file("show.mqp") : QString();  // the linked gallery wants a file
    f.btnCompileHTMLClick();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), CompletionMessage(type));
    const ProcessResult refs = RunPython(kReferenceReader, {QString::number(type), out + "/index.html"});
    ASSERT_EQ(refs.exitCode, 0) << refs.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(refs.out).object();
    QStringList files = JsonStrings(o["pictures"]);
    ASSERT_EQ(files.size(), n) << refs.out.toStdString();
    if (type != 1) {
      ASSERT_EQ(JsonStrings(o["thumbs"]).size(), n);
      files << JsonStrings(o["thumbs"]);
    }
    const ProcessResult colours = RunPython(kMeanColours, files);
    ASSERT_EQ(colours.exitCode, 0) << colours.err.toStdString();
    const QJsonArray mean = QJsonDocument::fromJson(colours.out).array();
    ASSERT_EQ(mean.size(), files.size());
    for (int k = 0; k < files.size(); ++k) {
      // The colour of the slide of row k % n.
      const QString row = f.Rows()[size_t(k % n)].FileName;
      const QColor want = slides[k % n].colour;
      ASSERT_EQ(row, slides[k % n].row);
      const QJsonArray got = mean[k].toArray();
      SCOPED_TRACE(files[k].toStdString() + " for " + row.toStdString());
      EXPECT_NEAR(got[0].toInt(), want.red(), 24);
      EXPECT_NEAR(got[1].toInt(), want.green(), 24);
      EXPECT_NEAR(got[2].toInt(), want.blue(), 24);
    }
    if (type == 1) {
      const QStringList pages = JsonStrings(o["pages"]);
      ASSERT_EQ(pages.size(), n);
      EXPECT_EQ(QSet<QString>(pages.begin(), pages.end()).size(), n);
    }
  }
  f.ProjectFileName.clear();
  f.SetModified(false);
  f.Shutdown();
}
