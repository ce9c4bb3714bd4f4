/*
 * Reads a strip-organised TIFF file into the 32-bit bitmap image_. LoadTiffFile resets its state,
 * opens the file and parses its directory through TIFD. It then checks the size against the
 * allocation limit and against what the file's data could fill, using LzwFillableRows for LZW.
 * Next it builds colour tables with SetupPalette and decodes strip by strip, either raw or through
 * one reused TLZW, undoing the predictor and placing each row with PlaceRow. Failures set
 * LastError_ and show a message box, except a file that cannot be opened, which only beeps;
 * RowsPlaced_ counts the rows written, and unplaced rows stay white.
 */
#include "imaging/TIFFBMP.h"

#include "imaging/BigBuffer.h"
#include "imaging/LZW_Module.h"
#include "platform/BytePath.h"
#include "platform/Dialogs.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace mq {

namespace {

QImage White(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  if (!img.isNull()) img.fill(0xFFFFFFFFu);
  return img;
}

QRgb Grey(int g) { return qRgb(g, g, g); }

// One row of the strip into the bitmap's row.
void PlaceRow(const uint8_t* src, int width, int bpp, const QList<QRgb>& colours, QRgb* dst) {
  switch (bpp) {
    case 1:
      // Bit 7 of each byte is the leftmost of its eight pixels.
      for (int x = 0; x < width; ++x) dst[x] = colours[(src[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    case 4:
      // The high nibble holds the even pixel: byte 0x3A gives indices 3 then 10.
      for (int x = 0; x < width; ++x) dst[x] = colours[(x & 1) ? src[x >> 1] & 15 : src[x >> 1] >> 4];
      break;
    case 8:
      for (int x = 0; x < width; ++x) dst[x] = colours[src[x]];
      break;
    case 24:
      for (int x = 0; x < width; ++x, src += 3) dst[x] = qRgb(src[0], src[1], src[2]);
      break;
    case 32:
      // The fourth byte of each 32-bit pixel is skipped.
      for (int x = 0; x < width; ++x, src += 4) dst[x] = qRgb(src[0], src[1], src[2]);
      break;
    default: break;
  }
}

// Undoes horizontal differencing: from the second pixel on each byte adds
// the byte one pixel to its left.
void UndoPredictor(uint8_t* row, qsizetype rowBytes, int pixelBytes) {
  // Bytes wrap modulo 256. For example, with pixelBytes 1 the bytes 10, 5, 3 become 10, 15, 18.
  for (qsizetype i = pixelBytes; i < rowBytes; ++i) row[i] = uint8_t(row[i] + row[i - pixelBytes]);
}

bool Supported(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32; }

// The rows that the LZW strips of a file can fill at best: each strip its
// own rows at most, as many as its bytes in the file can decode to, and all
// of them together no more than the bytes they cover can decode to, so
// strips that share their data count it once.
qint64 LzwFillableRows(const TIFD& ifd, qint64 fileSize, qint64 rowBytes, qint64 height) {
  const qint64 rowsPerStrip = ifd.RowsPerStrip == 0 ? height : std::min<qint64>(ifd.RowsPerStrip, height);
  // Only the strips that reach the picture's height count; extra strip entries are ignored.
  const qint64 used = std::min<qint64>(qint64(ifd.StripCount), (height + rowsPerStrip - 1) / rowsPerStrip);
  std::vector<std::pair<qint64, qint64>> ranges;  // [begin, end) in the file
  ranges.reserve(size_t(std::max<qint64>(used, 0)));
  qint64 rows = 0;
  for (qint64 s = 0; s < used; ++s) {
    const qint64 begin = std::min<qint64>(ifd.StripOffsets[size_t(s)], fileSize);
    const qint64 end = std::min<qint64>(begin + qint64(ifd.StripByteCounts[size_t(s)]), fileSize);
    ranges.push_back({begin, end});
    const qint64 stripRows = std::min<qint64>(rowsPerStrip, height - s * rowsPerStrip);
    // Each strip is capped by its own rows and by the rows its readable bytes could decode to.
    const qint64 fills = qint64(std::min<uint64_t>(TLZW::MaxOutput(uint64_t(end - begin)) / uint64_t(rowBytes),
                                                   uint64_t(stripRows)));
    rows += fills;
  }
  std::sort(ranges.begin(), ranges.end());
  qint64 covered = 0, reach = 0;
  // The ranges are merged in sorted order, with reach as the furthest end so far. For example,
  // [0,100) and [50,120) cover 100 + 20 = 120 bytes.
  for (const auto& [b, e] : ranges) {
    const qint64 from = std::max(b, reach);
    if (e > from) covered += e - from;
    reach = std::max(reach, e);
  }
  const qint64 all = qint64(std::min<uint64_t>(TLZW::MaxOutput(uint64_t(covered)) / uint64_t(rowBytes), uint64_t(height)));
  return std::min(rows, all);
}

}  // namespace

TTIFFBitMap::TTIFFBitMap() = default;

// This maps a 16-bit colour-map value to 0..255: 65535 gives sqrt(65536) - 1 = 255, and 0 gives 0.
int TTIFFBitMap::MapValue(uint16_t m) { return int(std::lround(std::sqrt(double(m) + 1.0))) - 1; }

// rowColours (256 entries) turns decoded values into pixels, while palette is the table kept in
// Palette_. At 4 bits they differ: value v is drawn as 16v+15 but listed as 16v. Photometric 0
// inverts the greys.
TTIFFBitMap::Palettes TTIFFBitMap::SetupPalette(int bpp, int photometric, const TIFD& ifd) {
  Palettes p;
  p.rowColours = QList<QRgb>(256, qRgb(0, 0, 0));
  // Colour-map entries missing from a short map read as 0.
  auto map = [&](size_t i) { return i < ifd.ColorMap.size() ? MapValue(ifd.ColorMap[i]) : 0; };
  if (bpp == 1) {
    const bool whiteIsZero = photometric == 0;
    p.rowColours[0] = whiteIsZero ? Grey(255) : Grey(0);
    p.rowColours[1] = whiteIsZero ? Grey(0) : Grey(255);
    p.palette = whiteIsZero ? QList<QRgb>{Grey(0), Grey(255)} : QList<QRgb>{Grey(255), Grey(0)};
  } else if (bpp == 4) {
    for (int v = 0; v < 16; ++v) {
      if (photometric == 0) {
        p.rowColours[v] = Grey(255 - 16 * v);
        p.palette << Grey(240 - 16 * v);
      } else if (photometric == 3) {
        // A 4-bit colour map holds three maps of 16 values.
        const QRgb c = qRgb(map(size_t(v)), map(size_t(16 + v)), map(size_t(32 + v)));
        p.rowColours[v] = c;
        p.palette << c;
      } else {
        p.rowColours[v] = Grey(16 * v + 15);
        p.palette << Grey(16 * v);
      }
    }
  } else if (bpp == 8) {
    for (int v = 0; v < 256; ++v) {
      QRgb c;
      if (photometric == 0)
        c = Grey(255 - v);
      else if (photometric == 3)
        c = qRgb(map(size_t(v)), map(size_t(256 + v)), map(size_t(512 + v)));
      else
        c = Grey(v);
      p.rowColours[v] = c;
      p.palette << c;
    }
  }
  return p;
}

void TTIFFBitMap::LoadTiffFile(const QString& fileName) {
  // Until decoding succeeds, image_ is a valid 1 x 1 white picture, so an early failure still
  // leaves a usable bitmap.
  image_ = White(1, 1);
  LastError_.clear();
  RowsPlaced_ = 0;
  Monochrome_ = false;
  Palette_.clear();

  QFile file;
  QString why;
  if (!OpenFile(file, fileName, QIODevice::ReadOnly, &why)) {
    LastError_ = QStringLiteral("Cannot open file \"%1\". %2").arg(DisplayFileName(fileName), why);
    Dialogs().Beep();
    return;
  }
  const TiffSource source(file);
  const auto fail = [&](const QString& reason) {
    LastError_ = reason;
    Dialogs().Message(nullptr, QStringLiteral("Error"), QStringLiteral("Picture reading failed!"), MsgType::Error,
                      mbOK);
  };

  const TIFD ifd(source);
  if (!ifd.Error().isEmpty()) return fail(ifd.Error());
  // Photometric 0 and 1 are the two grey interpretations, with white and black as zero
  // respectively.
  Monochrome_ = ifd.Photometric == 0 || ifd.Photometric == 1;
  const qint64 fileWidth = ifd.Width, fileHeight = ifd.Height;
  const int bpp = ifd.BitsPerPixel;
  if (fileWidth == 0 || fileHeight == 0)
    return fail(QStringLiteral("The TIFF picture has no size (%1 x %2)").arg(fileWidth).arg(fileHeight));
  {
    QString why;
    // Beside the bitmap the reader holds one strip decoded and, for LZW, its
    // coded bytes (a size refused for its pixels needs no sum that can overflow).
    const qint64 rowBytes = (fileWidth * std::max(bpp, 1) + 7) / 8;
    const qint64 stripRows = ifd.RowsPerStrip == 0 ? fileHeight : std::min<qint64>(ifd.RowsPerStrip, fileHeight);
    qint64 codedBytes = 0;
    if (ifd.Compression == 5)
      for (uint32_t s = 0; s < ifd.StripCount; ++s)
        codedBytes = std::max<qint64>(codedBytes, std::min<qint64>(ifd.StripByteCounts[s], source.Size()));
    const qint64 stripBytes = fileWidth > kMaxPicturePixels / fileHeight ? 0 : rowBytes * stripRows;
    if (!PictureFitsAllocationLimit(fileWidth, fileHeight, stripBytes + codedBytes, &why)) return fail(why);
    // An uncompressed row needs its full bytes in the file, so the file's size divided by rowBytes
    // bounds the rows it can fill.
    const qint64 rows = ifd.Compression == 5 ? LzwFillableRows(ifd, source.Size(), rowBytes, fileHeight)
                                             : source.Size() / rowBytes;
    if (!DataCanFill("TIFF", fileWidth, fileHeight, rows * fileWidth, &why)) return fail(why);
  }
  // Both fit an int: their product is at most kMaxPicturePixels.
  const int width = int(fileWidth), height = int(fileHeight);

  if (bpp == 1 || bpp == 4 || bpp == 8) {
    const Palettes p = SetupPalette(bpp, ifd.Photometric, ifd);
    Palette_ = p.palette;
  }
  // At 24 and 32 bits these colours go unused, and Palette_ stays empty.
  const QList<QRgb> colours = SetupPalette(bpp, ifd.Photometric, ifd).rowColours;
  // The one bitmap the rows go into: a second reference to it would make
  // the first row written copy the whole picture.
  image_ = White(width, height);
  if (image_.isNull()) {
    image_ = White(1, 1);
    return fail(QStringLiteral("Not enough memory for a picture of %1 x %2").arg(width).arg(height));
  }

  // From here on, a failure leaves image_ as the full-size white bitmap.
  if (!Supported(bpp)) {
    return fail(QStringLiteral("Unsupported TIFF depth: %1 bits a pixel").arg(bpp));
  }
  if (ifd.Compression != 1 && ifd.Compression != 5)
    return fail(QStringLiteral("Unsupported TIFF compression %1").arg(ifd.Compression));
  if (ifd.StripCount == 0) return fail(QStringLiteral("The TIFF file names no strips"));

  const qsizetype rowBytes = (qsizetype(width) * bpp + 7) / 8;
  // A file that omits RowsPerStrip keeps the whole picture in one strip.
  const int rowsPerStrip = ifd.RowsPerStrip == 0 ? height : int(std::min<qint64>(ifd.RowsPerStrip, height));
  const int pixelBytes = bpp <= 8 ? 1 : bpp / 8;
  std::unique_ptr<TLZW> lzw;
  int placed = 0;
  bool shortStrip = false;
  for (qint64 s = 0; s < qint64(ifd.StripCount); ++s) {
    const qint64 firstRow = qint64(s) * rowsPerStrip;
    // Rows are assigned strip by strip from the top, and strips past the last row are skipped.
    if (firstRow >= height) break;
    const int rows = int(std::min<qint64>(rowsPerStrip, height - firstRow));
    const qsizetype stripBytes = rowBytes * rows;
    std::vector<uint8_t> strip(size_t(stripBytes), 0);
    // For LZW, usable stays at rows whatever DecodeStrip produced, so shortStrip can only come
    // from an uncompressed strip.
    int usable = rows;  // rows the strip's data covers
    if (ifd.Compression == 1) {
      const qint64 got = source.ReadAt(ifd.StripOffsets[size_t(s)], strip.data(), stripBytes);
      // Only whole rows count: with rowBytes 300, reading 750 bytes gives 2 usable rows.
      usable = int(got / rowBytes);
    } else {
      // An offset beyond the end of the file leaves no input bytes, and the strip is decoded from
      // nothing.
      const qint64 avail = std::max<qint64>(0, source.Size() - qint64(ifd.StripOffsets[size_t(s)]));
      const qint64 inBytes = std::min<qint64>(ifd.StripByteCounts[size_t(s)], avail);
      std::vector<uint8_t> in(static_cast<size_t>(inBytes));
      const qint64 got = in.empty() ? 0 : source.ReadAt(ifd.StripOffsets[size_t(s)], in.data(), inBytes);
      // A single decoder is created on the first LZW strip and reused for the rest.
      if (!lzw) lzw = std::make_unique<TLZW>();
      lzw->DecodeStrip(in.data(), size_t(got), strip.data(), strip.size());
    }
    if (usable < rows) shortStrip = true;
    for (int r = 0; r < usable; ++r) {
      uint8_t* row = strip.data() + qsizetype(r) * rowBytes;
      // Any nonzero Predictor undoes differencing, but only for LZW at 8 bits or more, and before
      // PlaceRow reads the bytes.
      if (ifd.Compression == 5 && ifd.Predictor && bpp >= 8) UndoPredictor(row, rowBytes, pixelBytes);
      PlaceRow(row, width, bpp, colours, reinterpret_cast<QRgb*>(image_.scanLine(int(firstRow) + r)));
      ++placed;
    }
  }
  RowsPlaced_ = placed;
  // The message separates a file cut off inside a strip from strips that name too few rows.
  if (placed < height)
    fail(shortStrip ? QStringLiteral("The TIFF file ends inside its picture data (%1 of %2 rows)").arg(placed).arg(height)
                    : QStringLiteral("The TIFF strips hold %1 of %2 rows").arg(placed).arg(height));
}

}  // namespace mq
