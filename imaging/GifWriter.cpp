/*
 * Writes a picture as a single-frame GIF89a. EncodeGif builds the colour table and a bitmap of one
 * index byte per pixel. Lzw then compresses the indexes through CodeWriter, which packs the
 * variable-width codes into the length-prefixed sub-blocks of the image data. SaveGif adds the
 * file write and turns failures into exceptions.
 */
#include "imaging/GifWriter.h"

#include "platform/FileOps.h"

#include <QHash>

#include <stdexcept>
#include <vector>

namespace mq {

namespace {

// GIF numbers are 16-bit little-endian.
void Put16(QByteArray& out, int v) {
  out.append(char(v & 0xFF));
  out.append(char((v >> 8) & 0xFF));
}

// Packs codes least significant bit first into sub-blocks of up to 255 bytes.
class CodeWriter {
 public:
  explicit CodeWriter(QByteArray& out) : out_(out) {}
  void Write(int code, int bits) {
    // Each code goes above the bits still waiting: a 9-bit code after 3 pending bits fills bits 3
    // to 11.
    acc_ |= uint32_t(code) << nbits_;
    nbits_ += bits;
    while (nbits_ >= 8) {
      Byte(char(acc_ & 0xFF));
      acc_ >>= 8;
      nbits_ -= 8;
    }
  }
  void Finish() {
    // Leftover bits leave as one byte padded with zeros; Finish is called once, after the last
    // code.
    if (nbits_ > 0) Byte(char(acc_ & 0xFF));
    acc_ = 0;
    nbits_ = 0;
    Flush();
    out_.append(char(0));  // block terminator
  }

 private:
  void Byte(char b) {
    block_.append(b);
    // A sub-block is written as soon as it holds 255 bytes, each block after its length byte.
    if (block_.size() == 255) Flush();
  }
  void Flush() {
    if (block_.isEmpty()) return;
    out_.append(char(block_.size()));
    out_.append(block_);
    block_.clear();
  }
  QByteArray& out_;
  QByteArray block_;
  uint32_t acc_ = 0;
  int nbits_ = 0;
};

// Needs at least one pixel, since pixels[0] is read first; EncodeGif calls it only for a non-null
// picture.
void Lzw(const std::vector<uint8_t>& pixels, QByteArray& out) {
  const int kClear = 256, kEnd = 257;
  out.append(char(8));  // minimum code size
  CodeWriter w(out);
  // The table is indexed by prefix code x 256 + next byte and gives that string's code, or -1;
  // 4096 x 256 entries cover every 12-bit prefix.
  std::vector<int16_t> dict(size_t(4096) * 256, -1);
  int next = kEnd + 1, bits = 9;
  w.Write(kClear, bits);
  int prefix = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const uint8_t k = pixels[i];
    const size_t key = size_t(prefix) * 256 + k;
    if (dict[key] >= 0) {
      prefix = dict[key];
      continue;
    }
    w.Write(prefix, bits);
    dict[key] = int16_t(next++);
    // The code width grows once next passes 1 << bits: at 9 bits, adding code 512 makes next 513,
    // so later codes take 10 bits, up to 12.
    if (next > (1 << bits) && bits < 12) ++bits;
    // When the 12-bit table is full, a clear code is sent and the dictionary starts again at 258
    // with 9 bits.
    if (next == 4096) {
      w.Write(kClear, bits);
      std::fill(dict.begin(), dict.end(), int16_t(-1));
      next = kEnd + 1;
      bits = 9;
    }
    prefix = k;
  }
  // The last pending string still needs its code before the end code.
  w.Write(prefix, bits);
  w.Write(kEnd, bits);
  w.Finish();
}

}  // namespace

QByteArray EncodeGif(const QImage& picture) {
  if (picture.isNull()) return {};
  const QImage img = picture.convertToFormat(QImage::Format_RGB32);
  const int w = img.width(), h = img.height();
  // GIF stores width and height in 16 bits.
  if (w > 0xFFFF || h > 0xFFFF) throw std::runtime_error("Picture too large for a GIF file");

  // The colour table: the picture's own colours when there are few enough.
  std::vector<QRgb> table;
  QHash<QRgb, int> index;
  bool exact = true;
  for (int y = 0; y < h && exact; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      // Alpha is dropped; only red, green and blue count.
      const QRgb c = line[x] & 0xFFFFFF;
      if (index.contains(c)) continue;
      // Scanning stops at the 257th distinct colour.
      if (table.size() == 256) {
        exact = false;
        break;
      }
      index.insert(c, int(table.size()));
      table.push_back(c);
    }
  }
  // Maps 0..255 to the nearest of n levels: level(200, 6) = (1000 + 127) / 255 = 4.
  auto level = [](int v, int n) { return (v * (n - 1) + 127) / 255; };
  if (!exact) {
    table.clear();
    // 6 x 7 x 6 = 252 entries, ordered so that index = (r x 7 + g) x 6 + b, at most 251.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 7; ++g)
        for (int b = 0; b < 6; ++b) table.push_back(qRgb(r * 255 / 5, g * 255 / 6, b * 255 / 5) & 0xFFFFFF);
  }
  std::vector<uint8_t> pixels(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb c = line[x] & 0xFFFFFF;
      pixels[size_t(y) * w + x] = uint8_t(
          exact ? index.value(c) : (level(qRed(c), 6) * 7 + level(qGreen(c), 7)) * 6 + level(qBlue(c), 6));
    }
  }
  // The header always declares 256 entries, so the table is padded with black.
  table.resize(256, 0);

  QByteArray out("GIF89a");
  Put16(out, w);
  Put16(out, h);
  // The table size is 2^(7+1) = 256 from the low three bits.
  out.append(char(0xF7));  // global table of 256 entries, 8 bits of colour resolution
  out.append(char(0));     // background colour index
  out.append(char(0));     // no aspect ratio
  for (QRgb c : table) {
    out.append(char(qRed(c)));
    out.append(char(qGreen(c)));
    out.append(char(qBlue(c)));
  }
  // The image descriptor places one image at (0, 0) covering the whole picture.
  out.append(',');
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, w);
  Put16(out, h);
  out.append(char(0));  // no local table, not interlaced
  Lzw(pixels, out);
  out.append(';');
  return out;
}

void SaveGif(const QString& fileName, const QImage& picture) {
  // A null picture is refused here, whereas EncodeGif would return empty bytes.
  if (picture.isNull()) throw std::runtime_error("No picture to write");
  QString error;
  if (!WriteFileAtomic(fileName, EncodeGif(picture), &error))
    throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(fileName, error).toStdString());
}

}  // namespace mq
