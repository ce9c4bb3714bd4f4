#include "imaging/uPictureConvert.h"

#include "imaging/BigBuffer.h"
#include "imaging/Pcx_unit.h"
#include "imaging/PlatformGraphics.h"
#include "imaging/PngReader.h"
#include "imaging/TIFFBMP.h"
#include "imaging/TargaImage.h"
#include "imaging/WBMPImage.h"
#include "platform/BytePath.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"

#include <QFile>
#include <stdexcept>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstring>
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

QImage ReadSlidePicture(const QString& file) {
  QString error;
  QImage img = LoadSlidePicture(file, &error);
  if (img.isNull())
    throw std::runtime_error((error.isEmpty() ? QStringLiteral("Cannot load ") + file : error).toStdString());
  return img;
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
  if (ext == QLatin1String(".tga")) {
    // A bitmap is written by the TGA writer itself (a TTarga takes no
    // TBitmap by assignment).
    TTarga tga;
    tga.SetImageBitmap(bitmap);
    QString error;
    if (!tga.SaveToFile(fileName, &error)) throw std::runtime_error(error.toStdString());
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
  QFile f;
  if (!OpenFile(f, fileName, QIODevice::ReadOnly)) return img;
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

namespace {

// The header of a PGM file as the format defines it: the magic number
// ("P5" raw, "P2" plain), then width, height and the largest grey value as
// decimal numbers, each before and after any white space (blank, tab, line
// feed, carriage return, vertical tab, form feed) and any comment ("#" to
// the end of its line). A raw file's rows start after the one white-space
// character that ends the largest grey value.
struct PgmHeader {
  bool plain = false;
  qint64 width = 0, height = 0, maxval = 0;
  qint64 dataStart = 0;
};

// A header, comments included, longer than this is refused before more of
// the file is read.
constexpr qint64 kPgmHeaderLimit = qint64(1) << 20;

[[noreturn]] void PgmFail(const QString& why) { throw std::runtime_error(why.toStdString()); }

// The file read from its start through a buffer of its own: the header a
// character at a time, the samples as they are needed, so nothing is read
// or kept beyond what the step at hand takes.
class TPgmInput {
 public:
  explicit TPgmInput(QFile& f) : f_(f) {}
  // The next character, or -1 at the end of the file.
  int peek() {
    if (at_ == buf_.size() && !fill()) return -1;
    return uint8_t(buf_[at_]);
  }
  int get() {
    const int c = peek();
    if (c >= 0) {
      ++at_;
      ++pos_;
      if (header_ && pos_ > kPgmHeaderLimit)
        PgmFail(QStringLiteral("Invalid PGM header: it runs on for more than %1 bytes").arg(kPgmHeaderLimit));
    }
    return c;
  }
  qint64 pos() const { return pos_; }
  void endHeader() { header_ = false; }
  // Copies n bytes to dst; false when the file ends first.
  bool read(char* dst, qint64 n) {
    while (n > 0) {
      if (at_ == buf_.size() && !fill()) return false;
      const qint64 k = std::min<qint64>(n, buf_.size() - at_);
      std::memcpy(dst, buf_.constData() + at_, size_t(k));
      dst += k;
      at_ += k;
      pos_ += k;
      n -= k;
    }
    return true;
  }

 private:
  bool fill() {
    buf_ = f_.read(kChunk);
    at_ = 0;
    return !buf_.isEmpty();
  }
  static constexpr qint64 kChunk = 64 * 1024;
  QFile& f_;
  QByteArray buf_;
  qsizetype at_ = 0;
  qint64 pos_ = 0;
  bool header_ = true;
};

bool PgmSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips white space and comments.
void SkipPgmSpace(TPgmInput& in) {
  for (int c = in.peek(); c >= 0; c = in.peek()) {
    if (PgmSpace(c)) {
      in.get();
    } else if (c == '#') {
      while (c >= 0 && c != '\n' && c != '\r') {
        in.get();
        c = in.peek();
      }
    } else {
      break;
    }
  }
}

// A decimal number after white space; nullopt when there is none. Values
// beyond 2^40 stay at 2^40, so none wraps round.
std::optional<qint64> PgmNumber(TPgmInput& in) {
  SkipPgmSpace(in);
  int c = in.peek();
  if (c < '0' || c > '9') return std::nullopt;
  qint64 v = 0;
  for (; c >= '0' && c <= '9'; c = in.peek()) {
    v = std::min<qint64>(v * 10 + (c - '0'), qint64(1) << 40);
    in.get();
  }
  return v;
}

PgmHeader ReadPgmHeader(TPgmInput& in) {
  PgmHeader h;
  const int m0 = in.get(), m1 = in.get();
  if (m0 != 'P' || (m1 != '5' && m1 != '2'))
    PgmFail(QStringLiteral("Not a PGM file: it does not begin with \"P5\" or \"P2\""));
  h.plain = m1 == '2';
  if (const int c = in.peek(); c >= 0 && !PgmSpace(c) && c != '#')
    PgmFail(QStringLiteral("Not a PGM file: no white space follows \"P%1\"").arg(QChar(m1)));
  static const char* const kNames[3] = {"width", "height", "largest grey value"};
  qint64* fields[3] = {&h.width, &h.height, &h.maxval};
  for (int i = 0; i < 3; ++i) {
    const std::optional<qint64> v = PgmNumber(in);
    if (!v)
      PgmFail(in.peek() < 0 ? QStringLiteral("Invalid PGM header: the file ends before the %1").arg(QLatin1String(kNames[i]))
                            : QStringLiteral("Invalid PGM header: the %1 is no number").arg(QLatin1String(kNames[i])));
    *fields[i] = *v;
    if (i == 1 && (h.width <= 0 || h.height <= 0 || h.width > INT_MAX || h.height > INT_MAX))
      PgmFail(QStringLiteral("Invalid PGM picture size (%1 x %2)").arg(h.width).arg(h.height));
  }
  if (h.maxval < 1 || h.maxval > 65535)
    PgmFail(QStringLiteral("Invalid PGM header: the largest grey value %1 is not within 1 to 65535").arg(h.maxval));
  const int end = in.get();
  if (!PgmSpace(end))
    PgmFail(end < 0 ? QStringLiteral("PGM file shorter than its picture (%1 x %2)").arg(h.width).arg(h.height)
                    : QStringLiteral("Invalid PGM header: no white space follows the largest grey value"));
  in.endHeader();
  h.dataStart = in.pos();
  return h;
}

}  // namespace

QString PictureSizeRefusal(const QString& file) {
  QFile f;
  if (!OpenFile(f, file, QIODevice::ReadOnly)) return QString();
  const QByteArray head = f.read(64);
  const QString ext = LowerAscii(ExtractFileExt(file));
  auto le16 = [&head](int at) { return qint64(uint8_t(head[at])) | (qint64(uint8_t(head[at + 1])) << 8); };
  qint64 w = -1, h = -1;
  if (ext == QLatin1String(".tga")) {
    if (head.size() >= 18) {
      w = le16(12);
      h = le16(14);
    }
  } else if (ext == QLatin1String(".pcx")) {
    if (head.size() >= 12) {
      w = le16(8) - le16(4) + 1;
      h = le16(10) - le16(6) + 1;
    }
  } else if (ext == QLatin1String(".png")) {
    // The size from the header chunk, which must come first; libpng is not
    // asked, so a damaged file writes nothing on standard error.
    auto be32 = [&head](int at) {
      return (qint64(uint8_t(head[at])) << 24) | (qint64(uint8_t(head[at + 1])) << 16) |
             (qint64(uint8_t(head[at + 2])) << 8) | qint64(uint8_t(head[at + 3]));
    };
    if (LooksLikePng(head) && head.size() >= 24 && head.mid(12, 4) == "IHDR") {
      w = be32(16);
      h = be32(20);
    }
  } else if (ext == QLatin1String(".wbmp")) {
    qsizetype pos = 0;
    uint32_t fields[4];
    for (uint32_t& v : fields) v = ReadMultiByteInt(head, pos);
    w = fields[2];
    h = fields[3];
  } else {
    f.close();
    QImageReader reader(file);
    const QSize s = reader.size();
    if (s.isValid()) {
      w = s.width();
      h = s.height();
    }
  }
  QString why;
  if (w <= 0 || h <= 0 || PictureFitsAllocationLimit(w, h, 0, &why)) return QString();
  return why;
}

QImage LoadPgmFile(const QString& fileName) {
  QFile f;
  QString why;
  if (!OpenFile(f, fileName, QIODevice::ReadOnly, &why))
    throw std::runtime_error(
        QStringLiteral("Cannot open file \"%1\". %2").arg(DisplayFileName(fileName), why).toStdString());
  // The header is read from the file's start, and judged before any more of
  // the file is read or anything is allocated for the picture.
  TPgmInput in(f);
  const PgmHeader h = ReadPgmHeader(in);
  const int width = int(h.width), height = int(h.height);
  if (QString why; !PictureFitsAllocationLimit(width, height, 0, &why)) PgmFail(why);
  const int sampleBytes = h.maxval < 256 ? 1 : 2;
  const qint64 pixels = qint64(width) * height;
  // A file that cannot fill its picture is refused before anything is
  // allocated for it (a plain sample takes at least two characters).
  const qint64 left = f.size() - h.dataStart;
  if ((!h.plain && left < pixels * sampleBytes) || (h.plain && left < pixels * 2 - 1))
    PgmFail(QStringLiteral("PGM file shorter than its picture (%1 x %2)").arg(width).arg(height));
  QImage img(width, height, QImage::Format_RGB32);
  if (img.isNull()) PgmFail(QStringLiteral("Not enough memory for the PGM picture"));
  const qint64 maxval = h.maxval;
  QByteArray row(h.plain ? 0 : qsizetype(width) * sampleBytes, Qt::Uninitialized);
  for (int y = 0; y < height; ++y) {
    QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    if (!h.plain && !in.read(row.data(), row.size()))
      PgmFail(QStringLiteral("PGM file shorter than its picture (%1 x %2)").arg(width).arg(height));
    const auto* raw = reinterpret_cast<const uint8_t*>(row.constData());
    for (int x = 0; x < width; ++x) {
      qint64 v;
      if (h.plain) {
        const std::optional<qint64> n = PgmNumber(in);
        if (!n)
          PgmFail(in.peek() < 0 ? QStringLiteral("PGM file shorter than its picture (%1 x %2)").arg(width).arg(height)
                                : QStringLiteral("Invalid PGM picture: the grey value of pixel (%1, %2) is no number").arg(x).arg(y));
        v = *n;
      } else if (sampleBytes == 1) {
        v = raw[x];
      } else {
        v = (raw[2 * x] << 8) | raw[2 * x + 1];
      }
      if (v > maxval)
        PgmFail(QStringLiteral("Invalid PGM picture: pixel (%1, %2) is %3, above the largest grey value %4")
                    .arg(x).arg(y).arg(v).arg(maxval));
      const int g = int((v * 255 + maxval / 2) / maxval);
      out[x] = qRgb(g, g, g);
    }
  }
  return img;
}
}  // namespace mq
