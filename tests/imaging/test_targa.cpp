// TGA picture class: decoding of files written by Pillow, netpbm and by hand
// against those tools' own decodes, our files read back by the tools, the
// run-length packer byte for byte, and the class's own rules.
#include "ImagingTestUtil.h"

#include "imaging/PlatformGraphics.h"
#include "imaging/TargaImage.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using namespace imgtest;

namespace {

// Builds the 18-byte TGA header with every multi-byte field little-endian, so a width of 300
// becomes bytes 0x2C, 0x01 at 12 and 13. The colour-map origin (bytes 3 and 4) and the image
// origin (bytes 8 to 11) are always left zero.
QByteArray Header(int type, int depth, int w, int h, int desc = 0, int cmapType = 0, int mapLen = 0,
                  int mapBits = 0, int idLen = 0) {
  QByteArray b(18, '\0');
  b[0] = char(idLen);
  b[1] = char(cmapType);
  b[2] = char(type);
  b[5] = char(mapLen & 255);
  b[6] = char(mapLen >> 8);
  b[7] = char(mapBits);
  b[12] = char(w & 255);
  b[13] = char(w >> 8);
  b[14] = char(h & 255);
  b[15] = char(h >> 8);
  b[16] = char(depth);
  b[17] = char(desc);
  return b;
}

// Each value is cut to one byte by the char conversion, so callers keep to 0 to 255; the
// colour-map test masks its values for that reason.
QByteArray Bytes(std::initializer_list<int> v) {
  QByteArray b;
  for (int x : v) b.append(char(x));
  return b;
}

// Uses EXPECT rather than ASSERT, so a failed load is reported with the reader's message while the
// test still receives the object and carries on.
mq::TTarga Load(const QByteArray& data) {
  mq::TTarga t;
  QString err;
  EXPECT_TRUE(t.LoadFromData(data, &err)) << err.toStdString();
  return t;
}

// Drops the alpha byte, so every comparison through this helper checks red, green and blue only.
QRgb Px(const mq::TTarga& t, int x, int y) { return t.ToImage().pixel(x, y) & 0xFFFFFFu; }

// Pillow writes every kind it can, and a few 16-bit files are put together by
// hand with struct; Pillow's decode of each is the reference.
const char* kPillowScript = R"PY(
import sys, os, struct
from PIL import Image
out = sys.argv[1]
man = open(os.path.join(out, 'manifest'), 'w')
def picture(w, h, content):
    im = Image.new('RGB', (w, h))
    px = []
    s = 0x2545F491 ^ (w * 7919 + h)
    for y in range(h):
        for x in range(w):
            if content == 'noise':
                s = (s * 1103515245 + 12345) & 0xFFFFFFFF
                px.append(((s >> 8) & 255, (s >> 16) & 255, (s >> 24) & 255))
            else:
                px.append((x * 255 // max(w - 1, 1), y * 255 // max(h - 1, 1), (x + y) * 7 & 255))
    im.putdata(px)
    return im
def ref(name, path):
    im = Image.open(path).convert('RGBA')
    with open(os.path.join(out, name + '.ref'), 'wb') as f:
        f.write(b'%d %d\n' % im.size + im.tobytes())
def rle_rows(rows, bpp):
    # raw packets only, at most 128 pixels, never across a row
    data = b''
    for r in rows:
        for i in range(0, len(r) // bpp, 128):
            chunk = r[i * bpp:(i + 128) * bpp]
            data += bytes([len(chunk) // bpp - 1]) + chunk
    return data
for w in (1, 9, 101, 129):
    for content in ('gradient', 'noise'):
        base = picture(w, 5, content)
        rgba = base.copy(); rgba.putalpha(Image.linear_gradient('L').resize((w, 5)))
        variants = {
            'rgb': (base, 'exact'), 'rgba': (rgba, 'alpha'), 'l': (base.convert('L'), 'exact'),
            'la': (rgba.convert('LA'), 'grey'), 'p': (base.convert('P'), 'exact'),
        }
        for kind, (im, rule) in variants.items():
            for rle in (False, True):
                for orient in (-1, 1):
                    name = '%s_%s_%d_%s_%s' % (kind, content, w, 'rle' if rle else 'raw', 'top' if orient > 0 else 'bottom')
                    path = os.path.join(out, name + '.tga')
                    im.save(path, rle=rle, orientation=orient)
                    ref(name, path)
                    man.write('%s %s\n' % (name, rule))
        # 16-bit true colour, bottom-up, raw and run-length
        rows = []
        for y in range(4, -1, -1):
            r = b''
            for x in range(w):
                R, G, B = base.getpixel((x, y))
                r += struct.pack('<H', (B >> 3) | ((G >> 3) << 5) | ((R >> 3) << 10))
            rows.append(r)
        for rle in (False, True):
            name = 'rgb16_%s_%d_%s' % (content, w, 'rle' if rle else 'raw')
            hdr = struct.pack('<BBBHHBHHHHBB', 0, 0, 10 if rle else 2, 0, 0, 0, 0, 0, w, 5, 16, 0)
            body = rle_rows(rows, 2) if rle else b''.join(rows)
            path = os.path.join(out, name + '.tga')
            open(path, 'wb').write(hdr + body)
            ref(name, path)
            man.write('%s five\n' % name)
man.close()
)PY";

}  // namespace

// The Python script saves each picture and writes Pillow's RGBA decode beside it as a .ref file.
// It also lists "name rule" lines in the manifest, and each line drives one decode and comparison
// here.
TEST(TargaCrossTool, DecodesPillowFilesLikePillow) {
  mqtest::TempFolder dir;
  const mqtest::ProcessResult r = mqtest::RunPython(kPillowScript, {dir.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QList<QByteArray> lines = mqtest::ReadFile(dir.file("manifest")).split('\n');
  int seen = 0;
  for (const QByteArray& line : lines) {
    const QList<QByteArray> f = line.split(' ');
    // Skips the empty string after the final newline, and any malformed line.
    if (f.size() != 2) continue;
    ++seen;
    const QString name = QString::fromLatin1(f[0]);
    SCOPED_TRACE(name.toStdString());
    mq::TTarga t;
    QString err;
    ASSERT_TRUE(t.LoadFromFile(dir.file(name + ".tga"), &err)) << err.toStdString();
    const QImage ref = ParseRgbaRef(mqtest::ReadFile(dir.file(name + ".ref")));
    ASSERT_FALSE(ref.isNull());
    const QByteArray rule = f[1];
    // The "alpha" rule compares with alpha through ImageWithAlpha. The "five" rule allows for the
    // 5-bit files. The "exact" and "grey" rules both fall through to an exact colour comparison of
    // ToImage.
    const QString diff = rule == "alpha" ? Compare(t.ImageWithAlpha(), ref, Exact, true)
                         : rule == "five" ? Compare(t.ToImage(), ref, FiveBit)
                                          : Compare(t.ToImage(), ref, Exact);
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
  }
  // Guards against a manifest that parsed to nothing, which would otherwise let the loop pass
  // without checking any file.
  EXPECT_GT(seen, 0);
}

TEST(TargaCrossTool, DecodesNetpbmFilesLikeTgatoppm) {
  mqtest::TempFolder dir;
  struct Case {
    const char* name;
    QStringList options;
    bool fewColours;
  } cases[] = {
      {"rgb_rle", {"-rgb"}, false},
      {"rgb_raw", {"-rgb", "-norle"}, false},
      {"mono_rle", {"-mono"}, false},
      {"mono_raw", {"-mono", "-norle"}, false},
      {"cmap_rle", {"-cmap"}, true},
      {"cmap_raw", {"-cmap", "-norle"}, true},
  };
  // Runs 4 widths × 2 contents × 6 option sets through ppmtotga. Width 129 makes rows longer than
  // one 128-pixel packet.
  for (int w : {1, 9, 101, 129})
    for (const char* content : {"gradient", "noise"})
      for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.name).arg(w).arg(content).toStdString());
        QImage src = MakePicture(w, 6, content);
        // Keeps 2 bits of red and green and 3 bits of blue. That leaves at most 4 × 4 × 8 = 128
        // distinct colours, so the picture fits an 8-bit colour map for the -cmap cases.
        if (c.fewColours)
          for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < w; ++x) {
              const QRgb p = src.pixel(x, y);
              src.setPixel(x, y, qRgb(qRed(p) & 0xC0, qGreen(p) & 0xC0, qBlue(p) & 0xE0));
            }
        const QString ppm = dir.file("in.ppm"), tga = dir.file("t.tga");
        ASSERT_TRUE(mqtest::WriteFile(ppm, ToPpm(src)));
        const mqtest::ProcessResult enc = mqtest::Run("/usr/bin/ppmtotga", c.options + QStringList{ppm});
        ASSERT_EQ(enc.exitCode, 0) << enc.err.toStdString();
        ASSERT_TRUE(mqtest::WriteFile(tga, enc.out));
        const mqtest::ProcessResult dec = mqtest::Run("/usr/bin/tgatoppm", {tga});
        ASSERT_EQ(dec.exitCode, 0) << dec.err.toStdString();
        // Our reader decodes the exact bytes that ppmtotga wrote, and tgatoppm's decode of the
        // same file is the reference.
        mq::TTarga t = Load(enc.out);
        const QString diff = Compare(t.ToImage(), ParseNetpbm(dec.out), Exact);
        EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
      }
}

TEST(TargaCrossTool, ToolsReadOurFiles) {
  mqtest::TempFolder dir;
  struct Variant {
    const char* name;
    uint8_t pixelKind, imageKind;
    bool viaTgatoppm;
  } variants[] = {{"raw24", 2, 2, true}, {"rle24", 2, 5, true}, {"raw16", 1, 2, false}, {"raw32", 3, 2, false}};
  // Saves Pillow's RGBA decode next to every file in a single Python run, using the same ".ref"
  // layout that ParseRgbaRef reads.
  QString script = QStringLiteral(
      "import sys\nfrom PIL import Image\n"
      "for p in sys.argv[1:]:\n"
      "    im = Image.open(p).convert('RGBA')\n"
      "    open(p + '.ref', 'wb').write(b'%d %d\\n' % im.size + im.tobytes())\n");
  QStringList files;
  struct Made {
    QString file;
    QImage source;
    const Variant* v;
  };
  // Keeps the source picture with each file, because the comparisons happen only after every file
  // is written and the script has run once. The Variant pointer refers into the variants array,
  // which outlives the loop.
  std::vector<Made> made;
  for (int w : {1, 9, 101, 129})
    for (const char* content : {"gradient", "noise"})
      for (const Variant& v : variants) {
        QImage src = MakePicture(w, 5, content).convertToFormat(QImage::Format_ARGB32);
        // Gives the 32-bit files a varying alpha, for example x = 1 and y = 1 gives 81, so that
        // the tools' reading of the alpha channel is checked too.
        if (v.pixelKind == 3)
          for (int y = 0; y < 5; ++y)
            for (int x = 0; x < w; ++x) {
              const QRgb p = src.pixel(x, y);
              src.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 31 + y * 50) & 255));
            }
        mq::TTarga t;
        t.SetImageWithAlpha(src);
        // These fields are set after SetImageWithAlpha and choose the written format directly.
        t.PixelKind = v.pixelKind;
        t.ImageKind = v.imageKind;
        const QString f = dir.file(QStringLiteral("%1_%2_%3.tga").arg(v.name).arg(content).arg(w));
        QString err;
        ASSERT_TRUE(t.SaveToFile(f, &err)) << err.toStdString();
        files << f;
        made.push_back({f, src, &v});
      }
  const mqtest::ProcessResult r = mqtest::RunPython(script, files);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  for (const Made& m : made) {
    SCOPED_TRACE(m.file.toStdString());
    const QImage ref = ParseRgbaRef(mqtest::ReadFile(m.file + ".ref"));
    // Pillow widens 5-bit fields with their top bits, so compare its value cut back to 5 bits.
    QString diff;
    if (m.v->pixelKind == 1) {
      QImage cut = ref;
      for (int y = 0; y < cut.height(); ++y)
        for (int x = 0; x < cut.width(); ++x) {
          const QRgb p = ref.pixel(x, y);
          cut.setPixel(x, y, qRgb(qRed(p) & 0xF8, qGreen(p) & 0xF8, qBlue(p) & 0xF8));
        }
      diff = Compare(cut, m.source, FiveBit);
    } else {
      // Alpha is compared only for the 32-bit files, since the other variants carry none.
      diff = Compare(ref, m.source, Exact, m.v->pixelKind == 3);
    }
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
    if (m.v->viaTgatoppm) {
      const mqtest::ProcessResult dec = mqtest::Run("/usr/bin/tgatoppm", {m.file});
      ASSERT_EQ(dec.exitCode, 0) << dec.err.toStdString();
      const QString d2 = Compare(ParseNetpbm(dec.out), m.source, Exact);
      EXPECT_TRUE(d2.isEmpty()) << d2.toStdString();
    }
  }
}

TEST(TargaRle, PackRleRow24ByteTables) {
  // Pixel id n becomes bytes n, n+1, n+2, so pixels are equal exactly when their ids are.
  auto pixels = [](std::initializer_list<int> ids) {
    std::vector<uint8_t> p;
    for (int id : ids) p.insert(p.end(), {uint8_t(id), uint8_t(id + 1), uint8_t(id + 2)});
    return p;
  };
  // With equal set, every pixel is (7, 8, 9). Otherwise pixel i is (i low byte, i >> 8, 9), which
  // stays distinct for all counts used here.
  auto seq = [](int n, bool equal) {
    std::vector<uint8_t> p;
    for (int i = 0; i < n; ++i) p.insert(p.end(), {uint8_t(equal ? 7 : i), uint8_t(equal ? 8 : i >> 8), 9});
    return p;
  };
  // Header bytes of the packets (pixel counts follow from them).
  struct Case {
    const char* name;
    std::vector<uint8_t> row;
    std::vector<int> headers;
  } cases[] = {
      {"single pixel", pixels({1}), {0x00}},
      {"equal pair", pixels({1, 1}), {0x81}},
      {"two differing", pixels({1, 5}), {0x01}},
      {"raw then pair", pixels({1, 5, 9, 9}), {0x01, 0x81}},
      {"pair then raw", pixels({9, 9, 1, 5}), {0x81, 0x01}},
      {"pair, single, pair", pixels({3, 3, 6, 9, 9}), {0x81, 0x00, 0x81}},
      {"128 differing", seq(128, false), {0x7F}},
      {"129 differing", seq(129, false), {0x7F, 0x00}},
      {"128 equal", seq(128, true), {0xFF}},
      {"129 equal", seq(129, true), {0xFF, 0x00}},
      {"300 equal", seq(300, true), {0xFF, 0xFF, 0xAB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.row.size() / 3);
    // Fills the buffer with 0xEE as a sentinel, with 8 spare bytes, so a write past the returned
    // length can be caught below.
    std::vector<uint8_t> out(c.row.size() * 2 + 8, 0xEE);
    const long len = mq::PackRleRow24(c.row.data(), n, out.data());
    // The output is bounded by twice the row's size. A raw packet of one pixel costs 4 bytes for
    // 3, which is the worst case.
    ASSERT_LE(len, long(c.row.size() * 2));
    // Walk the packets and rebuild the row from them.
    std::vector<int> headers;
    std::vector<uint8_t> back;
    long pos = 0;
    while (pos < len) {
      const uint8_t h = out[size_t(pos++)];
      headers.push_back(h);
      // Decodes exactly as a TGA reader would, so the test depends only on the packet format and
      // not on how the packer chose its packets.
      const int k = (h & 127) + 1;
      if (h & 128) {
        for (int i = 0; i < k; ++i) back.insert(back.end(), out.begin() + pos, out.begin() + pos + 3);
        pos += 3;
      } else {
        back.insert(back.end(), out.begin() + pos, out.begin() + pos + 3 * k);
        pos += 3 * k;
      }
    }
    EXPECT_EQ(pos, len);
    EXPECT_EQ(headers, c.headers);
    EXPECT_EQ(back, c.row);
    EXPECT_EQ(out[size_t(len)], 0xEE) << "wrote past its result";
  }
  // Every raw packet after 127 pixels takes the 128th whatever it equals.
  std::vector<uint8_t> row = seq(127, false);
  row.insert(row.end(), {200, 200, 200, 200, 200, 200});
  std::vector<uint8_t> out(row.size() * 2);
  const long len = mq::PackRleRow24(row.data(), 129, out.data());
  EXPECT_EQ(out[0], 0x7F);
  EXPECT_EQ(out[1 + 128 * 3], 0x00);
  EXPECT_EQ(len, 1 + 128 * 3 + 1 + 3);
}

TEST(TargaRead, PixelRulesOfTheFormat) {
  // 16-bit white reads as 248 in each channel.
  {
    // 0x7FFF holds 31 in each 5-bit field. The reader shifts it left by 3 to get 248 and does not
    // repeat the top bits into the low ones.
    mq::TTarga t = Load(Header(2, 16, 1, 1) + Bytes({0xFF, 0x7F}));
    EXPECT_EQ(Px(t, 0, 0), 0xF8F8F8u);
    EXPECT_EQ(t.PixelKind, 1);
  }
  // Bit 5 puts the first stored row at the top; bit 4 alone changes nothing.
  const QByteArray rows = Bytes({1, 2, 3, 4, 5, 6});  // rows A and B, stored blue, green, red
  struct Orient {
    int desc;
    QRgb top;
  } orients[] = {{0x00, 0x060504}, {0x20, 0x030201}, {0x10, 0x060504}, {0x30, 0x030201}};
  for (const Orient& o : orients) {
    SCOPED_TRACE(o.desc);
    mq::TTarga t = Load(Header(2, 24, 1, 2, o.desc) + rows);
    EXPECT_EQ(Px(t, 0, 0), o.top);
  }
  {
    // Right-to-left is not applied: pixels of a row are taken left to right.
    mq::TTarga t = Load(Header(2, 24, 2, 1, 0x10) + Bytes({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Px(t, 0, 0), 0x030201u);
    EXPECT_EQ(t.RightToLeft, 1);
  }
  // Unsupported depths give a black picture at the header's size.
  struct Blank {
    int type, depth;
  } blanks[] = {{2, 15}, {2, 8}, {1, 16}, {10, 15}, {3, 4}, {5, 8}, {12, 24}};
  for (const Blank& b : blanks) {
    SCOPED_TRACE(QStringLiteral("type %1 depth %2").arg(b.type).arg(b.depth).toStdString());
    mq::TTarga t = Load(Header(b.type, b.depth, 3, 2) + QByteArray(64, '\x55'));
    EXPECT_EQ(t.Width(), 3);
    EXPECT_EQ(t.Height(), 2);
    ASSERT_EQ(t.ToImage().size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(t, x, y), 0u);
  }
  // Grey at 16 bits (grey and alpha) takes the first byte of each pixel.
  {
    // The second byte of each pixel, 255 here, is ignored, so neither pixel picks up any of it.
    mq::TTarga t = Load(Header(3, 16, 2, 1) + Bytes({10, 255, 20, 255}));
    EXPECT_EQ(Px(t, 0, 0), 0x0A0A0Au);
    EXPECT_EQ(Px(t, 1, 0), 0x141414u);
  }
  // A run-length row whose last packet runs past the row's end keeps the row's
  // pixels; the next row begins with the next packet.
  {
    // The picture is top-down. Packet 0x82 is a run of three (1,1,1) pixels; row 0 keeps two and
    // the third is dropped. Packet 0x01 is then a raw packet of two pixels that fill row 1.
    const QByteArray data = Header(10, 24, 2, 2, 0x20) + Bytes({0x82, 1, 1, 1}) + Bytes({0x01, 2, 2, 2, 3, 3, 3});
    mq::TTarga t = Load(data);
    EXPECT_EQ(Px(t, 0, 0), 0x010101u);
    EXPECT_EQ(Px(t, 1, 0), 0x010101u);
    EXPECT_EQ(Px(t, 0, 1), 0x020202u);
    EXPECT_EQ(Px(t, 1, 1), 0x030303u);
  }
  // A colour map of 2000 entries keeps the first 1000 and the pixels after it still read.
  {
    QByteArray map;
    // Entry i is stored as blue = i & 255, green = i >> 8 and red = 0x40. Index 3 therefore reads
    // 0x400003 and index 255 reads 0x4000FF. The reader must skip all 6000 map bytes to reach the
    // pixels even though it keeps only 1000 entries.
    for (int i = 0; i < 2000; ++i) map += Bytes({i & 255, (i >> 8) & 255, 0x40});
    mq::TTarga t = Load(Header(1, 8, 2, 1, 0, 1, 2000, 24) + map + Bytes({3, 255}));
    EXPECT_EQ(Px(t, 0, 0), 0x400003u);
    EXPECT_EQ(Px(t, 1, 0), 0x4000FFu);
    EXPECT_EQ(t.Palette[999].blue, 999 & 255);
  }
  // 16-bit map entries; palette entries not loaded keep their earlier values.
  {
    mq::TTarga t;
    // The first load puts (1,2,3) and (4,5,6) in entries 0 and 1, and pixel index 1 reads
    // 0x060504.
    ASSERT_TRUE(t.LoadFromData(Header(1, 8, 1, 1, 0, 1, 2, 24) + Bytes({1, 2, 3, 4, 5, 6, 1}), nullptr));
    EXPECT_EQ(t.ToImage().pixel(0, 0) & 0xFFFFFF, 0x060504u);
    // This load has one 16-bit entry, 0x001F, whose blue field of 31 becomes 0xF8. Pixel index 1
    // is not in this map, so it shows entry 1 left from the earlier load on the same object.
    ASSERT_TRUE(t.LoadFromData(Header(1, 8, 2, 1, 0, 1, 1, 16) + Bytes({0x1F, 0x00, 0, 1}), nullptr));
    EXPECT_EQ(Px(t, 0, 0), 0x0000F8u);
    EXPECT_EQ(Px(t, 1, 0), 0x060504u);
  }
  // A 32-bit file keeps its alpha in the alpha bitmap.
  {
    // Descriptor 8 declares 8 alpha bits. Alpha 0x80 shows in the alpha bitmap as grey 0x808080.
    mq::TTarga t = Load(Header(2, 32, 1, 1, 8) + Bytes({1, 2, 3, 0x80}));
    EXPECT_EQ(t.AlphaBitmap().pixel(0, 0) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(t.HasAlpha, 1);
    EXPECT_EQ(t.AlphaBits, 8);
  }
  // Width or height 0: empty bitmaps.
  {
    // With width 0 the bitmaps are empty, but Height still reports the header's 5.
    mq::TTarga t = Load(Header(2, 24, 0, 5) + QByteArray(30, 'x'));
    EXPECT_TRUE(t.Empty());
    EXPECT_EQ(t.Height(), 5);
  }
}

TEST(TargaWrite, WhatTheWriterChooses) {
  struct Case {
    const char* name;
    QByteArray source;
    int type, depth;
  } cases[] = {
      {"run-length 32-bit becomes run-length 24-bit", Header(10, 32, 2, 1, 8) + Bytes({0x81, 1, 2, 3, 4}), 10, 24},
      {"colour-mapped becomes 24-bit", Header(1, 8, 2, 1, 0, 1, 1, 24) + Bytes({1, 2, 3, 0, 0}), 2, 24},
      {"grey becomes 24-bit", Header(3, 8, 2, 1) + Bytes({5, 6}), 2, 24},
      {"16-bit stays 16-bit", Header(2, 16, 2, 1) + Bytes({0xFF, 0x7F, 0, 0}), 2, 16},
      {"32-bit stays 32-bit", Header(2, 32, 2, 1) + Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 2, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mq::TTarga t = Load(c.source);
    QByteArray out;
    ASSERT_TRUE(t.SaveToData(out, nullptr));
    ASSERT_GE(out.size(), 18);
    EXPECT_EQ(uint8_t(out[2]), c.type);
    EXPECT_EQ(uint8_t(out[16]), c.depth);
    EXPECT_EQ(uint8_t(out[17]), 0);
    EXPECT_EQ(out.mid(12, 4), Bytes({2, 0, 1, 0}));
  }
  // White at 16 bits is the word 7FFF; 32-bit takes the alpha bitmap's blue byte.
  {
    // The loaded depth of 16 is what selects the 16-bit output; the pixel is then replaced with
    // white and the saved word is checked.
    mq::TTarga t = Load(Header(2, 16, 1, 1) + Bytes({0, 0}));
    QImage white(1, 1, QImage::Format_RGB32);
    white.fill(Qt::white);
    t.SetImageBitmap(white);
    QByteArray out;
    ASSERT_TRUE(t.SaveToData(out, nullptr));
    EXPECT_EQ(out.mid(18), Bytes({0xFF, 0x7F}));
  }
  {
    mq::TTarga t = Load(Header(2, 32, 1, 1) + Bytes({1, 2, 3, 0x99}));
    QByteArray out;
    ASSERT_TRUE(t.SaveToData(out, nullptr));
    // The four stored bytes come back unchanged, alpha included, even though this header's
    // descriptor declares no alpha bits.
    EXPECT_EQ(out.mid(18), Bytes({1, 2, 3, 0x99}));
  }
  // After the form data is written, saves are uncompressed 32-bit.
  {
    mq::TTarga t = Load(Header(10, 24, 1, 1) + Bytes({0x80, 1, 2, 3}));
    // The form data starts with the class name prefixed by its length, 7 then "TWriter", which is
    // 8 bytes. The TGA header follows at offset 8, so its type is at 10 and its depth at 24.
    const QByteArray form = t.WriteData(QStringLiteral("TWriter"));
    EXPECT_EQ(form.left(8), QByteArray("\x07TWriter"));
    EXPECT_EQ(uint8_t(form[8 + 2]), 2);
    EXPECT_EQ(uint8_t(form[8 + 16]), 32);
    QByteArray out;
    // The save is checked after WriteData to show that the later plain save is also uncompressed
    // 32-bit.
    ASSERT_TRUE(t.SaveToData(out, nullptr));
    EXPECT_EQ(uint8_t(out[2]), 2);
    EXPECT_EQ(uint8_t(out[16]), 32);
    mq::TTarga back;
    ASSERT_TRUE(back.ReadData(form, nullptr));
    EXPECT_EQ(Px(back, 0, 0), 0x030201u);
  }
  // Clipboard block: length, then the TGA bytes.
  {
    mq::TTarga t = Load(Header(2, 24, 1, 1) + Bytes({1, 2, 3}));
    const QByteArray clip = t.SaveToClipboardFormat();
    // The block opens with a 4-byte little-endian length, 21 here: an 18-byte header plus 3 pixel
    // bytes.
    EXPECT_EQ(clip.left(4), Bytes({21, 0, 0, 0}));
    mq::TTarga back;
    // Format 2 is refused and only kClipboardFormat is accepted; the bytes are the same in both
    // calls.
    EXPECT_FALSE(back.LoadFromClipboardFormat(2, clip));
    EXPECT_TRUE(back.LoadFromClipboardFormat(mq::TTarga::kClipboardFormat, clip));
    EXPECT_EQ(Px(back, 0, 0), 0x030201u);
  }
}

TEST(TargaWrite, SaveToFileByEnding) {
  mqtest::TempFolder dir;
  // The same 3×2 picture, whose channels are all 0x40, is saved under every name.
  mq::TTarga t = Load(Header(2, 24, 3, 2) + QByteArray(18, '\x40'));
  struct Case {
    const char* name;
    bool bmp;
  } cases[] = {{"a.bmp", true}, {"b.BMP", true}, {"c.Bmp", true}, {"d.tga", false}, {"e.bmpx", false}, {"bmp", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString err;
    ASSERT_TRUE(t.SaveToFile(dir.file(c.name), &err)) << err.toStdString();
    const QByteArray data = mqtest::ReadFile(dir.file(c.name));
    EXPECT_EQ(data.startsWith("BM"), c.bmp);
    if (c.bmp) {
      const mqtest::ProcessResult r =
          mqtest::Run("/usr/bin/identify", {"-format", "%w %h %[pixel:p{0,0}]", "BMP:" + dir.file(c.name)});
      EXPECT_EQ(r.out, QByteArray("3 2 srgb(64,64,64)")) << r.err.toStdString();
    } else {
      // 18 header bytes plus 3 × 2 pixels at 3 bytes each, which shows the file was written
      // uncompressed.
      EXPECT_EQ(data.size(), 18 + 18);
    }
  }
}

TEST(TargaAssign, OnlyFromAnotherTarga) {
  mq::TTarga src = Load(Header(2, 32, 2, 1) + Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  mq::TTarga dst;
  dst.Assign(src);
  EXPECT_EQ(Px(dst, 1, 0), 0x070605u);
  // The second pixel's stored bytes 5, 6, 7, 8 give colour 0x070605 and an alpha of 8, and both
  // pass to the target.
  EXPECT_EQ(dst.AlphaBitmap().pixel(1, 0) & 0xFF, 8u);
  // Header fields and kinds keep their values.
  EXPECT_EQ(dst.Width(), 0);
  EXPECT_EQ(dst.PixelKind, 0);

  mq::TBitmap bmp;
  QImage img(2, 2, QImage::Format_RGB32);
  img.fill(Qt::red);
  bmp.SetImage(img);
  // Assigning a TBitmap must throw EConvertError with this exact message. The check after the
  // catch shows that dst's picture is unchanged.
  try {
    dst.Assign(bmp);
    FAIL() << "assignment from a bitmap was accepted";
  } catch (const mq::EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a TBitmap to a TTarga"));
  }
  EXPECT_EQ(Px(dst, 1, 0), 0x070605u);
}
