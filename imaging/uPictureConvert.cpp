#include "imaging/uPictureConvert.h"

#include "imaging/BigBuffer.h"
#include "imaging/Pcx_unit.h"
#include "imaging/PlatformGraphics.h"
#include "imaging/TIFFBMP.h"
#include "imaging/TargaImage.h"
#include "imaging/WBMPImage.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"

#include <QFile>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

namespace mq {

namespace {

// A new picture of the class, assigned the source and saved when the
// assignment was taken.
template <typename T>
void AssignAndSave(const QString& fileName, const Graphic& source) {
  auto target = std::make_unique<T>();
  target->Assign(source);
  QString error;
  if (!target->SaveToFile(fileName, &error)) throw std::runtime_error(error.toStdString());
}

void SavePcx(const QString& fileName, const QImage& bitmap) {
  QString error;
  if (!SavePcxFile(fileName, bitmap, PcxLayoutFor(bitmap), &error)) throw std::runtime_error(error.toStdString());
}

// The rows of the extension table after ".pcx" has been taken out. False for
// an extension outside the table.
bool SaveByClass(const QString& ext, const QString& fileName, const Graphic& g) {
  if (ext == QLatin1String(".bmp")) AssignAndSave<TBitmap>(fileName, g);
  else if (ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpg")) AssignAndSave<TJPEGImage>(fileName, g);
  else if (ext == QLatin1String(".wbmp")) AssignAndSave<TWBMPImage>(fileName, g);
  else if (ext == QLatin1String(".gif")) AssignAndSave<TGIFImage>(fileName, g);
  else if (ext == QLatin1String(".png")) AssignAndSave<TPNGObject>(fileName, g);
  else if (ext == QLatin1String(".ico")) AssignAndSave<TIcon>(fileName, g);
  else if (ext == QLatin1String(".wmf")) AssignAndSave<TMetafile>(fileName, g);
  else if (ext == QLatin1String(".emf")) {
    TMetafile m;
    m.Assign(g);
    m.Enhanced = true;
    QString error;
    if (!m.SaveToFile(fileName, &error)) throw std::runtime_error(error.toStdString());
  }
  else if (ext == QLatin1String(".tga")) AssignAndSave<TTarga>(fileName, g);
  else if (ext == QLatin1String(".dib")) AssignAndSave<TDIB>(fileName, g);
  else return false;
  return true;
}

// Decimal digits with an optional sign and nothing else around them.
std::optional<int> Decimal(const QByteArray& text) {
  if (text.isEmpty()) return std::nullopt;
  qsizetype i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
    if (v > INT32_MAX) return std::nullopt;
  }
  return int(text[0] == '-' ? -v : v);
}

}  // namespace

// ---------------------------------------------------------------- registration sets

namespace {
template <typename T>
GraphicFactory Make() {
  return [] { return std::unique_ptr<Graphic>(new T); };
}
}  // namespace

PictureRegistry& PictureRegistry::Instance() {
  static PictureRegistry r;
  return r;
}

void PictureRegistry::Reset() {
  entries_.clear();
  Register(QStringLiteral("bmp"), QStringLiteral("Bitmaps"), Make<TBitmap>());
  Register(QStringLiteral("ico"), QStringLiteral("Icons"), Make<TIcon>());
  Register(QStringLiteral("wmf"), QStringLiteral("Metafiles"), Make<TMetafile>());
  Register(QStringLiteral("emf"), QStringLiteral("Enhanced Metafiles"), Make<TMetafile>());
  Register(QStringLiteral("jpg"), QStringLiteral("JPEG Image File"), Make<TJPEGImage>());
  Register(QStringLiteral("jpeg"), QStringLiteral("JPEG Image File"), Make<TJPEGImage>());
  Register(QStringLiteral("gif"), QStringLiteral("GIF Image"), Make<TGIFImage>());
  Register(QStringLiteral("dib"), QStringLiteral("DIB Image"), Make<TDIB>());
  Register(QStringLiteral("png"), QStringLiteral("Portable Network Graphics"), Make<TPNGObject>());
  // The WBMP class registers itself when the program starts.
  Register(QStringLiteral("WBMP"), QStringLiteral("WBmp image"), Make<TWBMPImage>());
}

void RegisterPictureFormats() {
  PictureRegistry& r = PictureRegistry::Instance();
  r.Register(QStringLiteral("png"), QStringLiteral("PNG image"), Make<TPNGObject>());
  r.Register(QStringLiteral("tga"), QStringLiteral("Targa image"), Make<TTarga>());
  r.Register(QStringLiteral("png"), QStringLiteral("PNG image"), Make<TPNGObject>());
  r.Register(QStringLiteral("DIB"), QStringLiteral("DIB image"), Make<TDIB>());
  r.Register(QStringLiteral("JPG"), QStringLiteral("JPEG image"), Make<TJPEGImage>());
  r.Register(QStringLiteral("JPEG"), QStringLiteral("JPEG image"), Make<TJPEGImage>());
  r.Register(QStringLiteral("WBMP"), QStringLiteral("WBMP image"), Make<TWBMPImage>());
  r.Register(QStringLiteral("GIF"), QStringLiteral("GIF image"), Make<TGIFImage>());
}

void RegisterBackgroundPickerFormats() {
  PictureRegistry& r = PictureRegistry::Instance();
  r.Register(QStringLiteral("tga"), QStringLiteral("Targa image"), Make<TTarga>());
  r.Register(QStringLiteral("png"), QStringLiteral("PNG image"), Make<TPNGObject>());
  r.Register(QStringLiteral("DIB"), QStringLiteral("DIB image"), Make<TDIB>());
}

void RegisterRegionEditorFormats() {
  PictureRegistry& r = PictureRegistry::Instance();
  r.Register(QStringLiteral("DIB"), QStringLiteral("Device Independant Bitmap"), Make<TDIB>());
  r.Register(QStringLiteral("tga"), QStringLiteral("Targa image"), Make<TTarga>());
  r.Register(QStringLiteral("png"), QStringLiteral("PNG image"), Make<TPNGObject>());
  r.Register(QStringLiteral("JPG"), QStringLiteral("JPEG image"), Make<TJPEGImage>());
}

void RegisterPlayerFormats() {
  PictureRegistry& r = PictureRegistry::Instance();
  r.Register(QStringLiteral("DIB"), QStringLiteral("Device Independant Bitmap"), Make<TDIB>());
  r.Register(QStringLiteral("tga"), QStringLiteral("Targa image"), Make<TTarga>());
  r.Register(QStringLiteral("png"), QStringLiteral("PNG image"), Make<TPNGObject>());
  r.Register(QStringLiteral("JPG"), QStringLiteral("JPEG image"), Make<TJPEGImage>());
  r.Register(QStringLiteral("CLP"), QStringLiteral("Clipboard Image"), Make<TMetafile>());
}

bool IsSlidePictureKind(const QString& file) {
  const QString ext = LowerAscii(ExtractFileExt(file));
  if (ext == QLatin1String(".pcx")) return true;
  return ext.size() > 1 && PictureRegistry::Instance().IsRegistered(ext.mid(1));
}

QImage LoadSlidePicture(const QString& file, QString* error) {
  if (LowerAscii(ExtractFileExt(file)) != QLatin1String(".pcx")) return LoadPicture(file, error);
  QImage img;
  if (!LoadPcxFile(file, img, error)) return QImage();
  return img.convertToFormat(QImage::Format_RGB32);
}

// ---------------------------------------------------------------- saving by extension

void SaveGraphicAs(const QString& fileName, const Graphic& graphic) {
  const QString ext = LowerAscii(ExtractFileExt(fileName));
  if (ext == QLatin1String(".pcx")) {
    // The bitmap keeps the pixel format the graphic gives it.
    SavePcx(fileName, graphic.ToImage());
    return;
  }
  SaveByClass(ext, fileName, graphic);
}

void SaveGraphicAs(const QString& fileName, const QImage& bitmap) {
  const QString ext = LowerAscii(ExtractFileExt(fileName));
  if (ext == QLatin1String(".pcx")) {
    SavePcx(fileName, bitmap);
    return;
  }
  TBitmap bmp;
  bmp.SetImage(bitmap);
  SaveByClass(ext, fileName, bmp);
}

QImage ToBitmap24(const Graphic* graphic) {
  if (!graphic) return QImage();
  try {
    const int w = graphic->Width(), h = graphic->Height();
    if (w <= 0 || h <= 0 || !PictureFitsAllocationLimit(w, h, 0, nullptr)) return QImage();
    // An opaque 32-bit picture of its own size is already what drawing it
    // would give: sharing it keeps a large picture from being held twice.
    const QImage own = graphic->ToImage();
    if (own.format() == QImage::Format_RGB32 && own.size() == QSize(w, h)) return own;
    QImage out(w, h, QImage::Format_RGB32);
    if (out.isNull()) return QImage();
    out.fill(0xFFFFFFFFu);
    graphic->DrawOnto(out, 0, 0);
    return out;
  } catch (...) {
    return QImage();
  }
}

QRgb Ycc411ToRgb(int y, int cb, int cr) {
  const double cbd = cb - 128, crd = cr - 128;
  const auto clamp = [](int64_t v) { return int(std::clamp<int64_t>(v, 0, 255)); };
  return qRgb(clamp(y + Round(1.402 * crd)), clamp(y - Round(0.34414 * cbd + 0.71414 * crd)),
              clamp(y + Round(1.772 * cbd)));
}

QImage Load411Thumbnail(const QString& fileName) {
  QImage img(64, 48, QImage::Format_RGB32);
  img.fill(0xFFFFFFFFu);
  QFile f(fileName);
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) return img;
  const QByteArray data = f.read(64 * 48 * 3 / 2);
  const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
  for (int y = 0; y < 48; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int g = 0; g < 16; ++g) {
      const qsizetype at = (qsizetype(y) * 16 + g) * 6;
      if (at + 6 > data.size()) return img;
      const uint8_t* q = p + at;
      for (int i = 0; i < 4; ++i) row[g * 4 + i] = Ycc411ToRgb(q[i], q[4], q[5]);
    }
  }
  return img;
}

QImage LoadPictureByExtension(const QString& fileName, QString* error) {
  const QString ext = LowerAscii(ExtractFileExt(fileName));
  QString why;
  QImage bitmap;
  try {
    if (ext == QLatin1String(".pcx")) {
      LoadPcxFile(fileName, bitmap, &why);
    } else if (ext == QLatin1String(".411")) {
      bitmap = Load411Thumbnail(fileName);
    } else if (ext == QLatin1String(".pgm")) {
      bitmap = LoadPgmFile(fileName);
    } else if (ext == QLatin1String(".tif") || ext == QLatin1String(".tiff")) {
      TTIFFBitMap tiff;
      tiff.LoadTiffFile(fileName);
      if (tiff.RowsPlaced() > 0 || tiff.LastError().isEmpty())
        bitmap = tiff.ToImage();
      else
        why = tiff.LastError();
    } else if (std::unique_ptr<Graphic> g = PictureRegistry::Instance().Load(fileName, &why)) {
      bitmap = ToBitmap24(g.get());
      if (bitmap.isNull()) why = QStringLiteral("The picture \"%1\" is empty").arg(BareName(fileName));
    }
  } catch (const std::exception& e) {
    why = QString::fromUtf8(e.what());
    bitmap = QImage();
  }
  if (bitmap.isNull()) {
    if (error) *error = why.isEmpty() ? QStringLiteral("The picture could not be read") : why;
    return QImage();
  }
  return bitmap.format() == QImage::Format_RGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
}

QImage LoadPgmFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()).toStdString());
  // Two lines, each up to a line feed or the end of the file; a carriage
  // return stays part of its line.
  const auto readLine = [&f]() {
    QByteArray line;
    char c;
    while (f.getChar(&c) && c != '\n') line.append(c);
    return line;
  };
  (void)readLine();
  const QByteArray sizes = readLine();
  int width = 100, height = 100;
  const qsizetype blank = sizes.indexOf(' ');
  if (const std::optional<int> w = Decimal(blank < 0 ? QByteArray() : sizes.left(blank))) {
    width = *w;
    if (const std::optional<int> h = Decimal(sizes.mid(blank + 1))) height = *h;
  }
  if (width <= 0 || height <= 0)
    throw std::runtime_error(QStringLiteral("Invalid PGM picture size (%1 x %2)").arg(width).arg(height).toStdString());
  if (QString why; !PictureFitsAllocationLimit(width, height, 0, &why)) throw std::runtime_error(why.toStdString());
  // The pixels are the last width x height bytes: a file that cannot fill
  // its picture is refused before anything is allocated for it.
  const qint64 need = qint64(width) * height;
  if (need > f.size())
    throw std::runtime_error(
        QStringLiteral("PGM file shorter than its picture (%1 x %2)").arg(width).arg(height).toStdString());
  QImage img(width, height, QImage::Format_RGB32);
  if (img.isNull()) throw std::runtime_error("Not enough memory for the PGM picture");
  img.fill(0xFF000000u);
  f.seek(std::max<qint64>(0, f.size() - need));
  QByteArray row(width, '\0');
  for (int y = 0; y < height; ++y) {
    if (f.read(row.data(), width) != width) break;
    QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int g = uint8_t(row[x]);
      out[x] = qRgb(g, g, g);
    }
  }
  return img;
}

}  // namespace mq
