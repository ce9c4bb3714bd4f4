#pragma once
// The one bound every picture reader holds the memory of a picture to: the
// allocation limit of Qt's image readers (QImageReader::allocationLimit(),
// which this library sets to 256 MB when the program starts; the program or
// QT_IMAGEIO_MAXALLOC may set another), and never more than
// kMaxPicturePixels 32-bit pixels whatever the limit says.
#include <QString>
#include <QtGlobal>

namespace mq {

// Largest picture any reader of this library allocates (width x height).
constexpr qint64 kMaxPicturePixels = qint64(1) << 28;

// The megabytes (of 2^20 bytes) a reader may take for one picture now.
qint64 PictureAllocationLimitMB();

// Bytes of a 32-bit bitmap of width x height (0 for an empty size); large
// sizes saturate instead of overflowing.
qint64 Bitmap32Bytes(qint64 width, qint64 height);

// Asked by every reader before it allocates anything for a picture: true
// when its 32-bit bitmap of width x height and, beside it, extraBytes of the
// reader's own buffers (a bitmap of another depth, strip or coefficient
// buffers) stay within the allocation limit, counted as Qt's readers count
// it (a byte over the limit's megabytes is refused). Otherwise false with
// "The picture is too large (W x H pixels need N MB, more than the L MB allowed)".
bool PictureFitsAllocationLimit(qint64 width, qint64 height, qint64 extraBytes, QString* error);

}  // namespace mq
