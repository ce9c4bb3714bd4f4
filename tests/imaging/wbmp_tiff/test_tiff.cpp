// TIFF reader: files of Pillow and ImageMagick decoded as Pillow decodes
// them, the colour rules of the reader, the LZW code-width schedule, strip
// layouts and hostile files.
#include "tests/imaging/ImagingTestUtil.h"

#include "imaging/LZW_Module.h"
#include "imaging/TIFFBMP.h"
#include "platform/Dialogs.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace mq;

namespace {

struct Tag {
  uint16_t tag, type;
  uint32_t count, value;
};

void Put16(QByteArray& b, unsigned v) {
  b.append(char(v & 255));
  b.append(char((v >> 8) & 255));
}
void Put32(QByteArray& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

constexpr uint32_t kData = 8;  // the picture data starts right after the header

// Header, the data at offset 8, then the directory (tags sorted as given).
QByteArray MakeTiff(const QByteArray& data, const std::vector<Tag>& tags) {
  QByteArray b("II*\0", 4);
  Put32(b, uint32_t(8 + data.size()));
  b.append(data);
  Put16(b, unsigned(tags.size()));
  for (const Tag& t : tags) {
    Put16(b, t.tag);
    Put16(b, t.type);
    Put32(b, t.count);
    Put32(b, t.value);
  }
  Put32(b, 0);
  return b;
}

// The usual tags of a one-strip picture whose data lies at offset 8.
std::vector<Tag> Basic(int w, int h, int bitsPerSample, int samples, int photometric, uint32_t bytes,
                       int compression = 1) {
  return {{256, 3, 1, uint32_t(w)},         {257, 3, 1, uint32_t(h)},
          {258, 3, 1, uint32_t(bitsPerSample)}, {259, 3, 1, uint32_t(compression)},
          {262, 3, 1, uint32_t(photometric)},  {273, 4, 1, kData},
          {277, 3, 1, uint32_t(samples)},      {278, 3, 1, uint32_t(h)},
          {279, 4, 1, bytes}};
}

void SetTag(std::vector<Tag>& tags, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  for (Tag& t : tags)
    if (t.tag == tag) {
      t = Tag{tag, type, count, value};
      return;
    }
  tags.push_back(Tag{tag, type, count, value});
}

// Writes codes most significant bit first, each with its own width.
class CodeWriter {
 public:
  void Put(int code, int width) {
    for (int i = width - 1; i >= 0; --i) {
      acc_ = (acc_ << 1) | ((code >> i) & 1);
      if (++bits_ == 8) {
        out_.append(char(acc_));
        acc_ = 0;
        bits_ = 0;
      }
    }
  }
  QByteArray Finish() {
    if (bits_) out_.append(char(acc_ << (8 - bits_)));
    bits_ = 0;
    return out_;
  }

 private:
  QByteArray out_;
  int acc_ = 0, bits_ = 0;
};

struct Loaded {
  QImage image;
  QStringList messages;
  int beeps = 0;
  QString error;
  int rows = 0;
};

Loaded Load(const QString& file) {
  ScopedFakeDialogs dlg;
  TTIFFBitMap bmp;
  bmp.LoadTiffFile(file);
  Loaded r;
  r.image = bmp.Image();
  r.messages = dlg.fake.Messages();
  for (const auto& c : dlg.fake.calls) {
    if (c.kind == "beep") ++r.beeps;
    if (c.kind == "message") {
      EXPECT_EQ(c.title, "Error");
    }
  }
  r.error = bmp.LastError();
  r.rows = bmp.RowsPlaced();
  return r;
}

Loaded LoadBytes(const QByteArray& data) {
  mqtest::TempFolder tmp;
  const QString f = tmp.file("t.tif");
  EXPECT_TRUE(mqtest::WriteFile(f, data));
  return Load(f);
}

const QString kFailed = QStringLiteral("Picture reading failed!");

}  // namespace

// Sizes beyond 16 bits are read whole: Pillow writes the files (plain and
// LZW with the predictor) and the pixels follow its formula.
TEST(Tiff, WideAndTallPicturesReadWhole) {
  mqtest::TempFolder dir;
  const mqtest::ProcessResult py = mqtest::RunPython(
      "import sys\nfrom PIL import Image\n"
      "for name, w, h, comp in (('wide.tif', 70000, 2, None), ('wide_lzw.tif', 70000, 2, 'tiff_lzw'),\n"
      "                         ('tall.tif', 2, 70000, None)):\n"
      "    im = Image.new('L', (w, h))\n"
      "    im.putdata([(x * 7 + y * 13) & 255 for y in range(h) for x in range(w)])\n"
      "    args = {'compression': comp} if comp else {}\n"
      "    if comp: args['tiffinfo'] = {317: 2}\n"
      "    im.save(sys.argv[1] + '/' + name, **args)\n",
      {dir.path()});
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  for (const char* name : {"wide.tif", "wide_lzw.tif", "tall.tif"}) {
    SCOPED_TRACE(name);
    const Loaded l = Load(dir.file(name));
    const QSize want = QByteArray(name).startsWith("tall") ? QSize(2, 70000) : QSize(70000, 2);
    ASSERT_EQ(l.image.size(), want) << l.error.toStdString();
    EXPECT_TRUE(l.messages.isEmpty()) << l.error.toStdString();
    int bad = 0;
    for (int y = 0; y < want.height(); ++y)
      for (int x = 0; x < want.width(); ++x) {
        const int g = (x * 7 + y * 13) & 255;
        if (l.image.pixel(x, y) != qRgb(g, g, g)) ++bad;
      }
    EXPECT_EQ(bad, 0);
  }
  // A header asking for far more pixels than its data can fill (within the
  // allocation limit) is refused before anything of that size is made.
  const Loaded huge = LoadBytes(MakeTiff(QByteArray(64, 0), {{256, 4, 1, 7000}, {257, 4, 1, 7000}, {258, 3, 1, 8},
                                                             {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, kData},
                                                             {277, 3, 1, 1}, {279, 4, 1, 64}}));
  EXPECT_EQ(huge.error, "The TIFF header declares 7000 x 7000 pixels, more than its data can fill");
  EXPECT_EQ(huge.messages, QStringList{kFailed});
}

TEST(Tiff, FilesOfPillowAndImageMagick) {
  mqtest::TempFolder dir;
  const char* script = R"PY(
import os, random, subprocess, sys
from PIL import Image, TiffImagePlugin
d = sys.argv[1]
random.seed(11)
names = []
def noise(mode, w, h, n):
    return Image.frombytes(mode, (w, h), bytes(random.randrange(256) for _ in range(w * h * n)))
def save(name, im, small_strips=False, **kw):
    TiffImagePlugin.STRIP_SIZE = 600 if small_strips else 65536
    im.save(os.path.join(d, name + ".tif"), **kw)
    names.append(name)
rgb = noise("RGB", 23, 17, 3)
save("rgb_raw", rgb)
save("rgb_raw_strips", rgb, small_strips=True)
save("rgb_lzw", rgb, compression="tiff_lzw")
save("rgb_lzw_strips", rgb, small_strips=True, compression="tiff_lzw")
save("rgba_raw", noise("RGBA", 19, 9, 4))
save("rgba_lzw", noise("RGBA", 19, 9, 4), compression="tiff_lzw")
save("grey_raw", noise("L", 31, 7, 1))
save("grey_lzw_big", noise("L", 300, 300, 1), compression="tiff_lzw")
save("grey_lzw_flat", Image.new("L", (200, 50), 77), compression="tiff_lzw")
grad = Image.linear_gradient("L").resize((64, 40))
save("grey_lzw_gradient", grad, compression="tiff_lzw")
save("mono_raw", noise("L", 21, 5, 1).point(lambda v: 255 if v > 127 else 0).convert("1"))
save("mono_lzw", noise("L", 70, 9, 1).point(lambda v: 255 if v > 127 else 0).convert("1"), compression="tiff_lzw")
pal = noise("L", 13, 6, 1).convert("P")
pal.putpalette([random.randrange(256) for _ in range(768)])
save("palette_raw", pal)
save("palette_lzw", pal, compression="tiff_lzw")
# Horizontal differencing through ImageMagick.
noise("RGB", 40, 12, 3).save(os.path.join(d, "src.ppm"))
subprocess.check_call(["/usr/bin/convert", os.path.join(d, "src.ppm"), "-compress", "LZW",
                       "-define", "tiff:predictor=2", os.path.join(d, "rgb_predictor.tif")])
names.append("rgb_predictor")
grad.save(os.path.join(d, "grad.pgm"))
subprocess.check_call(["/usr/bin/convert", os.path.join(d, "grad.pgm"), "-compress", "LZW",
                       "-define", "tiff:predictor=2", os.path.join(d, "grey_predictor.tif")])
names.append("grey_predictor")
for n in names:
    ref = Image.open(os.path.join(d, n + ".tif")).convert("RGBA")
    with open(os.path.join(d, n + ".ref"), "wb") as f:
        f.write(b"%d %d\n" % ref.size + ref.tobytes())
with open(os.path.join(d, "manifest"), "w") as f:
    f.write("\n".join(names))
)PY";
  if (!QFile::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const mqtest::ProcessResult r = mqtest::RunPython(script, {dir.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QList<QByteArray> names = mqtest::ReadFile(dir.file("manifest")).split('\n');
  ASSERT_FALSE(names.isEmpty());
  for (const QByteArray& n : names) {
    const QString name = QString::fromLatin1(n);
    SCOPED_TRACE(name.toStdString());
    const Loaded l = Load(dir.file(name + ".tif"));
    EXPECT_TRUE(l.messages.isEmpty()) << l.error.toStdString();
    EXPECT_EQ(l.image.format(), QImage::Format_RGB32);
    const QImage ref = imgtest::ParseRgbaRef(mqtest::ReadFile(dir.file(name + ".ref")));
    ASSERT_FALSE(ref.isNull());
    // Colour maps hold v * 256, which the reader turns into round(sqrt(m + 1)) - 1.
    const imgtest::Expect expect = name.startsWith("palette")
                                       ? imgtest::Expect([](int v) { return TTIFFBitMap::MapValue(uint16_t(v * 256)); })
                                       : imgtest::Expect(imgtest::Exact);
    EXPECT_EQ(imgtest::Compare(l.image, ref, expect).toStdString(), "");
  }
}

TEST(Tiff, ColourRules) {
  struct Case {
    const char* name;
    int bits, photometric;
    QByteArray data;  // one row
    int width;
    std::vector<int> greys;  // expected grey of each pixel
  };
  const std::vector<Case> cases = {
      {"1 bit WhiteIsZero", 1, 0, QByteArray("\xA0", 1), 3, {0, 255, 0}},
      {"1 bit BlackIsZero", 1, 1, QByteArray("\xA0", 1), 3, {255, 0, 255}},
      {"4 bit WhiteIsZero", 4, 0, QByteArray("\x0F\x10", 2), 3, {255, 15, 239}},
      {"4 bit BlackIsZero", 4, 1, QByteArray("\x0F\x10", 2), 3, {15, 255, 31}},
      {"8 bit WhiteIsZero", 8, 0, QByteArray("\x00\xFF\x40", 3), 3, {255, 0, 191}},
      {"8 bit BlackIsZero", 8, 1, QByteArray("\x00\xFF\x40", 3), 3, {0, 255, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded l = LoadBytes(MakeTiff(c.data, Basic(c.width, 1, c.bits, 1, c.photometric, uint32_t(c.data.size()))));
    ASSERT_TRUE(l.messages.isEmpty()) << l.error.toStdString();
    ASSERT_EQ(l.image.size(), QSize(c.width, 1));
    for (int x = 0; x < c.width; ++x) EXPECT_EQ(l.image.pixel(x, 0), qRgb(c.greys[x], c.greys[x], c.greys[x])) << x;
  }

  // An 8-bit colour map of 65535, 32768 and 0 for index 1.
  QByteArray map(768 * 2, '\0');
  auto setMap = [&](int i, uint16_t v) {
    map[2 * i] = char(v & 255);
    map[2 * i + 1] = char(v >> 8);
  };
  setMap(1, 65535);
  setMap(256 + 1, 32768);
  setMap(512 + 1, 0);
  const QByteArray pixels("\x01\x00", 2);
  std::vector<Tag> tags = Basic(2, 1, 8, 1, 3, 2);
  tags.push_back({320, 3, 768, uint32_t(kData + pixels.size())});
  const Loaded l = LoadBytes(MakeTiff(pixels + map, tags));
  ASSERT_TRUE(l.messages.isEmpty()) << l.error.toStdString();
  EXPECT_EQ(l.image.pixel(0, 0), qRgb(255, 180, 0));
  EXPECT_EQ(l.image.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(Tiff, StatedPalettes) {
  struct Case {
    int bits, photometric;
    std::vector<int> firstGreys;
  };
  const std::vector<Case> cases = {{1, 0, {0, 255}}, {1, 1, {255, 0}}, {4, 0, {240, 224}}, {4, 1, {0, 16}}, {8, 0, {255, 254}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits * 10 + c.photometric);
    ScopedFakeDialogs dlg;
    mqtest::TempFolder tmp;
    ASSERT_TRUE(mqtest::WriteFile(tmp.file("p.tif"), MakeTiff(QByteArray(1, '\0'), Basic(1, 1, c.bits, 1, c.photometric, 1))));
    TTIFFBitMap bmp;
    bmp.LoadTiffFile(tmp.file("p.tif"));
    EXPECT_TRUE(bmp.Monochrome());
    ASSERT_GE(bmp.Palette().size(), 2);
    for (size_t i = 0; i < c.firstGreys.size(); ++i)
      EXPECT_EQ(bmp.Palette()[qsizetype(i)], qRgb(c.firstGreys[i], c.firstGreys[i], c.firstGreys[i]));
  }
}

TEST(Tiff, LzwCodeWidths) {
  // A clear code, then roots only: every code after the first adds one entry,
  // so the width of each code follows from the entries added before it.
  const int n = 4300;
  const QByteArray bytes = mqtest::RandomBytes(n, 5);
  CodeWriter w;
  w.Put(256, 9);
  int width = 9, last = 257;
  for (int i = 0; i < n; ++i) {
    w.Put(uint8_t(bytes[i]), width);
    if (i == 0) continue;  // the first code after a clear adds no entry
    if (last < 4095) {
      ++last;
      if (last == 510 || last == 1022 || last == 2046) ++width;
      else if (last == 4093) width = 9;
    }
  }
  w.Put(257, width);
  const QByteArray stream = w.Finish();
  QByteArray out(n + 10, '\x55');
  TLZW lzw;
  const size_t got = lzw.DecodeStrip(reinterpret_cast<const uint8_t*>(stream.constData()), size_t(stream.size()),
                                     reinterpret_cast<uint8_t*>(out.data()), size_t(out.size()));
  ASSERT_EQ(got, size_t(n));
  EXPECT_EQ(out.left(n), bytes);

  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> codes;  // code, width
    QByteArray expect;
    size_t room;
  };
  const std::vector<Case> cases = {
      // 65 66 258 -> A B AB; 260 is the new entry (AB + A) one above the last.
      {"repeat of the previous string", {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {260, 9}, {257, 9}}, "ABABABA", 20},
      {"code beyond the table ends the strip", {{256, 9}, {65, 9}, {300, 9}, {66, 9}}, "A", 20},
      {"output full", {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}}, "ABA", 3},
      {"no leading clear", {{65, 9}, {66, 9}, {258, 9}, {257, 9}}, "ABAB", 20},
      {"input ends without the end code", {{256, 9}, {67, 9}, {67, 9}}, "CC", 20},
      {"clear then end", {{256, 9}, {257, 9}}, "", 20},
      {"string code right after a clear", {{256, 9}, {65, 9}, {66, 9}, {256, 9}, {258, 9}}, "AB", 20},
  };
  for (const Case& c : cases) {
    CodeWriter cw;
    for (const auto& [code, bits] : c.codes) cw.Put(code, bits);
    const QByteArray s = cw.Finish();
    QByteArray o(qsizetype(c.room), '\0');
    TLZW d;
    const size_t len = d.DecodeStrip(reinterpret_cast<const uint8_t*>(s.constData()), size_t(s.size()),
                                     reinterpret_cast<uint8_t*>(o.data()), size_t(o.size()));
    EXPECT_EQ(o.left(qsizetype(len)), c.expect) << c.name;
  }
}

TEST(Tiff, StripLayouts) {
  // Two strips of 8 rows and a height of 12: 8 rows from the first, 4 from the second.
  QByteArray data;
  for (int y = 0; y < 16; ++y) data.append(char(y * 10));
  const uint32_t arrays = kData + uint32_t(data.size());
  QByteArray extra;
  Put32(extra, kData);
  Put32(extra, kData + 8);
  Put32(extra, 8);
  Put32(extra, 8);
  std::vector<Tag> tags = Basic(1, 12, 8, 1, 1, 0);
  SetTag(tags, 273, 4, 2, arrays);
  SetTag(tags, 278, 3, 1, 8);
  SetTag(tags, 279, 4, 2, arrays + 8);
  Loaded l = LoadBytes(MakeTiff(data + extra, tags));
  ASSERT_TRUE(l.messages.isEmpty()) << l.error.toStdString();
  EXPECT_EQ(l.rows, 12);
  for (int y = 0; y < 12; ++y) EXPECT_EQ(qRed(l.image.pixel(0, y)), y * 10) << y;

  // Offsets as SHORT values, two of them held in the entry itself.
  tags = Basic(1, 12, 8, 1, 1, 0);
  SetTag(tags, 273, 3, 2, kData | ((kData + 8) << 16));
  SetTag(tags, 278, 3, 1, 8);
  SetTag(tags, 279, 3, 2, 8 | (8 << 16));
  l = LoadBytes(MakeTiff(data, tags));
  ASSERT_TRUE(l.messages.isEmpty()) << l.error.toStdString();
  for (int y = 0; y < 12; ++y) EXPECT_EQ(qRed(l.image.pixel(0, y)), y * 10) << y;

  // A file that omits RowsPerStrip holds its picture in one strip.
  tags = Basic(1, 12, 8, 1, 1, 12);
  tags.erase(std::remove_if(tags.begin(), tags.end(), [](const Tag& t) { return t.tag == 278; }), tags.end());
  l = LoadBytes(MakeTiff(data, tags));
  ASSERT_TRUE(l.messages.isEmpty()) << l.error.toStdString();
  EXPECT_EQ(qRed(l.image.pixel(0, 11)), 110);
}

TEST(Tiff, FailuresAndHostileFiles) {
  const QByteArray row8("\x10\x20\x30\x40", 4);
  struct Case {
    const char* name;
    QByteArray file;
    QSize size;       // of the picture left
    QString error;    // LastError
    bool message;     // "Picture reading failed!"
  };
  auto with = [&](std::function<void(std::vector<Tag>&)> change, const QByteArray& data = QByteArray("\x10\x20\x30\x40", 4)) {
    std::vector<Tag> tags = Basic(4, 1, 8, 1, 1, 4);
    change(tags);
    return MakeTiff(data, tags);
  };
  QByteArray cutDirectory = with([](auto&) {});
  cutDirectory.chop(30);
  QByteArray bigEndian = with([](auto&) {});
  bigEndian[0] = 'M';
  bigEndian[1] = 'M';
  QByteArray hugeCount = with([](auto&) {});
  hugeCount[12] = char(0xFF);
  hugeCount[13] = char(0xFF);
  const std::vector<Case> cases = {
      {"empty file", QByteArray(), QSize(1, 1), "The file is too short for a TIFF header", true},
      {"directory beyond the end", QByteArray("II*\0\xFF\xFF\x00\x00", 8), QSize(1, 1),
       "The image file directory lies beyond the end of the file", true},
      {"directory cut short", cutDirectory, QSize(1, 1), "The image file directory is cut short", true},
      {"entry count beyond the file", hugeCount, QSize(1, 1), "The image file directory is cut short", true},
      {"big-endian", bigEndian, QSize(1, 1), "Big-endian TIFF files are not supported", true},
      {"CCITT", with([](auto& t) { SetTag(t, 259, 3, 1, 3); }), QSize(4, 1), "Unsupported TIFF compression 3", true},
      {"16 bits", with([](auto& t) { SetTag(t, 258, 3, 1, 16); }), QSize(4, 1),
       "Unsupported TIFF depth: 16 bits a pixel", true},
      {"no strips", with([](auto& t) { t.erase(t.begin() + 5); }), QSize(4, 1), "The TIFF file names no strips", true},
      {"zero width", with([](auto& t) { SetTag(t, 256, 3, 1, 0); }), QSize(1, 1),
       "The TIFF picture has no size (0 x 1)", true},
      {"too large", with([](auto& t) { SetTag(t, 256, 3, 1, 65535); SetTag(t, 257, 3, 1, 65535); }), QSize(1, 1),
       "The picture is too large (65535 x 65535 pixels need 16384 MB, more than the 256 MB allowed)", true},
      {"strip beyond the end", with([](auto& t) { SetTag(t, 273, 4, 1, 0x7FFFFFFF); }), QSize(4, 1),
       "The TIFF file ends inside its picture data (0 of 1 rows)", true},
      // The file is 126 bytes long: the strip's last 6 bytes hold one row.
      {"strip cut short", with([](auto& t) { SetTag(t, 257, 3, 1, 3); SetTag(t, 278, 3, 1, 3); SetTag(t, 273, 4, 1, 120); }), QSize(4, 3),
       "The TIFF file ends inside its picture data (1 of 3 rows)", true},
      {"many strips, arrays beyond the end", with([](auto& t) { SetTag(t, 273, 4, 65535, 0xFFFFFF00); SetTag(t, 279, 4, 65535, 0xFFFFFF00); SetTag(t, 278, 3, 1, 1); SetTag(t, 257, 3, 1, 2000); }),
       QSize(1, 1), "The strip offsets lie beyond the end of the file", true},
      {"LZW garbage", with([](auto& t) { SetTag(t, 259, 3, 1, 5); SetTag(t, 279, 4, 1, 0xFFFFFFFF); }, QByteArray("\xFF\xFF\xFF\xFF", 4)),
       QSize(4, 1), QString(), false},
      {"colour map count huge", with([](auto& t) { SetTag(t, 262, 3, 1, 3); SetTag(t, 320, 3, 0xFFFFFFFF, 8); }), QSize(4, 1),
       QString(), false},
      {"good", with([](auto&) {}), QSize(4, 1), QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded l = LoadBytes(c.file);
    EXPECT_EQ(l.image.size(), c.size);
    EXPECT_EQ(l.error.toStdString(), c.error.toStdString());
    EXPECT_EQ(l.messages, c.message ? QStringList{kFailed} : QStringList());
    EXPECT_EQ(l.beeps, 0);
  }
  // A file that cannot be opened: a beep, a 1 x 1 picture, no message.
  const Loaded missing = Load("/nonexistent/x.tif");
  EXPECT_EQ(missing.beeps, 1);
  EXPECT_TRUE(missing.messages.isEmpty());
  EXPECT_EQ(missing.image.size(), QSize(1, 1));
  // Random damage to a good LZW file never reads or writes out of bounds.
  std::vector<Tag> tags = Basic(16, 16, 8, 3, 2, 0, 5);
  const QByteArray good = MakeTiff(mqtest::RandomBytes(300, 3), tags);
  for (quint32 seed = 1; seed <= 150; ++seed) {
    QByteArray f = good;
    const QByteArray noise = mqtest::RandomBytes(6, seed);
    for (int i = 0; i < 3; ++i) f[uint8_t(noise[2 * i]) % f.size()] = noise[2 * i + 1];
    (void)LoadBytes(f);
  }
}


namespace {

// The stream that writes the most a code can: after a clear, a root, then
// every code the one just made (each one byte longer than the last), until
// the table is full; then a clear again. runs whole runs, then extra codes.
QByteArray BestLzwStream(int runs, int extra) {
  CodeWriter w;
  auto run = [&](int codes) {
    int width = 9, last = 257;
    w.Put(65, width);
    for (int j = 2; j <= codes; ++j) {
      w.Put(last + 1, width);
      ++last;
      if (last == 510 || last == 1022 || last == 2046) ++width;
      else if (last == 4093) width = 9;
    }
    return width;
  };
  for (int r = 0; r < runs; ++r) w.Put(256, run(4093 - 256));
  if (extra > 0) run(extra);
  return w.Finish();
}

size_t Decoded(const QByteArray& stream, size_t room) {
  std::vector<uint8_t> out(room);
  TLZW lzw;
  return lzw.DecodeStrip(reinterpret_cast<const uint8_t*>(stream.constData()), size_t(stream.size()), out.data(),
                         out.size());
}

}  // namespace

// The most an LZW strip can decode to, which bounds the pictures a file may
// declare: no stream writes more, and the best one comes close.
TEST(Tiff, LzwOutputBound) {
  for (const auto& [runs, extra] : {std::pair{0, 2}, std::pair{0, 200}, std::pair{0, 3000}, std::pair{1, 0},
                                    std::pair{3, 0}, std::pair{3, 1500}}) {
    SCOPED_TRACE(std::to_string(runs) + " runs, " + std::to_string(extra));
    const QByteArray s = BestLzwStream(runs, extra);
    const uint64_t bound = TLZW::MaxOutput(uint64_t(s.size()));
    const size_t got = Decoded(s, size_t(bound) + 4096);
    EXPECT_LE(got, bound);
    if (runs > 0 || extra >= 200) EXPECT_GE(double(got), 0.97 * double(bound));  // a few codes lose to byte rounding
  }
  // About 1360 bytes from one, far below the 4096 of a code's longest string.
  EXPECT_LT(TLZW::MaxOutput(100000), uint64_t(100000) * 1400);
  EXPECT_GT(TLZW::MaxOutput(100000), uint64_t(100000) * 1300);
  for (quint32 seed = 1; seed <= 40; ++seed) {
    const QByteArray s = mqtest::RandomBytes(int(seed * 97), seed);
    EXPECT_LE(Decoded(s, 1 << 22), TLZW::MaxOutput(uint64_t(s.size())));
  }
}

// An LZW file may declare only the pictures its strips can fill: 10 KB of
// data do not make 6000 x 6000 pixels (a picture within the allocation
// limit), in one strip or in many that share the same bytes; a real file
// whose data runs as long as LZW allows loads.
TEST(Tiff, LzwPicturesAreBoundedByWhatTheirDataCanFill) {
  const QByteArray data(10000, '\0');
  const Loaded one = LoadBytes(MakeTiff(data, Basic(6000, 6000, 8, 1, 1, uint32_t(data.size()), 5)));
  EXPECT_EQ(one.error, "The TIFF header declares 6000 x 6000 pixels, more than its data can fill");
  EXPECT_EQ(one.image.size(), QSize(1, 1));
  // 6000 strips of one row, every one pointing at the same 10 KB.
  QByteArray arrays;
  const uint32_t arraysAt = kData + uint32_t(data.size());
  for (int i = 0; i < 6000; ++i) Put32(arrays, kData);
  for (int i = 0; i < 6000; ++i) Put32(arrays, uint32_t(data.size()));
  std::vector<Tag> tags = Basic(6000, 6000, 8, 1, 1, 0, 5);
  SetTag(tags, 273, 4, 6000, arraysAt);
  SetTag(tags, 279, 4, 6000, arraysAt + 24000);
  SetTag(tags, 278, 4, 1, 1);
  const Loaded shared = LoadBytes(MakeTiff(data + arrays, tags));
  EXPECT_EQ(shared.error, "The TIFF header declares 6000 x 6000 pixels, more than its data can fill");

  // One grey of 4000 x 4000 written by Pillow packs about 200 to one.
  mqtest::TempFolder dir;
  const mqtest::ProcessResult py = mqtest::RunPython(
      "import sys\nfrom PIL import Image\n"
      "Image.new('L', (4000, 4000), 77).save(sys.argv[1], compression='tiff_lzw')\n",
      {dir.file("grey.tif")});
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  const Loaded grey = Load(dir.file("grey.tif"));
  EXPECT_TRUE(grey.error.isEmpty()) << grey.error.toStdString();
  ASSERT_EQ(grey.image.size(), QSize(4000, 4000));
  EXPECT_EQ(grey.image.pixel(3999, 3999), qRgb(77, 77, 77));
}
