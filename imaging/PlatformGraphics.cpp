#include "imaging/PlatformGraphics.h"

#include "imaging/BigBuffer.h"
#include "imaging/GifWriter.h"
#include "imaging/Metafile.h"
#include "imaging/PngReader.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace mq {

namespace {
QImage To32(const QImage& img) {
  if (img.isNull()) return img;
  if (img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32) return img;
  return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}
}  // namespace

void TRasterGraphic::Assign(const Graphic& source) {
  if (&source == this) return;
  image_ = To32(source.ToImage());
}

void TRasterGraphic::SetImage(const QImage& image) { image_ = To32(image); }

static bool DecodeJpegInto(const QByteArray& data, QImage* out, QString* error, QSize atLeast = QSize(),
                           QSize* fullSize = nullptr);

bool ReadQtPicture(QIODevice& device, const char* format, QImage& out, QString* error, bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  const QByteArray kind = QByteArray(format).toLower();
  if (kind == "jpeg" || kind == "jpg") {
    // JPEG files go through our own decoder, which bounds their scans and
    // working memory, whoever asks.
    QImage img;
    QString why;
    if (!DecodeJpegInto(device.readAll(), &img, &why)) {
      if (tooLarge) *tooLarge = why.startsWith(QLatin1String("The picture is too large"));
      if (error) *error = why;
      return false;
    }
    out = img;
    return true;
  }
  if (kind == "png") {
    // PNG files go through our own reader too: under Qt's, libpng writes
    // its faults on standard error.
    QImage img;
    QString why;
    if (!DecodePng(device.readAll(), &img, &why, tooLarge)) {
      if (error) *error = why;
      return false;
    }
    out = To32(img);
    return true;
  }
  QImageReader reader(&device, format);
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (size.isValid()) {
    // A bitmap of another depth is converted into a second one.
    const QImage::Format made = reader.imageFormat();
    const qint64 madeBytes =
        made == QImage::Format_Invalid || made == QImage::Format_RGB32 || made == QImage::Format_ARGB32
            ? 0
            : Bitmap32Bytes(size.width(), size.height()) / 32 * QImage::toPixelFormat(made).bitsPerPixel();
    if (!PictureFitsAllocationLimit(size.width(), size.height(), madeBytes, error)) {
      if (tooLarge) *tooLarge = true;
      return false;
    }
  }
  QImage img;
  if (!reader.read(&img) || img.isNull()) {
    if (error) *error = reader.errorString();
    return false;
  }
  out = To32(img);
  return true;
}

bool TQtGraphic::LoadFromData(const QByteArray& data, QString* error) {
  QBuffer buf;
  buf.setData(data);
  buf.open(QIODevice::ReadOnly);
  QString why;
  bool tooLarge = false;
  QImage img;
  if (!ReadQtPicture(buf, ReaderFormat(), img, &why, &tooLarge)) {
    if (error) *error = tooLarge ? why : QStringLiteral("Invalid %1 picture: %2").arg(ClassName(), why);
    return false;
  }
  image_ = img;
  return true;
}

bool TQtGraphic::SaveToData(QByteArray& out, QString* error) const {
  if (!WriterFormat()) {
    if (error) *error = QStringLiteral("%1 pictures cannot be written").arg(ClassName());
    return false;
  }
  if (image_.isNull()) {
    if (error) *error = QStringLiteral("Cannot write an empty picture");
    return false;
  }
  out.clear();
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QImageWriter writer(&buf, WriterFormat());
  if (!writer.write(image_)) {
    if (error) *error = writer.errorString();
    return false;
  }
  return true;
}

bool TGIFImage::SaveToData(QByteArray& out, QString* error) const {
  if (image_.isNull()) {
    if (error) *error = QStringLiteral("Cannot write an empty picture");
    return false;
  }
  try {
    out = EncodeGif(image_);
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  }
  return true;
}

bool TMetafile::LoadFromData(const QByteArray& data, QString* error) {
  const bool enhanced = LooksLikeEmf(data);
  QImage img;
  if (!(enhanced ? DecodeEmf(data, img, error) : DecodeWmf(data, img, error))) return false;
  image_ = To32(img);
  Enhanced = enhanced;
  return true;
}

bool TMetafile::SaveToData(QByteArray& out, QString* error) const {
  return Enhanced ? EncodeEmf(image_, out, error) : EncodeWmf(image_, out, error);
}

void TMetafile::Assign(const Graphic& source) {
  TRasterGraphic::Assign(source);
  if (const auto* m = dynamic_cast<const TMetafile*>(&source)) Enhanced = m->Enhanced;
}

// ---------------------------------------------------------------- JPEG

namespace {
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[200];  // at least JMSG_LENGTH_MAX
  bool ours = false;  // message is our own text, not the library's
};

extern "C" void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

extern "C" void JpegSilent(j_common_ptr, int) {}

// Each scan of a file of several scans is a pass over every block of the
// whole picture, however few bytes it holds, so the scans a file may hold
// are bounded by the work they cost: a real encoder writes about ten (up to
// 18 for four components), and the bound never goes below 24. About 2^29
// pixels' worth of scans is well under a second.
constexpr qint64 kScanWorkPixels = qint64(1) << 29;
constexpr int kMinScans = 24;
constexpr int kMaxScans = 1000;

int JpegScansAllowed(qint64 width, qint64 height) {
  const qint64 pixels = std::max<qint64>(width * height, 1);
  return int(std::clamp<qint64>(kScanWorkPixels / pixels, kMinScans, kMaxScans));
}

struct JpegProgress {
  jpeg_progress_mgr mgr;
  int maxScans = 0;
};

// Called by the library between rows of input: a scan beyond the bound
// ends the decode at once.
extern "C" void JpegCountScans(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  auto* progress = reinterpret_cast<JpegProgress*>(cinfo->progress);
  if (cinfo->input_scan_number <= progress->maxScans) return;
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  std::snprintf(err->message, sizeof err->message,
                "The JPEG picture holds more scans than a picture of its size may (more than %d)", progress->maxScans);
  err->ours = true;
  longjmp(err->jump, 1);
}
}  // namespace

static qint64 JpegWorkingMemoryLimitBytes() { return PictureAllocationLimitMB() << 20; }

// No C++ object with a destructor lives across the setjmp in these two
// functions: the bitmap is made before and only written through a pointer.
// atLeast: when valid, the decoder scales by n/8 (the smallest n of 1, 2, 4
// and 8 that keeps both sides at least this large).
static bool DecodeJpegInto(const QByteArray& data, QImage* out, QString* error, QSize atLeast, QSize* fullSize) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegSilent;
  err.message[0] = 0;
  JpegProgress progress;
  progress.mgr.progress_monitor = JpegCountScans;
  volatile bool created = false;
  if (setjmp(err.jump)) {
    if (created) jpeg_destroy_decompress(&cinfo);
    if (error)
      *error = err.ours ? QString::fromLatin1(err.message)
                        : QStringLiteral("JPEG error: %1").arg(QString::fromLatin1(err.message));
    return false;
  }
  jpeg_create_decompress(&cinfo);
  created = true;
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  progress.maxScans = JpegScansAllowed(cinfo.image_width, cinfo.image_height);
  cinfo.progress = &progress.mgr;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  if (atLeast.isValid()) {
    cinfo.scale_denom = 8;
    for (unsigned n = 1; n <= 8; n *= 2) {
      cinfo.scale_num = n;
      jpeg_calc_output_dimensions(&cinfo);
      if (n == 8 || (qint64(cinfo.output_width) >= atLeast.width() && qint64(cinfo.output_height) >= atLeast.height()))
        break;
    }
  } else {
    jpeg_calc_output_dimensions(&cinfo);
  }
  // The bitmap counts against the allocation limit, as Qt's readers count
  // it; the decoder's own working memory is bounded on its own.
  if (!PictureFitsAllocationLimit(cinfo.output_width, cinfo.output_height, 0, error)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  {
    // A file of several scans is decoded through coefficient buffers of the
    // whole picture: a block of 64 two-byte values for every 8 x 8 block of
    // every component, whatever the output scale.
    qint64 coefficients = 0;
    if (jpeg_has_multiple_scans(&cinfo))
      for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const qint64 across = (qint64(comp.width_in_blocks) + comp.h_samp_factor - 1) / comp.h_samp_factor * comp.h_samp_factor;
        const qint64 down = (qint64(comp.height_in_blocks) + comp.v_samp_factor - 1) / comp.v_samp_factor * comp.v_samp_factor;
        coefficients += across * down * qint64(sizeof(JBLOCK));
      }
    const qint64 limit = JpegWorkingMemoryLimitBytes();
    if (coefficients > limit) {
      jpeg_destroy_decompress(&cinfo);
      if (error)
        *error = QStringLiteral("The JPEG picture needs too much memory to decode (%1 x %2 pixels in several scans "
                                "need %3 MB beside the bitmap, more than the %4 MB allowed)")
                     .arg(cinfo.image_width)
                     .arg(cinfo.image_height)
                     .arg((coefficients + (1 << 20) - 1) >> 20)
                     .arg(limit >> 20);
      return false;
    }
    // The library itself holds its buffers to the same bound (with room for
    // its small tables), so no road past this check can take more.
    cinfo.mem->max_memory_to_use = long(std::min<qint64>(limit + (qint64(64) << 20), LONG_MAX));
  }
  // With Huffman coding every 8 x 8 block's DC value takes at least one bit,
  // so a byte of data covers at most 512 pixels: a large picture its data
  // could not fill even so is refused before anything is allocated for it
  // (arithmetic coding, which could go below a bit a block, is held to the
  // same bound). Up to 65536 pixels always read (the rest of a cut file
  // stays grey).
  if (qint64(cinfo.image_width) * cinfo.image_height > 65536 &&
      qint64(cinfo.image_width) * cinfo.image_height > 512 * qint64(data.size())) {
    jpeg_destroy_decompress(&cinfo);
    if (error)
      *error = QStringLiteral("The JPEG picture is larger than its data (%1 x %2)").arg(cinfo.image_width).arg(cinfo.image_height);
    return false;
  }
  if (fullSize) *fullSize = QSize(int(cinfo.image_width), int(cinfo.image_height));
  jpeg_start_decompress(&cinfo);
  *out = NewBitmap(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
  if (out->isNull()) {
    jpeg_destroy_decompress(&cinfo);
    if (error) *error = QStringLiteral("Out of memory");
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out->scanLine(int(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (cmyk) {
      // CMYK JPEG files store their values inverted; four bytes a pixel fit the scanline as they are.
      uint8_t* p = row;
      for (unsigned x = 0; x < cinfo.output_width; ++x, p += 4) {
        const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        p[0] = uint8_t(y * k / 255);
        p[1] = uint8_t(m * k / 255);
        p[2] = uint8_t(c * k / 255);
        p[3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool DecodeJpeg(const QByteArray& data, QImage& out, QString* error) {
  QImage img;
  QString err;
  if (!DecodeJpegInto(data, &img, &err)) {
    if (error) *error = err;
    return false;
  }
  out = img;
  return true;
}

static bool EncodeJpegRows(const QImage* img, int quality, unsigned char** mem, unsigned long* size, QString* error) {
  jpeg_compress_struct cinfo;
  JpegError err;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegSilent;
  err.message[0] = 0;
  volatile bool created = false;
  if (setjmp(err.jump)) {
    if (created) jpeg_destroy_compress(&cinfo);
    if (error) *error = QStringLiteral("JPEG error: %1").arg(QString::fromLatin1(err.message));
    return false;
  }
  jpeg_create_compress(&cinfo);
  created = true;
  jpeg_mem_dest(&cinfo, mem, size);
  cinfo.image_width = JDIMENSION(img->width());
  cinfo.image_height = JDIMENSION(img->height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(img->constScanLine(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

bool DecodeJpegAtLeast(const QByteArray& data, QSize atLeast, QImage& out, QSize* fullSize, QString* error) {
  QImage img;
  QString err;
  if (!DecodeJpegInto(data, &img, &err, atLeast, fullSize)) {
    if (error) *error = err;
    return false;
  }
  out = img;
  return true;
}

bool EncodeJpeg(const QImage& image, int quality, QByteArray& out, QString* error) {
  if (image.isNull()) {
    if (error) *error = QStringLiteral("Cannot write an empty picture");
    return false;
  }
  if (image.width() > 65500 || image.height() > 65500) {
    if (error) *error = QStringLiteral("The picture is too large for a JPEG file");
    return false;
  }
  // Alpha is dropped onto white, as an opaque format must.
  QImage rgb(image.size(), QImage::Format_RGB32);
  if (image.hasAlphaChannel()) {
    rgb.fill(Qt::white);
    QPainter p(&rgb);
    p.drawImage(0, 0, image);
  } else {
    rgb = image.convertToFormat(QImage::Format_RGB32);
  }
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  const bool ok = EncodeJpegRows(&rgb, quality, &mem, &size, error);
  if (ok) out = QByteArray(reinterpret_cast<const char*>(mem), qsizetype(size));
  std::free(mem);
  return ok;
}

bool TJPEGImage::LoadFromData(const QByteArray& data, QString* error) { return DecodeJpeg(data, image_, error); }

bool TJPEGImage::SaveToData(QByteArray& out, QString* error) const {
  return EncodeJpeg(image_, CompressionQuality, out, error);
}

}  // namespace mq
