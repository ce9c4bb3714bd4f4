/*
 * Supplies the imaging code's large buffers. AllocBig and FreeBig sit under both NewBitmap's pixel
 * memory and FileBytes' file contents, so every buffer either one makes is released by FreeBig,
 * whichever path made it. DataCanFill is a plain size check that a reader calls with a header's
 * dimensions before it makes the bitmap.
 */
#include "imaging/BigBuffer.h"

#include "platform/BytePath.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace mq {

namespace {

// Huge-page size and alignment: 2 MiB.
constexpr size_t kHuge = size_t(2) << 20;
// Requests below 4 MiB go to plain malloc.
constexpr size_t kBig = size_t(4) << 20;

void* AllocBig(size_t n) {
  // A zero-byte request still asks for one byte, so a null result means only failure.
  if (n < kBig) return std::malloc(n ? n : 1);
  // aligned_alloc wants a size that is a multiple of the alignment, so 5 MiB rounds up to 6 MiB.
  const size_t rounded = (n + kHuge - 1) / kHuge * kHuge;
  void* p = std::aligned_alloc(kHuge, rounded);
#ifdef MADV_HUGEPAGE
  // This is only a hint; where huge pages are not offered the memory stays ordinary.
  if (p) madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return p;
}

void FreeBig(void* p) { std::free(p); }

}  // namespace

bool DataCanFill(const char* format, qint64 width, qint64 height, qint64 fillable, QString* error) {
  const qint64 pixels = width * height;
  // 256 x 256 = 65536 passes whatever fillable is, while 1000 x 1000 needs fillable of at least
  // 1000000.
  if (pixels <= kAlwaysMadePixels || pixels <= fillable) return true;
  if (error)
    *error = QStringLiteral("The %1 header declares %2 x %3 pixels, more than its data can fill")
                 .arg(QString::fromLatin1(format))
                 .arg(width)
                 .arg(height);
  return false;
}

QImage NewBitmap(int width, int height, QImage::Format format) {
  if (width <= 0 || height <= 0) return QImage();
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  // Qt's own rows: padded to 32 bits.
  const qint64 bpl = ((qint64(width) * depth + 31) / 32) * 4;
  const qint64 bytes = bpl * height;
  // Small bitmaps, and rows too long for the stride argument, take Qt's own allocation.
  if (bytes < qint64(kBig) || bpl > 0x7FFFFFFF) return QImage(width, height, format);
  void* p = AllocBig(size_t(bytes));
  if (!p) return QImage();
  // The image calls FreeBig on the buffer when its last copy goes; a null image does not hold the
  // buffer, so it is freed here instead.
  QImage img(static_cast<uchar*>(p), width, height, qsizetype(bpl), format, FreeBig, p);
  if (img.isNull()) FreeBig(p);
  return img;
}

FileBytes::~FileBytes() { FreeBig(data_); }

bool FileBytes::Read(const QString& path, QString* error) {
  QFile f;
  QString why;
  if (!OpenFile(f, path, QIODevice::ReadOnly, &why)) {
    if (error) *error = QStringLiteral("Cannot open file \"%1\". %2").arg(DisplayFileName(path), why);
    return false;
  }
  // The old content is dropped only once the new file has opened, so a failed open keeps it.
  FreeBig(data_);
  data_ = nullptr;
  size_ = 0;
  const qint64 size = f.size();
  // Files above 4 GiB are refused.
  if (size < 0 || size > (qint64(1) << 32)) {
    if (error) *error = QStringLiteral("The file \"%1\" is too large").arg(path);
    return false;
  }
  data_ = static_cast<char*>(AllocBig(size_t(size)));
  if (!data_) {
    if (error) *error = QStringLiteral("Out of memory");
    return false;
  }
  qint64 got = 0;
  while (got < size) {
    const qint64 n = f.read(data_ + got, size - got);
    // A read error or an early end stops the loop, and what arrived so far is kept.
    if (n <= 0) break;
    got += n;
  }
  size_ = size_t(got);  // a file that shrank while read gives what was there
  return true;
}

// The array shares this object's buffer, so it is valid only while the object lives and until the
// next Read.
QByteArray FileBytes::View() const { return QByteArray::fromRawData(data_ ? data_ : "", qsizetype(size_)); }

}  // namespace mq
