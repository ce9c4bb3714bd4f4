#pragma once
// The platform's own picture classes: thin Graphic wrappers over one QImage.
// BMP/DIB, PNG, GIF and ICO are decoded by Qt's readers (the reader is chosen
// by the class, never guessed from the content); JPEG by libjpeg-turbo.
#include "imaging/Graphic.h"
#include "imaging/PictureLimit.h"

namespace mq {

// A picture held as one bitmap. Accepts any Graphic in Assign.
class TRasterGraphic : public Graphic {
 public:
  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  bool Empty() const override { return image_.isNull(); }
  QImage ToImage() const override { return image_; }
  void Assign(const Graphic& source) override;

  const QImage& Image() const { return image_; }
  void SetImage(const QImage& image);

 protected:
  QImage image_;
};

// A picture read and written by one of Qt's image handlers.
class TQtGraphic : public TRasterGraphic {
 public:
  bool LoadFromData(const QByteArray& data, QString* error) override;
  bool SaveToData(QByteArray& out, QString* error) const override;

 protected:
  virtual const char* ReaderFormat() const = 0;  // "bmp", "png", ...
  virtual const char* WriterFormat() const { return ReaderFormat(); }  // nullptr: no writer
};

class TBitmap : public TQtGraphic {
 public:
  QString ClassName() const override { return QStringLiteral("TBitmap"); }
 protected:
  const char* ReaderFormat() const override { return "bmp"; }
};

class TDIB : public TQtGraphic {
 public:
  QString ClassName() const override { return QStringLiteral("TDIB"); }
 protected:
  const char* ReaderFormat() const override { return "bmp"; }
};

class TPNGObject : public TQtGraphic {
 public:
  QString ClassName() const override { return QStringLiteral("TPNGObject"); }
 protected:
  const char* ReaderFormat() const override { return "png"; }
};

// First frame of a GIF file; written by our own encoder (GifWriter.h): a
// picture of at most 256 colours keeps them exactly.
class TGIFImage : public TQtGraphic {
 public:
  QString ClassName() const override { return QStringLiteral("TGIFImage"); }
  bool SaveToData(QByteArray& out, QString* error) const override;
 protected:
  const char* ReaderFormat() const override { return "gif"; }
};

class TIcon : public TQtGraphic {
 public:
  QString ClassName() const override { return QStringLiteral("TIcon"); }
 protected:
  const char* ReaderFormat() const override { return "ico"; }
};

// A metafile, held as the bitmap it plays into (Metafile.h). Loading takes
// an enhanced metafile by its header and a Windows metafile otherwise;
// saving writes the bitmap as an enhanced metafile when Enhanced is set,
// else as a Windows metafile. Assigning another metafile takes its form.
class TMetafile : public TRasterGraphic {
 public:
  QString ClassName() const override { return QStringLiteral("TMetafile"); }
  bool LoadFromData(const QByteArray& data, QString* error) override;
  bool SaveToData(QByteArray& out, QString* error) const override;
  void Assign(const Graphic& source) override;

  bool Enhanced = false;
};

// JPEG through libjpeg-turbo: any baseline or progressive file decodes;
// pictures are written as baseline JPEG at quality 90.
class TJPEGImage : public TRasterGraphic {
 public:
  QString ClassName() const override { return QStringLiteral("TJPEGImage"); }
  bool LoadFromData(const QByteArray& data, QString* error) override;
  bool SaveToData(QByteArray& out, QString* error) const override;

  int CompressionQuality = 90;
};

// The codec functions behind TJPEGImage, for callers that work on bitmaps.
// Every decode holds the bitmap it makes to the allocation limit, the
// decoder's working memory (the coefficient buffers of a file of several
// scans) to a bound of the same size on its own, and the scans a file may
// hold to what a picture of its size really needs: each scan costs a pass
// over the whole picture, so a file of many is refused with a message.
bool DecodeJpeg(const QByteArray& data, QImage& out, QString* error);
// Decodes scaled down in the decoder by n/8 (n = 1, 2, 4 or 8: the scales
// with the decoder's fast reduced transforms), the smallest that keeps both
// sides at least atLeast's; fullSize (may be null) receives
// the picture's own size. Far quicker than a full decode for a small result.
bool DecodeJpegAtLeast(const QByteArray& data, QSize atLeast, QImage& out, QSize* fullSize, QString* error);
bool EncodeJpeg(const QImage& image, int quality, QByteArray& out, QString* error);

// Reads one picture with Qt's reader of the format (never guessed from the
// content) and makes it 32-bit. The picture is held to the allocation limit
// with the bitmap the reader makes before the conversion, before anything is
// read. False with the reason: the limit's message (tooLarge set, may be
// null) or the reader's own text.
bool ReadQtPicture(QIODevice& device, const char* format, QImage& out, QString* error, bool* tooLarge = nullptr);

}  // namespace mq
