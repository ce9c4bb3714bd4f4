/*
 * Reads and writes Windows metafiles as QImage bitmaps. WMF input is played by libwmf's gd backend
 * into an in-memory PNG, which is read back and painted onto white. EMF input is walked record by
 * record by EmfPlayer, which keeps device-context state, an object table and an open path, and
 * draws with a QPainter onto a white RGB32 image sized from the header's frame. Both encoders wrap
 * the whole image as one 24-bit DIB inside a single stretch record, writing every header field
 * little-endian through Put16 and Put32. Size caps are checked before any bitmap is allocated, and
 * every failure returns false with a reason through Fail.
 */
#include "imaging/Metafile.h"

#include "imaging/PictureLimit.h"
#include "imaging/PlatformGraphics.h"

#include <QBuffer>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
}

namespace mq {

namespace {

// Every size derived from physical units uses 96 pixels per inch: one inch, which is 2540
// hundredths of a millimetre or 1440 twips, becomes 96 pixels.
constexpr double kDpi = 96.0;

// Little-endian readers with no bounds checks, so callers must make sure the bytes exist. For
// example, Le16 of the bytes {0x34, 0x12} is 0x1234.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
int16_t I16At(const uint8_t* p) { return int16_t(Le16(p)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int32_t I32At(const uint8_t* p) { return int32_t(Le32(p)); }
// Copies the 32 bits into a float with memcpy, which keeps the reinterpretation free of aliasing
// problems.
float F32(const uint8_t* p) {
  const uint32_t u = Le32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Appends the low byte first and drops any bits above 16, so 0x0F43 is written as 43 0F.
void Put16(QByteArray& b, unsigned v) {
  b.append(char(v & 0xFF));
  b.append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Returns false so callers can write return Fail(...); the error pointer may be null, and then the
// reason is dropped.
bool Fail(QString* error, const QString& why) {
  if (error) *error = why;
  return false;
}

// The bitmap as a BITMAPINFOHEADER and bottom-up 24-bit rows.
QByteArray Dib24(const QImage& image) {
  // Converting to RGB32 gives each scan line exactly one QRgb per pixel and discards alpha.
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  const int w = img.width(), h = img.height();
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (15 + 3) & ~3 gives
  // 16.
  const int stride = (w * 3 + 3) & ~3;
  QByteArray d;
  d.reserve(40 + qsizetype(stride) * h);
  // A positive height in the header marks the rows as bottom-up, which is why the loop below
  // starts at the last scan line.
  Put32(d, 40);
  Put32(d, uint32_t(w));
  Put32(d, uint32_t(h));
  Put16(d, 1);
  Put16(d, 24);
  Put32(d, 0);  // BI_RGB
  Put32(d, uint32_t(stride * h));
  Put32(d, 3780);  // 96 pixels per inch, in pixels per metre
  Put32(d, 3780);
  Put32(d, 0);
  Put32(d, 0);
  // The row buffer is reused for every line; only its first 3 * w bytes are rewritten, so the
  // padding bytes stay zero.
  QByteArray row(stride, '\0');
  for (int y = h - 1; y >= 0; --y) {
    const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      row[3 * x] = char(qBlue(px[x]));
      row[3 * x + 1] = char(qGreen(px[x]));
      row[3 * x + 2] = char(qRed(px[x]));
    }
    d.append(row);
  }
  return d;
}

// A device-independent bitmap (header, colours, rows) decoded by the BMP reader.
std::optional<QImage> DecodeDib(const uint8_t* bmi, qint64 bmiBytes, const uint8_t* bits, qint64 bitsBytes) {
  // Forty bytes are enough for the width and height fields read at offsets 4 and 8.
  if (bmiBytes < 40 || bitsBytes < 0) return std::nullopt;
  const int32_t w = I32At(bmi + 4), h = I32At(bmi + 8);
  // Width must be positive, while a negative height (top-down rows) is accepted; the pixel cap is
  // computed in 64 bits so a large width times height cannot overflow.
  if (w <= 0 || h == 0 || qint64(w) * std::abs(qint64(h)) > kMaxMetafilePixels) return std::nullopt;
  // Puts a 14-byte file header in front so the BMP reader can take the data: "BM", the total size,
  // a reserved word, then the offset of the bits. With a 40-byte header and 1200 bytes of bits,
  // the size is 1254 and the offset is 54.
  QByteArray file("BM");
  Put32(file, uint32_t(14 + bmiBytes + bitsBytes));
  Put32(file, 0);
  Put32(file, uint32_t(14 + bmiBytes));
  file.append(reinterpret_cast<const char*>(bmi), qsizetype(bmiBytes));
  file.append(reinterpret_cast<const char*>(bits), qsizetype(bitsBytes));
  QBuffer buf(&file);
  buf.open(QIODevice::ReadOnly);
  QImage img;
  if (!ReadQtPicture(buf, "bmp", img, nullptr)) return std::nullopt;
  return img.convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------- WMF

struct WmfApi {
  // Destroys the libwmf API on every return path of DecodeWmf once it has been created, including
  // the failure returns.
  wmfAPI* api = nullptr;
  ~WmfApi() {
    if (api) wmf_api_destroy(api);
  }
};

// The picture size of a WMF at 96 pixels per inch: the placeable header's
// box, or (without one) what libwmf's scan found.
bool WmfSize(const QByteArray& data, wmfAPI* api, const wmfD_Rect& box, int& w, int& h, QString* error) {
  const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
  double dw, dh;
  // A placeable header is 22 bytes with its key at offset 0. Its box (signed left, top, right,
  // bottom at offsets 6, 8, 10, 12) and units per inch at 14 give the size. For example, a box
  // 1440 units wide at 1440 units per inch becomes 96 pixels.
  if (data.size() >= 22 && Le32(d) == 0x9AC6CDD7u) {
    const int inch = Le16(d + 14);
    if (inch == 0) return Fail(error, QStringLiteral("The WMF header gives no units per inch"));
    dw = std::abs(double(I16At(d + 10)) - I16At(d + 6)) * kDpi / inch;
    dh = std::abs(double(I16At(d + 12)) - I16At(d + 8)) * kDpi / inch;
  } else {
    unsigned int uw = 0, uh = 0;
    // Without a placeable header, libwmf is asked for a size at 96 dpi; if that fails or gives
    // zero, the bounding box from wmf_scan is used as it stands.
    if (wmf_display_size(api, &uw, &uh, kDpi, kDpi) != wmf_E_None || uw == 0 || uh == 0) {
      dw = double(box.BR.x) - box.TL.x;
      dh = double(box.BR.y) - box.TL.y;
    } else {
      dw = uw;
      dh = uh;
    }
  }
  // Written as !(x >= 0.5) so NaN is rejected too, along with any size that would round to zero
  // pixels.
  if (!(dw >= 0.5) || !(dh >= 0.5)) return Fail(error, QStringLiteral("The WMF picture has no size"));
  // The cap is tested in double before anything is converted to int, so very large sizes cannot
  // overflow the conversion.
  if (dw * dh > double(kMaxMetafilePixels))
    return Fail(error, QStringLiteral("The WMF picture is too large (%1 x %2)").arg(qint64(dw)).arg(qint64(dh)));
  w = std::max(1, int(std::lround(dw)));
  h = std::max(1, int(std::lround(dh)));
  return true;
}

}  // namespace

bool DecodeWmf(const QByteArray& data, QImage& out, QString* error) {
  // Eighteen bytes is the 9-word standard header that EncodeWmf also writes.
  if (data.size() < 18) return Fail(error, QStringLiteral("The WMF file is too short for its header"));
  WmfApi holder;
  wmfAPI_Options options;
  // The options are zeroed so that only the function field set below is used.
  std::memset(&options, 0, sizeof options);
  options.function = wmf_gd_function;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&holder.api, flags, &options) != wmf_E_None || !holder.api)
    return Fail(error, QStringLiteral("The WMF player could not start"));
  wmfAPI* api = holder.api;
  QByteArray copy = data;  // libwmf reads from a buffer it may not keep const
  if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(copy.data()), long(copy.size())) != wmf_E_None)
    return Fail(error, QStringLiteral("The WMF data could not be opened"));
  wmfD_Rect box;
  // wmf_scan fills box with the picture's bounding box, which is used both for the size and for
  // playing.
  if (wmf_scan(api, 0, &box) != wmf_E_None) return Fail(error, QStringLiteral("Not a valid WMF file"));
  int w = 0, h = 0;
  if (!WmfSize(data, api, box, w, h, error)) return false;
  // The player's own drawing and the picture read back from it live beside the bitmap.
  if (!PictureFitsAllocationLimit(w, h, 2 * Bitmap32Bytes(w, h), error)) return false;
  // The gd backend's data hangs off the API; PNG output must be available because the picture
  // comes back as a PNG.
  wmf_gd_t* gd = WMF_GD_GetData(api);
  if (!(gd->flags & WMF_GD_SUPPORTS_PNG)) return Fail(error, QStringLiteral("The WMF player cannot make pictures"));
  // The player hands its picture over as a PNG written to a memory stream
  // (so that it frees its own drawing), and the PNG reader makes our bitmap.
  char* buffer = nullptr;
  size_t length = 0;
  // open_memstream grows buffer as the player writes; buffer and length only hold the final data
  // after fclose, which is why the stream is closed before the PNG bytes are copied.
  FILE* stream = open_memstream(&buffer, &length);
  if (!stream) return Fail(error, QStringLiteral("Out of memory"));
  gd->type = wmf_gd_png;
  gd->flags |= WMF_GD_OUTPUT_FILE;
  gd->file = stream;
  gd->width = unsigned(w);
  gd->height = unsigned(h);
  gd->bbox = box;
  // The play result is kept while the stream is closed and the buffer freed, so the buffer is
  // released whether or not playing succeeded.
  const bool played_ok = wmf_play(api, 0, &box) == wmf_E_None;
  std::fclose(stream);
  const QByteArray png(buffer, qsizetype(length));
  std::free(buffer);
  if (!played_ok) return Fail(error, QStringLiteral("The WMF picture could not be played"));
  QImage played;
  // A PNG whose size differs from the requested w x h is rejected, so the output always has the
  // computed size.
  if (!played.loadFromData(png, "PNG") || played.size() != QSize(w, h))
    return Fail(error, QStringLiteral("The WMF picture could not be played"));
  // On white, as the picture would show on a page.
  QImage img(w, h, QImage::Format_RGB32);
  // QImage is null when its pixels could not be allocated.
  if (img.isNull()) return Fail(error, QStringLiteral("Out of memory"));
  img.fill(Qt::white);
  // Painting the played picture over white turns its transparent areas white. The temporary
  // QPainter ends at the end of this statement, before img is copied out.
  QPainter(&img).drawImage(0, 0, played);
  out = img;
  return true;
}

bool EncodeWmf(const QImage& image, QByteArray& out, QString* error) {
  // WMF coordinates are signed 16-bit values, hence the limit of 32767 on each side.
  if (image.isNull()) return Fail(error, QStringLiteral("Cannot write an empty picture"));
  if (image.width() > 32767 || image.height() > 32767)
    return Fail(error, QStringLiteral("The picture is too large for a WMF file (%1 x %2)").arg(image.width()).arg(image.height()));
  const QByteArray dib = Dib24(image);
  const int w = image.width(), h = image.height();
  // META_STRETCHDIB: size, function, then the parameters last to first.
  QByteArray rec;
  // The record length in 16-bit words covers the 6 bytes of size and function, 4 of raster
  // operation, 2 of usage, eight 16-bit coordinates and the DIB, plus 1 to round up. A 1 x 1 image
  // has a 44-byte DIB, so 72 bytes give 36 words.
  const qint64 recWords = (6 + 4 + 2 + 8 * 2 + dib.size() + 1) / 2;
  // The word count is stored in a 32-bit field.
  if (recWords > 0x7FFFFFFF) return Fail(error, QStringLiteral("The picture is too large for a WMF file"));
  Put32(rec, uint32_t(recWords));
  Put16(rec, 0x0F43);
  Put32(rec, 0x00CC0020);  // SRCCOPY
  Put16(rec, 0);           // DIB_RGB_COLORS
  Put16(rec, unsigned(h));  // source height, width, y, x
  Put16(rec, unsigned(w));
  Put16(rec, 0);
  Put16(rec, 0);
  Put16(rec, unsigned(h));  // destination height, width, y, x
  Put16(rec, unsigned(w));
  Put16(rec, 0);
  Put16(rec, 0);
  rec.append(dib);
  if (rec.size() & 1) rec.append('\0');
  QByteArray records;
  // Window origin and extent: one logical unit a pixel.
  Put32(records, 5);
  Put16(records, 0x020B);  // META_SETWINDOWORG
  Put16(records, 0);
  Put16(records, 0);
  Put32(records, 5);
  Put16(records, 0x020C);  // META_SETWINDOWEXT
  Put16(records, unsigned(h));
  Put16(records, unsigned(w));
  records.append(rec);
  // The end record is 3 words: its size and function 0.
  Put32(records, 3);
  Put16(records, 0);  // META_EOF
  // The file size in words counts the 9-word META_HEADER and the records but not the placeable
  // header. The records always have an even byte count.
  const qint64 fileWords = 9 + records.size() / 2;
  out.clear();
  // Placeable header: key, handle, box, units per inch, reserved, checksum.
  QByteArray ph;
  // Key, handle 0, then a box from (0, 0) to (w, h) at 96 units per inch, so one unit is one
  // pixel; WmfSize reads this back as w * 96 / 96 = w.
  Put32(ph, 0x9AC6CDD7u);
  Put16(ph, 0);
  Put16(ph, 0);
  Put16(ph, 0);
  Put16(ph, unsigned(w));
  Put16(ph, unsigned(h));
  Put16(ph, unsigned(kDpi));
  Put32(ph, 0);
  // The checksum is the XOR of the first ten 16-bit words; ph holds exactly those 20 bytes at this
  // point.
  unsigned sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= Le16(reinterpret_cast<const uint8_t*>(ph.constData()) + 2 * i);
  Put16(ph, sum);
  out.append(ph);
  // META_HEADER: memory metafile, 9 words, version 3.0.
  Put16(out, 1);
  Put16(out, 9);
  Put16(out, 0x0300);
  Put32(out, uint32_t(fileWords));
  Put16(out, 0);
  Put32(out, uint32_t(recWords));
  Put16(out, 0);
  out.append(records);
  return true;
}

// ---------------------------------------------------------------- EMF

bool LooksLikeEmf(const QByteArray& data) {
  // Record type 1 at offset 0 and the signature value at offset 40, which is why at least 44 bytes
  // are needed.
  const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
  return data.size() >= 44 && Le32(d) == 1 && Le32(d + 40) == 0x464D4520u;
}

namespace {

// Names appear only in the error message for a record the player does not handle; types not listed
// return nullptr, and the message then gives the number.
const char* EmfRecordName(uint32_t type) {
  switch (type) {
    case 1: return "EMR_HEADER";
    case 2: return "EMR_POLYBEZIER";
    case 3: return "EMR_POLYGON";
    case 4: return "EMR_POLYLINE";
    case 5: return "EMR_POLYBEZIERTO";
    case 6: return "EMR_POLYLINETO";
    case 7: return "EMR_POLYPOLYLINE";
    case 8: return "EMR_POLYPOLYGON";
    case 14: return "EMR_EOF";
    case 15: return "EMR_SETPIXELV";
    case 26: return "EMR_OFFSETCLIPRGN";
    case 29: return "EMR_EXCLUDECLIPRECT";
    case 30: return "EMR_INTERSECTCLIPRECT";
    case 45: return "EMR_ARC";
    case 46: return "EMR_CHORD";
    case 47: return "EMR_PIE";
    case 53: return "EMR_ANGLEARC";
    case 55: return "EMR_ARCTO";
    case 67: return "EMR_SELECTCLIPPATH";
    case 71: return "EMR_FILLRGN";
    case 72: return "EMR_FRAMERGN";
    case 73: return "EMR_INVERTRGN";
    case 74: return "EMR_PAINTRGN";
    case 75: return "EMR_EXTSELECTCLIPRGN";
    case 77: return "EMR_STRETCHBLT";
    case 78: return "EMR_MASKBLT";
    case 79: return "EMR_PLGBLT";
    case 80: return "EMR_SETDIBITSTODEVICE";
    case 83: return "EMR_EXTTEXTOUTA";
    case 92: return "EMR_POLYDRAW16";
    case 96: return "EMR_POLYTEXTOUTA";
    case 97: return "EMR_POLYTEXTOUTW";
    case 108: return "EMR_SMALLTEXTOUT";
    case 114: return "EMR_ALPHABLEND";
    case 116: return "EMR_TRANSPARENTBLT";
    case 118: return "EMR_GRADIENTFILL";
    default: return nullptr;
  }
}

// A colour reference keeps red in the low byte, then green, then blue, and the top byte is
// ignored; 0x00FF0000 is pure blue.
QColor ColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// One slot of the object table; kind says which field holds the data, and a kNone slot is ignored
// when selected.
struct GdiObject {
  enum Kind { kNone, kPen, kBrush, kFont } kind = kNone;
  QPen pen;
  QBrush brush;
  double fontHeight = 0;
};

// Device-context state that EMR_SAVEDC and EMR_RESTOREDC copy as a whole. It starts with a black
// 0-width pen, a white brush, a 16-pixel font, map mode 1 and an identity world transform.
struct DcState {
  QPen pen{QColor(Qt::black), 0};
  QBrush brush{QColor(Qt::white)};
  double fontHeight = 16;
  QColor textColor{Qt::black};
  uint32_t textAlign = 0;
  Qt::FillRule fill = Qt::OddEvenFill;
  int mapMode = 1;
  QPointF windowOrg, viewportOrg;
  QSizeF windowExt{1, 1}, viewportExt{1, 1};
  QTransform world;
  QPointF current;
};

class EmfPlayer {
 public:
  EmfPlayer(const uint8_t* d, qint64 size) : d_(d), size_(size) {}

  bool Play(QImage& out, QString* error) {
    // fromRawData wraps the bytes without copying them, just to reuse the signature test.
    if (!LooksLikeEmf(QByteArray::fromRawData(reinterpret_cast<const char*>(d_), qsizetype(size_))))
      return Fail(error, QStringLiteral("Not an EMF file"));
    const uint32_t headerSize = Le32(d_ + 4);
    // The header must reach at least offset 88, because fields up to offset 84 are read, and it
    // must lie within the data; the record walk starts right after it.
    if (headerSize < 88 || headerSize > size_) return Fail(error, QStringLiteral("The EMF header is cut short"));
    const int32_t fl = I32At(d_ + 24), ft = I32At(d_ + 28), fr = I32At(d_ + 32), fb = I32At(d_ + 36);
    const int32_t devW = I32At(d_ + 72), devH = I32At(d_ + 76), mmW = I32At(d_ + 80), mmH = I32At(d_ + 84);
    if (devW <= 0 || devH <= 0 || mmW <= 0 || mmH <= 0)
      return Fail(error, QStringLiteral("The EMF header names no reference device"));
    // Picture size: the frame (hundredths of a millimetre) at 96 pixels per inch.
    const double wPx = (double(fr) - fl) / 2540.0 * kDpi, hPx = (double(fb) - ft) / 2540.0 * kDpi;
    if (!(wPx >= 0.5) || !(hPx >= 0.5)) return Fail(error, QStringLiteral("The EMF picture has no size"));
    if (wPx * hPx > double(kMaxMetafilePixels))
      return Fail(error, QStringLiteral("The EMF picture is too large (%1 x %2)").arg(qint64(wPx)).arg(qint64(hPx)));
    const int w = std::max(1, int(std::lround(wPx))), h = std::max(1, int(std::lround(hPx)));
    if (!PictureFitsAllocationLimit(w, h, 0, error)) return false;
    // Dots per millimetre of the reference device. For 1920 pixels on 508 mm this is about 3.78,
    // so the scale below, 96 / 25.4 / dpmm, maps one device pixel to about one of ours, and the
    // translation moves the frame's top-left corner to the origin.
    dpmmX_ = double(devW) / mmW;
    dpmmY_ = double(devH) / mmH;
    // Reference-device pixels to ours.
    device_ = QTransform::fromTranslate(-fl / 100.0 * dpmmX_, -ft / 100.0 * dpmmY_) *
              QTransform::fromScale(kDpi / 25.4 / dpmmX_, kDpi / 25.4 / dpmmY_);
    QImage img(w, h, QImage::Format_RGB32);
    if (img.isNull()) return Fail(error, QStringLiteral("Out of memory"));
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    // p_ points at a painter on this stack frame, so it is valid only while Play runs; Record and
    // its helpers draw through it.
    p_ = &painter;
    qint64 pos = headerSize;
    bool ended = false;
    while (!ended) {
      // Every record begins with an 8-byte type and size.
      if (pos + 8 > size_) return Fail(error, QStringLiteral("The EMF file ends before its EMR_EOF record"));
      const uint32_t type = Le32(d_ + pos), len = Le32(d_ + pos + 4);
      // A length that is at least 8, a multiple of 4 and within the data means each step moves
      // forward, so the walk ends.
      if (len < 8 || (len & 3) || pos + len > size_)
        return Fail(error, QStringLiteral("The EMF record at byte %1 has a bad size (%2)").arg(pos).arg(len));
      rec_ = d_ + pos;
      len_ = len;
      QString why;
      // The EMR_EOF record ends the walk; any bytes after it are not read.
      if (type == 14) {
        ended = true;
      } else if (!Record(type, &why)) {
        // Painting is ended before returning, so the painter is closed before the image goes away.
        painter.end();
        // An empty reason means the type is not handled or the record is too short for its fields,
        // so the message names the record type.
        if (why.isEmpty()) {
          const char* name = EmfRecordName(type);
          why = name ? QStringLiteral("The EMF record %1 is not read").arg(QLatin1String(name))
                     : QStringLiteral("The EMF record type %1 is not read").arg(type);
        }
        return Fail(error, why);
      }
      pos += len;
    }
    painter.end();
    out = img;
    return true;
  }

 private:
  // Record fields, checked against the record's length.
  bool Need(qint64 bytes) const { return bytes <= len_; }
  int32_t I(qint64 off) const { return I32At(rec_ + off); }
  uint32_t U(qint64 off) const { return Le32(rec_ + off); }

  // Qt applies a product of transforms from left to right: the world transform first, then the
  // window origin and the map-mode scale, then the viewport origin, and finally the
  // reference-device-to-bitmap mapping.
  QTransform PageTransform() const {
    const DcState& s = st_;
    QTransform t;
    switch (s.mapMode) {
      case 1:  // MM_TEXT
        t = QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y());
        break;
      case 2: case 3: case 4: case 5: case 6: {  // fixed scales, y up
        // Millimetres per logical unit for modes 2 to 6, with y negated because y grows upward in
        // these modes. In mode 2, 100 units are 10 mm, or 10 * dpmmX_ device pixels.
        const double mm = s.mapMode == 2 ? 0.1 : s.mapMode == 3 ? 0.01 : s.mapMode == 4 ? 0.254 : s.mapMode == 5 ? 0.0254 : 25.4 / 1440;
        t = QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) * QTransform::fromScale(mm * dpmmX_, -mm * dpmmY_);
        break;
      }
      default: {  // MM_ISOTROPIC, MM_ANISOTROPIC
        // A zero window extent leaves the scale at 1 rather than dividing by zero.
        double sx = s.windowExt.width() ? s.viewportExt.width() / s.windowExt.width() : 1;
        double sy = s.windowExt.height() ? s.viewportExt.height() / s.windowExt.height() : 1;
        // In mode 7 both axes take the smaller magnitude and keep their own signs: sx = 2 and sy =
        // -3 become 2 and -2.
        if (s.mapMode == 7) {
          const double m = std::min(std::abs(sx), std::abs(sy));
          sx = sx < 0 ? -m : m;
          sy = sy < 0 ? -m : m;
        }
        t = QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) * QTransform::fromScale(sx, sy);
        break;
      }
    }
    return st_.world * t * QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y()) * device_;
  }

  // Called before each drawing call, because any earlier record may have changed the transform,
  // pen or brush.
  void Apply() {
    p_->setTransform(PageTransform());
    p_->setPen(st_.pen);
    p_->setBrush(st_.brush);
  }

  // Points of a record: count at off, 16- or 32-bit pairs after it.
  bool Points(qint64 countOff, bool small, QPolygonF& pts, qint64 first = -1) const {
    if (!Need(countOff + 4)) return false;
    const uint32_t n = U(countOff);
    const qint64 at = first < 0 ? countOff + 4 : first;
    const qint64 each = small ? 4 : 8;
    if (qint64(n) > (len_ - at) / each) return false;
    pts.clear();
    pts.reserve(qsizetype(n));
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* q = rec_ + at + qint64(i) * each;
      pts << (small ? QPointF(I16At(q), I16At(q + 2)) : QPointF(I32At(q), I32At(q + 4)));
    }
    return true;
  }

  // Between EMR_BEGINPATH and EMR_ENDPATH, shapes are collected in path_ instead of being drawn.
  void DrawOrAdd(const QPainterPath& shape) {
    if (inPath_) {
      path_.addPath(shape);
      return;
    }
    Apply();
    p_->drawPath(shape);
  }

  // An empty path first moves to the current position, so the first segment starts there and not
  // at the origin; the current position follows the line in both modes.
  void LineTo(const QPointF& pt) {
    if (inPath_) {
      if (path_.elementCount() == 0) path_.moveTo(st_.current);
      path_.lineTo(pt);
    } else {
      Apply();
      p_->drawLine(st_.current, pt);
    }
    st_.current = pt;
  }

  // Points are taken in groups of three (two control points, then an end point); any leftover
  // points are not drawn, but the current position still moves to the last point.
  void BezierTo(const QPolygonF& pts) {
    if (inPath_ && path_.elementCount() == 0) path_.moveTo(st_.current);
    QPainterPath open;
    open.moveTo(st_.current);
    for (qsizetype i = 0; i + 2 < pts.size(); i += 3) {
      if (inPath_) path_.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
      open.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    }
    if (!pts.isEmpty()) st_.current = pts.last();
    if (!inPath_) {
      Apply();
      p_->strokePath(open, st_.pen);
    }
  }

  // The high bit marks a stock object and is stripped. Indices 0 to 5 are brushes and 6 to 8 are
  // pens; any other index is treated as a stock font and resets the height to 16.
  void SelectStock(uint32_t index) {
    switch (index & 0x7FFFFFFF) {
      case 0: st_.brush = QBrush(Qt::white); break;
      case 1: st_.brush = QBrush(QColor(192, 192, 192)); break;
      case 2: st_.brush = QBrush(QColor(128, 128, 128)); break;
      case 3: st_.brush = QBrush(QColor(64, 64, 64)); break;
      case 4: st_.brush = QBrush(Qt::black); break;
      case 5: st_.brush = Qt::NoBrush; break;
      case 6: st_.pen = QPen(QColor(Qt::white), 0); break;
      case 7: st_.pen = QPen(QColor(Qt::black), 0); break;
      case 8: st_.pen = Qt::NoPen; break;
      default: st_.fontHeight = 16; break;  // the stock fonts: the default font
    }
  }

  // The low four bits give the dash style, 0xF00 the end cap and 0xF000 the join. A width of 1 or
  // less becomes a cosmetic 1-pixel pen, so it stays one pixel wide under any transform. Unmatched
  // caps and joins are round.
  static QPen MakePen(uint32_t style, double width, uint32_t color) {
    if ((style & 0xF) == 5) return Qt::NoPen;  // PS_NULL
    QPen pen(ColorRef(color), width);
    pen.setCosmetic(width <= 1);
    if (pen.isCosmetic()) pen.setWidthF(1);
    switch (style & 0xF) {
      case 1: pen.setStyle(Qt::DashLine); break;
      case 2: pen.setStyle(Qt::DotLine); break;
      case 3: pen.setStyle(Qt::DashDotLine); break;
      case 4: pen.setStyle(Qt::DashDotDotLine); break;
      default: break;
    }
    const uint32_t cap = style & 0xF00, join = style & 0xF000;
    pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
    return pen;
  }

  // Returns false without a reason both for unknown types and for records too short for their
  // fields; Play turns that into a message.
  bool Record(uint32_t type, QString* why) {
    switch (type) {
      case 9:  // EMR_SETWINDOWEXTEX
        if (!Need(16)) return false;
        st_.windowExt = QSizeF(I(8), I(12));
        return true;
      case 10:  // EMR_SETWINDOWORGEX
        if (!Need(16)) return false;
        st_.windowOrg = QPointF(I(8), I(12));
        return true;
      case 11:  // EMR_SETVIEWPORTEXTEX
        if (!Need(16)) return false;
        st_.viewportExt = QSizeF(I(8), I(12));
        return true;
      case 12:  // EMR_SETVIEWPORTORGEX
        if (!Need(16)) return false;
        st_.viewportOrg = QPointF(I(8), I(12));
        return true;
      case 17:  // EMR_SETMAPMODE
        if (!Need(12)) return false;
        // Clamping to 1..8 means PageTransform's default branch handles modes 7 and 8 and any
        // value outside the range.
        st_.mapMode = int(std::clamp<uint32_t>(U(8), 1, 8));
        return true;
      case 19:  // EMR_SETPOLYFILLMODE
        if (!Need(12)) return false;
        st_.fill = U(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        return true;
      case 22:  // EMR_SETTEXTALIGN
        if (!Need(12)) return false;
        st_.textAlign = U(8);
        return true;
      case 24:  // EMR_SETTEXTCOLOR
        if (!Need(12)) return false;
        st_.textColor = ColorRef(U(8));
        return true;
      // Accepted so the walk continues, but none of them changes the drawing.
      case 13: case 16: case 18: case 20: case 21: case 25: case 58: case 70: case 98: case 115:
        // brush origin, mapper flags, background mode, mix mode, stretch mode,
        // background colour, miter limit, comments, colour matching, layout
        return true;
      case 33:  // EMR_SAVEDC
        saved_.push_back(st_);
        return true;
      // Only negative values are honoured: -1 restores the latest save and drops it. With three
      // saves, -2 keeps one, restores saved_[1] and leaves one entry. Values that are zero,
      // positive or deeper than the stack are ignored.
      case 34: {  // EMR_RESTOREDC (relative, negative)
        if (!Need(12)) return false;
        const int32_t rel = I(8);
        if (rel >= 0 || qint64(-rel) > qint64(saved_.size())) return true;
        const size_t keep = saved_.size() - size_t(-rel);
        st_ = saved_[keep];
        saved_.resize(keep);
        return true;
      }
      case 35:  // EMR_SETWORLDTRANSFORM
        if (!Need(32)) return false;
        // The six floats eM11, eM12, eM21, eM22, eDx and eDy map directly onto QTransform's m11,
        // m12, m21, m22, dx and dy.
        st_.world = QTransform(F32(rec_ + 8), F32(rec_ + 12), F32(rec_ + 16), F32(rec_ + 20), F32(rec_ + 24), F32(rec_ + 28));
        return true;
      case 36: {  // EMR_MODIFYWORLDTRANSFORM
        if (!Need(36)) return false;
        const QTransform x(F32(rec_ + 8), F32(rec_ + 12), F32(rec_ + 16), F32(rec_ + 20), F32(rec_ + 24), F32(rec_ + 28));
        const uint32_t mode = U(32);
        // Mode 1 resets to identity, mode 2 applies x before the current transform, mode 3 after
        // it, and mode 4 replaces it; other modes change nothing.
        if (mode == 1) st_.world = QTransform();
        else if (mode == 2) st_.world = x * st_.world;
        else if (mode == 3) st_.world = st_.world * x;
        else if (mode == 4) st_.world = x;
        return true;
      }
      case 37: {  // EMR_SELECTOBJECT
        if (!Need(12)) return false;
        const uint32_t ih = U(8);
        if (ih & 0x80000000u) {
          SelectStock(ih);
          return true;
        }
        // Handles the table has never seen are ignored.
        if (ih >= objects_.size()) return true;
        const GdiObject& o = objects_[ih];
        if (o.kind == GdiObject::kPen) st_.pen = o.pen;
        if (o.kind == GdiObject::kBrush) st_.brush = o.brush;
        if (o.kind == GdiObject::kFont) st_.fontHeight = o.fontHeight;
        return true;
      }
      case 38: {  // EMR_CREATEPEN
        if (!Need(28)) return false;
        // Handle at 8, style at 12, x width at 16 and colour at 24.
        Object(U(8)) = {GdiObject::kPen, MakePen(U(12), I(16), U(24)), {}, 0};
        return true;
      }
      case 95: {  // EMR_EXTCREATEPEN
        if (!Need(44)) return false;
        // The extended pen keeps its style at 28, its width at 32 and its colour at 40.
        Object(U(8)) = {GdiObject::kPen, MakePen(U(28), U(32), U(40)), {}, 0};
        return true;
      }
      case 39: {  // EMR_CREATEBRUSHINDIRECT
        if (!Need(24)) return false;
        const uint32_t style = U(12);
        // Style 1 is hollow; every other style is a solid colour, and style 2 adds a hatch chosen
        // by the index at 20, capped at 5 so it stays within the table.
        QBrush b = style == 1 ? QBrush(Qt::NoBrush) : QBrush(ColorRef(U(16)));
        if (style == 2) {
          static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                   Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
          b.setStyle(hatches[std::min<uint32_t>(U(20), 5)]);
        }
        Object(U(8)) = {GdiObject::kBrush, {}, b, 0};
        return true;
      }
      case 82: {  // EMR_EXTCREATEFONTINDIRECTW: its height; the face is the default font
        if (!Need(16)) return false;
        // The sign of the height is dropped and the result is at least 1 pixel.
        Object(U(8)) = {GdiObject::kFont, {}, {}, std::max(1.0, double(std::abs(I(12))))};
        return true;
      }
      case 40:  // EMR_DELETEOBJECT
        if (!Need(12)) return false;
        // The slot becomes kNone, so selecting it later changes nothing.
        if (U(8) < objects_.size()) objects_[U(8)] = GdiObject();
        return true;
      case 27:  // EMR_MOVETOEX
        if (!Need(16)) return false;
        st_.current = QPointF(I(8), I(12));
        // Inside a path, a move starts a new subpath at the new position.
        if (inPath_) path_.moveTo(st_.current);
        return true;
      case 54:  // EMR_LINETO
        if (!Need(16)) return false;
        LineTo(QPointF(I(8), I(12)));
        return true;
      case 59:  // EMR_BEGINPATH
        inPath_ = true;
        path_ = QPainterPath();
        return true;
      case 60:  // EMR_ENDPATH
        inPath_ = false;
        return true;
      case 61:  // EMR_CLOSEFIGURE
        if (inPath_) path_.closeSubpath();
        return true;
      case 68:  // EMR_ABORTPATH
        inPath_ = false;
        path_ = QPainterPath();
        return true;
      case 62: case 63: case 64: {  // EMR_FILLPATH, EMR_STROKEANDFILLPATH, EMR_STROKEPATH
        // The path is filled with the current fill mode, drawn under the current transform and
        // then cleared; inPath_ is left as it was.
        path_.setFillRule(st_.fill);
        Apply();
        if (type != 64) p_->fillPath(path_, st_.brush);
        if (type != 62) p_->strokePath(path_, st_.pen);
        path_ = QPainterPath();
        return true;
      }
      case 42: case 43: case 44: {  // EMR_ELLIPSE, EMR_RECTANGLE, EMR_ROUNDRECT
        // Rounded rectangles carry corner width and height at 24 and 28; they are halved because
        // Qt takes radii.
        if (!Need(type == 44 ? 32 : 24)) return false;
        const QRectF box(QPointF(I(8), I(12)), QPointF(I(16), I(20)));
        QPainterPath shape;
        if (type == 42) shape.addEllipse(box);
        else if (type == 43) shape.addRect(box);
        else shape.addRoundedRect(box, I(24) / 2.0, I(28) / 2.0);
        shape.setFillRule(st_.fill);
        DrawOrAdd(shape);
        return true;
      }
      // Types 85 and above are the forms with 16-bit points. The count sits at 24, after the
      // bounds.
      case 3: case 4: case 86: case 87: case 2: case 85: {  // polygons, polylines, beziers
        QPolygonF pts;
        const bool small = type >= 85;
        if (!Points(24, small, pts)) return false;
        QPainterPath shape;
        if (type == 2 || type == 85) {
          if (!pts.isEmpty()) shape.moveTo(pts[0]);
          for (qsizetype i = 1; i + 2 < pts.size(); i += 3) shape.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        } else {
          shape.addPolygon(pts);
          if (type == 3 || type == 86) shape.closeSubpath();
        }
        shape.setFillRule(st_.fill);
        // Inside a path every shape is added; outside one, polygons are filled and outlined
        // through DrawOrAdd, while polylines and béziers are only stroked.
        if (inPath_) {
          path_.addPath(shape);
        } else if (type == 3 || type == 86) {
          DrawOrAdd(shape);
        } else {
          Apply();
          p_->strokePath(shape, st_.pen);
        }
        return true;
      }
      case 5: case 6: case 88: case 89: {  // EMR_POLYBEZIERTO, EMR_POLYLINETO and their 16-bit forms
        QPolygonF pts;
        if (!Points(24, type >= 88, pts)) return false;
        if (type == 5 || type == 88) {
          BezierTo(pts);
        } else {
          for (const QPointF& pt : pts) LineTo(pt);
        }
        return true;
      }
      case 90: case 91: {  // EMR_POLYPOLYLINE16, EMR_POLYPOLYGON16
        // The layout is bounds, then the polygon count at 24 and the point total at 28, then one
        // count per polygon from 32, then 16-bit points. The division checks and the used + n test
        // keep every read inside the record.
        if (!Need(32)) return false;
        const uint32_t polys = U(24), total = U(28);
        if (qint64(polys) > (len_ - 32) / 4) return false;
        const qint64 ptsAt = 32 + qint64(polys) * 4;
        if (qint64(total) > (len_ - ptsAt) / 4) return false;
        QPainterPath shape;
        shape.setFillRule(st_.fill);
        qint64 at = ptsAt, used = 0;
        for (uint32_t k = 0; k < polys; ++k) {
          const uint32_t n = U(32 + qint64(k) * 4);
          if (used + n > total) return false;
          QPolygonF poly;
          for (uint32_t i = 0; i < n; ++i, at += 4) poly << QPointF(I16At(rec_ + at), I16At(rec_ + at + 2));
          used += n;
          shape.addPolygon(poly);
          if (type == 91) shape.closeSubpath();
        }
        if (type == 91) {
          DrawOrAdd(shape);
        } else if (inPath_) {
          path_.addPath(shape);
        } else {
          Apply();
          p_->strokePath(shape, st_.pen);
        }
        return true;
      }
      case 84: return Text(why);  // EMR_EXTTEXTOUTW
      case 76: case 81: return Bitmap(type, why);  // EMR_BITBLT, EMR_STRETCHDIBITS
      default:
        return false;
    }
  }

  // Any handle above 4096 shares slot 4096, so a single large handle cannot grow the table without
  // limit; the table grows on demand up to that size.
  GdiObject& Object(uint32_t index) {
    // Handles are small numbers; a wild one lands in a slot of its own.
    const uint32_t i = std::min<uint32_t>(index, 4096);
    if (objects_.size() <= i) objects_.resize(size_t(i) + 1);
    return objects_[i];
  }

  // The reference point is at 36 and 40, the character count at 44 and the offset of the UTF-16
  // text, counted from the record start, at 48; the bound is computed in 64 bits.
  bool Text(QString* why) {
    if (!Need(76)) return false;
    const QPointF ref(I(36), I(40));
    const uint32_t chars = U(44), off = U(48);
    if (qint64(off) + qint64(chars) * 2 > len_) {
      *why = QStringLiteral("The EMF text record holds less text than it names");
      return false;
    }
    QString text;
    for (uint32_t i = 0; i < chars; ++i) text += QChar(Le16(rec_ + off + qint64(i) * 2));
    Apply();
    QFont font;  // the default font, at the record's height
    font.setPixelSize(std::max(1, int(std::lround(st_.fontHeight))));
    p_->setFont(font);
    // The pen is set after Apply, so the text takes the text colour rather than the line pen.
    p_->setPen(st_.textColor);
    const QFontMetricsF m(font);
    QPointF at = ref;
    // Bits 1 and 2 give the horizontal alignment (2 right, 6 centre, 0 left) and bits 3 and 4 the
    // vertical one (0 top, 8 bottom, 24 baseline). drawText places the baseline at y, so top
    // alignment moves down by the ascent. Centred text 40 pixels wide starts 20 to the left.
    const uint32_t h = st_.textAlign & 6, v = st_.textAlign & 24;
    const double width = m.horizontalAdvance(text);
    if (h == 6) at.rx() -= width / 2;
    else if (h == 2) at.rx() -= width;
    if (v == 0) at.ry() += m.ascent();       // TA_TOP
    else if (v == 8) at.ry() -= m.descent();  // TA_BOTTOM
    p_->drawText(at, text);
    return true;
  }

  bool Bitmap(uint32_t type, QString* why) {
    // EMR_BITBLT: bounds, xDest, yDest, cxDest, cyDest, rop, xSrc, ySrc,
    // transform (24), background colour, usage, offBmi, cbBmi, offBits, cbBits.
    // EMR_STRETCHDIBITS: bounds, xDest, yDest, xSrc, ySrc, cxSrc, cySrc,
    // offBmi, cbBmi, offBits, cbBits, usage, rop, cxDest, cyDest.
    const bool blt = type == 76;
    // The minimum lengths, 100 and 80, cover every field read below for each record type.
    if (!Need(blt ? 100 : 80)) return false;
    QRectF dest, src;
    uint32_t offBmi, cbBmi, offBits, cbBits;
    if (blt) {
      // EMR_BITBLT has no source size of its own, so the source rectangle reuses the destination's
      // width and height.
      dest = QRectF(I(24), I(28), I(32), I(36));
      src = QRectF(I(44), I(48), I(32), I(36));
      offBmi = U(84), cbBmi = U(88), offBits = U(92), cbBits = U(96);
    } else {
      dest = QRectF(I(24), I(28), I(72), I(76));
      src = QRectF(I(32), I(36), I(40), I(44));
      offBmi = U(48), cbBmi = U(52), offBits = U(56), cbBits = U(60);
    }
    Apply();
    // With no bitmap header, the destination is filled with the current brush.
    if (cbBmi == 0) {
      // A pattern fill without a bitmap (a solid rectangle of the brush).
      p_->fillRect(dest, st_.brush);
      return true;
    }
    // Offsets and sizes are added in 64 bits, so a large value cannot wrap past the length test.
    if (qint64(offBmi) + cbBmi > len_ || qint64(offBits) + cbBits > len_) {
      *why = QStringLiteral("The EMF bitmap record names data beyond its end");
      return false;
    }
    const std::optional<QImage> img = DecodeDib(rec_ + offBmi, cbBmi, rec_ + offBits, cbBits);
    if (!img) {
      *why = QStringLiteral("The EMF bitmap record holds no readable bitmap");
      return false;
    }
    // The source rectangle of the bitmap is scaled into the destination under the current
    // transform.
    p_->drawImage(dest, *img, src);
    return true;
  }

  const uint8_t* d_;
  qint64 size_;
  // Play sets these to the current record before each Record call.
  const uint8_t* rec_ = nullptr;
  qint64 len_ = 0;
  double dpmmX_ = 1, dpmmY_ = 1;
  QTransform device_;
  QPainter* p_ = nullptr;
  DcState st_;
  std::vector<DcState> saved_;
  std::vector<GdiObject> objects_;
  bool inPath_ = false;
  QPainterPath path_;
};

}  // namespace

bool DecodeEmf(const QByteArray& data, QImage& out, QString* error) {
  // The player reads data in place, so it must stay alive until Play returns.
  EmfPlayer player(reinterpret_cast<const uint8_t*>(data.constData()), data.size());
  return player.Play(out, error);
}

bool EncodeEmf(const QImage& image, QByteArray& out, QString* error) {
  if (image.isNull()) return Fail(error, QStringLiteral("Cannot write an empty picture"));
  // The product is taken in 64 bits before it is compared with the cap.
  if (qint64(image.width()) * image.height() > kMaxMetafilePixels)
    return Fail(error, QStringLiteral("The picture is too large for an EMF file (%1 x %2)").arg(image.width()).arg(image.height()));
  const int w = image.width(), h = image.height();
  const QByteArray dib = Dib24(image);
  // The stretch record is an 80-byte fixed part followed by the DIB; the file is the 108-byte
  // header, that record and a 20-byte end record.
  const qint64 stretchSize = 80 + dib.size();
  const qint64 total = 108 + stretchSize + 20;
  // Reference device: 96 pixels per inch (1920 x 1080 pixels on 508 x 286 mm).
  const int devW = 1920, devH = 1080;
  // 1920 * 25.4 / 96 is exactly 508 mm, and 1080 gives 285.75, rounded to 286.
  const int mmW = int(std::lround(devW * 25.4 / kDpi)), mmH = int(std::lround(devH * 25.4 / kDpi));
  out.clear();
  Put32(out, 1);
  Put32(out, 108);
  // Bounds are inclusive device pixels, so a 100-pixel-wide image ends at 99.
  Put32(out, 0);  // bounds, device pixels, inclusive
  Put32(out, 0);
  Put32(out, uint32_t(w - 1));
  Put32(out, uint32_t(h - 1));
  Put32(out, 0);  // frame, hundredths of a millimetre
  Put32(out, 0);
  // Frame in hundredths of a millimetre: 96 pixels give 2540, which DecodeEmf turns back into 96.
  Put32(out, uint32_t(std::lround(w * 2540.0 / kDpi)));
  Put32(out, uint32_t(std::lround(h * 2540.0 / kDpi)));
  Put32(out, 0x464D4520u);
  Put32(out, 0x10000);
  Put32(out, uint32_t(total));
  // Three records: the header, the stretch record and the end record.
  Put32(out, 3);  // records
  Put16(out, 1);  // handles (the reserved one)
  Put16(out, 0);
  Put32(out, 0);  // no description
  Put32(out, 0);
  Put32(out, 0);  // no palette
  Put32(out, uint32_t(devW));
  Put32(out, uint32_t(devH));
  Put32(out, uint32_t(mmW));
  Put32(out, uint32_t(mmH));
  Put32(out, 0);  // no pixel format, no OpenGL
  Put32(out, 0);
  Put32(out, 0);
  // The reference size again, in micrometres.
  Put32(out, uint32_t(mmW * 1000));
  Put32(out, uint32_t(mmH * 1000));
  // EMR_STRETCHDIBITS
  Put32(out, 81);
  Put32(out, uint32_t(stretchSize));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, uint32_t(w - 1));
  Put32(out, uint32_t(h - 1));
  Put32(out, 0);  // xDest, yDest, xSrc, ySrc
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, uint32_t(w));  // cxSrc, cySrc
  Put32(out, uint32_t(h));
  // The bitmap header follows the 80-byte fixed part, so its 40 bytes sit at 80 and the pixel rows
  // start at 120.
  Put32(out, 80);  // offBmi, cbBmi, offBits, cbBits
  Put32(out, 40);
  Put32(out, 120);
  Put32(out, uint32_t(dib.size() - 40));
  Put32(out, 0);           // DIB_RGB_COLORS
  Put32(out, 0x00CC0020);  // SRCCOPY
  Put32(out, uint32_t(w));  // cxDest, cyDest
  Put32(out, uint32_t(h));
  out.append(dib);
  // EMR_EOF
  Put32(out, 14);
  Put32(out, 20);
  Put32(out, 0);
  Put32(out, 16);
  Put32(out, 20);
  return true;
}

}  // namespace mq
