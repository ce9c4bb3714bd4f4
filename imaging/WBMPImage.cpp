/*
 * Converts between WBMP files and black-and-white bitmaps. WBMP numbers are stored as groups of 7
 * bits, most significant first, with bit 7 set on every byte but the last; ReadMultiByteInt,
 * ReadSizeField and WriteMultiByteInt handle them. TWBMPFile holds the header numbers and the raw
 * row bytes that follow, checked against the allocation limit and the data size on load.
 * TWBMPImage keeps a TWBMPFile and builds a 1-bit bitmap from it only when GetBitmap is first
 * called. Saving goes the other way: the bitmap is forced to black and white, its rows copied into
 * the file and the file written out, and the clipboard gets both a BMP and the WBMP form.
 */
#include "imaging/WBMPImage.h"

#include "imaging/BigBuffer.h"
#include "imaging/PlatformGraphics.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>

#include <cstdint>
#include <cstring>

namespace mq {

namespace {

// Index 0 black, index 1 white, so a set bit is white and a clear one black.
const QList<QRgb>& BlackWhite() {
  static const QList<QRgb> t{qRgb(0, 0, 0), qRgb(255, 255, 255)};
  return t;
}

// Black and white by the nearer colour: white when r + g + b is above 382.
QImage ToBlackWhite(const QImage& source) {
  if (source.isNull()) return QImage();
  // A bitmap already in this two-colour form is returned as it stands.
  if (source.format() == QImage::Format_Mono && source.colorTable() == BlackWhite()) return source;
  const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
  QImage mono(rgb.width(), rgb.height(), QImage::Format_Mono);
  if (mono.isNull()) return QImage();
  mono.setColorTable(BlackWhite());
  // Every bit starts clear, that is black, so only white pixels need setting.
  mono.fill(0);
  for (int y = 0; y < rgb.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* out = mono.scanLine(y);
    // 382 is half of 765: grey 128 sums to 384 and turns white, grey 127 sums to 381 and stays
    // black. Bits run most significant first within each byte.
    for (int x = 0; x < rgb.width(); ++x)
      if (qRed(in[x]) + qGreen(in[x]) + qBlue(in[x]) > 382) out[x >> 3] |= uchar(0x80 >> (x & 7));
  }
  return mono;
}

}  // namespace

// Example: bytes 0x82 0x2C give 2 x 128 + 44 = 300. Shifting in 32 bits drops the high bits of
// numbers longer than five groups, and with nothing left to read the result is 0 and counts as
// ended.
uint32_t ReadMultiByteInt(const QByteArray& data, qsizetype& pos, bool* ended) {
  uint32_t v = 0;
  bool closed = pos >= data.size();  // nothing left: no integer was begun
  while (pos < data.size()) {
    const uint8_t b = uint8_t(data[pos++]);
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) {
      closed = true;
      break;
    }
  }
  if (ended) *ended = closed;
  return v;
}

namespace {

// A size field read whole: groups are gathered in 64 bits, and a value that
// would pass them stays at the largest one, so no size ever wraps round to a
// small or negative number.
constexpr uint64_t kSizeCeiling = uint64_t(1) << 56;

uint64_t ReadSizeField(const QByteArray& data, qsizetype& pos, bool* ended) {
  uint64_t v = 0;
  bool closed = pos >= data.size();
  while (pos < data.size()) {
    const uint8_t b = uint8_t(data[pos++]);
    // Below the ceiling a shift by 7 stays under 2^63, so v cannot overflow; once at the ceiling
    // it stays there while the remaining groups are consumed.
    v = v >= kSizeCeiling ? kSizeCeiling : (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) {
      closed = true;
      break;
    }
  }
  if (ended) *ended = closed;
  return v;
}

QString SizeText(uint64_t v) {
  // A size at the ceiling is shown as a bound rather than as a number.
  return v >= kSizeCeiling ? QStringLiteral("more than %1").arg(kSizeCeiling - 1) : QString::number(v);
}

}  // namespace

// Example: 300 is gathered as groups 44 and 2 and written as 0x82 0x2C. A 32-bit value needs at
// most five groups, and zero writes a single 0 byte.
void WriteMultiByteInt(QByteArray& out, uint32_t value) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = uint8_t(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  for (int i = n - 1; i >= 0; --i) out.append(char(i > 0 ? groups[i] | 0x80 : groups[i]));
}

// ---------------------------------------------------------------- TWBMPFile

void TWBMPFile::Assign(const TWBMPFile& source) {
  // Copies the sizes and row bytes only; Type and FixHeader keep their own values.
  Height = source.Height;
  Width = source.Width;
  Data_ = source.Data_;
}

bool TWBMPFile::LoadFromData(const QByteArray& data, QString* error) {
  qsizetype pos = 0;
  uint64_t fields[4] = {};
  // Names for the error raised when the file ends inside a number.
  static const char* const kFields[4] = {"type", "fixed header", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    bool ended = true;
    // Type and fixed header are read as 32-bit numbers; width and height are read against the
    // ceiling, so an oversized size is caught below rather than wrapping round.
    fields[i] = i < 2 ? ReadMultiByteInt(data, pos, &ended) : ReadSizeField(data, pos, &ended);
    if (!ended) {
      // The file ends inside the number (every byte up to the end has bit 7 set).
      if (error) *error = QStringLiteral("Invalid WBMP header: the %1 number never ends").arg(QLatin1String(kFields[i]));
      return false;
    }
  }
  const uint16_t type = uint16_t(fields[0]);
  const uint16_t fix = uint16_t(fields[1]);
  // Sizes above INT32_MAX cannot fit the int32 fields and are refused.
  if (fields[2] > uint64_t(INT32_MAX) || fields[3] > uint64_t(INT32_MAX)) {
    if (error)
      *error = QStringLiteral("Invalid WBMP picture size (%1 x %2)").arg(SizeText(fields[2]), SizeText(fields[3]));
    return false;
  }
  const int32_t width = int32_t(fields[2]);
  const int32_t height = int32_t(fields[3]);
  // The picture is made as a 1-bit bitmap (rows of whole 32-bit words), then 32-bit.
  if (!PictureFitsAllocationLimit(width, height, (qint64(width) + 31) / 32 * 4 * height, error)) return false;
  const qsizetype rowBytes = RowBytes(width);
  // Counts whole rows of data after the header, times the width; a zero row size counts as nothing
  // fillable.
  if (!DataCanFill("WBMP", width, height, rowBytes ? (data.size() - pos) / rowBytes * width : 0, error)) return false;
  // Fields change only after every check has passed, so a failed load leaves the file as it was.
  Type = type;
  FixHeader = fix;
  Width = width;
  Height = height;
  // Everything after the header is kept, including any bytes past the last row.
  Data_ = data.mid(pos);
  return true;
}

QByteArray TWBMPFile::SaveToData() const {
  QByteArray out;
  // Type and FixHeader are written back as read, so a loaded header survives a save.
  WriteMultiByteInt(out, Type);
  WriteMultiByteInt(out, FixHeader);
  WriteMultiByteInt(out, uint32_t(Width));
  WriteMultiByteInt(out, uint32_t(Height));
  out.append(Data_);
  return out;
}

// ---------------------------------------------------------------- TWBMPImage

TWBMPImage::TWBMPImage() = default;

// Once the bitmap exists, its size wins over the file header.
int TWBMPImage::Width() const { return Bitmap_ ? Bitmap_->width() : File_.Width; }
int TWBMPImage::Height() const { return Bitmap_ ? Bitmap_->height() : File_.Height; }
bool TWBMPImage::Empty() const { return Bitmap_ ? Bitmap_->isNull() : (File_.Width == 0 || File_.Height == 0); }

const QImage& TWBMPImage::GetBitmap() const {
  if (Bitmap_) return *Bitmap_;
  // The bitmap slot is filled before any check, so a picture failing the checks stays null and is
  // not built again.
  Bitmap_.emplace();
  const int w = File_.Width, h = File_.Height;
  if (w <= 0 || h <= 0 || !PictureFitsAllocationLimit(w, h, (qint64(w) + 31) / 32 * 4 * h, nullptr)) return *Bitmap_;
  QImage img(w, h, QImage::Format_Mono);
  if (img.isNull()) return *Bitmap_;
  img.setColorTable(BlackWhite());
  img.fill(0);
  const qsizetype row = TWBMPFile::RowBytes(w);
  const QByteArray& data = File_.Data();
  for (int y = 0; y < h; ++y) {
    const qsizetype at = qsizetype(y) * row;
    // Rows the data does not reach stay clear, which is black; a short last row is copied in part.
    if (at >= data.size()) break;
    const qsizetype n = std::min(row, data.size() - at);
    // WBMP rows and Format_Mono scan lines both put the leftmost pixel in the top bit, so row
    // bytes copy straight across.
    std::memcpy(img.scanLine(y), data.constData() + at, size_t(n));
  }
  *Bitmap_ = img;
  return *Bitmap_;
}

QImage TWBMPImage::ToImage() const {
  const QImage& b = GetBitmap();
  return b.isNull() ? QImage() : b.convertToFormat(QImage::Format_RGB32);
}

void TWBMPImage::Draw(QPainter& painter, const QRect& dest) const {
  const QImage& b = GetBitmap();
  if (!b.isNull()) painter.drawImage(dest, b);
}

// Empty until GetBitmap has built the bitmap.
QList<QRgb> TWBMPImage::GetPalette() const { return Bitmap_ ? Bitmap_->colorTable() : QList<QRgb>(); }

// Size changes always throw; a WBMP's size follows its bitmap or its file header.
void TWBMPImage::SetWidth(int) { throw EInvalidGraphicOperation(QStringLiteral("Invalid operation: Change size.")); }
void TWBMPImage::SetHeight(int) { throw EInvalidGraphicOperation(QStringLiteral("Invalid operation: Change size.")); }

bool TWBMPImage::LoadFromData(const QByteArray& data, QString* error) { return File_.LoadFromData(data, error); }

bool TWBMPImage::SaveToData(QByteArray& out, QString* error) const {
  (void)error;
  out.clear();
  // Without a built bitmap nothing is written, which is why SaveToFile builds it first.
  if (!Bitmap_) return true;
  // The bitmap itself turns black and white, as drawing it afterwards shows.
  *Bitmap_ = ToBlackWhite(*Bitmap_);
  const QImage& b = *Bitmap_;
  // File_ is changed from this const method; Type and FixHeader keep their loaded values.
  TWBMPFile& file = File_;
  file.Height = b.height();
  file.Width = b.width();
  const qsizetype row = TWBMPFile::RowBytes(b.width());
  QByteArray rows(row * b.height(), '\0');
  // Only the row bytes are copied, leaving out the scan-line padding to 32-bit words.
  for (int y = 0; y < b.height(); ++y)
    std::memcpy(rows.data() + qsizetype(y) * row, b.constScanLine(y), size_t(row));
  file.SetData(rows);
  out = file.SaveToData();
  return true;
}

bool TWBMPImage::SaveToFile(const QString& file, QString* error) const {
  // Builds the bitmap from loaded file data, so a picture not yet built is not taken for an empty
  // one.
  if (!Bitmap_ && !Empty()) GetBitmap();
  if (!Bitmap_ || Bitmap_->isNull()) {
    if (error) *error = QStringLiteral("Cannot write an empty picture");
    return false;
  }
  return Graphic::SaveToFile(file, error);
}

void TWBMPImage::Assign(const Graphic& source) {
  if (&source == this) return;
  if (const auto* w = dynamic_cast<const TWBMPImage*>(&source)) {
    File_.Assign(w->File_);
    return;
  }
  if (const auto* b = dynamic_cast<const TBitmap*>(&source)) {
    // A TBitmap source becomes the bitmap as it stands; it turns black and white only when saved.
    Bitmap_ = b->Image();
    return;
  }
  RefuseAssign(source);
}

void TWBMPImage::LoadFromClipboardFormat(const QString& format, const QByteArray& data) {
  QByteArray bytes = data;
  QImage clipImage;
  // Empty data means reading the format from the system clipboard, which exists only in a GUI
  // application.
  if (bytes.isEmpty()) {
    QClipboard* cb = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                                   : nullptr;
    const QMimeData* md = cb ? cb->mimeData() : nullptr;
    if (md) {
      bytes = md->data(format);
      // For the bitmap format, an image on the clipboard is used when no raw bytes are offered
      // under that name.
      if (format == kBitmapClipboardFormat && bytes.isEmpty() && md->hasImage())
        clipImage = qvariant_cast<QImage>(md->imageData());
    }
  }
  if (format == kClipboardFormat) {
    QString error;
    if (!LoadFromData(bytes, &error)) throw EInvalidGraphicOperation(error);
    return;
  }
  if (format == kBitmapClipboardFormat && (!bytes.isEmpty() || !clipImage.isNull())) {
    TBitmap bmp;
    if (!clipImage.isNull()) {
      bmp.SetImage(clipImage);
    } else {
      QString error;
      if (!bmp.LoadFromData(bytes, &error)) throw EInvalidGraphicOperation(error);
    }
    Assign(bmp);
    return;
  }
  // Failures are thrown as EInvalidGraphicOperation rather than returned.
  throw EInvalidGraphicOperation(QStringLiteral("Unknown clipboard format"));
}

TWBMPImage::ClipboardData TWBMPImage::SaveToClipboardFormat() const {
  ClipboardData r;
  if (Empty()) return r;
  // The copy is taken before SaveToData runs, so the BMP and the image data keep the colours the
  // bitmap had before it was made black and white.
  const QImage bitmap = GetBitmap();
  QByteArray bmp;
  {
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    QImageWriter(&buf, "bmp").write(bitmap);
  }
  QByteArray wbmp;
  SaveToData(wbmp, nullptr);
  QClipboard* cb =
      qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
  if (!cb) throw EInvalidGraphicOperation(QStringLiteral("Could not save to the clipboard"));
  // QClipboard::setMimeData takes ownership of md.
  auto* md = new QMimeData;
  md->setImageData(bitmap);
  md->setData(kBitmapClipboardFormat, bmp);
  md->setData(kClipboardFormat, wbmp);
  cb->setMimeData(md);
  // The returned data is the BMP form; the WBMP bytes go only to the clipboard.
  r.format = kBitmapClipboardFormat;
  r.data = bmp;
  r.palette = GetPalette();
  return r;
}

void RegisterWBMPImage() {
  // The factory makes a new, empty TWBMPImage on each call.
  PictureRegistry::Instance().Register(QStringLiteral("WBMP"), QStringLiteral("WBmp image"),
                                       [] { return std::unique_ptr<Graphic>(new TWBMPImage); });
}

void UnregisterWBMPImage() { PictureRegistry::Instance().Unregister(QStringLiteral("WBMP")); }

}  // namespace mq
