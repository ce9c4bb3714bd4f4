// Writes every page kind of the web export for the browser test, the way an
// author makes them: a project in the main window whose captions and file
// names carry markup, quotes, "&", "#", "%27", blanks and non-ASCII letters
// (and one row names its file in another case than the disk),
// exported through the wizard with the real thumbnail form.
//
//   make_pages OUTPUT_ROOT
//
// Each kind lands in OUTPUT_ROOT/type<N>/ with its page "index.html"; the
// random show of a project without slides in OUTPUT_ROOT/empty6/; a
// thumbnail gallery and a random show whose subfolders were given with "\\"
// in OUTPUT_ROOT/backslash0/ and OUTPUT_ROOT/backslash6/; a thumbnail and a
// linked gallery of slides whose names collide in OUTPUT_ROOT/names0/ and
// OUTPUT_ROOT/names1/. The slide list (file name, caption, width, height) is
// written to OUTPUT_ROOT/slides.tsv, the colliding slides (file name, colour
// as "r,g,b") to OUTPUT_ROOT/names.tsv, so the browser test knows what to
// expect.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "htmlexport/uWzExportToHTML.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "shell/uMovra.h"

using namespace mq;

namespace {

struct Slide {
  const char* file;  // as on disk
  const char* caption;
  int w, h;
  const char* row = nullptr;  // the slide list's name for it, when it differs in case
};

const Slide kSlides[] = {
    {"a%27);alert(document.domain);(%27.jpg", "<script>alert(1)</script>", 320, 240},
    {"Night sky #1.jpg", "Caf\xc3\xa9 na\xc3\xafve \xe2\x80\x94 \"quoted\" & 'single'", 400, 300},
    {"<script>alert(1)<%2Fscript> & \"x\".png", "#1 %27 \xc3\xa9t\xc3\xa9", 300, 200},
    {"wide \xc3\xa9 800.png", "", 800, 600},
    {"it's 'odd'.png", "\xc3\xa9 <b onmouseover=alert(1)>bold</b>", 360, 270},
    {"Shore LINE.PNG", "", 240, 180, "shore line.png"},
};

bool MakePicture(const QString& path, int w, int h, int i) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor::fromHsv((i * 67) % 360, 160, 220));
  QPainter p(&img);
  p.setPen(Qt::black);
  p.drawRect(0, 0, w - 1, h - 1);
  p.drawLine(0, 0, w - 1, h - 1);
  p.end();
  return img.save(path);
}

// Opens the wizard from the main window, fills it in as the author would and
// presses Generate; returns the status lines.
// The two subfolders are typed as given; null ones keep what the wizard read
// from the project's settings file.
QStringList Export(TfrmMovra& f, int type, const QString& out, const QString& css,
                   const QString& imageSub = QString::fromUtf8("full size \xc3\xa9"),
                   const QString& thumbSub = QStringLiteral("thumbs #1")) {
  QStringList status;
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<TfrmWzExportToHTML*>(QApplication::activeModalWidget());
    if (!w) return;
    w->cboType->setCurrentIndex(type);
    w->deOutput->setText(out);
    w->feOutput->setText(out + "/index.html");
    if (!imageSub.isNull()) w->txtSub->setText(imageSub);
    if (!thumbSub.isNull()) w->txtSubThumbs->setText(thumbSub);
    w->txtThumbPrefix->setText(QStringLiteral("tn_"));
    w->seWidth->setValue(120);
    w->seHeight->setValue(90);
    w->seColCount->setValue(3);
    w->cboBGColor->setEditText(QStringLiteral("Lightyellow"));
    w->cboForeColor->setEditText(QStringLiteral("Navy"));
    w->txtHeading->setText(QString::fromUtf8("Our <i>holiday</i> \xc3\xa9t\xc3\xa9"));
    w->feCSS->setText(css);
    w->btnGenerate->click();
    for (int i = 0; i < w->lbStatus->count(); ++i) status << w->lbStatus->item(i)->text();
    w->Button5->click();
  });
  f.btnCompileHTMLClick();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pages OUTPUT_ROOT\n");
    return 2;
  }
  const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(root);
  ScopedFakeDialogs dialogs;
  ScopedRecordingLauncher launcher;
  QTemporaryDir src;
  if (!src.isValid()) return 1;

  TfrmMovra f;
  f.FormCreate({});
  QFile list(root + "/slides.tsv");
  if (!list.open(QIODevice::WriteOnly)) return 1;
  int i = 0;
  for (const Slide& s : kSlides) {
    const QString name = QString::fromUtf8(s.file);
    if (!MakePicture(src.path() + "/" + name, s.w, s.h, i)) {
      std::fprintf(stderr, "cannot write %s\n", s.file);
      return 1;
    }
    f.FileDropper1Drop(src.path() + "/" + name);
    TSlideRec row = f.Rows().back();
    row.Fields[sfCaption] = QString::fromUtf8(s.caption);
    if (s.row) row.FileName = QString::fromUtf8(s.row);
    f.SetRow(int(f.Rows().size()) - 1, row);
    list.write(QByteArray(s.file) + '\t' + s.caption + '\t' + QByteArray::number(s.w) + '\t' +
               QByteArray::number(s.h) + '\n');
    ++i;
  }
  list.close();
  // The linked gallery needs a saved project; its show options fill the index.
  f.ProjectFileName = root + "/show.mqp";
  QFile opts(f.WorkingDir + "project.ini");
  if (!opts.open(QIODevice::WriteOnly)) return 1;
  opts.write("[H]\r\nHeading=Site \xc3\xa9t\xc3\xa9\r\n[O]\r\nBookTitle=Book \xc3\xa9\r\nCaption=Show caption\r\n"
             "BookAuthor=Ann\r\nOwnerWebSite=index.html\r\n");
  opts.close();

  // A stylesheet whose name needs encoding as well.
  const QString css = src.path() + QString::fromUtf8("/site #1 \xc3\xa9.css");
  QFile sheet(css);
  if (!sheet.open(QIODevice::WriteOnly)) return 1;
  sheet.write("h1, h2 { font-family: sans-serif; }\n");
  sheet.close();

  int failures = 0;
  for (int type = 0; type < 7; ++type) {
    const QString out = root + QStringLiteral("/type%1").arg(type);
    const QStringList status = Export(f, type, out, css);
    std::printf("type %d: %s\n", type, status.join(" | ").toUtf8().constData());
    if (!QFile::exists(out + "/index.html")) ++failures;
  }
  // Subfolders given with "\\": typed into the wizard (a thumbnail gallery),
  // and stored in the settings file by the original platform (a random show,
  // whose pictures stand in script arrays).
  {
    const QString out = root + QStringLiteral("/backslash0");
    const QStringList status =
        Export(f, 0, out, css, QString::fromUtf8("pics\\full size \xc3\xa9"), QStringLiteral("pics\\thumbs #1"));
    std::printf("backslash0: %s\n", status.join(" | ").toUtf8().constData());
    if (!QFile::exists(out + "/index.html")) ++failures;
  }
  {
    QFile settings(f.WorkingDir + "HTMLExport.ini");
    if (!settings.open(QIODevice::WriteOnly)) return 1;
    settings.write("[H]\r\nImageSub=pics\\full\\\r\nThumbSub=pics\\small\r\nThumbPrefix=tn_\r\nType=6\r\n");
    settings.close();
    const QString out = root + QStringLiteral("/backslash6");
    const QStringList status = Export(f, 6, out, css, QString(), QString());
    std::printf("backslash6: %s\n", status.join(" | ").toUtf8().constData());
    if (!QFile::exists(out + "/index.html")) ++failures;
  }
  // The random show of a project without slides.
  f.SetRows({});
  Export(f, 6, root + "/empty6", css);
  if (!QFile::exists(root + "/empty6/index.html")) ++failures;
  // Slides of one stem with other extensions, of one name in other capitals
  // (from two cards) and with blanks, each in a colour of its own: a linked
  // gallery and a thumbnail gallery of them. Their names and colours go to
  // OUTPUT_ROOT/names.tsv.
  {
    const struct {
      const char* file;
      QColor colour;
    } named[] = {{"card1/a.jpg", Qt::red},
                 {"card1/a.png", Qt::green},
                 {"card2/A.jpg", Qt::blue},
                 {"card1/my pic.png", Qt::yellow},
                 {"card1/my pic.jpg", Qt::magenta}};
    QFile names(root + "/names.tsv");
    if (!names.open(QIODevice::WriteOnly)) return 1;
    for (const auto& n : named) {
      const QString path = src.path() + "/" + QString::fromUtf8(n.file);
      QDir().mkpath(QFileInfo(path).absolutePath());
      QImage img(160, 120, QImage::Format_RGB32);
      img.fill(n.colour);
      if (!img.save(path, nullptr, 95)) return 1;
      f.FileDropper1Drop(path);
      // The row's name: A.jpg enters as "A (2).jpg".
      names.write(f.Rows().back().FileName.toUtf8() + '\t' + QByteArray::number(n.colour.red()) + ',' +
                  QByteArray::number(n.colour.green()) + ',' + QByteArray::number(n.colour.blue()) + '\n');
    }
    names.close();
    for (int type : {0, 1}) {
      const QString out = root + QStringLiteral("/names%1").arg(type);
      const QStringList status = Export(f, type, out, css, QStringLiteral("full size"), QStringLiteral("thumbs"));
      std::printf("names%d: %s\n", type, status.join(" | ").toUtf8().constData());
      if (!QFile::exists(out + "/index.html")) ++failures;
    }
  }
  f.SetModified(false);
  f.Shutdown();
  return failures ? 1 : 0;
}
