// Saving by extension (checked by Pillow and netpbm), copies into 24-bit
// bitmaps, camera thumbnails against the YCbCr formula computed by Python,
// and the PGM reader against netpbm.
#include "imaging/Pcx_unit.h"
#include "imaging/PlatformGraphics.h"
#include "imaging/WBMPImage.h"
#include "imaging/uPictureConvert.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

#include <gtest/gtest.h>

using namespace mq;

namespace {

// Builds a deterministic RGB32 picture whose channels are each a different function of x and y,
// masked to 0..255; for example, pixel (1, 1) is (37, 53, 22). Repeated calls give equal images,
// so tests compare a saved or copied picture against a fresh call.
QImage Sample(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, ((x + y) * 11) & 255));
  return img;
}

// Pillow's "format width height mode" of a file, or the error text.
QString Identify(const QString& file) {
  // Runs a Python script that prints Pillow's format, width, height and mode. A nonzero exit
  // becomes the text "error", which differs from every expected answer, so a file Pillow cannot
  // open fails the comparison.
  const mqtest::ProcessResult r = mqtest::RunPython(
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nprint(im.format, im.size[0], im.size[1], im.mode)\n",
      {file});
  return r.exitCode == 0 ? QString::fromLatin1(r.out).trimmed() : QStringLiteral("error");
}

}  // namespace

TEST(SaveGraphicAs, ByExtension) {
  mqtest::TempFolder tmp;
  TBitmap bmp;
  bmp.SetImage(Sample(9, 5));
  struct Case {
    const char* name;
    QString identified;  // empty: no file is written
  };
  // Extensions are matched without regard to case ("b.JPG", "e.Dib", "k.Gif"). ".jpe", ".tif",
  // ".tiff" and a name without an extension are expected to leave no file. GIF reads back as mode
  // P because it is a palette format.
  const std::vector<Case> cases = {
      {"a.bmp", "BMP 9 5 RGB"},       {"b.JPG", "JPEG 9 5 RGB"},  {"c.jpeg", "JPEG 9 5 RGB"},
      {"d.png", "PNG 9 5 RGB"},       {"e.Dib", "BMP 9 5 RGB"},   {"f.pcx", "PCX 9 5 RGB"},
      {"g.jpe", QString()},           {"h.tif", QString()},       {"i.tiff", QString()},
      {"noext", QString()},           {"k.Gif", "GIF 9 5 P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = tmp.file(c.name);
    SaveGraphicAs(file, bmp);
    // A file must exist exactly when a Pillow identification is expected, so a silently skipped
    // save and an unexpected write both fail.
    EXPECT_EQ(QFile::exists(file), !c.identified.isEmpty());
    if (!c.identified.isEmpty()) {
      EXPECT_EQ(Identify(file), c.identified);
    }
  }
  // WBMP through netpbm.
  if (!QFile::exists("/usr/bin/wbmptopbm"))
    GTEST_SKIP() << "/usr/bin/wbmptopbm (netpbm) is not installed: the WBMP file is not read back";
  // The WBMP save comes after the skip, so it is only checked when netpbm can read it. The
  // expected "P4\n9 5\n" is a raw PBM header for a 9 x 5 bilevel picture.
  SaveGraphicAs(tmp.file("w.WBMP"), bmp);
  const mqtest::ProcessResult r = mqtest::Run("/usr/bin/wbmptopbm", {tmp.file("w.WBMP")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.startsWith("P4\n9 5\n")) << r.out.left(10).constData();
}

TEST(SaveGraphicAs, RefusalsReachTheCaller) {
  mqtest::TempFolder tmp;
  TBitmap bmp;
  bmp.SetImage(Sample(4, 4));
  // The refusal must arrive as an EConvertError carrying its message; returning normally counts as
  // a failure.
  try {
    SaveGraphicAs(tmp.file("x.tga"), bmp);
    ADD_FAILURE() << "TTarga took a TBitmap";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TBitmap to a TTarga");
  }
  // Checking that no file exists shows the refusal came before anything was written.
  EXPECT_FALSE(QFile::exists(tmp.file("x.tga")));
  TJPEGImage jpeg;
  jpeg.SetImage(Sample(4, 4));
  EXPECT_THROW(SaveGraphicAs(tmp.file("x.wbmp"), jpeg), EConvertError);
  EXPECT_FALSE(QFile::exists(tmp.file("x.wbmp")));
  // Writers that fail report their reason.
  EXPECT_THROW(SaveGraphicAs(tmp.file("missing/dir/x.png"), bmp), std::runtime_error);
}

// A bitmap saved under ".tga" (the image viewer's Save of a TGA slide) is
// written by the TGA writer: Pillow reads back the very picture.
TEST(SaveGraphicAs, ABitmapSavedAsTgaIsWrittenByTheTgaWriter) {
  mqtest::TempFolder tmp;
  const QImage picture = Sample(9, 5);
  const QString file = tmp.file("slide.TGA");
  // This is the QImage form of SaveGraphicAs, not the TBitmap one used above.
  ASSERT_NO_THROW(SaveGraphicAs(file, picture));
  EXPECT_EQ(Identify(file), "TGA 9 5 RGB");
  // The script prints every pixel as "r,g,b", row by row and joined by spaces. The list built
  // below uses the same order, so equal strings mean the TGA round trip is lossless.
  const mqtest::ProcessResult r = mqtest::RunPython(
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
      "print(' '.join('%d,%d,%d' % im.getpixel((x, y)) for y in range(im.size[1]) for x in range(im.size[0])))\n",
      {file});
  QStringList want;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      want << QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
    }
  EXPECT_EQ(QString::fromLatin1(r.out).trimmed(), want.join(' '));
}

// GIF by extension: Pillow decodes exactly the picture when it has at most
// 256 colours, and a near one (a fixed 252-colour table) when it has more.
TEST(SaveGraphicAs, GifDecodedByPillow) {
  mqtest::TempFolder tmp;
  // Red and green take 8 levels each (0 to 252 in steps of 36) and blue takes 4 levels (0 to 255
  // in steps of 85). That gives at most 8 * 8 * 4 = 256 colours, so the GIF must be exact.
  QImage few(37, 23, QImage::Format_RGB32);
  for (int y = 0; y < few.height(); ++y)
    for (int x = 0; x < few.width(); ++x) few.setPixel(x, y, qRgb((x % 8) * 36, (y % 8) * 36, ((x / 3 + y / 2) % 4) * 85));  // 256 colours at most
  QImage exactly256(16, 16, QImage::Format_RGB32);
  // Each of the 256 pixels has a different red value, so this picture has exactly 256 colours, the
  // most a GIF palette holds.
  for (int i = 0; i < 256; ++i) exactly256.setPixel(i % 16, i / 16, qRgb(i, 255 - i, (i * 7) & 255));
  const QImage many = Sample(64, 40);  // more than 256 colours
  struct Case {
    const char* name;
    QImage picture;
    int tolerance;  // per channel
  } cases[] = {{"few.gif", few, 0}, {"all256.GIF", exactly256, 0}, {"many.gif", many, 26}};
  QStringList files;
  for (const Case& c : cases) {
    TBitmap bmp;
    bmp.SetImage(c.picture);
    SaveGraphicAs(tmp.file(c.name), bmp);
    files << tmp.file(c.name);
  }
  // A single Python run handles every file. It asserts the format is GIF and writes "w h\n"
  // followed by the raw RGB bytes beside each file, which avoids one process per case.
  const mqtest::ProcessResult py = mqtest::RunPython(
      "import sys\nfrom PIL import Image\n"
      "for p in sys.argv[1:]:\n"
      "    im = Image.open(p)\n"
      "    assert im.format == 'GIF', im.format\n"
      "    open(p + '.rgb', 'wb').write(b'%d %d\\n' % im.size + im.convert('RGB').tobytes())\n",
      files);
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray ref = mqtest::ReadFile(tmp.file(c.name) + ".rgb");
    const qsizetype nl = ref.indexOf('\n');
    ASSERT_GT(nl, 0);
    EXPECT_EQ(ref.left(nl), QByteArray::number(c.picture.width()) + " " + QByteArray::number(c.picture.height()));
    const auto* p = reinterpret_cast<const uint8_t*>(ref.constData() + nl + 1);
    // The body must hold exactly w * h * 3 bytes; for "few" that is 37 * 23 * 3 = 2553. This guard
    // keeps the pixel walk below inside the buffer.
    ASSERT_EQ(ref.size() - nl - 1, qsizetype(c.picture.width()) * c.picture.height() * 3);
    // Tracks the largest per-channel difference over the whole picture. Exact cases allow 0, and
    // the many-colour case allows 26.
    int worst = 0;
    for (int y = 0; y < c.picture.height(); ++y)
      for (int x = 0; x < c.picture.width(); ++x, p += 3) {
        const QRgb want = c.picture.pixel(x, y);
        worst = std::max({worst, std::abs(p[0] - qRed(want)), std::abs(p[1] - qGreen(want)), std::abs(p[2] - qBlue(want))});
      }
    EXPECT_LE(worst, c.tolerance);
  }
}

TEST(SaveGraphicAs, PcxLayoutFollowsThePixelFormat) {
  mqtest::TempFolder tmp;
  QImage indexed(6, 3, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 256; ++i) table << qRgb(i, 255 - i, (i * 3) & 255);
  indexed.setColorTable(table);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) indexed.setPixel(x, y, uint(x * 40 + y));
  struct Case {
    const char* name;
    QImage image;
    int planes;
  };
  const std::vector<Case> cases = {{"rgb.pcx", Sample(6, 3), 3}, {"indexed.pcx", indexed, 1}};
  // Without pcxtoppm, the header bytes are still checked and only the pixel read-back is left out.
  const bool referee = QFile::exists("/usr/bin/pcxtoppm");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = tmp.file(c.name);
    SaveGraphicAs(file, c.image);
    const QByteArray data = mqtest::ReadFile(file);
    ASSERT_GT(data.size(), 128);
    // In a PCX file, byte 3 of the 128-byte header holds the bits per plane and byte 65 holds the
    // plane count. RGB input must give 3 planes of 8 bits, and indexed input must give 1 plane.
    EXPECT_EQ(int(data[3]), 8);           // bits a plane
    EXPECT_EQ(int(data[65]), c.planes);  // planes
    if (!referee) continue;
    const mqtest::ProcessResult r = mqtest::Run("/usr/bin/pcxtoppm", {file});
    ASSERT_EQ(r.exitCode, 0);
    const QByteArray head = "P6\n6 3\n255\n";
    ASSERT_TRUE(r.out.startsWith(head));
    const QImage rgb = c.image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) {
        // pcxtoppm writes a raw P6 file, so pixel (x, y) starts at the header length plus (y * 6 +
        // x) * 3.
        const char* p = r.out.constData() + head.size() + (y * 6 + x) * 3;
        QRgb want = rgb.pixel(x, y);
        // The 8-bit layout keeps its palette at 6 bits a component.
        const auto six = [](int v) { return (v >> 2) * 255 / 63; };
        if (c.planes == 1) want = qRgb(six(qRed(want)), six(qGreen(want)), six(qBlue(want)));
        EXPECT_EQ(qRgb(uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2])), want) << x << "," << y;
      }
  }
  // The skip is reported only after the layout checks on both files have run.
  if (!referee) GTEST_SKIP() << "/usr/bin/pcxtoppm (netpbm) is not installed: the pixels are not read back";
}

TEST(ToBitmap24, Copies) {
  // A null pointer and a TBitmap with no image both give a null QImage instead of throwing.
  EXPECT_TRUE(ToBitmap24(nullptr).isNull());
  TBitmap empty;
  EXPECT_TRUE(ToBitmap24(&empty).isNull());
  TBitmap bmp;
  bmp.SetImage(Sample(7, 3));
  const QImage copy = ToBitmap24(&bmp);
  EXPECT_EQ(copy.format(), QImage::Format_RGB32);
  EXPECT_EQ(copy, Sample(7, 3));
  TWBMPImage wbmp;
  // The loaded WBMP is bilevel and must come back as an RGB32 picture of 2 x 1, with white then
  // black, as the checks below require.
  ASSERT_TRUE(wbmp.LoadFromData(QByteArray("\x00\x00\x02\x01\x80", 5), nullptr));
  const QImage bw = ToBitmap24(&wbmp);
  ASSERT_EQ(bw.size(), QSize(2, 1));
  EXPECT_EQ(bw.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(bw.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(CameraThumbnail, Colours) {
  struct Case {
    int y, cb, cr;
    QRgb rgb;
  };
  // Each case follows the formula in the script below. For y=255, cb=128, cr=255: R = 255 +
  // round(1.402 * 127) clamps to 255, G = 255 - round(0.71414 * 127) = 164, and B = 255. For y=0,
  // cb=0, cr=0: G = 0 - round(-135.46) = 135, and both other channels clamp to 0.
  const std::vector<Case> cases = {
      {100, 128, 128, qRgb(100, 100, 100)},
      {255, 128, 255, qRgb(255, 164, 255)},
      {0, 0, 0, qRgb(0, 135, 0)},
      {16, 255, 128, qRgb(16, 0, 241)},
  };
  for (const Case& c : cases) EXPECT_EQ(Ycc411ToRgb(c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;

  mqtest::TempFolder tmp;
  // A whole file against the formula computed by Python (round halves to even).
  const QByteArray file = mqtest::RandomBytes(4608, 9);
  ASSERT_TRUE(mqtest::WriteFile(tmp.file("a.411"), file));
  const mqtest::ProcessResult r = mqtest::RunPython(R"PY(
import sys
d = open(sys.argv[1], "rb").read()
out = bytearray()
c = lambda v: max(0, min(255, v))
for g in range(48 * 16):
    q = d[g * 6:g * 6 + 6]
    cb, cr = q[4] - 128, q[5] - 128
    for i in range(4):
        y = q[i]
        out += bytes([c(y + round(1.402 * cr)), c(y - round(0.34414 * cb + 0.71414 * cr)), c(y + round(1.772 * cb))])
sys.stdout.buffer.write(out)
)PY",
                                                    {tmp.file("a.411")});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // The script's output must cover every pixel: 64 * 48 * 3 = 9216 bytes.
  ASSERT_EQ(r.out.size(), 64 * 48 * 3);
  const QImage img = Load411Thumbnail(tmp.file("a.411"));
  ASSERT_EQ(img.size(), QSize(64, 48));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // Group g covers pixels 4g to 4g+3 in row order, and 16 groups fill a row.
      const char* p = r.out.constData() + (y * 64 + x) * 3;
      ASSERT_EQ(img.pixel(x, y), qRgb(uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]))) << x << "," << y;
    }

  // Missing file: white; short file: the groups it lacks stay white.
  const QImage missing = Load411Thumbnail(tmp.file("none.411"));
  ASSERT_EQ(missing.size(), QSize(64, 48));
  EXPECT_EQ(missing.pixel(10, 10), qRgb(255, 255, 255));
  // The 105 bytes hold 17 whole groups, and the 17th of them starts row 1 because 16 groups fill a
  // row. The 3 trailing bytes cannot complete the next group.
  ASSERT_TRUE(mqtest::WriteFile(tmp.file("short.411"), QByteArray(6 * 17 + 3, char(0x40))));
  const QImage part = Load411Thumbnail(tmp.file("short.411"));
  EXPECT_NE(part.pixel(0, 1), qRgb(255, 255, 255));   // group 17 (row 1, pixels 0-3)
  EXPECT_EQ(part.pixel(4, 1), qRgb(255, 255, 255));   // group 18, cut short
  EXPECT_EQ(part.pixel(63, 47), qRgb(255, 255, 255));
}

namespace {

// netpbm's reading of a PGM file, at depth 255: its pixels row by row.
std::optional<QByteArray> NetpbmGreys(const QString& file, QSize size) {
  // pamdepth rewrites the file at maxval 255, one byte a sample. The raster ends its output, so
  // the last w * h bytes are the pixels without parsing the header. A failed run or a short output
  // gives nullopt.
  const mqtest::ProcessResult r = mqtest::Run("/usr/bin/pamdepth", {"255", file});
  if (r.exitCode != 0) return std::nullopt;
  const qint64 n = qint64(size.width()) * size.height();
  if (r.out.size() < n) return std::nullopt;
  return r.out.right(n);  // the raw rows end the file
}

}  // namespace

// The header as the PGM format defines it: comments and white space of any
// kind between its numbers, 8- and 16-bit samples, plain files; each read
// as netpbm reads it.
TEST(Pgm, ReadsTheHeaderAsTheFormatDefinesIt) {
  if (!QFileInfo::exists("/usr/bin/pamdepth")) GTEST_SKIP() << "netpbm is not installed";
  mqtest::TempFolder tmp;
  // Produces count samples with v = (i * 7919 + 13) mod (maxval + 1), so no sample exceeds maxval.
  // Two-byte samples are written high byte first.
  auto raw = [](int count, int bytes, int maxval) {
    QByteArray px;
    for (int i = 0; i < count; ++i) {
      const int v = (i * 7919 + 13) % (maxval + 1);
      if (bytes == 2) px.append(char(v >> 8));
      px.append(char(v & 0xFF));
    }
    return px;
  };
  QByteArray plainBody;
  // Fifteen ASCII values from 0 to 56 in steps of 4, with a newline after every fifth, make three
  // text rows of five for a maxval of 60.
  for (int i = 0; i < 15; ++i) plainBody += QByteArray::number(i * 4) + (i % 5 == 4 ? "\n" : " ");
  struct Case {
    const char* name;
    QByteArray file;
    QSize size;
  };
  // In the last case, the second pixel byte is 0x20, a space. The reader must take exactly one
  // whitespace byte after the maxval and must not skip pixel bytes that look like separators.
  const std::vector<Case> cases = {
      {"comment as GIMP writes it", "P5\n# Created by GIMP version 2.10.34 PNM plug-in\n5 3\n255\n" + raw(15, 1, 255), {5, 3}},
      {"carriage returns", "P5\r\n5 3\r\n255\n" + raw(15, 1, 255), {5, 3}},
      {"tabs and comments between the numbers", "P5\t5 # width\n\t3\r\n#maxval next\n255 " + raw(15, 1, 255), {5, 3}},
      {"one line", "P5 5 3 255\n" + raw(15, 1, 255), {5, 3}},
      {"fifteen grey levels", "P5\n5 3\n15\n" + raw(15, 1, 15), {5, 3}},
      {"16-bit samples", "P5\n5 3\n1000\n" + raw(15, 2, 1000), {5, 3}},
      {"plain file", "P2\n# plain\n5 3\n60\n" + plainBody, {5, 3}},
      {"header bytes that look like pixels", "P5\n2 2\n255\n" + QByteArray("\x10\x20\x30\x40", 4), {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = tmp.file("p.pgm");
    ASSERT_TRUE(mqtest::WriteFile(file, c.file));
    const std::optional<QByteArray> want = NetpbmGreys(file, c.size);
    ASSERT_TRUE(want) << "netpbm cannot read the case";
    QImage img;
    // Turns any exception into a failure that shows its text, instead of letting it end the test.
    try {
      img = LoadPgmFile(file);
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
    ASSERT_EQ(img.size(), c.size);
    for (int y = 0; y < c.size.height(); ++y)
      for (int x = 0; x < c.size.width(); ++x) {
        const int g = uint8_t((*want)[y * c.size.width() + x]);
        ASSERT_EQ(img.pixel(x, y), qRgb(g, g, g)) << x << "," << y;
      }
  }
}

// A file that is no PGM, or whose header or samples cannot be read, is
// refused with the fault it has.
TEST(Pgm, RefusedWithTheTrueReason) {
  mqtest::TempFolder tmp;
  struct Bad {
    QByteArray file;
    const char* error;
  };
  // The size messages match 4 bytes a pixel, rounded up to whole MB. For example, 70000 * 70000 *
  // 4 = 19,600,000,000 bytes, which is 18692.02 MB and is shown as 18693. A negative width is
  // reported as no number at all.
  const Bad bad[] = {
      {"P6\n3 2\n255\n", "Not a PGM file: it does not begin with \"P5\" or \"P2\""},
      {"P5", "Invalid PGM header: the file ends before the width"},
      {"P5\n3\n", "Invalid PGM header: the file ends before the height"},
      {"P5\n3 x\n255\n", "Invalid PGM header: the height is no number"},
      {"P5\n-3 5\n255\n", "Invalid PGM header: the width is no number"},
      {"P5\n0 5\n255\n", "Invalid PGM picture size (0 x 5)"},
      {"P5\n70000 70000\n255\n",
       "The picture is too large (70000 x 70000 pixels need 18693 MB, more than the 256 MB allowed)"},
      {"P5\n3 2\n0\n", "Invalid PGM header: the largest grey value 0 is not within 1 to 65535"},
      {"P5\n3 2\n70000\n", "Invalid PGM header: the largest grey value 70000 is not within 1 to 65535"},
      {"P5\n4 4\n255\n\xC8\xC8\xC8", "PGM file shorter than its picture (4 x 4)"},
      {"P5\n8000 8000\n255\n\xC8", "PGM file shorter than its picture (8000 x 8000)"},
      {"P5\n2 1\n255", "PGM file shorter than its picture (2 x 1)"},
      {"P5\n2 1\n10\n\x05\x0B", "Invalid PGM picture: pixel (1, 0) is 11, above the largest grey value 10"},
      {"P2\n2 1\n10\n5 x\n", "Invalid PGM picture: the grey value of pixel (1, 0) is no number"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.error);
    ASSERT_TRUE(mqtest::WriteFile(tmp.file("bad.pgm"), b.file));
    try {
      LoadPgmFile(tmp.file("bad.pgm"));
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), b.error);
    }
  }
  // A file that does not exist is also a runtime_error.
  EXPECT_THROW(LoadPgmFile(tmp.file("none.pgm")), std::runtime_error);
}

namespace {

// The bytes this process has read from files so far (the kernel's count).
qint64 BytesReadSoFar() {
  // Reads the kernel's rchar counter, which counts every byte this process has passed through read
  // calls. The result is -1 when the file cannot be opened or the line is absent.
  QFile io("/proc/self/io");
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n'))
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  return -1;
}

}  // namespace

// The header is judged from the file's first bytes: a bad header, or one
// whose picture would be too large or cannot be filled, is refused having
// read no more of the file than the header (and a buffer's worth), however
// large the file is or says it is.
TEST(Pgm, TheHeaderIsJudgedBeforeTheRestIsRead) {
  if (BytesReadSoFar() < 0) GTEST_SKIP() << "no /proc/self/io";
  mqtest::TempFolder tmp;
  // Resizing a file to this length adds zero bytes without writing them, so a 256 MB file is
  // created cheaply.
  constexpr qint64 kBig = qint64(256) << 20;  // sparse: costs no disk
  constexpr qint64 kRead = qint64(1) << 20;   // the header's limit
  constexpr qint64 kBuffer = 128 * 1024;
  struct Case {
    const char* name;
    QByteArray head;
    qint64 size;  // the file's length (the head, then zero bytes)
    const char* error;  // nullptr: read
    qint64 mostRead;
  };
  // Every case but the comment may read only one buffer. The runaway comment may read up to the 1
  // MB header limit plus one buffer before being refused.
  const Case cases[] = {
      {"a huge size on a tiny file", "P5\n60000 60000\n255\n\x01\x02\x03", 21,
       "The picture is too large (60000 x 60000 pixels need 13733 MB, more than the 256 MB allowed)", kBuffer},
      {"a size the file cannot fill", "P5\n8000 8000\n255\n", 100000, "PGM file shorter than its picture (8000 x 8000)",
       kBuffer},
      {"a big file whose width is no number", "P5\nabc\n", kBig, "Invalid PGM header: the width is no number", kBuffer},
      {"a big file of another kind", "P6\n2 2\n255\n", kBig, "Not a PGM file: it does not begin with \"P5\" or \"P2\"",
       kBuffer},
      {"a big file whose size is too large", "P5 70000 70000 255\n", kBig,
       "The picture is too large (70000 x 70000 pixels need 18693 MB, more than the 256 MB allowed)", kBuffer},
      {"a comment that runs on", "P5\n# ", kBig, "Invalid PGM header: it runs on for more than 1048576 bytes",
       kRead + kBuffer},
      {"a small picture at the start of a big file", "P5\n4 4\n255\n", kBig, nullptr, kBuffer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = tmp.file("big.pgm");
    QFile::remove(file);
    ASSERT_TRUE(mqtest::WriteFile(file, c.head));
    {
      QFile f(file);
      // The std::max keeps the head whole when the stated size is smaller. The first head is 22
      // bytes long, so its file stays 22 bytes instead of 21.
      ASSERT_TRUE(f.resize(std::max<qint64>(c.size, c.head.size())));
    }
    // Counted just before the load, so only the bytes read by LoadPgmFile fall between the two
    // readings.
    const qint64 before = BytesReadSoFar();
    try {
      const QImage img = LoadPgmFile(file);
      // Success is expected only where no error is listed, and the only such case is the 4 x 4
      // picture.
      EXPECT_EQ(c.error, nullptr) << "read as " << img.width() << " x " << img.height();
      EXPECT_EQ(img.size(), QSize(4, 4));
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    // The bound holds whether the load succeeded or threw, so a refusal that comes late is caught
    // even when its message is right.
    EXPECT_LE(BytesReadSoFar() - before, c.mostRead);
  }
}
