/*
 * Decodes TGA bytes into a 32-bit picture bitmap and, for 32-bit true-colour files, a second
 * bitmap that holds alpha as grey; it also encodes those bitmaps back into TGA bytes. LoadFromData
 * first checks the header against the allocation limit and against the pixels the data can fill
 * (TgaFillablePixels). It then reads the colour map into Palette, picks a converter from image
 * type and depth, and decodes row by row, through UnpackRleRow or straight from the data.
 * SaveToData writes rows bottom-up, packing them with PackRleRow24 when compressed, and the
 * ImageKind and PixelKind left by the last read choose the format written. Form data and the
 * clipboard wrap the same TGA bytes behind a small prefix.
 */
#include "imaging/TargaImage.h"

#include "imaging/BigBuffer.h"
#include "imaging/MyProc.h"
#include "imaging/PlatformGraphics.h"
#include "platform/FileOps.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace mq {

namespace {

// Reads a little-endian 16-bit value, the byte order of every TGA header field.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Appends the low 16 bits of v, low byte first.
void Put16(QByteArray& out, unsigned v) {
  out.append(char(v & 0xFF));
  out.append(char((v >> 8) & 0xFF));
}

// A 15/16-bit word as blue, green, red (five bits each, times 8).
inline void Word16ToBgr(uint16_t w, uint8_t* bgr) {
  // Example: 0x7FFF gives 248 in each channel, so full intensity reads back as 248, not 255.
  bgr[0] = uint8_t(8 * (w & 31));
  bgr[1] = uint8_t(8 * ((w >> 5) & 31));
  bgr[2] = uint8_t(8 * ((w >> 10) & 31));
}

// Returns a null image for a zero or negative size; with fill false the pixels are left as
// allocated, so the caller must write or blacken every row itself.
QImage Black32(int w, int h, bool fill = true) {
  if (w <= 0 || h <= 0) return QImage();
  QImage img = NewBitmap(w, h, QImage::Format_RGB32);
  if (fill && !img.isNull()) img.fill(0xFF000000u);
  return img;
}

// Sets every pixel of row y to opaque black.
void BlackRow(QImage& img, int y) {
  auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
  std::fill(p, p + img.width(), 0xFF000000u);
}

// The pixels the file's data can fill at best: whole rows of raw pixels, or
// rows of run packets (a packet covers at most 128 pixels and never crosses a
// row). Kinds the reader does not decode fill nothing.
qint64 TgaFillablePixels(const uint8_t* data, long size) {
  // The caller must already have checked that all 18 header bytes exist. The type and depth tests
  // mirror the converters LoadFromData chooses, so a file it cannot decode asks for no data at
  // all.
  const int type = data[2], depth = data[16];
  const int pixelBytes = depth / 8;
  const bool decoded = ((type == 1 || type == 9) && depth == 8) ||
                       ((type == 2 || type == 10) && (depth == 16 || depth == 24 || depth == 32)) ||
                       ((type == 3 || type == 11) && depth >= 8 && (type == 3 || pixelBytes <= 4));
  const qint64 width = Le16(data + 12);
  if (!decoded || width == 0) return 0;
  // Pixel data starts after the 18-byte header, the ID field and any colour map; map entry sizes
  // other than 15, 16, 24 and 32 bits add nothing, as in the loader.
  qint64 start = 18 + data[0];
  if (data[1] == 1) {
    const int bits = data[7];
    const int entryBytes = bits == 15 || bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
    start += qint64(Le16(data + 5)) * entryBytes;
  }
  const qint64 avail = std::max<qint64>(0, size - start);
  const bool rle = type >= 9;
  // Example: width 300 at 24 bits needs 900 bytes a row raw, but run-length data can cover it with
  // (300 + 127) / 128 = 3 packets of 1 + 3 bytes, 12 bytes, the least a row can take.
  const qint64 rowBytes = rle ? (width + 127) / 128 * (1 + pixelBytes) : width * pixelBytes;
  // Only whole rows count: at 24 bits raw with width 100, 30,050 bytes after the start fill 100
  // rows, 10,000 pixels.
  return avail / rowBytes * width;
}

}  // namespace

TTarga::TTarga() = default;

// Draws nothing while no picture is set.
void TTarga::Draw(QPainter& painter, const QRect& dest) const {
  if (!Image_.isNull()) painter.drawImage(dest, Image_);
}

// A packet's header byte holds its pixel count minus one in the low seven bits; bit 7 marks a run
// (one value repeated) rather than raw pixels. A packet that reaches past the row's end still
// consumes all its bytes, so the returned length points at the next row's first packet.
long UnpackRleRow(const uint8_t* src, long srcLen, int pixelBytes, int width, uint8_t* row) {
  long pos = 0;
  int x = 0;
  const long rowBytes = long(width) * pixelBytes;
  while (x < width) {
    if (pos >= srcLen) return -1;
    const uint8_t h = src[pos++];
    const int n = (h & 127) + 1;
    // keep limits what is written to the pixels left in the row, so the row buffer is never
    // overrun.
    const int keep = std::min(n, width - x);
    if (h & 128) {
      if (pos + pixelBytes > srcLen) return -1;
      uint8_t* d = row + long(x) * pixelBytes;
      const uint8_t* v = src + pos;
      // Wider pixels fall to the 4-byte copy; LoadFromData refuses run-length data with pixels
      // wider than four bytes.
      switch (pixelBytes) {
        case 1:
          std::memset(d, v[0], size_t(keep));
          break;
        case 2:
          for (int i = 0; i < keep; ++i, d += 2) d[0] = v[0], d[1] = v[1];
          break;
        case 3:
          for (int i = 0; i < keep; ++i, d += 3) d[0] = v[0], d[1] = v[1], d[2] = v[2];
          break;
        default:
          for (int i = 0; i < keep; ++i, d += 4) std::memcpy(d, v, 4);
          break;
      }
      // A run carries one value, whatever its count.
      pos += pixelBytes;
    } else {
      const long bytes = long(n) * pixelBytes;
      // Example: raw header 0x02 with 3-byte pixels needs 9 bytes; fewer left returns -1.
      if (pos + bytes > srcLen) return -1;
      std::memcpy(row + long(x) * pixelBytes, src + pos, size_t(keep) * size_t(pixelBytes));
      pos += bytes;
    }
    x += keep;
  }
  (void)rowBytes;
  return pos;
}

// pending is the pixel not yet placed in a packet and, while a run is open, also the run's value;
// pixels join the raw packet one step late so a pixel equal to its successor can start a run
// instead. Example: pixels A A B give header 129 then A, and header 0 then B, 8 bytes in all.
long PackRleRow24(const uint8_t* px, int count, uint8_t* dst) {
  if (count <= 0) return 0;
  long out = 0;
  const uint8_t* pending = px;
  const uint8_t* rawStart = nullptr;  // first pixel of the open raw packet
  int raw = 0;                        // pixels in the open raw packet
  int run = 0;                        // pixels in the open run (0: none)
  auto writeRaw = [&] {
    dst[out++] = uint8_t(raw - 1);
    std::memcpy(dst + out, rawStart, size_t(raw) * 3);
    out += long(raw) * 3;
    raw = 0;
  };
  auto writeRun = [&] {
    dst[out++] = uint8_t(128 + run - 1);
    std::memcpy(dst + out, pending, 3);
    out += 3;
    run = 0;
  };
  auto joinRaw = [&] {
    if (raw == 0) rawStart = pending;
    ++raw;
  };
  for (int i = 1; i < count; ++i) {
    const uint8_t* next = px + long(i) * 3;
    // A raw packet holds at most 128 pixels (header 127), so at 127 the pending pixel closes it.
    if (raw == 127) {
      joinRaw();
      writeRaw();
      pending = next;
      continue;
    }
    // A run holds at most 128 pixels (header 255); next then starts afresh as pending.
    if (run == 128) {
      writeRun();
      pending = next;
      continue;
    }
    if (std::memcmp(next, pending, 3) == 0) {
      if (run == 0) {
        // The raw packet so far ends before pending, which opens the run together with next.
        if (raw > 0) writeRaw();
        run = 2;
      } else {
        ++run;
      }
    } else if (run > 0) {
      writeRun();
      pending = next;
    } else {
      joinRaw();
      pending = next;
    }
  }
  // The last pending pixel is either in the open run or closes a raw packet of its own.
  if (run > 0) {
    writeRun();
  } else {
    joinRaw();
    writeRaw();
  }
  return out;
}

// Every failure comes before the header fields and bitmaps are touched; after the checks, decoding
// problems only leave black rows.
bool TTarga::LoadFromData(const QByteArray& bytes, QString* error) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  const long size = long(bytes.size());
  if (size < 18) {
    if (error) *error = QStringLiteral("The TGA header is cut short (%1 of 18 bytes)").arg(size);
    return false;
  }
  const uint16_t width = Le16(data + 12), height = Le16(data + 14);
  // Only 32-bit true colour fills the alpha bitmap; for the others it is black.
  const bool alphaFile = (data[2] == 2 || data[2] == 10) && data[16] == 32;
  // A 32-bit true-colour file also needs the alpha bitmap, so its bytes are added to the limit
  // check.
  if (!PictureFitsAllocationLimit(width, height, alphaFile ? Bitmap32Bytes(width, height) : 0, error)) return false;
  // Refuses a picture whose data, however decoded, could fill fewer pixels than width times
  // height.
  if (!DataCanFill("TGA", width, height, TgaFillablePixels(data, size), error)) return false;
  // Rows are made black only where the data does not fill them.
  QImage image = Black32(width, height, false);
  QImage alpha = alphaFile ? Black32(width, height, false) : QImage();
  // Zero sizes give null images without any shortage of memory, hence the test of width and height
  // first.
  if (width && height && (image.isNull() || (alphaFile && alpha.isNull()))) {
    if (error) *error = QStringLiteral("Out of memory");
    return false;
  }

  IdLength = data[0];
  ColorMapType = data[1];
  ImageType = data[2];
  FirstMapEntry = int16_t(Le16(data + 3));
  MapLength = Le16(data + 5);
  MapEntrySize = data[7];
  XOrigin = int16_t(Le16(data + 8));
  YOrigin = int16_t(Le16(data + 10));
  Width_ = width;
  Height_ = height;
  PixelDepth = data[16];
  AlphaBits = data[17] & 15;
  RightToLeft = (data[17] >> 4) & 1;
  TopToBottom = (data[17] >> 5) & 1;

  // Clamping to size keeps size - pos from going negative when the ID field claims more bytes than
  // the file has.
  long pos = std::min<long>(18 + IdLength, size);

  if (ColorMapType == 1) {
    const int entryBytes = MapEntrySize == 15 || MapEntrySize == 16 ? 2
                         : MapEntrySize == 24                       ? 3
                         : MapEntrySize == 32                       ? 4
                                                                    : 0;
    if (entryBytes) {
      const long avail = (size - pos) / entryBytes;
      // Entries are kept up to the stated map length, the whole entries present and the 1000
      // palette slots; they are stored from slot 0 whatever FirstMapEntry says.
      const long n = std::min<long>({long(MapLength), avail, long(kPaletteSize)});
      for (long k = 0; k < n; ++k) {
        const uint8_t* e = data + pos + k * entryBytes;
        PaletteEntry& p = Palette[size_t(k)];
        if (entryBytes == 2) {
          uint8_t bgr[3];
          Word16ToBgr(Le16(e), bgr);
          // 15- and 16-bit entries carry no alpha, so it is 0.
          p = {bgr[2], bgr[1], bgr[0], 0};
        } else {
          p = {e[2], e[1], e[0], uint8_t(entryBytes == 4 ? e[3] : 0)};
        }
      }
      // Entries past the palette are skipped with the rest of the map.
      pos = std::min<long>(pos + long(MapLength) * entryBytes, size);
    }
  }

  // What the image type and depth decode to: 0 nothing, else the pixel converter.
  enum Conv { kNone, kMapped, kTrue16, kTrue24, kTrue32, kGrey } conv = kNone;
  bool rle = false;
  // Integer division: a depth that is not a multiple of 8 rounds down.
  int pixelBytes = PixelDepth / 8;
  switch (ImageType) {
    case 0:
      ImageKind = 0;
      break;
    case 1:
    case 9:
      rle = ImageType == 9;
      // The run-length forms are numbered 4 to 6, so SaveToData can recognise a compressed
      // true-colour read by kind 5.
      ImageKind = rle ? 4 : 1;
      if (PixelDepth == 8) {
        PixelKind = 0;
        conv = kMapped;
      }
      break;
    case 2:
    case 10:
      rle = ImageType == 10;
      ImageKind = rle ? 5 : 2;
      if (PixelDepth == 16) PixelKind = 1, conv = kTrue16;
      else if (PixelDepth == 24) PixelKind = 2, conv = kTrue24;
      else if (PixelDepth == 32) PixelKind = 3, conv = kTrue32;
      break;
    case 3:
    case 11:
      rle = ImageType == 11;
      ImageKind = rle ? 6 : 3;
      PixelKind = 0;
      // Grey levels are the first byte of each pixel; depths below 8 hold no whole byte.
      if (PixelDepth >= 8) conv = kGrey;
      break;
    default:
      break;
  }
  // HasAlpha is set only when the 32-bit true-colour converter was chosen.
  HasAlpha = conv == kTrue32 ? 1 : 0;
  if (rle && pixelBytes > 4) conv = kNone;  // packets hold at most 4-byte pixel values

  int rowsDone = 0;
  if (conv != kNone && width && height) {
    const long rowBytes = long(width) * pixelBytes;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int r = 0; r < height; ++r) {
      const uint8_t* src;
      if (rle) {
        // One row's packets must lie within twice the row length of data.
        const long window = std::min<long>(2 * rowBytes, size - pos);
        const long used = UnpackRleRow(data + pos, window, pixelBytes, width, row.data());
        if (used < 0) break;  // damaged or cut short: the rest stays black
        pos += used;
        src = row.data();
      } else {
        if (size - pos < rowBytes) break;  // cut short: the rest stays black
        src = data + pos;
        pos += rowBytes;
      }
      // Rows are stored bottom-up unless bit 5 of the descriptor byte is set.
      const int y = TopToBottom ? r : height - 1 - r;
      auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
      // alpha is null for files without alpha; only the 32-bit converter writes through adst.
      auto* adst = reinterpret_cast<QRgb*>(alpha.scanLine(y));
      const uint8_t* s = src;
      switch (conv) {
        case kMapped:
          for (int x = 0; x < width; ++x) {
            const PaletteEntry& p = Palette[s[x]];
            // The index byte looks up the palette directly, so values 0 to 255 always fall inside
            // its 1000 slots.
            dst[x] = 0xFF000000u | (uint32_t(p.red) << 16) | (uint32_t(p.green) << 8) | p.blue;
          }
          break;
        case kTrue16:
          for (int x = 0; x < width; ++x, s += 2) {
            const uint32_t w = Le16(s);
            // Same expansion as Word16ToBgr: five bits a channel times 8, bit 15 ignored.
            dst[x] = 0xFF000000u | ((8 * ((w >> 10) & 31)) << 16) | ((8 * ((w >> 5) & 31)) << 8) | (8 * (w & 31));
          }
          break;
        case kTrue24:
          // File pixels are stored blue, green, red.
          for (int x = 0; x < width; ++x, s += 3)
            dst[x] = 0xFF000000u | (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
          break;
        case kTrue32:
          for (int x = 0; x < width; ++x, s += 4) {
            dst[x] = 0xFF000000u | (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
            // The fourth byte is alpha, copied into all three colour channels of the alpha bitmap.
            adst[x] = 0xFF000000u | (uint32_t(s[3]) * 0x010101u);
          }
          break;
        case kGrey:
          // Pixels wider than a byte are stepped by their full size, but only their first byte is
          // used.
          for (int x = 0; x < width; ++x, s += pixelBytes) dst[x] = 0xFF000000u | (uint32_t(s[0]) * 0x010101u);
          break;
        case kNone:
          break;
      }
      ++rowsDone;
    }
  }
  // Rows never decoded, and every row of an undecoded type, are blackened here, because the bitmap
  // was allocated without filling.
  for (int r = rowsDone; r < height; ++r) BlackRow(image, TopToBottom ? r : height - 1 - r);
  if (alphaFile)
    for (int r = rowsDone; r < height; ++r) BlackRow(alpha, TopToBottom ? r : height - 1 - r);
  Image_ = image;
  Alpha_ = alpha;
  // With no alpha in the file Alpha_ stays null, and AlphaBitmap later makes a black one of the
  // picture's size.
  AlphaIsBlack_ = !alphaFile;
  return true;
}

const QImage& TTarga::AlphaBitmap() const {
  // Made on the first call only; later calls return the same image.
  if (AlphaIsBlack_) {
    Alpha_ = Black32(Image_.width(), Image_.height());
    AlphaIsBlack_ = false;
  }
  return Alpha_;
}

bool TTarga::SaveToData(QByteArray& out, QString* error) const {
  const int w = Image_.width(), h = Image_.height();
  if (w > 65535 || h > 65535) {
    if (error) *error = QStringLiteral("The picture is too large for a TGA file (%1 x %2)").arg(w).arg(h);
    return false;
  }
  out.clear();
  // Only a run-length true-colour read (kind 5) writes compressed data, and always at 24 bits.
  const bool rle = ImageKind == 5;
  const int bits = rle ? 24 : PixelKind == 1 ? 16 : PixelKind == 3 ? 32 : 24;
  // Header: no ID field and no colour map, type 10 or 2, then nine zero bytes for the empty map
  // description and the origin.
  out.append(char(0));
  out.append(char(0));
  out.append(char(rle ? 10 : 2));
  out.append(QByteArray(9, '\0'));
  Put16(out, unsigned(w));
  Put16(out, unsigned(h));
  out.append(char(bits));
  // Descriptor 0 declares no alpha bits and bottom-up rows, hence the loop from the last row.
  out.append(char(0));
  // An empty picture writes only the 18-byte header with size 0 x 0.
  if (Image_.isNull()) return true;

  QImage alpha = bits == 32 ? AlphaBitmap() : QImage();
  // An alpha bitmap of another size is drawn at the top left onto a black one of the picture's
  // size, so every row has w alpha pixels to read.
  if (!rle && bits == 32 && alpha.size() != Image_.size()) {
    QImage resized = Black32(w, h);
    if (!alpha.isNull()) {
      QPainter p(&resized);
      p.drawImage(0, 0, alpha);
    }
    alpha = resized;
  }
  // Both accepted formats hold 4 bytes a pixel, which the byte walk below depends on.
  const QImage img = Image_.format() == QImage::Format_RGB32 || Image_.format() == QImage::Format_ARGB32
                         ? Image_
                         : Image_.convertToFormat(QImage::Format_RGB32);
  std::vector<uint8_t> line(size_t(w) * 4);
  std::vector<uint8_t> packed(size_t(w) * 6);
  out.reserve(out.size() + qsizetype(w) * h * (bits / 8));
  for (int y = h - 1; y >= 0; --y) {
    const uint8_t* s = img.constScanLine(y);
    const uint8_t* a = bits == 32 ? alpha.constScanLine(y) : nullptr;
    long n = 0;
    // Bytes are taken in memory order; for QRgb on a little-endian host that is blue, green, red,
    // the order TGA stores.
    for (int x = 0; x < w; ++x, s += 4) {
      if (bits == 16) {
        // Each channel keeps its top five bits: white 255, 255, 255 gives 31 in every field, word
        // 0x7FFF.
        const unsigned v = (s[0] >> 3) | ((s[1] >> 3) << 5) | ((s[2] >> 3) << 10);
        line[size_t(n++)] = uint8_t(v & 0xFF);
        line[size_t(n++)] = uint8_t(v >> 8);
      } else {
        line[size_t(n++)] = s[0];
        line[size_t(n++)] = s[1];
        line[size_t(n++)] = s[2];
        // The first byte of the alpha pixel, one of its three equal grey channels.
        if (bits == 32) line[size_t(n++)] = a[4 * x];
      }
    }
    if (rle) {
      // packed holds 6 bytes a pixel, the room PackRleRow24 needs.
      const long m = PackRleRow24(line.data(), w, packed.data());
      out.append(reinterpret_cast<const char*>(packed.data()), qsizetype(m));
    } else {
      out.append(reinterpret_cast<const char*>(line.data()), qsizetype(n));
    }
  }
  return true;
}

bool TTarga::SaveToFile(const QString& file, QString* error) const {
  // The BMP is built in memory first and then written in one step by WriteFileAtomic.
  if (RightChars(file, 4).toUpper() == QLatin1String(".BMP")) {
    if (Image_.isNull()) {
      if (error) *error = QStringLiteral("Cannot write an empty picture");
      return false;
    }
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "bmp");
    if (!writer.write(Image_)) {
      if (error) *error = writer.errorString();
      return false;
    }
    return WriteFileAtomic(file, data, error);
  }
  return Graphic::SaveToFile(file, error);
}

void TTarga::Assign(const Graphic& source) {
  const auto* t = dynamic_cast<const TTarga*>(&source);
  if (!t) RefuseAssign(source);
  if (t == this) return;
  Image_ = t->Image_;
  Alpha_ = t->Alpha_;
  // AlphaIsBlack_ is copied with Alpha_, so an alpha bitmap not yet made stays unmade.
  AlphaIsBlack_ = t->AlphaIsBlack_;
}

void TTarga::SetImageBitmap(const QImage& image) {
  // Width_ and Height_ keep the last header's values.
  Image_ = image.isNull() || image.format() == QImage::Format_RGB32 ? image
                                                                     : image.convertToFormat(QImage::Format_RGB32);
}

void TTarga::SetImageWithAlpha(const QImage& image) {
  SetImageBitmap(image);
  AlphaIsBlack_ = false;
  if (image.isNull()) {
    Alpha_ = QImage();
    return;
  }
  // Converting to ARGB32 gives every pixel an alpha value, opaque for formats without one.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  Alpha_ = QImage(argb.size(), QImage::Format_RGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(Alpha_.scanLine(y));
    // Alpha goes into red, green and blue alike, the same grey form the loader makes.
    for (int x = 0; x < argb.width(); ++x) d[x] = qRgb(qAlpha(s[x]), qAlpha(s[x]), qAlpha(s[x]));
  }
}

QImage TTarga::ImageWithAlpha() const {
  if (Image_.isNull()) return QImage();
  QImage r = Image_.convertToFormat(QImage::Format_ARGB32);
  // An alpha bitmap of another size, or one not yet made, is ignored and every pixel becomes
  // opaque.
  const bool haveAlpha = !AlphaIsBlack_ && Alpha_.size() == Image_.size();
  for (int y = 0; y < r.height(); ++y) {
    auto* d = reinterpret_cast<QRgb*>(r.scanLine(y));
    const uint8_t* a = haveAlpha ? Alpha_.constScanLine(y) : nullptr;
    // Alpha is the first byte of each alpha pixel.
    for (int x = 0; x < r.width(); ++x) d[x] = (d[x] & 0x00FFFFFFu) | (uint32_t(a ? a[4 * x] : 255) << 24);
  }
  return r;
}

bool TTarga::ReadData(const QByteArray& data, QString* error) {
  if (data.isEmpty()) {
    if (error) *error = QStringLiteral("Stream read error");
    return false;
  }
  // The first byte is the class-name length and the picture starts after the name; a 6-byte name
  // puts it at offset 7.
  const qsizetype start = 1 + qsizetype(uint8_t(data[0]));
  if (start > data.size()) {
    if (error) *error = QStringLiteral("Stream read error");
    return false;
  }
  const QByteArray rest = data.mid(start);
  if (rest.startsWith("BM")) {
    QBuffer buf;
    buf.setData(rest);
    buf.open(QIODevice::ReadOnly);
    QImage img;
    bool tooLarge = false;
    if (!ReadQtPicture(buf, "bmp", img, error, &tooLarge)) {
      // A picture refused for its size keeps the limit message from ReadQtPicture; any other
      // failure reports "Invalid bitmap".
      if (error && !tooLarge) *error = QStringLiteral("Invalid bitmap");
      return false;
    }
    SetImageBitmap(img);
    return true;
  }
  return LoadFromData(rest, error);
}

QByteArray TTarga::WriteData(const QString& className) {
  // The name is cut to 63 Latin-1 bytes, and its length then goes into one byte.
  const QByteArray name = className.toLatin1().left(63);
  QByteArray out;
  out.append(char(name.size()));
  out.append(name);
  // Kinds 2 and 3 make SaveToData write uncompressed 32-bit data that keeps the alpha bitmap; the
  // save's error is not checked.
  ImageKind = 2;
  PixelKind = 3;
  QByteArray tga;
  SaveToData(tga, nullptr);
  out.append(tga);
  return out;
}

bool TTarga::LoadFromClipboardFormat(int format, const QByteArray& data) {
  if (format != kClipboardFormat || data.size() < 4) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
  // The length is little-endian and is clamped to the bytes present, so a stated 1000 in a
  // 200-byte block loads 196 bytes.
  const quint32 len = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
  const qsizetype n = std::min<qsizetype>(qsizetype(len), data.size() - 4);
  // The error text is dropped; only success or failure is returned.
  return LoadFromData(data.mid(4, n), nullptr);
}

QByteArray TTarga::SaveToClipboardFormat() const {
  QByteArray tga;
  SaveToData(tga, nullptr);
  QByteArray out;
  const quint32 n = quint32(tga.size());
  // Length prefix, low byte first, as the loader reads it.
  for (int i = 0; i < 4; ++i) out.append(char((n >> (8 * i)) & 0xFF));
  out.append(tga);
  return out;
}

}  // namespace mq
