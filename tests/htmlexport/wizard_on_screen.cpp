// The export wizard on a real display, for the system tests: it opens on the
// page given and, once the window is on screen, prints one line of JSON that
// tells where every radio button and check box of that page lies (in the
// window's client coordinates) and what it asks for:
//
//   wizard_on_screen PAGE [SLIDES]
//
//   {"window": [x, y, w, h], "buttons": [{"name", "text", "rect": [x, y, w, h],
//    "hint": [w, h], "contents": [x, y, w, h], "advance": N, "visible": bool}]}
//
// It also lists the page's labels and push buttons ("others": text, rect,
// hint, visible). "contents" is the part of the button its style gives the caption, and
// "advance" the caption's width in the button's font, so a test can find the
// caption's pixels on a screenshot and tell whether it is whole. The program
// runs until it is ended.
//
// With SLIDES, the project holds that many small text slides in a folder of
// its own, and the wizard is set to write the thumbnail gallery to "out/index.html"
// there; the line then also gives "page" (that file's path), and the places
// of the status list ("status"), its vertical scroll bar ("scrollbar") and
// the progress bar ("bar").
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>

#include "htmlexport/uWzExportToHTML.h"
#include "platform/GradProgress.h"

using namespace mq;

namespace {

QJsonArray Rect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QJsonObject Describe(QAbstractButton* b, QWidget* window) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
  const QRect contents =
      b->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt, b);
  const QPoint origin = b->mapTo(window, QPoint(0, 0));
  QJsonObject o;
  o["name"] = b->objectName();
  o["text"] = b->text();
  o["rect"] = Rect(QRect(origin, b->size()));
  o["hint"] = QJsonArray{b->sizeHint().width(), b->sizeHint().height()};
  o["contents"] = Rect(contents.translated(origin));
  o["advance"] = b->fontMetrics().horizontalAdvance(b->text());
  o["visible"] = b->isVisible();
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: wizard_on_screen PAGE [SLIDES]\n");
    return 2;
  }
  TWizardProject project;
  project.WorkingDir = QDir::tempPath() + u'/';
  QTemporaryDir folder;
  const int slides = argc == 3 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
  if (argc == 3) {
    project.WorkingDir = folder.path() + u'/';
    for (int i = 0; i < slides; ++i) {
      const QString name = QStringLiteral("slide%1.txt").arg(i);
      QFile f(project.WorkingDir + name);
      if (f.open(QIODevice::WriteOnly)) f.write("text");
      project.Slides.push_back({name, name});
    }
  }
  TfrmWzExportToHTML w(project);
  const QString page = project.WorkingDir + QStringLiteral("out/index.html");
  if (argc == 3) {
    w.deOutput->setText(project.WorkingDir + QStringLiteral("out"));
    w.feOutput->setText(page);
    w.cboType->setCurrentIndex(0);
  }
  w.nbWizard->setCurrentIndex(QString::fromLocal8Bit(argv[1]).toInt());
  w.show();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!w.windowHandle() || !w.windowHandle()->isExposed()) return;
    poll.stop();
    QJsonArray buttons, others;
    for (QWidget* c : w.nbWizard->currentWidget()->findChildren<QWidget*>()) {
      auto* b = qobject_cast<QAbstractButton*>(c);
      if (b && (qobject_cast<QRadioButton*>(b) || b->inherits("QCheckBox"))) {
        buttons.append(Describe(b, &w));
      } else if (b || qobject_cast<QLabel*>(c)) {
        QJsonObject o;
        o["text"] = b ? b->text() : qobject_cast<QLabel*>(c)->text();
        o["rect"] = Rect(QRect(c->mapTo(&w, QPoint(0, 0)), c->size()));
        // A label that wraps its words asks for the height of its lines at
        // the width it has.
        const auto* l = qobject_cast<QLabel*>(c);
        const QSize hint = l && l->wordWrap() ? QSize(c->width(), c->heightForWidth(c->width())) : c->sizeHint();
        o["hint"] = QJsonArray{hint.width(), hint.height()};
        o["visible"] = c->isVisible();
        others.append(o);
      }
    }
    QJsonObject out;
    out["window"] = Rect(w.rect());
    out["buttons"] = buttons;
    out["others"] = others;  // labels and push buttons: text, rect, hint, visible
    if (argc == 3) {
      out["page"] = page;
      out["status"] = Rect(QRect(w.lbStatus->mapTo(&w, QPoint(0, 0)), w.lbStatus->size()));
      QScrollBar* bar = w.lbStatus->verticalScrollBar();
      out["scrollbar"] = Rect(QRect(bar->mapTo(&w, QPoint(0, 0)), bar->size()));
      out["bar"] = Rect(QRect(w.pbar->mapTo(&w, QPoint(0, 0)), w.pbar->size()));
    }
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
  });
  poll.start(50);
  return app.exec();
}
