/*
 * Decodes a PNG file held in memory into a 32-bit QImage through libpng, with errors caught by
 * longjmp rather than printed. DecodePng checks the signature and creates libpng's structs with
 * PngFail, PngQuiet and PngRead over one PngSource. ReadPngHeader then reads and transforms the
 * header, and the size is checked against the allocation limit. Only after that is the bitmap made
 * and its scanlines handed to ReadPngRows. Every path that created the structs destroys them once,
 * and the reason is the first libpng message or a fixed fallback.
 */
#include "imaging/PngReader.h"

#include "imaging/PictureLimit.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace mq {

namespace {

// What the reader keeps of a file's reading: the bytes, where it stands, and
// libpng's first error. libpng's own error and warning output is never
// used, so nothing of it reaches standard error.
struct PngSource {
  const uchar* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  char error[200] = {};
};

void PngFail(png_structp png, png_const_charp message) {
  auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
  // Only the first fault is kept, so a later message cannot overwrite the cause; the zeroed array
  // and the size minus one keep the text terminated.
  if (src && !src->error[0]) std::strncpy(src->error, message ? message : "unknown fault", sizeof src->error - 1);
  // This jumps back to whichever of the two setjmp calls below is active.
  png_longjmp(png, 1);
}

void PngQuiet(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // Written as length > size - pos so that no sum can overflow; pos never passes size, because it
  // only advances after this check.
  if (length > src->size - src->pos) png_error(png, "the file ends before its picture");
  std::memcpy(out, src->data + src->pos, length);
  src->pos += length;
}

struct PngHeader {
  png_uint_32 width = 0, height = 0;
  bool alpha = false;
};

// No C++ object with a destructor lives across the setjmp of these two
// functions: the bitmap and its row table are made between them.
bool ReadPngHeader(png_structp png, png_infop info, PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int depth = 0, colour = 0;
  png_get_IHDR(png, info, &header->width, &header->height, &depth, &colour, nullptr, nullptr, nullptr);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (transparency) png_set_tRNS_to_alpha(png);
  // png_set_scale_16 scales 16-bit samples down to 8 bits.
  if (depth == 16) png_set_scale_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  header->alpha = transparency || (colour & PNG_COLOR_MASK_ALPHA);
  // 32 bits a pixel in the bitmap's byte order: blue, green, red, alpha.
  png_set_bgr(png);
  // Without alpha, a 0xFF filler follows each colour triple, so every picture comes out at four
  // bytes a pixel.
  if (!header->alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // With this, png_read_image runs every interlace pass over the full rows, and the caller sees
  // only finished rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // This refuses any header whose transformed rows are not exactly four bytes a pixel, so
  // ReadPngRows can never write past a scanline. With no libpng message, the reason becomes
  // "damaged header".
  return png_get_rowbytes(png, info) == png_size_t(header->width) * 4;
}

bool ReadPngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

}  // namespace

bool LooksLikePng(const QByteArray& head) {
  return head.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(head.constData()), 0, 8) == 0;
}

bool DecodePng(const QByteArray& data, QImage* out, QString* error, bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!LooksLikePng(data)) return fail(QStringLiteral("Not a PNG file"));
  PngSource src;
  src.data = reinterpret_cast<const uchar*>(data.constData());
  src.size = size_t(data.size());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, PngFail, PngQuiet);
  if (!png) return fail(QStringLiteral("Out of memory"));
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return fail(QStringLiteral("Out of memory"));
  }
  png_set_read_fn(png, &src, PngRead);
  // The allocation limit holds, not libpng's own.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  PngHeader header;
  const bool headerRead = ReadPngHeader(png, info, &header);
  QString why;
  bool ok = headerRead;
  if (!headerRead) {
    why = QString::fromUtf8(src.error[0] ? src.error : "damaged header");
  } else if (!PictureFitsAllocationLimit(qint64(header.width), qint64(header.height), 0, &why)) {
    ok = false;
    if (tooLarge) *tooLarge = true;
  } else {
    QImage img(int(header.width), int(header.height), header.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (img.isNull()) {
      ok = false;
      why = QStringLiteral("Out of memory");
    } else {
      // The row table points straight into img's scanlines, so libpng writes into the bitmap and
      // nothing is copied.
      std::vector<png_bytep> rows(header.height);
      for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = img.scanLine(int(y));
      ok = ReadPngRows(png, rows.data());
      // After a fault partway through the rows, out is left as it was.
      if (ok) *out = img;
      else why = QString::fromUtf8(src.error[0] ? src.error : "damaged data");
    }
  }
  // This runs on every path after both structs exist: a bad header, a picture too large, no
  // memory, or a fault in the rows.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return fail(why);
  return true;
}

}  // namespace mq
