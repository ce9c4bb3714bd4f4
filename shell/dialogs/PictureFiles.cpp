#include "shell/dialogs/PictureFiles.h"

#include "platform/Paths.h"

#include <QFileInfo>
#include <QImageReader>
#include <stdexcept>

namespace mq {

namespace {
// Extensions read by the toolkit's own readers, and the format each one is.
QByteArray ToolkitFormat(const QString& ext) {
  if (ext == QLatin1String(".bmp") || ext == QLatin1String(".dib")) return "bmp";
  if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe")) return "jpeg";
  if (ext == QLatin1String(".png")) return "png";
  if (ext == QLatin1String(".gif")) return "gif";
  if (ext == QLatin1String(".ico")) return "ico";
  return QByteArray();
}
}  // namespace

QImage LoadPictureFile(const QString& path) {
  if (!QFileInfo(path).isFile()) throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". No such file.").arg(path).toStdString());
  const QString ext = LowerAscii(ExtractFileExt(path));
  const QByteArray format = ToolkitFormat(ext);
  if (format.isEmpty())
    throw std::runtime_error(QStringLiteral("Unknown picture file extension (%1)").arg(ext).toStdString());
  QImageReader reader(path, format);
  reader.setDecideFormatFromContent(false);
  QImage img = reader.read();
  if (img.isNull())
    throw std::runtime_error(
        QStringLiteral("Cannot read the picture \"%1\": %2").arg(path, reader.errorString()).toStdString());
  return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

}  // namespace mq
