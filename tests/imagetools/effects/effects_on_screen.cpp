// The Picture Effects dialog on a real display, for the system tests. It
// works on a picture of its own, and every recompute is held at its start
// until the file RELEASE exists, so a test can look at the dialog while a
// "long" recompute runs for as long as it needs:
//
//   effects_on_screen RELEASE
//   effects_on_screen RELEASE --viewer PICTURE
//
// The second form opens PICTURE in the image viewer and the dialog from the
// viewer's Picture Effects button, as the authoring program does; when the
// dialog has closed it prints {"viewer": "as loaded" | "changed"}: whether
// the viewer shows the picture as it was read from the file.
//
// Once the window is on screen it prints one line of JSON with the places
// of its parts in the window's client coordinates:
//
//   {"window": [x, y, w, h], "buttons": {"ButtonReset": [x, y, w, h], ...},
//    "bar": [x, y, w, h], "brightness": [x, y, w, h]}
//
// then {"picture": "changed"} once the shown picture has changed, and when
// the dialog closes, a line {"result": "accepted" | "rejected"}.
#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <thread>

#include "imagetools/OrImage.h"
#include "imagetools/effects/uEffects.h"
#include "imagetools/uImageView.h"

using namespace mq;

namespace {

QJsonArray Rect(QWidget* w, QWidget* window) {
  const QPoint o = w->mapTo(window, QPoint(0, 0));
  return {o.x(), o.y(), w->width(), w->height()};
}

void Print(const QJsonObject& o) {
  std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
  std::fflush(stdout);
}

// Shows the dialog on target, held and reported as the header says.
bool RunDialog(TOrImage* target, QWidget* parent, const QString& release) {
  TfrmEffects dlg(parent);
  dlg.Target = target;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!dlg.windowHandle() || !dlg.windowHandle()->isExposed()) return;
    poll.stop();
    target->SetEffectsStartHook([release] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (!QFileInfo::exists(release) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    QJsonObject buttons;
    for (QPushButton* b : {dlg.ButtonReset, dlg.ButtonOK, dlg.ButtonCancel, dlg.ButtonThumbnails})
      buttons[b->objectName()] = Rect(b, &dlg);
    QJsonObject out;
    out["window"] = QJsonArray{dlg.x(), dlg.y(), dlg.width(), dlg.height()};
    out["buttons"] = buttons;
    out["bar"] = Rect(dlg.pbEffects, &dlg);
    out["brightness"] = Rect(dlg.TrackBarBrightness, &dlg);
    Print(out);
  });
  poll.start(50);
  // Told once: the shown picture is no longer the one the dialog opened on.
  const QImage opened = target->Picture();
  QTimer change;
  QObject::connect(&change, &QTimer::timeout, [&] {
    if (target->Picture() == opened) return;
    change.stop();
    Print(QJsonObject{{"picture", "changed"}});
  });
  change.start(50);
  const int r = dlg.exec();
  target->SetEffectsStartHook({});
  Print(QJsonObject{{"result", r == QDialog::Accepted ? "accepted" : "rejected"}});
  return r == QDialog::Accepted;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2 && !(argc == 4 && QByteArray(argv[2]) == "--viewer")) {
    std::fprintf(stderr, "usage: effects_on_screen RELEASE [--viewer PICTURE]\n");
    return 2;
  }
  const QString release = QString::fromLocal8Bit(argv[1]);
  if (argc == 4) {
    // The authoring program's runner: the viewer restores its picture when
    // the dialog is not accepted.
    SetPictureEffectsRunner([release](TOrImage* image, QWidget* parent) { return RunDialog(image, parent, release); });
    TfrmImageView viewer;
    viewer.LoadImageFile(QString::fromLocal8Bit(argv[3]));
    const QImage loaded = viewer.imgPreview->Picture();
    QTimer::singleShot(0, &viewer, [&] {
      viewer.btnEffects->click();
      Print(QJsonObject{{"viewer", viewer.imgPreview->Picture() == loaded ? "as loaded" : "changed"}});
      viewer.close();
    });
    viewer.exec();
    return 0;
  }
  QImage picture(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, 120));
  TOrImage image;
  image.SetPictureOriginal(picture);
  RunDialog(&image, nullptr, release);
  return 0;
}
