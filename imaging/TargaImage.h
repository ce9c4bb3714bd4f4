#pragma once
// TTarga: the TGA picture class. Reads uncompressed and run-length
// TGA files (colour-mapped 8-bit, true colour 16/24/32-bit, grey), keeps the
// picture in a 32-bit bitmap and the alpha of 32-bit files in a second one,
// and writes uncompressed 16/24/32-bit or run-length 24-bit files.
#include "imaging/Graphic.h"

#include <array>
#include <cstdint>

namespace mq {

class TTarga : public Graphic {
 public:
  TTarga();

  QString ClassName() const override { return QStringLiteral("TTarga"); }
  // Width and height of the last header read (0 in a new picture).
  int Width() const override { return Width_; }
  int Height() const override { return Height_; }
  bool Empty() const override { return Image_.isNull(); }
  // The picture bitmap (Format_RGB32).
  QImage ToImage() const override { return Image_; }
  void Draw(QPainter& painter, const QRect& dest) const override;

  // The reader. Always decodes what it can: an unsupported type or depth
  // gives a black picture of the header's size, short data black rows.
  // Fails only for a header shorter than 18 bytes, a picture above the
  // allocation limit (PictureLimit.h, with the alpha bitmap of a 32-bit file)
  // or one larger than its data can fill; the picture is left as it was then.
  bool LoadFromData(const QByteArray& data, QString* error) override;
  // The writer: run-length 24-bit after a run-length true-colour file was
  // read, otherwise uncompressed at 16, 24 or 32 bits by PixelKind.
  bool SaveToData(QByteArray& out, QString* error) const override;
  // A name ending in ".bmp" (any case) writes the picture bitmap as BMP.
  bool SaveToFile(const QString& file, QString* error) const override;
  // From another TTarga: both bitmaps, nothing else. Refuses any other class.
  void Assign(const Graphic& source) override;

  // Form data: length byte, class name, then the TGA (or a "BM" file).
  // Writing stores an uncompressed 32-bit TGA and leaves the kinds at 2 and 3.
  bool ReadData(const QByteArray& data, QString* error);
  QByteArray WriteData(const QString& className);
  // Clipboard: format 20, a 4-byte length then the TGA bytes.
  static constexpr int kClipboardFormat = 20;
  bool LoadFromClipboardFormat(int format, const QByteArray& data);
  QByteArray SaveToClipboardFormat() const;

  // The alpha bitmap: for 32-bit files each pixel holds the file's alpha in
  // its blue, green and red bytes.
  const QImage& AlphaBitmap() const;
  // Picture and alpha joined into one Format_ARGB32 bitmap (opaque when the
  // file had no alpha).
  QImage ImageWithAlpha() const;
  const QImage& ImageBitmap() const { return Image_; }
  // Replaces the picture bitmap (converted to 32 bits a pixel).
  void SetImageBitmap(const QImage& image);
  // Sets the picture bitmap and the alpha bitmap from one bitmap with alpha.
  void SetImageWithAlpha(const QImage& image);

  // Header fields and kinds, as the last read left them.
  uint8_t PixelKind = 0;  // 0 one byte, 1 16-bit, 2 24-bit, 3 32-bit
  uint8_t ColorMapType = 0;
  struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  };
  static constexpr int kPaletteSize = 1000;
  std::array<PaletteEntry, kPaletteSize> Palette{};
  int16_t FirstMapEntry = 0;
  uint16_t MapLength = 0;
  uint8_t MapEntrySize = 0;
  uint8_t IdLength = 0;
  uint8_t ImageType = 0;
  int16_t XOrigin = 0, YOrigin = 0;
  uint16_t Width_ = 0, Height_ = 0;
  uint8_t PixelDepth = 0;
  uint8_t AlphaBits = 0;
  uint8_t TopToBottom = 0;
  uint8_t RightToLeft = 0;
  uint8_t HasAlpha = 0;
  // 0 none, 1 colour-mapped, 2 true colour, 3 grey, 4-6 their run-length forms
  uint8_t ImageKind = 0;

 private:
  QImage Image_;
  // Null stands for a black alpha bitmap of the picture's size, made when
  // first asked for (most files have no alpha).
  mutable QImage Alpha_;
  mutable bool AlphaIsBlack_ = false;
};

// Unpacks run-length packets of pixelBytes-byte values from src[0, srcLen)
// until the row holds width pixels; packet pixels past the row's end are
// dropped. Returns the bytes used, or -1 when a packet reaches past srcLen.
long UnpackRleRow(const uint8_t* src, long srcLen, int pixelBytes, int width, uint8_t* row);

// Packs one row of 3-byte pixels into dst (room for 2 x 3 x count bytes);
// returns the bytes written.
long PackRleRow24(const uint8_t* pixels, int count, uint8_t* dst);

}  // namespace mq
