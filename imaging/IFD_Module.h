#pragma once
// TIFD: the first image file directory of a little-endian TIFF file.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class QFile;

namespace mq {

// Positional reads from an open file: each read names its absolute offset.
class TiffSource {
 public:
  explicit TiffSource(QFile& file);
  qint64 Size() const { return Size_; }
  // Reads up to len bytes at offset into buf; returns the bytes read (0 past the end).
  qint64 ReadAt(quint64 offset, void* buf, qint64 len) const;
  // A little-endian value at offset; false when the file ends before it.
  bool Read16(quint64 offset, uint16_t& v) const;
  bool Read32(quint64 offset, uint32_t& v) const;

 private:
  QFile& File_;
  qint64 Size_ = 0;
};

class TIFD {
 public:
  // Reads the directory at once; Error() tells why when it could not be read.
  explicit TIFD(const TiffSource& source);
  bool ReadDirectory(const TiffSource& source);
  const QString& Error() const { return Error_; }

  // Entries examined at most.
  static constexpr int kMaxEntries = 256;
  // Colour-map values kept at most (three maps of 256).
  static constexpr int kMaxColorMap = 3 * 256;

  std::vector<uint16_t> ColorMap;
  uint32_t ColorMapCount = 0;  // as the file gives it
  bool HasColorMap = false;
  uint32_t NextIFD = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint16_t BitsPerSample = 0;
  uint16_t BitsPerPixel = 0;
  uint32_t StripOffset = 0;
  uint16_t Compression = 0;
  uint32_t StripCount = 0;  // bounded by what the file can hold
  uint32_t RowsPerStrip = 0;
  uint16_t SamplesPerPixel = 0;
  uint8_t FillOrder = 1;
  uint8_t Orientation = 1;
  uint16_t PlanarConfig = 0;
  uint32_t ColorMapOffset = 0;
  uint32_t StripByteCountsField = 0;
  uint8_t Photometric = 0;
  uint8_t SpareBits = 0;
  std::vector<uint32_t> StripOffsets;
  std::vector<uint32_t> StripByteCounts;
  bool Predictor = false;

 private:
  struct RawEntry {
    uint16_t Tag = 0, Type = 0;
    uint32_t Count = 0, Value = 0;
  };
  // The first value of an entry, cut to its type.
  static uint32_t Single(const RawEntry& e);
  // Up to max values of an entry (BYTE, SHORT or LONG), from the entry itself
  // when they fit in its four bytes, otherwise from its offset; values the
  // file does not hold read as 0.
  std::vector<uint32_t> Values(const TiffSource& source, const RawEntry& e, uint32_t max) const;
  std::vector<RawEntry> Entries_;
  QString Error_;
};

}  // namespace mq
