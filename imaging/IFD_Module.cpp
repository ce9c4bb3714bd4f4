/*
 * Reads the first image file directory of a little-endian TIFF. TiffSource gives bounded random
 * reads over an open file. TIFD parses the directory's 12-byte entries into fields such as size,
 * sample layout, compression, strip offsets, byte counts and colour map. Raw entries live only
 * during ReadDirectory, and values too long for an entry are fetched from their offsets through
 * Values. On failure the result is false and Error_ holds the reason.
 */
#include "imaging/IFD_Module.h"

#include <QFile>

#include <algorithm>

namespace mq {

// The size is taken once, and reads stay bounded by it even if the file changes later.
TiffSource::TiffSource(QFile& file) : File_(file), Size_(file.size()) {}

qint64 TiffSource::ReadAt(quint64 offset, void* buf, qint64 len) const {
  // Offsets at or past the end read nothing, and a read crossing the end is cut at the end.
  if (len <= 0 || offset >= quint64(Size_)) return 0;
  if (!File_.seek(qint64(offset))) return 0;
  const qint64 n = File_.read(static_cast<char*>(buf), std::min<qint64>(len, Size_ - qint64(offset)));
  return n < 0 ? 0 : n;
}

bool TiffSource::Read16(quint64 offset, uint16_t& v) const {
  uint8_t b[2];
  if (ReadAt(offset, b, 2) != 2) return false;
  // The byte order is always little-endian.
  v = uint16_t(b[0] | (b[1] << 8));
  return true;
}

bool TiffSource::Read32(quint64 offset, uint32_t& v) const {
  uint8_t b[4];
  if (ReadAt(offset, b, 4) != 4) return false;
  v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return true;
}

TIFD::TIFD(const TiffSource& source) { ReadDirectory(source); }

uint32_t TIFD::Single(const RawEntry& e) {
  // Type 1 holds a byte and type 3 a 16-bit value in the low bits; other types use all 32.
  if (e.Type == 1) return e.Value & 0xFF;
  if (e.Type == 3) return e.Value & 0xFFFF;
  return e.Value;
}

std::vector<uint32_t> TIFD::Values(const TiffSource& source, const RawEntry& e, uint32_t max) const {
  const uint32_t n = std::min(e.Count, max);
  // Types other than 1 and 3 are read as 4 bytes each.
  const int size = e.Type == 1 ? 1 : e.Type == 3 ? 2 : 4;
  std::vector<uint32_t> v(n, 0);
  // Values that fit in 4 bytes sit in the entry itself: two type-3 values 0x0005 and 0x0007 come
  // as Value 0x00070005.
  if (uint64_t(e.Count) * size <= 4) {
    for (uint32_t i = 0; i < n; ++i)
      v[i] = size == 4 ? e.Value : (e.Value >> (8 * size * i)) & (size == 1 ? 0xFFu : 0xFFFFu);
    return v;
  }
  // One read of the values the file holds.
  const qint64 avail = std::max<qint64>(0, source.Size() - qint64(e.Value));
  const qint64 bytes = std::min<qint64>(qint64(n) * size, avail);
  std::vector<uint8_t> raw(size_t(std::max<qint64>(bytes, 0)));
  const qint64 got = raw.empty() ? 0 : source.ReadAt(e.Value, raw.data(), bytes);
  // A value is taken only when all its bytes arrived.
  for (uint32_t i = 0; i < n && qint64(i + 1) * size <= got; ++i) {
    const uint8_t* p = raw.data() + size_t(i) * size;
    v[i] = size == 1 ? p[0]
         : size == 2 ? uint32_t(p[0] | (p[1] << 8))
                     : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }
  return v;
}

bool TIFD::ReadDirectory(const TiffSource& source) {
  Error_.clear();
  uint32_t dirOffset = 0;
  uint16_t count = 0;
  // Bytes 4 to 7 hold the offset of the first directory.
  if (source.Size() < 8 || !source.Read32(4, dirOffset)) {
    Error_ = QStringLiteral("The file is too short for a TIFF header");
    return false;
  }
  uint8_t order[2] = {0, 0};
  source.ReadAt(0, order, 2);
  // Only "MM" is refused; any other marker is read as little-endian.
  if (order[0] == 'M' && order[1] == 'M') {
    Error_ = QStringLiteral("Big-endian TIFF files are not supported");
    return false;
  }
  if (!source.Read16(dirOffset, count)) {
    Error_ = QStringLiteral("The image file directory lies beyond the end of the file");
    return false;
  }
  // At most kMaxEntries entries are read, and the rest are skipped.
  const int examined = std::min<int>(count, kMaxEntries);
  std::vector<uint8_t> raw(size_t(examined) * 12);
  // The entries start after the 2-byte entry count.
  const qint64 got = raw.empty() ? 0 : source.ReadAt(quint64(dirOffset) + 2, raw.data(), qint64(raw.size()));
  if (got < qint64(raw.size())) {
    Error_ = QStringLiteral("The image file directory is cut short");
    return false;
  }
  Entries_.resize(size_t(examined));
  for (int i = 0; i < examined; ++i) {
    const uint8_t* p = raw.data() + 12 * i;
    RawEntry& e = Entries_[size_t(i)];
    e.Tag = uint16_t(p[0] | (p[1] << 8));
    e.Type = uint16_t(p[2] | (p[3] << 8));
    e.Count = uint32_t(p[4]) | (uint32_t(p[5]) << 8) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 24);
    e.Value = uint32_t(p[8]) | (uint32_t(p[9]) << 8) | (uint32_t(p[10]) << 16) | (uint32_t(p[11]) << 24);
  }
  const RawEntry* offsetsEntry = nullptr;
  const RawEntry* countsEntry = nullptr;
  bool seenSamples = false, seenBits = false;
  for (const RawEntry& e : Entries_) {
    // A tag with several values gives its first (BitsPerSample: the first sample's).
    const uint32_t v = e.Count > 1 ? Values(source, e, 1)[0] : Single(e);
    switch (e.Tag) {
      case 256: Width = v; break;
      case 257: Height = v; break;
      case 258:
        BitsPerSample = uint16_t(v);
        seenBits = true;
        break;
      case 259: Compression = uint16_t(v); break;
      case 262: Photometric = uint8_t(v); break;
      case 266: FillOrder = uint8_t(v); break;
      case 273:
        // Value and Count are kept raw: with one strip, Value is the offset itself; otherwise it
        // points to the offset array.
        StripOffset = e.Value;
        StripCount = e.Count;
        offsetsEntry = &e;
        break;
      case 274: Orientation = uint8_t(v); break;
      case 277:
        SamplesPerPixel = uint16_t(v);
        seenSamples = true;
        break;
      case 278: RowsPerStrip = v; break;
      case 279:
        StripByteCountsField = e.Value;
        countsEntry = &e;
        break;
      case 284: PlanarConfig = uint16_t(v); break;
      // Only the value 2 sets the flag.
      case 317: Predictor = v == 2; break;
      case 320: {
        ColorMapOffset = e.Value;
        ColorMapCount = e.Count;
        // The colour map is read up to kMaxColorMap values.
        const std::vector<uint32_t> m = Values(source, e, kMaxColorMap);
        ColorMap.assign(m.begin(), m.end());
        HasColorMap = true;
        break;
      }
      default: break;
    }
  }
  // The next-directory offset follows all count entries, including those beyond kMaxEntries; it is
  // 0 when it cannot be read.
  const quint64 after = quint64(dirOffset) + 2 + 12 * quint64(count);
  if (!source.Read32(after, NextIFD)) NextIFD = 0;
  // Files may omit the tags whose values are the usual ones.
  if (!seenSamples) SamplesPerPixel = 1;
  if (!seenBits) BitsPerSample = 1;
  if (FillOrder == 0) FillOrder = 1;
  if (Orientation == 0) Orientation = 1;
  // For example, 3 samples of 8 bits give 24.
  BitsPerPixel = uint16_t(uint32_t(SamplesPerPixel) * BitsPerSample);
  // These are the bits used in a row's last byte: a 13-pixel 1-bit row has 5.
  SpareBits = uint8_t((uint64_t(Width) * BitsPerSample) & 7);
  // An array whose StripCount values fit in 4 bytes is held in the entry; otherwise it must end
  // within the file. Both arrays are checked against StripCount.
  const auto arrayReadable = [&](const RawEntry* e) {
    if (!e) return true;
    const int size = e->Type == 3 ? 2 : e->Type == 1 ? 1 : 4;
    const uint64_t bytes = uint64_t(StripCount) * size;
    return bytes <= 4 || uint64_t(e->Value) + bytes <= uint64_t(source.Size());
  };
  if (!arrayReadable(offsetsEntry)) {
    Error_ = QStringLiteral("The strip offsets lie beyond the end of the file");
    Entries_.clear();
    return false;
  }
  if (!arrayReadable(countsEntry)) {
    Error_ = QStringLiteral("The strip byte counts lie beyond the end of the file");
    Entries_.clear();
    return false;
  }
  if (offsetsEntry) {
    std::vector<uint32_t> o = Values(source, *offsetsEntry, StripCount);
    StripOffsets.assign(o.begin(), o.end());
  }
  if (countsEntry) {
    std::vector<uint32_t> c = Values(source, *countsEntry, StripCount);
    StripByteCounts.assign(c.begin(), c.end());
  }
  // Both arrays end with exactly StripCount values, and missing ones are 0.
  StripByteCounts.resize(StripCount, 0);
  StripOffsets.resize(StripCount, 0);
  // offsetsEntry and countsEntry point into Entries_, so Entries_ must not change before this
  // point.
  Entries_.clear();
  return true;
}

}  // namespace mq
