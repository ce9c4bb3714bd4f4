/*
 * Builds a popup picture window whose scroll box and transition widget send their mouse events to
 * the shared TPlayerCore, which chooses region actions and the cursor. LoadPopupPicture runs the
 * core's OnLoad action first. It then closes the window for a video file, notes an unreadable
 * picture as skipped, or shows the picture, centred when the show asks, and starts its transition.
 */
#include "player/vantel/uPopup.h"

#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "player/common/PlayerCore.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace mq::vantel {

TfrmPopup::TfrmPopup(TPlayerCore& core)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      core_(core) {
  setObjectName(QStringLiteral("frmPopup"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Movra Quindle"));
  resize(775, 513);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  sbImage2 = new TScrollBox(this);
  sbImage2->setObjectName(QStringLiteral("sbImage2"));
  sbImage2->SetColor(ToQColor(0xFF7575));
  lay->addWidget(sbImage2);
  imgSlide = new TPicReveal(sbImage2->Client());
  imgSlide->setObjectName(QStringLiteral("imgSlide"));
  imgSlide->setGeometry(0, 0, 100, 100);
  imgSlide->SetThreadPriority(TThreadPriority::tpHigher);
  imgSlide->setCursor(Qt::ArrowCursor);
  // The region actions run once the press has been delivered: one may close
  // this window (EXIT ends the show, which closes its popups), and it must
  // not go while Qt still delivers the press to it.
  imgSlide->OnMouseDown = [this](TCustomPicReveal&, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    // The queued call goes to qApp, not to this window, so only the QPointer check keeps a popup
    // freed in between from being used.
    QMetaObject::invokeMethod(
        qApp,
        [popup = QPointer<TfrmPopup>(this), x, y] {
          if (popup) popup->core_.PopupMouseDown(x, y);
        },
        Qt::QueuedConnection);
  };
  imgSlide->OnMouseMove = [this](TCustomPicReveal&, Qt::KeyboardModifiers, int x, int y) {
    // An empty answer leaves the cursor as it is; only a set value switches it between hand and
    // arrow.
    if (const auto hand = core_.PopupMouseMove(x, y)) imgSlide->setCursor(*hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
  };
}

void TfrmPopup::LoadPopupPicture(const QString& path) {
  core_.RunShownRowAction(QStringLiteral("OnLoad"));
  try {
    sbImage2->Client()->update();
    const QString ext = LowerAscii(ExtractFileExt(path));
    // The extension is lower-cased first, so ".AVI" also closes the popup before any picture is
    // set.
    if (ext == u".avi") {
      close();
      return;
    }
    QString why;
    const QImage picture = LoadSlidePicture(path, &why);
    if (picture.isNull()) {
      core_.NoteSkipped(path, why);
      return;
    }
    imgSlide->SetPicture(picture);
    if (core_.ShowOptions().CenterInWindow) {
      imgSlide->SetAutoSize(false);
      const QSize area = sbImage2->VisibleSize();
      // For example, a 400x300 picture in an 800x600 visible area lands at (200, 150), and a
      // picture larger than the area gets negative offsets.
      imgSlide->setGeometry((area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2,
                            picture.width(), picture.height());
    }
    imgSlide->Execute();
  } catch (...) {
  }
}

}  // namespace mq::vantel
