#pragma once
// TTIFFBitMap: reads the first picture of a little-endian baseline TIFF file
// (uncompressed or LZW strips, horizontal-differencing prediction, 1, 4, 8,
// 24 and 32 bits a pixel) into a Format_RGB32 bitmap. Not registered with
// the picture registry: the image viewer creates one, loads the file and
// copies the result.
#include "imaging/IFD_Module.h"
#include "imaging/PlatformGraphics.h"

#include <QList>
#include <QRgb>

namespace mq {

class TTIFFBitMap : public TBitmap {
 public:
  TTIFFBitMap();
  QString ClassName() const override { return QStringLiteral("TTIFFBitMap"); }

  // Replaces the bitmap with the picture. Never raises: an unreadable file
  // sounds the dialogs' beep and leaves a white 1 x 1 picture; a picture that cannot
  // be read whole shows "Picture reading failed!" (caption "Error") and keeps
  // the rows placed, on white. LastError() holds the precise reason.
  void LoadTiffFile(const QString& fileName);

  // The colours rows are placed with (256 entries, by pixel value) and the
  // palette the picture states, for 1, 4 and 8 bits a pixel.
  struct Palettes {
    QList<QRgb> rowColours;
    QList<QRgb> palette;
  };
  static Palettes SetupPalette(int bitsPerPixel, int photometric, const TIFD& ifd);

  // A 16-bit colour-map value as an 8-bit one: round(sqrt(m + 1)) - 1.
  static int MapValue(uint16_t m);

  const QString& LastError() const { return LastError_; }
  int RowsPlaced() const { return RowsPlaced_; }
  bool Monochrome() const { return Monochrome_; }
  const QList<QRgb>& Palette() const { return Palette_; }

 private:
  QString LastError_;
  int RowsPlaced_ = 0;
  bool Monochrome_ = false;
  QList<QRgb> Palette_;
};

}  // namespace mq
