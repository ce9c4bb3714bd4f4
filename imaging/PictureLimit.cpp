#include "imaging/PictureLimit.h"

#include <QImageReader>

#include <algorithm>
#include <limits>

namespace mq {

namespace {
constexpr qint64 kMB = qint64(1) << 20;
constexpr qint64 kCeilingMB = kMaxPicturePixels * 4 / kMB;
constexpr qint64 kHuge = std::numeric_limits<qint64>::max() / 4;

// The programs' default, for Qt's readers and ours alike, set before main
// so that a program or QT_IMAGEIO_MAXALLOC can still choose another (this
// Qt's own default is lower).
constexpr int kDefaultLimitMB = 256;
const bool kDefaultSet = [] {
  QImageReader::setAllocationLimit(kDefaultLimitMB);
  return true;
}();
}  // namespace

qint64 PictureAllocationLimitMB() {
  // 0 switches Qt's limit off; the ceiling still holds then.
  const qint64 qt = QImageReader::allocationLimit();
  return qt > 0 ? std::min(qt, kCeilingMB) : kCeilingMB;
}

qint64 Bitmap32Bytes(qint64 width, qint64 height) {
  if (width <= 0 || height <= 0) return 0;
  if (width > kHuge / 4 / height) return kHuge;
  return width * height * 4;
}

bool PictureFitsAllocationLimit(qint64 width, qint64 height, qint64 extraBytes, QString* error) {
  const qint64 limit = PictureAllocationLimitMB();
  // Sizes come from 32-bit header fields: the exact sum fits 128 bits.
  const __int128 pixels = __int128(std::max<qint64>(width, 0)) * std::max<qint64>(height, 0);
  const __int128 bytes = pixels * 4 + std::max<qint64>(extraBytes, 0);
  if (pixels <= kMaxPicturePixels && bytes <= __int128(limit) * kMB) return true;
  if (error)
    *error = QStringLiteral("The picture is too large (%1 x %2 pixels need %3 MB, more than the %4 MB allowed)")
                 .arg(width)
                 .arg(height)
                 .arg(QString::number(double((bytes + kMB - 1) / kMB), 'f', 0))
                 .arg(limit);
  return false;
}

}  // namespace mq
