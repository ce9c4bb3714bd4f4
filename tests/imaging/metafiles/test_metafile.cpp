// Metafiles. The fixtures shapes.wmf and shapes.emf were exported once by
// Inkscape 1.x from shapes.svg (a red rectangle, a blue ellipse, a green
// triangle and a black line on white, 120 x 80 pixels); shapes.png is
// Inkscape's own rendering of that drawing at 96 pixels per inch. Our readers
// must give that picture, and our writers' files must read back as the
// bitmap they hold, in our reader and in ImageMagick (which plays WMF
// through libwmf) or Inkscape.
#include "tests/imaging/ImagingTestUtil.h"

#include "imaging/Metafile.h"
#include "imaging/PlatformGraphics.h"
#include "imaging/uPictureConvert.h"
#include "support/TestSupport.h"

#include <QFile>

#include <cstring>
#include <vector>
#include <QPainter>

#include <gtest/gtest.h>

using namespace mq;

namespace {

QString Fixture(const char* name) { return QStringLiteral(MQ_TEST_DATA_DIR "/") + QLatin1String(name); }

QImage Reference() {
  QImage ref(Fixture("shapes.png"));
  QImage onWhite(ref.size(), QImage::Format_RGB32);
  onWhite.fill(Qt::white);
  QPainter(&onWhite).drawImage(0, 0, ref);
  return onWhite;
}

// Every reference pixel whose 5 x 5 neighbourhood is of one colour (away
// from edges, where smoothing differs) must be matched, within tolerance, by
// our pixel at the same place of the picture scaled to the reference's size.
QString CompareInteriors(const QImage& ours, const QImage& ref, int tolerance) {
  if (ours.isNull()) return QStringLiteral("no picture");
  if (std::abs(ours.width() - ref.width()) > 2 || std::abs(ours.height() - ref.height()) > 4)
    return QStringLiteral("size %1 x %2").arg(ours.width()).arg(ours.height());
  int checked = 0;
  for (int y = 2; y < ref.height() - 2; ++y)
    for (int x = 2; x < ref.width() - 2; ++x) {
      const QRgb c = ref.pixel(x, y);
      bool flat = true;
      for (int dy = -2; dy <= 2 && flat; ++dy)
        for (int dx = -2; dx <= 2 && flat; ++dx) flat = ref.pixel(x + dx, y + dy) == c;
      if (!flat) continue;
      const QRgb o = ours.pixel(x * ours.width() / ref.width(), y * ours.height() / ref.height());
      ++checked;
      if (std::abs(qRed(o) - qRed(c)) > tolerance || std::abs(qGreen(o) - qGreen(c)) > tolerance ||
          std::abs(qBlue(o) - qBlue(c)) > tolerance)
        return QStringLiteral("pixel %1,%2: %3 where %4").arg(x).arg(y).arg(o, 8, 16).arg(c, 8, 16);
    }
  return checked > ref.width() * ref.height() / 2 ? QString() : QStringLiteral("too few interior pixels");
}

// smooth: neighbours differ by a few levels only, so a renderer that
// resamples (libwmf's does, by up to a pixel) stays within a small tolerance.
QImage Picture(int w, int h, bool smooth = false) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, smooth ? qRgb(x * 4, y * 7, 100) : qRgb((x * 9) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255));
  return img;
}

}  // namespace

TEST(Metafile, InkscapeFilesGiveTheDrawing) {
  const QImage ref = Reference();
  ASSERT_EQ(ref.size(), QSize(120, 80));
  for (const char* name : {"shapes.wmf", "shapes.emf"}) {
    SCOPED_TRACE(name);
    QString error;
    const QImage img = LoadPicture(Fixture(name), &error);
    ASSERT_FALSE(img.isNull()) << error.toStdString();
    EXPECT_EQ(CompareInteriors(img, ref, 40), QString());
  }
  // Through the viewer's reader as well, and as a slide.
  QString error;
  EXPECT_FALSE(LoadPictureByExtension(Fixture("shapes.emf"), &error).isNull()) << error.toStdString();
  EXPECT_FALSE(LoadSlidePicture(Fixture("shapes.wmf"), &error).isNull()) << error.toStdString();
}

TEST(Metafile, OurFilesHoldTheBitmap) {
  mqtest::TempFolder dir;
  const QImage pic = Picture(53, 31);
  TBitmap bmp;
  bmp.SetImage(pic);
  SaveGraphicAs(dir.file("out.wmf"), bmp);
  SaveGraphicAs(dir.file("out.EMF"), bmp);
  const QImage smooth = Picture(53, 31, true);
  SaveGraphicAs(dir.file("smooth.wmf"), smooth);
  const QByteArray wmf = mqtest::ReadFile(dir.file("out.wmf")), emf = mqtest::ReadFile(dir.file("out.EMF"));
  ASSERT_TRUE(wmf.startsWith(QByteArray::fromHex("d7cdc69a")));  // placeable metafile
  ASSERT_TRUE(LooksLikeEmf(emf));
  for (const QString& file : {dir.file("out.wmf"), dir.file("out.EMF")}) {
    SCOPED_TRACE(file.toStdString());
    QString error;
    const QImage back = LoadPicture(file, &error);
    ASSERT_EQ(back.size(), pic.size()) << error.toStdString();
    // Our EMF player draws the bitmap as it is; libwmf's renderer scales
    // colour values by a few per cent and resamples: a smooth picture there.
    const bool wmf = file.endsWith(".wmf");
    const QImage want = wmf ? smooth : pic;
    const QImage got = wmf ? LoadPicture(dir.file("smooth.wmf"), &error) : back;
    ASSERT_EQ(got.size(), want.size()) << error.toStdString();
    const int tolerance = wmf ? 12 : 0;
    int worst = 0;
    for (int y = 0; y < want.height(); ++y)
      for (int x = 0; x < want.width(); ++x) {
        const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      }
    EXPECT_LE(worst, tolerance);
  }
  // The metafile keeps the form its assignment gave it.
  TMetafile m;
  ASSERT_TRUE(m.LoadFromFile(dir.file("out.EMF"), nullptr));
  EXPECT_TRUE(m.Enhanced);
  TMetafile copy;
  copy.Assign(m);
  EXPECT_TRUE(copy.Enhanced);
}

// Independent players of our files. A missing one is reported as a skip,
// never passed over: tools/setup.sh installs both.
TEST(Metafile, ImageMagickPlaysOurWmf) {
  if (!QFile::exists("/usr/bin/convert"))
    GTEST_SKIP() << "/usr/bin/convert (ImageMagick) is not installed: our WMF is not played by libwmf";
  mqtest::TempFolder dir;
  const QImage pic = Picture(53, 31);
  TBitmap bmp;
  bmp.SetImage(pic);
  SaveGraphicAs(dir.file("out.wmf"), bmp);
  // ImageMagick plays our WMF through libwmf: the bitmap comes back.
  const mqtest::ProcessResult r = mqtest::Run("/usr/bin/convert", {"-density", "96", dir.file("out.wmf"), "-depth", "8", "ppm:-"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QImage magick = imgtest::ParseNetpbm(r.out);
  ASSERT_EQ(magick.size(), pic.size());
  EXPECT_EQ(imgtest::Compare(magick, pic, [](int v) { return v; }), QString());
}

TEST(Metafile, InkscapeImportsOurEmf) {
  if (!QFile::exists("/usr/bin/inkscape"))
    GTEST_SKIP() << "/usr/bin/inkscape is not installed: our EMF is not imported by an independent reader";
  mqtest::TempFolder dir;
  const QImage pic = Picture(53, 31);
  TBitmap bmp;
  bmp.SetImage(pic);
  SaveGraphicAs(dir.file("out.EMF"), bmp);
  const mqtest::ProcessResult r = mqtest::Run(
      "/usr/bin/inkscape", {dir.file("out.EMF"), "--export-type=png", "--export-filename=" + dir.file("ink.png")}, {},
      120000);
  ASSERT_TRUE(QFile::exists(dir.file("ink.png"))) << r.err.toStdString();
  QImage ink(dir.file("ink.png"));
  ink = ink.convertToFormat(QImage::Format_RGB32);
  ASSERT_LE(std::abs(ink.width() - pic.width()), 1);
  ASSERT_LE(std::abs(ink.height() - pic.height()), 1);
  // Resampling smooths neighbours: compare the middle of the picture loosely.
  const QRgb a = ink.pixel(ink.width() / 2, ink.height() / 2), b = pic.pixel(pic.width() / 2, pic.height() / 2);
  EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 60);
}

TEST(Metafile, RefusedFilesSayWhy) {
  QByteArray good;
  ASSERT_TRUE(EncodeEmf(Picture(4, 3), good, nullptr));
  auto put32 = [](QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  // An arc record in place of the bitmap: not drawn wrong, refused by name.
  QByteArray arc = good.left(108);
  QByteArray rec(40, '\0');
  put32(rec, 0, 45);
  put32(rec, 4, 40);
  arc += rec + good.right(20);
  QByteArray hugeFrame = good;
  put32(hugeFrame, 32, 0x7FFFFFFF);
  put32(hugeFrame, 36, 0x7FFFFFFF);
  QByteArray badSize = good;
  put32(badSize, 108 + 4, 3);
  struct Case {
    const char* name;
    QByteArray data;
    const char* error;
  } cases[] = {
      {"unknown record", arc, "The EMF record EMR_ARC is not read"},
      {"no end record", good.left(good.size() - 20), "The EMF file ends before its EMR_EOF record"},
      {"frame too large", hugeFrame, "The EMF picture is too large"},
      {"record size", badSize, "The EMF record at byte 108 has a bad size (3)"},
      {"bitmap beyond the record", [&] { QByteArray b = good; put32(b, 108 + 60, 0x100000); return b; }(),
       "The EMF bitmap record names data beyond its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMetafile m;
    QString error;
    EXPECT_FALSE(m.LoadFromData(c.data, &error));
    EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << error.toStdString();
  }
  TMetafile m;
  QString error;
  EXPECT_FALSE(m.LoadFromData(QByteArray("not a metafile at all, only words"), &error));
  EXPECT_FALSE(error.isEmpty());
  // Every cut of a good file is refused or read, never more.
  for (qsizetype n = 0; n < good.size(); n += 7) {
    QImage img;
    DecodeEmf(good.left(n), img, nullptr);
  }
}

// A hand-written enhanced metafile of the records clip art uses, each field
// as the record layout gives it: an anisotropic mapping (logical 0..200 on a
// 100-pixel picture), a red brush and a null pen, a rectangle, a blue
// ellipse, a green 16-bit polygon under a world transform, and text.
TEST(Metafile, RecordsOfClipArt) {
  struct Rec {
    uint32_t type;
    std::vector<int32_t> fields;
  };
  const auto rgb = [](int r, int g, int b) { return int32_t(r | (g << 8) | (b << 16)); };
  auto pack16 = [](int a, int b) { return int32_t((a & 0xFFFF) | (b << 16)); };
  const float m[6] = {1, 0, 0, 1, 0, 100};  // world transform: 100 logical units down
  int32_t mi[6];
  std::memcpy(mi, m, sizeof m);
  const std::vector<Rec> recs = {
      {17, {8}},                     // EMR_SETMAPMODE MM_ANISOTROPIC
      {9, {200, 200}},               // EMR_SETWINDOWEXTEX
      {11, {100, 100}},              // EMR_SETVIEWPORTEXTEX
      {37, {int32_t(0x80000008)}},   // EMR_SELECTOBJECT NULL_PEN
      {39, {1, 0, rgb(255, 0, 0), 0}},  // EMR_CREATEBRUSHINDIRECT 1: solid red
      {37, {1}},
      {43, {0, 0, 100, 100}},        // EMR_RECTANGLE: the top-left quarter
      {39, {2, 0, rgb(0, 0, 255), 0}},
      {37, {2}},
      {42, {100, 0, 200, 100}},      // EMR_ELLIPSE: top right
      {39, {3, 0, rgb(0, 160, 0), 0}},
      {37, {3}},
      {36, {mi[0], mi[1], mi[2], mi[3], mi[4], mi[5], 4}},  // EMR_MODIFYWORLDTRANSFORM, set
      {86, {0, 0, 0, 0, 3, pack16(0, 0), pack16(100, 0), pack16(0, 100)}},  // EMR_POLYGON16 under the transform
      {36, {0, 0, 0, 0, 0, 0, 1}},   // back to identity
      {24, {rgb(0, 0, 0)}},          // EMR_SETTEXTCOLOR
      {84, {0, 0, 0, 0, 1, 0, 0, 150, 150, 2, 76, 0, 0, 0, 0, 0, 0, pack16('O', 'K')}},  // EMR_EXTTEXTOUTW
  };
  QByteArray body;
  auto put = [&body](int32_t v) {
    for (int i = 0; i < 4; ++i) body.append(char((uint32_t(v) >> (8 * i)) & 0xFF));
  };
  for (const Rec& r : recs) {
    put(int32_t(r.type));
    put(int32_t(8 + 4 * r.fields.size()));
    for (int32_t f : r.fields) put(f);
  }
  put(14), put(20), put(0), put(16), put(20);
  // Header: 100 x 100 pixels at 96 pixels per inch, the same reference device as our writer.
  QByteArray good;
  ASSERT_TRUE(EncodeEmf(Picture(100, 100), good, nullptr));
  QByteArray file = good.left(108) + body;
  QImage img;
  QString error;
  ASSERT_TRUE(DecodeEmf(file, img, &error)) << error.toStdString();
  ASSERT_EQ(img.size(), QSize(100, 100));
  EXPECT_EQ(img.pixel(25, 25), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(75, 25), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(95, 5), qRgb(255, 255, 255));   // outside the ellipse
  EXPECT_EQ(img.pixel(10, 60), qRgb(0, 160, 0));      // the polygon, moved down
  EXPECT_EQ(img.pixel(40, 90), qRgb(255, 255, 255));  // beyond its diagonal
  int dark = 0;  // the text "OK" near (75, 75)
  for (int y = 70; y < 100; ++y)
    for (int x = 70; x < 100; ++x) dark += qGray(img.pixel(x, y)) < 128;
  EXPECT_GT(dark, 5);
}
