#pragma once
// TWBMPImage: wireless bitmaps (one bit a pixel, 1 white, 0 black).
//
// A picture has two representations: the file record, filled by loading, and
// the bitmap, built from the record the first time it is needed (GetBitmap,
// ToImage, Draw) or set by assigning a TBitmap. Once built the bitmap stays:
// a later load or an assignment from another TWBMPImage changes only the
// record, and the kept bitmap goes on being drawn and saved.
#include "imaging/Graphic.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace mq {

// The invalid-graphic-operation error ("Invalid operation: Change size.", ...).
class EInvalidGraphicOperation : public std::runtime_error {
 public:
  explicit EInvalidGraphicOperation(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString Message() const { return QString::fromUtf8(what()); }
};

// Multi-byte integers: 7-bit groups, most significant first, bit 7 set on
// every byte but the last.
// Reads from data[pos...] while bit 7 is set; the end of the data ends the
// integer. Advances pos. Groups beyond 32 bits shift out of the value.
// ended (when given) tells whether a byte without bit 7 closed the integer,
// rather than the end of the data.
uint32_t ReadMultiByteInt(const QByteArray& data, qsizetype& pos, bool* ended = nullptr);
// Appends the value in as few bytes as it needs (one to five).
void WriteMultiByteInt(QByteArray& out, uint32_t value);

// The file record: header fields and the packed rows.
class TWBMPFile {
 public:
  int32_t Height = 0;
  int32_t Width = 0;
  uint16_t Type = 0;
  uint16_t FixHeader = 0;

  // Height, width and a copy of the data (type and fixed header stay).
  void Assign(const TWBMPFile& source);
  // The four integers, then every remaining byte as data. Fails (and keeps
  // the record as it was) for a negative size or one above the allocation
  // limit (PictureLimit.h, with its 1-bit bitmap).
  bool LoadFromData(const QByteArray& data, QString* error);
  // The four integers, then the data.
  QByteArray SaveToData() const;

  void SetData(const QByteArray& data) { Data_ = data; }
  const QByteArray& Data() const { return Data_; }
  qsizetype DataSize() const { return Data_.size(); }

  // Bytes of one packed row: ceil(width / 8).
  static qsizetype RowBytes(int32_t width) { return width <= 0 ? 0 : (qsizetype(width) + 7) / 8; }

 private:
  QByteArray Data_;
};

class TWBMPImage : public Graphic {
 public:
  // The clipboard format that holds the bytes of a WBMP file.
  static inline const QString kClipboardFormat = QStringLiteral("WBmp image");
  // The bitmap clipboard format (the bytes of a BMP file, or the clipboard's image).
  static inline const QString kBitmapClipboardFormat = QStringLiteral("image/bmp");

  TWBMPImage();

  QString ClassName() const override { return QStringLiteral("TWBMPImage"); }
  int Width() const override;
  int Height() const override;
  bool Empty() const override;
  // The bitmap (built on first use) as Format_RGB32; null when empty.
  QImage ToImage() const override;
  void Draw(QPainter& painter, const QRect& dest) const override;

  // Raise EInvalidGraphicOperation "Invalid operation: Change size.".
  void SetWidth(int value);
  void SetHeight(int value);

  // Fills the file record only.
  bool LoadFromData(const QByteArray& data, QString* error) override;
  // Writes the bitmap as WBMP; writes nothing (an empty result) when the
  // bitmap has never been built. Turns the bitmap into black and white first.
  bool SaveToData(QByteArray& out, QString* error) const override;
  // A file always receives the picture: a loaded picture whose bitmap was
  // never built builds it first, and an empty picture is refused, leaving
  // the file as it was.
  bool SaveToFile(const QString& file, QString* error) const override;
  // Another TWBMPImage: its record (height, width, data). A TBitmap: becomes
  // the bitmap. Anything else: "Cannot assign a X to a TWBMPImage".
  void Assign(const Graphic& source) override;

  // The bitmap, built from the record when absent: Format_Mono, colour 0
  // black and 1 white, record width x height; rows the data does not reach
  // stay black. A zero size gives a null bitmap.
  const QImage& GetBitmap() const;
  bool HasBitmap() const { return Bitmap_.has_value(); }
  // The bitmap's colour table, empty when there is no bitmap.
  QList<QRgb> GetPalette() const;
  const TWBMPFile& File() const { return File_; }
  TWBMPFile& File() { return File_; }

  // Clipboard. With empty data the bytes are fetched from the clipboard for
  // the format. "WBmp image": loads the WBMP bytes. The bitmap format with
  // data: a TBitmap loads them and is assigned. Anything else raises
  // EInvalidGraphicOperation "Unknown clipboard format".
  void LoadFromClipboardFormat(const QString& format, const QByteArray& data = QByteArray());
  // Nothing for an empty picture. Otherwise puts the bitmap and the WBMP
  // bytes ("WBmp image") on the clipboard and returns the bitmap format and
  // its data (BMP bytes). Raises "Could not save to the clipboard" when there
  // is no clipboard.
  struct ClipboardData {
    QString format;
    QByteArray data;
    QList<QRgb> palette;
  };
  ClipboardData SaveToClipboardFormat() const;

 private:
  // Saving refreshes the record from the bitmap, so both may change in a
  // const picture.
  mutable TWBMPFile File_;
  mutable std::optional<QImage> Bitmap_;
};

// Registers TWBMPImage as "WBMP" "WBmp image" with the picture registry, as
// the program does at start-up; the second removes it again.
void RegisterWBMPImage();
void UnregisterWBMPImage();

}  // namespace mq
