// WBMP picture class: the integer coding byte for byte, files of netpbm read
// and ours read back by netpbm, the two representations (record and kept
// bitmap), the refusals and hostile headers.
#include "tests/imaging/ImagingTestUtil.h"

#include "imaging/PlatformGraphics.h"
#include "imaging/TargaImage.h"
#include "imaging/WBMPImage.h"
#include "imaging/uPictureConvert.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace mq;

namespace {

// Each int is cut to its low byte by char(x), so values 0x80 to 0xFF become the raw bytes that the
// WBMP cases below need.
QByteArray Bytes(std::initializer_list<int> v) {
  QByteArray b;
  for (int x : v) b.append(char(x));
  return b;
}

// Checks only that a file exists at the path; the netpbm tests skip themselves when it does not.
bool HaveTool(const QString& path) { return QFile::exists(path); }

// A P4 file (1 is black) of a pattern picture: pixel (x, y) is white when
// (x * 7 + y * 3) % 5 < 2.
bool PatternWhite(int x, int y) { return (x * 7 + y * 3) % 5 < 2; }

// Builds the P4 header as text, then packs each row most significant bit first, setting a bit for
// every black pixel.
QByteArray PatternPbm(int w, int h) {
  QByteArray b = QStringLiteral("P4\n%1 %2\n").arg(w).arg(h).toLatin1();
  // Rows are padded to whole bytes: a width of 9 needs (9 + 7) / 8 = 2 bytes, with the last seven
  // bits left zero.
  const int row = (w + 7) / 8;
  for (int y = 0; y < h; ++y) {
    QByteArray r(row, '\0');
    for (int x = 0; x < w; ++x)
      if (!PatternWhite(x, y)) r[x / 8] = char(uint8_t(r[x / 8]) | (0x80 >> (x % 8)));
    b.append(r);
  }
  return b;
}

// Parses a P4 file into white flags; false when it is none.
bool ParsePbm(const QByteArray& data, int& w, int& h, std::vector<bool>& white) {
  // Only the first 64 bytes are searched for the header, and it must be exactly "P4", a newline,
  // "W H" with one space, and a newline; PBM comments or other blanks make the parse fail or
  // misread.
  const QList<QByteArray> parts = data.left(64).split('\n');
  if (parts.size() < 3 || parts[0] != "P4") return false;
  const QList<QByteArray> wh = parts[1].split(' ');
  if (wh.size() != 2) return false;
  w = wh[0].toInt();
  h = wh[1].toInt();
  // The raster begins after the two header lines and their two newlines, e.g. "P4\n9 4\n" gives 2
  // + 3 + 2 = 7.
  const qsizetype start = parts[0].size() + parts[1].size() + 2;
  const int row = (w + 7) / 8;
  // Refuses output shorter than the header promises, so the loop below never reads past the data.
  if (data.size() < start + qsizetype(row) * h) return false;
  white.assign(size_t(w) * h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      white[size_t(y) * w + x] = !(uint8_t(data[start + y * row + x / 8]) & (0x80 >> (x % 8)));
  return true;
}

// Ignores the alpha byte and counts only pure white; any grey or colour is not white.
bool IsWhite(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

}  // namespace

// Each value is written, compared with its expected bytes, read back and checked to consume
// exactly those bytes; 300 is 2 * 128 + 44, so 0x82 then 0x2C, and 2^32 - 1 fills five groups
// whose top group of four bits gives 0x8F.
TEST(WbmpInteger, CodingByteForByte) {
  struct Case {
    uint32_t value;
    QByteArray bytes;
  };
  const std::vector<Case> cases = {
      {0, Bytes({0x00})},
      {127, Bytes({0x7F})},
      {128, Bytes({0x81, 0x00})},
      {300, Bytes({0x82, 0x2C})},
      {16384, Bytes({0x81, 0x80, 0x00})},
      {0xFFFFFFFFu, Bytes({0x8F, 0xFF, 0xFF, 0xFF, 0x7F})},
  };
  for (const Case& c : cases) {
    QByteArray out;
    WriteMultiByteInt(out, c.value);
    EXPECT_EQ(out.toHex(), c.bytes.toHex()) << c.value;
    qsizetype pos = 0;
    EXPECT_EQ(ReadMultiByteInt(out, pos), c.value);
    EXPECT_EQ(pos, out.size());
  }
  // The end of the data ends an integer whose last byte still has bit 7.
  qsizetype pos = 0;
  bool ended = true;
  // 0x82 0x81 gives (2 << 7) | 1 = 257, but the last byte still carries the continuation bit, so
  // ended comes back false.
  EXPECT_EQ(ReadMultiByteInt(Bytes({0x82, 0x81}), pos, &ended), 257u);
  EXPECT_EQ(pos, 2);
  EXPECT_FALSE(ended);  // and the caller learns it
  pos = 0;
  // The integer ends at 0x2C; the trailing 0x81 is not part of it, as the returned 300 shows.
  EXPECT_EQ(ReadMultiByteInt(Bytes({0x82, 0x2C, 0x81}), pos, &ended), 300u);
  EXPECT_TRUE(ended);
  pos = 0;
  // Empty input returns 0 and reports ended, since no byte was taken.
  EXPECT_EQ(ReadMultiByteInt(QByteArray(), pos, &ended), 0u);
  EXPECT_TRUE(ended);  // nothing was begun
}

TEST(Wbmp, ReadsNetpbmFiles) {
  if (!HaveTool("/usr/bin/pbmtowbmp")) GTEST_SKIP() << "netpbm is not installed";
  // Widths cover a part byte (9), an exact byte (8), a single pixel, and several bytes with a
  // five-bit tail (37 = 4 * 8 + 5).
  const std::vector<std::pair<int, int>> sizes = {{9, 5}, {8, 3}, {1, 1}, {37, 11}};
  for (const auto& [w, h] : sizes) {
    // The PBM goes to the tool's standard input, and its WBMP output is loaded as it comes.
    const mqtest::ProcessResult enc = mqtest::Run("/usr/bin/pbmtowbmp", {}, PatternPbm(w, h));
    ASSERT_EQ(enc.exitCode, 0) << enc.err.constData();
    TWBMPImage pic;
    QString error;
    ASSERT_TRUE(pic.LoadFromData(enc.out, &error)) << error.toStdString();
    // The kept data is one padded row of bytes per line, e.g. 37 x 11 gives 5 * 11 = 55 bytes.
    EXPECT_EQ(pic.File().DataSize(), qsizetype((w + 7) / 8) * h);
    EXPECT_EQ(pic.Width(), w);
    EXPECT_EQ(pic.Height(), h);
    const QImage img = pic.ToImage();
    ASSERT_EQ(img.format(), QImage::Format_RGB32);
    ASSERT_EQ(img.size(), QSize(w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(IsWhite(img.pixel(x, y)), PatternWhite(x, y)) << w << " " << x << "," << y;
  }
}

TEST(Wbmp, WrittenFilesReadByNetpbm) {
  if (!HaveTool("/usr/bin/wbmptopbm")) GTEST_SKIP() << "netpbm is not installed";
  // Grey levels either side of the black/white boundary, and colours.
  const int w = 9, h = 4;
  // Nine colours repeat along diagonals, so each appears in several rows and columns of the 9 x 4
  // picture.
  QImage src(w, h, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(255, 255, 255), qRgb(0, 0, 0),     qRgb(128, 128, 127), qRgb(128, 128, 128),
                          qRgb(255, 0, 0),     qRgb(255, 255, 0), qRgb(0, 255, 255),   qRgb(200, 200, 200),
                          qRgb(10, 250, 130)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src.setPixel(x, y, colours[(x + y) % 9]);
  // The picture goes through a TBitmap, and Assign from it makes the WBMP picture hold that
  // bitmap.
  TBitmap bmp;
  bmp.SetImage(src);
  TWBMPImage pic;
  pic.Assign(bmp);
  QByteArray data;
  ASSERT_TRUE(pic.SaveToData(data, nullptr));
  // Header 00 00 09 04, then two bytes a row.
  ASSERT_EQ(data.size(), 4 + 2 * h);
  // Type 0, fixed header 0, width 9 and height 4 each fit in one byte because they are under 128.
  EXPECT_EQ(data.left(4).toHex(), QByteArray("00000904"));
  const mqtest::ProcessResult dec = mqtest::Run("/usr/bin/wbmptopbm", {}, data);
  ASSERT_EQ(dec.exitCode, 0) << dec.err.constData();
  int pw = 0, ph = 0;
  std::vector<bool> white;
  ASSERT_TRUE(ParsePbm(dec.out, pw, ph, white));
  ASSERT_EQ(pw, w);
  ASSERT_EQ(ph, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb c = src.pixel(x, y);
      // A pixel counts as white when its channel sum is over 382: (255, 0, 0) sums to 255 and is
      // black, (10, 250, 130) to 390 and is white.
      const bool expectWhite = qRed(c) + qGreen(c) + qBlue(c) > 382;
      EXPECT_EQ(white[size_t(y) * w + x], expectWhite) << x << "," << y;
    }
  // The bitmap itself is black and white now.
  const QImage shown = pic.ToImage();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_TRUE(shown.pixel(x, y) == qRgb(0, 0, 0) || shown.pixel(x, y) == qRgb(255, 255, 255));
}

TEST(Wbmp, RecordAndKeptBitmap) {
  const bool referee = HaveTool("/usr/bin/wbmptopbm");
  // In WBMP a set bit is white, so 0xF0 makes pixels 0 to 3 white.
  const QByteArray first = Bytes({0, 0, 8, 1, 0xF0});   // 8 x 1, left half white
  const QByteArray second = Bytes({0, 0, 4, 2, 0x00, 0x00});  // 4 x 2, black
  {
    // Loaded, never drawn: the record gives the size; saving writes nothing.
    TWBMPImage pic;
    ASSERT_TRUE(pic.LoadFromData(first, nullptr));
    // A load keeps only the record: no bitmap exists until the picture is drawn, yet Width and
    // Empty answer from the record.
    EXPECT_FALSE(pic.HasBitmap());
    EXPECT_EQ(pic.Width(), 8);
    EXPECT_FALSE(pic.Empty());
    // Starting from "x" proves that SaveToData clears the output rather than leaving it untouched.
    QByteArray out("x");
    EXPECT_TRUE(pic.SaveToData(out, nullptr));
    EXPECT_TRUE(out.isEmpty());
    // Without a drawn bitmap the palette is empty; once drawn it is black then white.
    EXPECT_TRUE(pic.GetPalette().isEmpty());
  }
  {
    // Saved to a file it writes the picture, never an empty file; an empty
    // picture is refused and the file stays as it was.
    mqtest::TempFolder tmp;
    TWBMPImage pic;
    ASSERT_TRUE(pic.LoadFromData(first, nullptr));
    QString error;
    ASSERT_TRUE(pic.SaveToFile(tmp.file("a.wbmp"), &error)) << error.toStdString();
    EXPECT_EQ(mqtest::ReadFile(tmp.file("a.wbmp")).toHex(), first.toHex());
    if (referee) {
      const mqtest::ProcessResult r = mqtest::Run("/usr/bin/wbmptopbm", {tmp.file("a.wbmp")});
      // The same bits come out inverted, 0x0F, because PBM counts a set bit as black.
      EXPECT_EQ(r.out.toHex(), QByteArray("P4\n8 1\n\x0f").toHex());  // PBM: 1 is black
    }
    TWBMPImage empty;
    EXPECT_FALSE(empty.SaveToFile(tmp.file("a.wbmp"), &error));
    EXPECT_EQ(error, "Cannot write an empty picture");
    EXPECT_EQ(mqtest::ReadFile(tmp.file("a.wbmp")).toHex(), first.toHex());
  }
  {
    // Drawn, then a second file: the first picture stays on show and is saved.
    TWBMPImage pic;
    ASSERT_TRUE(pic.LoadFromData(first, nullptr));
    const QImage a = pic.ToImage();
    EXPECT_EQ(a.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(a.pixel(7, 0), qRgb(0, 0, 0));
    ASSERT_TRUE(pic.LoadFromData(second, nullptr));
    EXPECT_EQ(pic.File().Width, 4);
    // The second load changes only the record: File().Width is 4, while the shown image, Width()
    // and the saved bytes stay those of the first picture.
    EXPECT_EQ(pic.ToImage(), a);
    EXPECT_EQ(pic.Width(), 8);
    QByteArray out;
    ASSERT_TRUE(pic.SaveToData(out, nullptr));
    EXPECT_EQ(out.toHex(), first.toHex());
    EXPECT_EQ(pic.GetPalette(), (QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
  }
  {
    // Assignment from another WBMP picture: height, width and data; type and fixed header stay.
    TWBMPImage src, dst;
    // Source record: type 5, fixed header 6, 4 x 2, data A0 50; the destination's type 1 and fixed
    // header 2 must survive the assignment.
    ASSERT_TRUE(src.LoadFromData(Bytes({5, 6, 4, 2, 0xA0, 0x50}), nullptr));
    ASSERT_TRUE(dst.LoadFromData(Bytes({1, 2, 1, 1, 0}), nullptr));
    dst.Assign(src);
    EXPECT_EQ(dst.File().Type, 1);
    EXPECT_EQ(dst.File().FixHeader, 2);
    EXPECT_EQ(dst.File().Width, 4);
    EXPECT_EQ(dst.File().Height, 2);
    EXPECT_EQ(dst.File().Data().toHex(), QByteArray("a050"));
  }
  // Skipping last lets every check above run and still marks the run as lacking the netpbm
  // read-back.
  if (!referee) GTEST_SKIP() << "/usr/bin/wbmptopbm (netpbm) is not installed: the saved file is not read back";
}

TEST(Wbmp, SizesAndShortData) {
  struct Case {
    const char* name;
    QByteArray file;
    QSize size;
    QList<int> whiteRows;  // rows whose first pixel is white
  };
  // Missing data reads as black: "rows missing" has only row 0, and "last row cut" has one of row
  // 2's two bytes, which still holds its first pixel; a zero side gives a 0 x 0 bitmap and an
  // empty picture.
  const std::vector<Case> cases = {
      {"zero width", Bytes({0, 0, 0, 5}), QSize(0, 0), {}},
      {"zero height", Bytes({0, 0, 5, 0, 0xFF}), QSize(0, 0), {}},
      {"rows missing", Bytes({0, 0, 9, 3, 0x80, 0x00}), QSize(9, 3), {0}},
      {"last row cut", Bytes({0, 0, 9, 3, 0x80, 0x00, 0x80, 0x00, 0x80}), QSize(9, 3), {0, 1, 2}},
      {"no data", Bytes({0, 0, 3, 3}), QSize(3, 3), {}},
      {"extra data", Bytes({0, 0, 1, 1, 0x80, 0xFF, 0xFF}), QSize(1, 1), {0}},
  };
  for (const Case& c : cases) {
    TWBMPImage pic;
    ASSERT_TRUE(pic.LoadFromData(c.file, nullptr)) << c.name;
    const QImage& b = pic.GetBitmap();
    EXPECT_EQ(b.size(), c.size) << c.name;
    EXPECT_EQ(pic.Empty(), c.size.isEmpty()) << c.name;
    // Only the first pixel of each row is checked, which is enough to tell a row that was read
    // from one that was filled in.
    for (int y = 0; y < b.height(); ++y)
      EXPECT_EQ(IsWhite(b.pixel(0, y)), c.whiteRows.contains(y)) << c.name << " row " << y;
  }
}

TEST(Wbmp, HostileHeaders) {
  struct Case {
    const char* name;
    QByteArray file;
    QString error;  // empty: loads
  };
  // 0x88 0x80 0x80 0x80 0x00 is 8 * 2^28 = 2^31, and 0x90 0x80 0x80 0x80 0x01 is 16 * 2^28 + 1 =
  // 2^32 + 1, printed whole; each side of "too large" is 0x81 0x80 0x80 0x00 = 2^21 = 2097152,
  // refused by the memory limit rather than the size check.
  const std::vector<Case> cases = {
      {"empty", QByteArray(), QString()},
      // Sizes beyond 32 bits are told as they stand, never wrapped round.
      {"width of 2^32 - 1", Bytes({0, 0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 1}), "Invalid WBMP picture size (4294967295 x 1)"},
      {"height of 2^31", Bytes({0, 0, 1, 0x88, 0x80, 0x80, 0x80, 0x00}), "Invalid WBMP picture size (1 x 2147483648)"},
      {"width of 2^32 + 1", Bytes({0, 0, 0x90, 0x80, 0x80, 0x80, 0x01, 1}), "Invalid WBMP picture size (4294967297 x 1)"},
      {"width of twelve groups", Bytes({0, 0}) + QByteArray(11, char(0xFF)) + Bytes({0x7F, 1}),
       "Invalid WBMP picture size (more than 72057594037927935 x 1)"},
      {"too large", Bytes({0, 0, 0x81, 0x80, 0x80, 0x00, 0x81, 0x80, 0x80, 0x00}),
       "The picture is too large (2097152 x 2097152 pixels need 17301504 MB, more than the 256 MB allowed)"},
      {"endless type", QByteArray(100, char(0xFF)), "Invalid WBMP header: the type number never ends"},
      {"endless fixed header", Bytes({0}) + QByteArray(9, char(0x81)), "Invalid WBMP header: the fixed header number never ends"},
      {"endless width", Bytes({0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "Invalid WBMP header: the width number never ends"},
      {"endless height", Bytes({0, 0, 8, 0x81}), "Invalid WBMP header: the height number never ends"},
      {"height missing", Bytes({0, 0, 8}), QString()},  // an empty picture, as before
      {"overflowing groups", QByteArray(7, char(0x81)) + Bytes({0, 0, 1, 1}), QString()},
  };
  for (const Case& c : cases) {
    TWBMPImage pic;
    // Loading a 2 x 2 picture first lets each failing case show that the old record is kept.
    ASSERT_TRUE(pic.LoadFromData(Bytes({0, 0, 2, 2, 0xC0, 0x40}), nullptr));
    QString error;
    const bool ok = pic.LoadFromData(c.file, &error);
    EXPECT_EQ(ok, c.error.isEmpty()) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    if (!ok) {
      EXPECT_EQ(pic.File().Width, 2) << c.name;  // the record stays as it was
    }
    (void)pic.ToImage();
  }
  // Seeds 1 to 200 give random inputs of 0 to 39 bytes; loading must return either way, and only
  // pictures of at most 2^20 pixels are drawn.
  for (quint32 seed = 1; seed <= 200; ++seed) {
    TWBMPImage pic;
    // Random headers give any size up to the limit: build the bitmap only for modest ones.
    if (pic.LoadFromData(mqtest::RandomBytes(seed % 40, seed), nullptr) &&
        qint64(pic.Width()) * pic.Height() <= (1 << 20))
      (void)pic.ToImage();
  }
}

TEST(Wbmp, RefusalsAndSizeChanges) {
  TWBMPImage pic;
  // A pointer to each setter runs the same check: any size change throws EInvalidGraphicOperation
  // with its message.
  for (auto set : {&TWBMPImage::SetWidth, &TWBMPImage::SetHeight}) {
    try {
      (pic.*set)(10);
      ADD_FAILURE() << "size change accepted";
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(e.Message(), "Invalid operation: Change size.");
    }
  }
  // Assign refuses a TTarga and a TJPEGImage with EConvertError, and the TTarga in turn refuses a
  // WBMP picture.
  TTarga tga;
  try {
    pic.Assign(tga);
    ADD_FAILURE() << "TTarga accepted";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TTarga to a TWBMPImage");
  }
  TJPEGImage jpeg;
  EXPECT_THROW(pic.Assign(jpeg), EConvertError);
  // A TTarga takes no WBMP picture either.
  EXPECT_THROW(tga.Assign(pic), EConvertError);
  // A TBitmap takes the picture.
  ASSERT_TRUE(pic.LoadFromData(Bytes({0, 0, 2, 1, 0x80}), nullptr));
  TBitmap bmp;
  // In the byte 0x80 for this 2 x 1 picture, the set first bit is white and the clear second bit
  // black.
  bmp.Assign(pic);
  ASSERT_EQ(bmp.Image().size(), QSize(2, 1));
  EXPECT_EQ(bmp.Image().pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(bmp.Image().pixel(1, 0), qRgb(0, 0, 0));
}

TEST(Wbmp, RegistryAndFiles) {
  PictureRegistry& r = PictureRegistry::Instance();
  // After Reset the "wbmp" description is "WBmp image"; after RegisterPictureFormats, the lookup
  // by "WBMP" gives "WBMP image".
  r.Reset();
  EXPECT_EQ(r.Description("wbmp"), "WBmp image");
  RegisterPictureFormats();
  EXPECT_EQ(r.Description("WBMP"), "WBMP image");
  mqtest::TempFolder tmp;
  // The upper-case extension checks that LoadPicture finds the format whatever the capitals.
  const QString file = tmp.file("Pic.WBMP");
  // 0xA0 is 101 in its top three bits, so the three pixels read white, black, white.
  ASSERT_TRUE(mqtest::WriteFile(file, Bytes({0, 0, 3, 1, 0xA0})));
  QString error;
  const QImage img = LoadPicture(file, &error);
  ASSERT_FALSE(img.isNull()) << error.toStdString();
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(1, 0), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(2, 0), qRgb(255, 255, 255));
  // Unregistering removes the format and RegisterWBMPImage restores its description; the closing
  // Reset keeps other tests from seeing these changes.
  UnregisterWBMPImage();
  EXPECT_FALSE(r.IsRegistered("wbmp"));
  RegisterWBMPImage();
  EXPECT_EQ(r.Description("wbmp"), "WBmp image");
  r.Reset();
}

TEST(Wbmp, Clipboard) {
  TWBMPImage empty;
  // A picture with nothing loaded gives no clipboard format at all.
  EXPECT_TRUE(empty.SaveToClipboardFormat().format.isEmpty());

  TWBMPImage pic;
  ASSERT_TRUE(pic.LoadFromData(Bytes({0, 0, 9, 2, 0x80, 0x80, 0x00, 0x00}), nullptr));
  // Saving returns bitmap data starting with the BMP signature under kBitmapClipboardFormat, and
  // the raw WBMP bytes are then found on the system clipboard under "WBmp image".
  const TWBMPImage::ClipboardData cd = pic.SaveToClipboardFormat();
  EXPECT_EQ(cd.format, TWBMPImage::kBitmapClipboardFormat);
  EXPECT_TRUE(cd.data.startsWith("BM"));
  const QMimeData* md = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(md, nullptr);
  // The raw bytes are the header 00 00 09 02, then two bytes for each of the two rows.
  EXPECT_EQ(md->data("WBmp image").toHex(), QByteArray("000009028080") + "0000");

  TWBMPImage fromWbmp;
  // The call names only the format, and the result matches the picture put on the clipboard above.
  fromWbmp.LoadFromClipboardFormat("WBmp image");
  EXPECT_EQ(fromWbmp.File().Width, 9);
  EXPECT_EQ(fromWbmp.ToImage(), pic.ToImage());

  TWBMPImage fromBitmap;
  // Given BMP data directly, the load builds a bitmap, so HasBitmap holds.
  fromBitmap.LoadFromClipboardFormat(TWBMPImage::kBitmapClipboardFormat, cd.data);
  ASSERT_TRUE(fromBitmap.HasBitmap());
  EXPECT_EQ(fromBitmap.ToImage(), pic.ToImage());

  try {
    // Any other format name throws EInvalidGraphicOperation.
    fromBitmap.LoadFromClipboardFormat("text/plain", "abc");
    ADD_FAILURE() << "unknown format accepted";
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(e.Message(), "Unknown clipboard format");
  }
}
