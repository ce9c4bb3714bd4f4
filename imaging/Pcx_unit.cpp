/*
 * Reads and writes PCX pictures. LoadPcxData parses the 128-byte header and refuses pictures that
 * fail the allocation or data checks. It builds a palette from the header, a fixed table or the
 * trailing 768 bytes, then run-length decodes each row into a bitmap of the matching format. Every
 * refusal goes through Refuse, so the thread's last error and *error agree. SavePcxData converts
 * the bitmap to the layout's format, writes a version 5 header, codes each row plane by plane with
 * EncodePcxLine, and ends with a 12 byte and a 256-colour palette. The file functions add reading
 * and an atomic write around these.
 */
#include "imaging/Pcx_unit.h"

#include "imaging/BigBuffer.h"
#include "imaging/PlatformGraphics.h"
#include "platform/FileOps.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace mq {

namespace {

// Holds the message PcxLastError returns: each load clears it first and Refuse sets it.
QString& LastError() {
  // Per thread: the players read slides in two threads at once.
  static thread_local QString e;
  return e;
}

constexpr uint8_t kVersion3Palette[16][3] = {
    {0, 0, 0},    {0, 0, 32},   {0, 32, 0},   {0, 32, 32},  {32, 0, 0},   {32, 0, 32},
    {32, 32, 0},  {42, 42, 42}, {21, 21, 21}, {0, 0, 63},   {0, 63, 0},   {0, 63, 63},
    {63, 0, 0},   {63, 0, 63},  {63, 63, 0},  {63, 63, 63}};

// Header fields; each 16-bit one is assembled low byte first from the raw header bytes.
struct PcxHeader {
  uint8_t manufacturer, version, encoding, bits;
  uint16_t xmin, ymin, xmax, ymax;
  uint8_t planes;
  uint16_t bytesPerLine, paletteInfo;
};

// Coded bytes of the picture; reading past the end yields zero bytes.
struct Source {
  const uint8_t* data;
  long size;
  long pos;
  // pos keeps counting past size, which lets the row loop stop once pos reaches size.
  uint8_t Next() { return pos < size ? data[pos++] : (pos++, uint8_t(0)); }
};

// Records the reason both as the thread's last error and in *error when given, and returns false
// so callers can return its result directly.
bool Refuse(const QString& msg, QString* error) {
  LastError() = msg;
  if (error) *error = msg;
  return false;
}

}  // namespace

QString PcxLastError() { return LastError(); }

// The bitmap is assigned only at the very end, so every refusal leaves it untouched.
bool LoadPcxData(const QByteArray& bytes, QImage& bitmap, QString* error) {
  LastError().clear();
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
  const long size = long(bytes.size());
  // A header cut short reads as zeros past the end of the file.
  uint8_t hd[128] = {};
  // At most 128 bytes are copied; in a shorter file the rest stays zero, so a 20-byte file reads
  // planes and bytesPerLine as 0.
  std::memcpy(hd, d, size_t(std::min<long>(size, 128)));
  // The first byte must be 10; empty data reads as 0 and is refused here.
  if (hd[0] != 10) return Refuse(QStringLiteral("Not a PCX file, or header read error."), error);
  PcxHeader h{};
  h.manufacturer = hd[0];
  h.version = hd[1];
  h.encoding = hd[2];
  h.bits = hd[3];
  // Little-endian: bytes 3F, 01 give 0x013F = 319.
  h.xmin = uint16_t(hd[4] | (hd[5] << 8));
  h.ymin = uint16_t(hd[6] | (hd[7] << 8));
  h.xmax = uint16_t(hd[8] | (hd[9] << 8));
  h.ymax = uint16_t(hd[10] | (hd[11] << 8));
  h.planes = hd[65];
  h.bytesPerLine = uint16_t(hd[66] | (hd[67] << 8));
  h.paletteInfo = uint16_t(hd[68] | (hd[69] << 8));
  // The 4, 16, 24 and 32 bit depths pass this check, but none of them is decoded below, so they
  // come out as a black bitmap.
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
    return Refuse(QStringLiteral("Not a valid PCX file!"), error);
  if (h.xmax < h.xmin || h.ymax < h.ymin)
    return Refuse(QStringLiteral("The PCX picture has a negative size"), error);
  // Extents are inclusive: xmin 0 and xmax 319 give a width of 320, and the largest possible width
  // is 65536.
  const int width = int(h.xmax) - h.xmin + 1;
  const int height = int(h.ymax) - h.ymin + 1;
  if (h.planes > 8)
    return Refuse(QStringLiteral("The PCX file has %1 planes (1 to 8 are read)").arg(h.planes), error);

  // The working palette of this load, 6-bit components.
  uint8_t pal[256][3] = {};
  // Turns an 8-bit header component into 6 bits. For version 2, the values 0 to 3 are first scaled
  // by 85, so 3 becomes 255 and then 63, while 200 becomes 50.
  auto six = [&](uint8_t v) {
    if (h.version == 2 && v < 4) v = uint8_t(v * 85);
    return uint8_t(v >> 2);
  };
  // The header holds 16 RGB triplets starting at offset 16.
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) pal[i][c] = six(hd[16 + 3 * i + c]);
  // Version 3 files ignore the header palette and use the fixed table instead.
  if (h.version == 3) std::memcpy(pal, kVersion3Palette, sizeof kVersion3Palette);

  const int bpl = h.bytesPerLine;
  // These are the four decoded kinds; any other mix of bits and planes, such as 8 bits with 0
  // planes, falls through to the black RGB32 bitmap.
  const bool mono = h.bits == 1 && h.planes == 1;
  const bool planar1 = h.bits == 1 && h.planes > 1;
  const bool indexed8 = h.bits == 8 && h.planes == 1;
  const bool rgb = h.bits == 8 && h.planes > 1;
  {
    // Pictures of 1 and 8 bits come as a bitmap of their depth (rows of
    // whole 32-bit words), which the program makes 32-bit beside it.
    const qint64 ownBitmap = mono                 ? (qint64(width) + 31) / 32 * 4 * height
                             : planar1 || indexed8 ? (qint64(width) + 3) / 4 * 4 * height
                                                   : 0;
    QString why;
    if (!PictureFitsAllocationLimit(width, height, ownBitmap, &why)) return Refuse(why, error);
  }
  {
    // At best a run of 63 bytes takes two coded bytes, and runs end with the row.
    // A line covers the picture's width whatever the header's line length says.
    const qint64 lineBytes = qint64(h.planes) * std::max<qint64>(bpl, (qint64(width) * h.bits + 7) / 8);
    const qint64 coded = std::max<qint64>(0, size - 128);
    const qint64 fillable =
        (mono || planar1 || indexed8 || rgb) && lineBytes > 0 ? coded / ((lineBytes + 62) / 63 * 2) * width : 0;
    QString why;
    if (!DataCanFill("PCX", width, height, fillable, &why)) return Refuse(why, error);
  }

  if (mono) {
    pal[0][0] = pal[0][1] = pal[0][2] = 0;
    pal[1][0] = pal[1][1] = pal[1][2] = 63;
  }
  if (indexed8) {
    // 769 bytes are the 768 palette bytes plus the marker byte before them.
    if (size < 769) return Refuse(QStringLiteral("The PCX file is too short for its 256-colour palette"), error);
    const uint8_t* p = d + size - 768;  // the marker byte before it is not checked
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) pal[i][c] = six(p[3 * i + c]);
  }

  QImage img;
  if (mono) {
    img = NewBitmap(width, height, QImage::Format_Mono);
    // The mono colour table is fixed to black and white, whatever the header palette says.
    if (!img.isNull()) img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  } else if (planar1 || indexed8) {
    img = NewBitmap(width, height, QImage::Format_Indexed8);
    QList<QRgb> table(256, qRgb(0, 0, 0));
    // Planar files use entries 0 to 16 as 4v+3; the others stay black.
    const int add = planar1 ? 3 : 0;
    const int entries = planar1 ? 17 : 256;
    // Example: a 6-bit 63 becomes 255 in a planar table but 252 in an 8-bit one. Entry 16 is never
    // filled from the header, so in planar files it comes out as 3,3,3.
    for (int i = 0; i < entries; ++i) table[i] = qRgb(4 * pal[i][0] + add, 4 * pal[i][1] + add, 4 * pal[i][2] + add);
    if (!img.isNull()) img.setColorTable(table);
  } else {
    img = NewBitmap(width, height, QImage::Format_RGB32);
  }
  // Any failed allocation is refused here; the colour table was set only on a non-null image.
  if (img.isNull()) return Refuse(QStringLiteral("Out of memory"), error);
  // RGB32 starts as opaque black and the other formats at index 0, so rows left undecoded keep
  // that.
  if (img.format() == QImage::Format_RGB32) img.fill(0xFF000000u);
  else img.fill(0);

  const bool decoded = mono || planar1 || indexed8 || rgb;
  if (decoded) {
    // The run-length stream is counted in these decoded bytes across all planes, even for planar
    // files whose pixels are laid out differently.
    const long lineBytes = long(h.planes) * bpl;  // decoded bytes a row
    // The line buffer holds every byte a row writes or the copy reads.
    long bufLen = lineBytes;
    // The planar write index runs up to bpl*8 within each plane, and the copy reads width bytes,
    // so the buffer must cover both.
    if (planar1) bufLen = std::max<long>(long(bpl) * 8, width);
    if (rgb) bufLen = std::max<long>(lineBytes, 2L * bpl + width);
    if (indexed8) bufLen = std::max<long>(lineBytes, width);
    // One extra byte is allocated beyond the largest index used.
    std::vector<uint8_t> line(size_t(bufLen) + 1, 0);
    // Coded data starts right after the 128-byte header.
    Source src{d, size, 128};
    // Bytes in one bitmap row: a 320-pixel-wide mono row takes 40 bytes.
    const int scanBytes = mono ? (width + 7) / 8 : width;
    for (int y = 0; y < height; ++y) {
      // Past the end of the data every row decodes from zero bytes, which is
      // what the bitmap already holds.
      if (src.pos >= size) break;
      // Planar pixels are built by adding bits, so the buffer must start at zero; 8-bit rows
      // overwrite every byte they use, so they skip this clearing.
      if (h.bits != 8) std::fill(line.begin(), line.end(), uint8_t(0));
      // DecodePcxLine: run-length bytes until the row's planes are full.
      long produced = 0, pix = 0;
      int plane = 0;
      while (produced < lineBytes) {
        uint8_t v = src.Next();
        long n = 1;
        // A byte with both top bits set is a count, held in its low six bits, for the byte that
        // follows: C5 7F means five bytes of 7F.
        if ((v & 0xC0) == 0xC0) {
          n = v & 0x3F;
          v = src.Next();
        }
        // The rest of a cut run is dropped, not carried into the next row.
        n = std::min(n, lineBytes - produced);  // a run is cut at the row's end
        if (planar1) {
          for (long i = 0; i < n; ++i) {
            for (int b = 7; b >= 0; --b) {
              // Example: bits 1, 0, 1, 1 in planes 0 to 3 add up to index 13.
              line[size_t(pix)] = uint8_t(line[size_t(pix)] + (((v >> b) & 1) << plane));
              // After bpl*8 bits one plane is full, and the next plane's bits go to the same
              // pixels from the start.
              if (++pix == long(bpl) * 8) pix = 0, ++plane;
            }
          }
        } else if (n == 1) {
          line[size_t(produced)] = v;
        } else {
          std::memset(line.data() + produced, v, size_t(n));
        }
        produced += n;
      }
      uint8_t* scan = img.scanLine(y);
      if (rgb) {
        auto* px = reinterpret_cast<QRgb*>(scan);
        // Planes 0, 1 and 2 sit at offsets 0, bpl and 2*bpl; a fourth plane is decoded but not
        // read.
        for (int x = 0; x < width; ++x)
          px[x] = qRgb(line[size_t(x)], line[size_t(bpl + x)], line[size_t(2 * bpl + x)]);
      } else if (planar1) {
        std::memcpy(scan, line.data(), size_t(width));
      } else {
        // Copies the smaller of the header's line length and the bitmap row's byte count.
        std::memcpy(scan, line.data(), size_t(std::min(bpl, scanBytes)));
      }
    }
  }
  bitmap = img;
  return true;
}

// A failed read clears the last error rather than setting it, so PcxLastError is empty afterwards.
bool LoadPcxFile(const QString& fileName, QImage& bitmap, QString* error) {
  FileBytes bytes;
  if (!bytes.Read(fileName, error)) {
    LastError().clear();
    return false;
  }
  return LoadPcxData(bytes.View(), bitmap, error);
}

// ---------------------------------------------------------------- writer

void EncodePcxLine(const uint8_t* p, int count, QByteArray& out) {
  // Runs stop at 63 because the count has six bits: 70 equal bytes v become FF v followed by C7 v.
  int i = 0;
  while (i < count) {
    const uint8_t v = p[i];
    int n = 1;
    while (n < 63 && i + n < count && p[i + n] == v) ++n;
    if (n >= 2) {
      out.append(char(0xC0 + n));
      out.append(char(v));
    } else if (v >= 0x80 && v <= 0xBF) {
      out.append(char(v));
    } else {
      out.append(char(0xC1));
      out.append(char(v));
    }
    i += n;
  }
}

int PcxLayoutFor(const QImage& bitmap) {
  switch (bitmap.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return kPcxMono;
    case QImage::Format_Indexed8:
      return kPcxIndexed8;
    default:
      return kPcxRgb24;
  }
}

// Builds the whole file in out: header, coded rows, then the marker and the palette.
bool SavePcxData(const QImage& source, int layout, QByteArray& out, QString* error) {
  if (layout < 1 || layout > 4) {
    if (error) *error = QStringLiteral("Unknown PCX layout %1").arg(layout);
    return false;
  }
  if (source.isNull()) {
    if (error) *error = QStringLiteral("Cannot write an empty picture");
    return false;
  }
  const int w = source.width(), h = source.height();
  // The header stores w-1 and h-1 in 16 bits, which hold at most 65535, so 65536 is the largest
  // size.
  if (w > 65536 || h > 65536) {
    if (error) *error = QStringLiteral("The picture is too large for a PCX file (%1 x %2)").arg(w).arg(h);
    return false;
  }
  QImage img;
  // The bitmap is converted only when its format differs; ARGB32 is used as it is for the 24-bit
  // layout, and its alpha is never written.
  switch (layout) {
    case kPcxMono:
      img = source.format() == QImage::Format_Mono ? source : source.convertToFormat(QImage::Format_Mono);
      break;
    case kPcxPlanes4:
    case kPcxIndexed8:
      img = source.format() == QImage::Format_Indexed8 ? source : source.convertToFormat(QImage::Format_Indexed8);
      break;
    default:
      img = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                ? source
                : source.convertToFormat(QImage::Format_RGB32);
      break;
  }
  // The bitmap's palette, 6 bits a component; entries it lacks are zero.
  // A mono file is black (bit 0) and white (bit 1), as every reader takes
  // it: each pixel's bit comes from the lightness of its colour, whatever
  // order the bitmap's two colours are in.
  uint8_t pal[256][3] = {};
  uint8_t monoBit[2] = {0, 1};
  if (layout == kPcxMono) {
    const QList<QRgb> table = img.colorTable();
    // Example: a table of white then black gives monoBit {1, 0}, so a pixel bit of 0 is written as
    // 1. When the table is short, the missing entries keep their own index.
    for (int i = 0; i < 2; ++i) monoBit[i] = i < table.size() ? uint8_t(qGray(table[i]) >= 128) : uint8_t(i);
    pal[1][0] = pal[1][1] = pal[1][2] = 63;
  } else if (layout != kPcxRgb24) {
    const QList<QRgb> table = img.colorTable();
    for (int i = 0; i < std::min<int>(256, int(table.size())); ++i) {
      // Converts 8-bit components to 6 bits: 255 becomes 63.
      pal[i][0] = uint8_t(qRed(table[i]) >> 2);
      pal[i][1] = uint8_t(qGreen(table[i]) >> 2);
      pal[i][2] = uint8_t(qBlue(table[i]) >> 2);
    }
  }
  // Converts 6-bit components back to 8 bits: 63 becomes 255 and 32 becomes 129.
  auto eight = [](uint8_t v6) { return char(v6 * 255 / 63); };
  const int bits = layout <= 2 ? 1 : 8;
  // Layouts 1 to 4 give 1, 4, 1 and 3 planes.
  const int planes = layout == 1 ? 1 : layout == 2 ? 4 : layout == 3 ? 1 : 3;
  // At one bit a pixel, a width of 100 gives 13 bytes.
  const int bpl = layout <= 2 ? (w + 7) / 8 : w;

  out.clear();
  out.reserve(128 + qsizetype(planes) * bpl * h + 769);
  QByteArray hdr(128, '\0');
  auto put16 = [&](int off, int v) {
    hdr[off] = char(v & 0xFF);
    hdr[off + 1] = char((v >> 8) & 0xFF);
  };
  // Offsets 4 to 7, xmin and ymin, stay zero, so xmax and ymax below give the size.
  hdr[0] = 10;
  hdr[1] = 5;
  hdr[2] = 1;
  hdr[3] = char(bits);
  put16(8, w - 1);
  put16(10, h - 1);
  // Offsets 12 and 14 get the width and height, which LoadPcxData does not read.
  put16(12, w);
  put16(14, h);
  // The first 16 palette entries go into the header at offset 16.
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) hdr[16 + 3 * i + c] = eight(pal[i][c]);
  hdr[65] = char(planes);
  put16(66, bpl);
  put16(68, 1);
  out.append(hdr);

  std::vector<uint8_t> pixels(static_cast<size_t>(w) * 3);
  std::vector<uint8_t> plane(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = img.constScanLine(y);
    if (layout == kPcxRgb24) {
      const auto* px = reinterpret_cast<const QRgb*>(s);
      // Each row is written as three planes of w bytes, red, green and blue, each coded
      // separately, so runs stop at the end of each plane.
      for (int c = 0; c < 3; ++c) {
        for (int x = 0; x < w; ++x)
          plane[size_t(x)] = uint8_t(c == 0 ? qRed(px[x]) : c == 1 ? qGreen(px[x]) : qBlue(px[x]));
        EncodePcxLine(plane.data(), w, out);
      }
      continue;
    }
    for (int x = 0; x < w; ++x)
      pixels[size_t(x)] = layout == kPcxMono ? monoBit[(s[x >> 3] >> (7 - (x & 7))) & 1] : s[x];
    if (layout == kPcxIndexed8) {
      EncodePcxLine(pixels.data(), w, out);
      continue;
    }
    // The planar layout splits bits 0 to 3 of each index into four planes and drops any higher
    // bits; mono writes its single bit as one plane.
    const int np = layout == kPcxMono ? 1 : 4;
    for (int p = 0; p < np; ++p) {
      // The plane is cleared first because bits are only ORed into it.
      std::fill(plane.begin(), plane.begin() + bpl, uint8_t(0));
      for (int x = 0; x < w; ++x)
        if ((pixels[size_t(x)] >> p) & 1) plane[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
      EncodePcxLine(plane.data(), bpl, out);
    }
  }
  // Every layout ends with the marker 12 and 256 palette entries; for 24-bit files those entries
  // are all zero.
  out.append(char(12));
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) out.append(eight(pal[i][c]));
  return true;
}

bool SavePcxFile(const QString& fileName, const QImage& bitmap, int layout, QString* error) {
  QByteArray data;
  if (!SavePcxData(bitmap, layout, data, error)) return false;
  return WriteFileAtomic(fileName, data, error);
}

}  // namespace mq
