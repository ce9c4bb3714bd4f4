/*
 * Loads a picture file into a QImage, sending ".pcx" (any capitals) to the PCX reader and all
 * other files to LoadPicture. It turns any failure into a std::runtime_error and hands back 32-bit
 * RGB, or ARGB when there is alpha.
 */
#include "shell/dialogs/PictureFiles.h"

#include "imaging/Graphic.h"
#include "imaging/Pcx_unit.h"
#include "platform/Paths.h"

#include <stdexcept>

namespace mq {

QImage LoadPictureFile(const QString& path) {
  QString error;
  QImage img;
  if (LowerAscii(ExtractFileExt(path)) == QLatin1String(".pcx")) {
    if (!LoadPcxFile(path, img, &error)) img = QImage();
  } else {
    img = LoadPicture(path, &error);
  }
  if (img.isNull()) {
    // Used when the reader gave no reason of its own.
    if (error.isEmpty()) error = QStringLiteral("Cannot read the picture \"%1\".").arg(path);
    throw std::runtime_error(error.toStdString());
  }
  if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
    img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  return img;
}

}  // namespace mq
