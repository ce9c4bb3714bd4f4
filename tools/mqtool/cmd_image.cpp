// mqtool image decode FILE OUT.pam | image encode [options] IN OUT
// For cross-tool checks and benchmarks: decode any picture the players and
// forms can load (every registered reader, and the viewer's TIFF, PGM and
// ".411" readers) into a PAM file; encode a picture with our writers.
#include "mqtool.h"

#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "imaging/Pcx_unit.h"
#include "imaging/PlatformGraphics.h"
#include "imaging/TargaImage.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"

#include <QFile>

#include <cstdio>

namespace {

// Converts to 32-bit ARGB or RGB so each scanline can be read as QRgb, then writes a PAM header
// (DEPTH 4 and RGB_ALPHA with alpha, else DEPTH 3 and RGB) followed by one byte per channel, row
// by row with no padding. Example: an opaque 2x1 picture gives the header plus 6 bytes.
QByteArray ToPam(const QImage& src) {
  const bool alpha = src.hasAlphaChannel();
  const QImage img = src.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const int depth = alpha ? 4 : 3;
  QByteArray out = QStringLiteral("P7\nWIDTH %1\nHEIGHT %2\nDEPTH %3\nMAXVAL 255\nTUPLTYPE %4\nENDHDR\n")
                       .arg(img.width())
                       .arg(img.height())
                       .arg(depth)
                       .arg(alpha ? QStringLiteral("RGB_ALPHA") : QStringLiteral("RGB"))
                       .toLatin1();
  // Reserves the header plus width * height * depth bytes, so appending never reallocates.
  out.reserve(out.size() + qsizetype(img.width()) * img.height() * depth);
  for (int y = 0; y < img.height(); ++y) {
    const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      out.append(char(qRed(px[x])));
      out.append(char(qGreen(px[x])));
      out.append(char(qBlue(px[x])));
      if (alpha) out.append(char(qAlpha(px[x])));
    }
  }
  return out;
}

// Binary PPM (P6) or PAM (P7) with MAXVAL 255, as netpbm writes them.
bool FromNetpbm(const QByteArray& d, QImage& img) {
  // Only P6 and P7 are accepted; fewer than three bytes or any other magic fails.
  if (d.size() < 3 || d[0] != 'P' || (d[1] != '6' && d[1] != '7')) return false;
  qsizetype pos = 2;
  int w = -1, h = -1, depth = 3, maxval = 255;
  if (d[1] == '6') {
    int vals[3];
    for (int& v : vals) {
      // Whitespace and '#' comments are skipped before each of the three P6 numbers; a comment
      // runs up to its newline.
      while (pos < d.size() && (std::isspace(uchar(d[pos])) || d[pos] == '#')) {
        if (d[pos] == '#')
          while (pos < d.size() && d[pos] != '\n') ++pos;
        else
          ++pos;
      }
      // A field with no digits reads as 0, which the checks below reject.
      v = 0;
      while (pos < d.size() && std::isdigit(uchar(d[pos]))) v = v * 10 + (d[pos++] - '0');
    }
    w = vals[0], h = vals[1], maxval = vals[2];
    // Skips the single whitespace byte that separates the P6 header from the pixels.
    ++pos;
  } else {
    // The P7 header ends at ENDHDR and a newline; each line before it is split into key and value,
    // unknown keys and lines with fewer than two fields are ignored.
    const qsizetype end = d.indexOf("ENDHDR\n");
    if (end < 0) return false;
    for (const QByteArray& line : d.left(end).split('\n')) {
      const QList<QByteArray> f = line.simplified().split(' ');
      if (f.size() < 2) continue;
      if (f[0] == "WIDTH") w = f[1].toInt();
      if (f[0] == "HEIGHT") h = f[1].toInt();
      if (f[0] == "DEPTH") depth = f[1].toInt();
      if (f[0] == "MAXVAL") maxval = f[1].toInt();
    }
    // 7 is the length of "ENDHDR\n", so pixels start right after it.
    pos = end + 7;
  }
  // Only 8-bit samples with 3 or 4 channels are handled, and at least w * h * depth bytes must
  // follow the header, computed in 64 bits; trailing bytes are ignored. Example: 10x10 RGB needs
  // 300 bytes.
  if (w <= 0 || h <= 0 || maxval != 255 || (depth != 3 && depth != 4) ||
      d.size() - pos < qint64(w) * h * depth)
    return false;
  img = QImage(w, h, depth == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const auto* s = reinterpret_cast<const uchar*>(d.constData() + pos);
  for (int y = 0; y < h; ++y) {
    auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
    // Depth 3 pixels get alpha 255.
    for (int x = 0; x < w; ++x, s += depth) px[x] = qRgba(s[0], s[1], s[2], depth == 4 ? s[3] : 255);
  }
  return true;
}

// Chooses a reader by lower-cased extension: netpbm parsed here, Targa through TTarga, the
// viewer's formats through LoadPictureByExtension, everything else through LoadSlidePicture. A
// null image means failure, with the reason in err.
QImage LoadAny(const QString& file, QString* err) {
  const QString ext = mq::LowerAscii(mq::ExtractFileExt(file));
  if (ext == ".ppm" || ext == ".pam") {
    QFile f(file);
    QImage img;
    if (!f.open(QIODevice::ReadOnly) || !FromNetpbm(f.readAll(), img)) {
      *err = "cannot read " + file;
      return QImage();
    }
    return img;
  }
  if (ext == ".tga") {
    // Keep the alpha of 32-bit files.
    mq::TTarga t;
    if (!t.LoadFromFile(file, err)) return QImage();
    return t.HasAlpha ? t.ImageWithAlpha() : t.ToImage();
  }
  // The viewer's own readers (TIFF, PGM, camera thumbnails), then the registry.
  if (ext == ".tif" || ext == ".tiff" || ext == ".pgm" || ext == ".411") return mq::LoadPictureByExtension(file, err);
  return mq::LoadSlidePicture(file, err);
}

int Fail(const QString& msg) {
  std::fprintf(stderr, "%s\n", msg.toUtf8().constData());
  return 1;
}

int Decode(const QStringList& a) {
  // A wrong argument count returns 2 with no message.
  if (a.size() != 2) return 2;
  QString err;
  const QImage img = LoadAny(a[0], &err);
  if (img.isNull()) return Fail(err);
  if (!mq::WriteFileAtomic(a[1], ToPam(img), &err)) return Fail(err);
  return 0;
}

// Options: --tga-rle, --tga-16, --tga-32 (default uncompressed 24-bit);
// --pcx-layout N (default: the layout matching the picture, 4 for colour;
// --pcx-gray makes an 8-bit grey palette picture first).
int Encode(const QStringList& args) {
  QStringList a = args;
  QString tga = "24";
  int layout = 0;
  bool grey = false;
  // Options come first, each starting with "--"; --pcx-layout takes the next argument, and an
  // unknown option or a missing value returns 2.
  while (!a.isEmpty() && a[0].startsWith("--")) {
    const QString o = a.takeFirst();
    if (o == "--tga-rle") tga = "rle";
    else if (o == "--tga-16") tga = "16";
    else if (o == "--tga-32") tga = "32";
    else if (o == "--pcx-gray") grey = true;
    else if (o == "--pcx-layout" && !a.isEmpty()) layout = a.takeFirst().toInt();
    else return 2;
  }
  if (a.size() != 2) return 2;
  QString err;
  QImage img = LoadAny(a[0], &err);
  if (img.isNull()) return Fail(err);
  const QString ext = mq::LowerAscii(mq::ExtractFileExt(a[1]));
  if (ext == ".tga") {
    mq::TTarga t;
    t.SetImageWithAlpha(img);
    // The last --tga option wins. 16 maps to PixelKind 1, 32 to 3, anything else to 2; rle maps to
    // ImageKind 5, anything else to 2, so --tga-rle writes PixelKind 2.
    t.PixelKind = tga == "16" ? 1 : tga == "32" ? 3 : 2;
    t.ImageKind = tga == "rle" ? 5 : 2;
    if (!t.SaveToFile(a[1], &err)) return Fail(err);
    return 0;
  }
  if (ext == ".pcx") {
    if (grey) {
      // The picture goes through Grayscale8 to Indexed8, then its table is replaced by a 256-step
      // grey ramp, entry i being grey i.
      img = img.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Indexed8);
      QList<QRgb> table;
      for (int i = 0; i < 256; ++i) table << qRgb(i, i, i);
      img.setColorTable(table);
    }
    // A layout of 0, from no option or a non-numeric value, lets PcxLayoutFor choose.
    if (layout == 0) layout = mq::PcxLayoutFor(img);
    if (!mq::SavePcxFile(a[1], img, layout, &err)) return Fail(err);
    return 0;
  }
  mq::RegisterPictureFormats();
  // Any other extension goes to the picture registry; a null result means no registered format
  // claims the output name.
  std::unique_ptr<mq::Graphic> g = mq::PictureRegistry::Instance().Create(a[1]);
  if (!g) return Fail("Unknown picture file extension (" + ext + ")");
  mq::TBitmap src;
  src.SetImage(img);
  // Assign reports failure by throwing EConvertError, whose message becomes the error output.
  try {
    g->Assign(src);
  } catch (const mq::EConvertError& e) {
    return Fail(e.Message());
  }
  // For a metafile target Enhanced is true only for .emf; every other extension saves with it
  // false.
  if (auto* m = dynamic_cast<mq::TMetafile*>(g.get())) m->Enhanced = ext == ".emf";
  if (!g->SaveToFile(a[1], &err)) return Fail(err);
  return 0;
}

int Image(const QStringList& a) {
  // Formats are registered before either subcommand runs.
  mq::RegisterPictureFormats();
  if (!a.isEmpty() && a[0] == "decode") return Decode(a.mid(1));
  if (!a.isEmpty() && a[0] == "encode") return Encode(a.mid(1));
  // A missing or unknown subcommand returns 2 with no message.
  return 2;
}

}  // namespace

// Registers the command under the name image when the program starts.
static MqCommand c("image",
                   "decode FILE OUT.pam | encode [--tga-rle|--tga-16|--tga-32] [--pcx-layout N] [--pcx-gray] IN OUT",
                   Image);
