/*
 * Helpers for imaging tests that build test pictures, read and write simple raw formats (binary
 * Netpbm and a plain RGBA dump), and compare our output with a reference pixel by pixel. Compare
 * returns an empty string on a match and otherwise describes the first difference.
 */
#include "ImagingTestUtil.h"

#include <QList>

#include <cctype>

namespace imgtest {

// Gives the same picture for the same size and content. "noise" runs a xorshift generator seeded
// from the size; anything else is a gradient, e.g. width 256 puts red 255 at x 255, and a width of
// 1 uses a fixed red of 128.
QImage MakePicture(int width, int height, const QString& content) {
  QImage img(width, height, QImage::Format_RGB32);
  quint32 s = 0x9E3779B9u ^ quint32(width * 131 + height);
  for (int y = 0; y < height; ++y) {
    auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if (content == QLatin1String("noise")) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        px[x] = qRgb(int(s & 255), int((s >> 8) & 255), int((s >> 16) & 255));
      } else {
        px[x] = qRgb(width > 1 ? x * 255 / (width - 1) : 128, height > 1 ? y * 255 / (height - 1) : 64,
                     (x + y) * 7 & 255);
      }
    }
  }
  return img;
}

namespace {
// Skips whitespace and '#' comments to the end of their line, then reads unsigned decimal digits;
// returns false when no digit follows.
bool ReadInt(const QByteArray& d, qsizetype& pos, int& v) {
  while (pos < d.size() && (std::isspace(uchar(d[pos])) || d[pos] == '#')) {
    if (d[pos] == '#')
      while (pos < d.size() && d[pos] != '\n') ++pos;
    else
      ++pos;
  }
  if (pos >= d.size() || !std::isdigit(uchar(d[pos]))) return false;
  v = 0;
  while (pos < d.size() && std::isdigit(uchar(d[pos]))) v = v * 10 + (d[pos++] - '0');
  return true;
}
}  // namespace

// Reads P6 (RGB) and P5 (grey) with their header numbers, or P7 with keyword lines up to ENDHDR;
// only a maxval of 255 is accepted, and a null image means the data was rejected.
QImage ParseNetpbm(const QByteArray& d) {
  if (d.size() < 3 || d[0] != 'P') return QImage();
  int w = 0, h = 0, depth = 3, maxval = 0;
  qsizetype pos = 2;
  if (d[1] == '6' || d[1] == '5') {
    depth = d[1] == '6' ? 3 : 1;
    if (!ReadInt(d, pos, w) || !ReadInt(d, pos, h) || !ReadInt(d, pos, maxval)) return QImage();
    // Steps over the single whitespace byte that ends the header.
    ++pos;
  } else if (d[1] == '7') {
    const qsizetype end = d.indexOf("ENDHDR\n");
    if (end < 0) return QImage();
    for (const QByteArray& line : d.left(end).split('\n')) {
      const QList<QByteArray> f = line.simplified().split(' ');
      if (f.size() < 2) continue;
      if (f[0] == "WIDTH") w = f[1].toInt();
      if (f[0] == "HEIGHT") h = f[1].toInt();
      if (f[0] == "DEPTH") depth = f[1].toInt();
      if (f[0] == "MAXVAL") maxval = f[1].toInt();
    }
    // Seven is the length of "ENDHDR\n", so pixel data starts right after it.
    pos = end + 7;
  } else {
    return QImage();
  }
  // Trailing bytes past w*h*depth are allowed; fewer are rejected.
  if (w <= 0 || h <= 0 || maxval != 255 || d.size() - pos < qint64(w) * h * depth) return QImage();
  QImage img(w, h, QImage::Format_ARGB32);
  const auto* s = reinterpret_cast<const uchar*>(d.constData() + pos);
  for (int y = 0; y < h; ++y) {
    auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x, s += depth) {
      if (depth == 1) px[x] = qRgb(s[0], s[0], s[0]);
      else px[x] = qRgba(s[0], s[1], s[2], depth == 4 ? s[3] : 255);
    }
  }
  return img;
}

// Always writes 8-bit P6, so any alpha is dropped.
QByteArray ToPpm(const QImage& src) {
  const QImage img = src.convertToFormat(QImage::Format_RGB32);
  QByteArray out = QStringLiteral("P6\n%1 %2\n255\n").arg(img.width()).arg(img.height()).toLatin1();
  for (int y = 0; y < img.height(); ++y) {
    const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      out.append(char(qRed(px[x])));
      out.append(char(qGreen(px[x])));
      out.append(char(qBlue(px[x])));
    }
  }
  return out;
}

// Expects a "width height" line followed by exactly width*height*4 bytes in R, G, B, A order.
QImage ParseRgbaRef(const QByteArray& d) {
  const qsizetype nl = d.indexOf('\n');
  if (nl < 0) return QImage();
  const QList<QByteArray> f = d.left(nl).split(' ');
  if (f.size() != 2) return QImage();
  const int w = f[0].toInt(), h = f[1].toInt();
  if (w <= 0 || h <= 0 || d.size() - nl - 1 != qint64(w) * h * 4) return QImage();
  QImage img(w, h, QImage::Format_ARGB32);
  const auto* s = reinterpret_cast<const uchar*>(d.constData() + nl + 1);
  for (int y = 0; y < h; ++y) {
    auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x, s += 4) px[x] = qRgba(s[0], s[1], s[2], s[3]);
  }
  return img;
}

// expect maps each reference channel to the value ours must have; alpha is compared exactly, and
// only when withAlpha is set. Pixels are checked row by row, so the first reported mismatch is the
// topmost, then leftmost.
QString Compare(const QImage& oursIn, const QImage& refIn, const Expect& expect, bool withAlpha) {
  if (oursIn.size() != refIn.size())
    return QStringLiteral("size %1x%2, reference %3x%4")
        .arg(oursIn.width()).arg(oursIn.height()).arg(refIn.width()).arg(refIn.height());
  const QImage ours = oursIn.convertToFormat(QImage::Format_ARGB32);
  const QImage ref = refIn.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) {
      const QRgb a = ours.pixel(x, y), b = ref.pixel(x, y);
      const bool ok = qRed(a) == expect(qRed(b)) && qGreen(a) == expect(qGreen(b)) && qBlue(a) == expect(qBlue(b)) &&
                      (!withAlpha || qAlpha(a) == qAlpha(b));
      if (!ok)
        return QStringLiteral("pixel (%1,%2): ours %3, reference %4")
            .arg(x).arg(y).arg(a, 8, 16, QChar('0')).arg(b, 8, 16, QChar('0'));
    }
  return QString();
}

// The tool path is built from the build's binary folder at compile time.
QString MqTool() { return QStringLiteral(MQ_BIN_DIR "/../devtools/mqtool"); }

}  // namespace imgtest
