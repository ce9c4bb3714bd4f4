// PCX reader and writer: files of netpbm and Pillow decoded like those tools
// decode them, our files read back by them, the line encoder byte for byte,
// and the reader's palette and layout rules.
#include "ImagingTestUtil.h"

#include "imaging/Pcx_unit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace imgtest;

namespace {

// Builds a byte array from integers, keeping the low eight bits of each, so tests can spell file
// bytes as numbers.
QByteArray Bytes(std::initializer_list<int> v) {
  QByteArray b;
  for (int x : v) b.append(char(x));
  return b;
}

// Builds the 128-byte PCX header. Byte 0 is the format marker 10 and byte 2 is the run-length
// encoding flag. Little-endian words at 8 and 10 hold the last column and row, so width w is
// written as w - 1. Only the first 48 bytes of pal16 go into the 16-colour palette at offset 16,
// and every other header byte stays zero.
QByteArray PcxHeader(int version, int bits, int w, int h, int planes, int bpl, const QByteArray& pal16 = {}) {
  QByteArray b(128, '\0');
  b[0] = 10;
  b[1] = char(version);
  b[2] = 1;
  b[3] = char(bits);
  // Writes a 16-bit value low byte first, as PCX stores every word.
  auto put = [&](int off, int v) {
    b[off] = char(v & 255);
    b[off + 1] = char((v >> 8) & 255);
  };
  put(8, w - 1);
  put(10, h - 1);
  for (int i = 0; i < pal16.size() && i < 48; ++i) b[16 + i] = pal16[i];
  b[65] = char(planes);
  put(66, bpl);
  return b;
}

// Literal bytes, each written as C1 value so any value may stand.
QByteArray Literal(const QByteArray& raw) {
  QByteArray out;
  for (char c : raw) out += Bytes({0xC1, uint8_t(c)});
  return out;
}

// Decodes in memory and fails the test with the reader's message when the data is refused; the
// picture is then left null.
QImage Load(const QByteArray& data) {
  QImage img;
  QString err;
  EXPECT_TRUE(mq::LoadPcxData(data, img, &err)) << err.toStdString();
  return img;
}

// Reduces an 8-bit palette component to six bits and scales it back: 130 becomes 32, then 32 * 255
// / 63 = 129, while 255 stays 255 and 3 becomes 0.
int Palette6(int v) { return ((v >> 2) * 255) / 63; }

// Makes a 16-entry indexed picture. With "noise" each index is the low four bits of the red
// channel of MakePicture's noise; any other content gives the diagonal ramp (x + y) % 16.
QImage Sixteen(int w, int h, const QString& content) {
  QImage img(w, h, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 16; ++i) table << qRgb(i * 17, 255 - i * 16, (i * 40) & 255);
  img.setColorTable(table);
  const QImage noise = MakePicture(w, h, content);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, content == "noise" ? qRed(noise.pixel(x, y)) & 15 : (x + y) % 16);
  return img;
}

// whiteFirst: the colour order Qt's own conversion to Format_Mono gives.
QImage Mono(int w, int h, const QString& content, bool whiteFirst = false) {
  // With "noise" each pixel takes the low bit of the red channel; any other content gives diagonal
  // stripes three pixels wide from (x / 3 + y) & 1.
  QImage img(w, h, QImage::Format_Mono);
  if (whiteFirst)
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  else
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  const QImage noise = MakePicture(w, h, content);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, content == "noise" ? qRed(noise.pixel(x, y)) & 1 : (x / 3 + y) & 1);
  return img;
}

}  // namespace

// ppmtopcx encodes each picture from PPM, then pcxtoppm and our reader both decode the encoder's
// output. The two decodes must agree within the case's Expect rule.
TEST(PcxCrossTool, DecodesNetpbmFilesLikePcxtoppm) {
  mqtest::TempFolder dir;
  struct Case {
    const char* name;
    QStringList options;
    int colours;  // 2, 16 or all
    Expect expect;
  } cases[] = {
      {"1-bit", {}, 2, Exact},
      {"1-bit x 4 planes", {}, 16, SixBitPlus3},
      {"8-bit", {"-8bit"}, 16, SixBit},
      {"24-bit", {"-24bit"}, 0, Exact},
  };
  // Widths 9, 101 and 129 are not multiples of eight, so one-bit rows end with unused bits.
  for (int w : {1, 9, 101, 129})
    for (const char* content : {"gradient", "noise"})
      for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.name).arg(w).arg(content).toStdString());
        // A colours value of 0 selects the full-colour picture; 2 and 16 give the palette pictures
        // the case names describe.
        const QImage src = c.colours == 2    ? Mono(w, 5, content)
                           : c.colours == 16 ? Sixteen(w, 5, content)
                                             : MakePicture(w, 5, content);
        const QString ppm = dir.file("in.ppm"), pcx = dir.file("t.pcx");
        ASSERT_TRUE(mqtest::WriteFile(ppm, ToPpm(src)));
        const mqtest::ProcessResult enc = mqtest::Run("/usr/bin/ppmtopcx", c.options + QStringList{ppm});
        ASSERT_EQ(enc.exitCode, 0) << enc.err.toStdString();
        ASSERT_TRUE(mqtest::WriteFile(pcx, enc.out));
        const mqtest::ProcessResult dec = mqtest::Run("/usr/bin/pcxtoppm", {pcx});
        ASSERT_EQ(dec.exitCode, 0) << dec.err.toStdString();
        // Our reader gets the same bytes pcxtoppm read, so a difference points at decoding and not
        // at the file.
        const QImage ours = Load(enc.out);
        const QString diff = Compare(ours, ParseNetpbm(dec.out), c.expect);
        EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
        // Two-colour files must load as one-bit pictures rather than being expanded.
        if (c.colours == 2) {
          EXPECT_EQ(ours.format(), QImage::Format_Mono);
        }
        // Sixteen-colour files, planar or 8-bit, load with a full 256-entry colour table.
        if (c.colours == 16) {
          EXPECT_EQ(ours.colorCount(), 256);
        }
      }
}

TEST(PcxCrossTool, DecodesPillowFilesLikePillow) {
  mqtest::TempFolder dir;
  const char* script = R"PY(
import sys, os
from PIL import Image
out = sys.argv[1]
man = open(os.path.join(out, 'manifest'), 'w')
for w in (1, 9, 101, 129):
    for content in ('gradient', 'noise'):
        im = Image.new('RGB', (w, 5))
        s = 12345 + w
        px = []
        for y in range(5):
            for x in range(w):
                s = (s * 1103515245 + 12345) & 0xFFFFFFFF
                px.append(((s >> 8) & 255, (s >> 16) & 255, (s >> 24) & 255) if content == 'noise'
                          else (x * 255 // max(w - 1, 1), y * 60, (x * 3 + y) & 255))
        im.putdata(px)
        for mode, rule in (('1', 'exact'), ('L', 'six'), ('P', 'six'), ('RGB', 'exact')):
            name = '%s_%s_%d' % (mode, content, w)
            path = os.path.join(out, name + '.pcx')
            im.convert(mode).save(path)
            try:
                ref = Image.open(path).convert('RGBA')
            except OSError:
                # Pillow writes its 24-bit file of width 1 cut short; no tool reads it.
                continue
            open(os.path.join(out, name + '.ref'), 'wb').write(b'%d %d\n' % ref.size + ref.tobytes())
            man.write('%s %s\n' % (name, rule))
)PY";
  // Pillow writes each file and its own RGBA decode. The manifest lists only the files it could
  // reopen, each with the comparison rule to use.
  const mqtest::ProcessResult r = mqtest::RunPython(script, {dir.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  int seen = 0;
  for (const QByteArray& line : mqtest::ReadFile(dir.file("manifest")).split('\n')) {
    const QList<QByteArray> f = line.split(' ');
    // Skips the empty piece after the manifest's final newline and any line that is not a name and
    // a rule.
    if (f.size() != 2) continue;
    ++seen;
    const QString name = QString::fromLatin1(f[0]);
    SCOPED_TRACE(name.toStdString());
    QImage ours;
    QString err;
    ASSERT_TRUE(mq::LoadPcxFile(dir.file(name + ".pcx"), ours, &err)) << err.toStdString();
    const QImage ref = ParseRgbaRef(mqtest::ReadFile(dir.file(name + ".ref")));
    // L and P files are compared under the six-bit rule; 1 and RGB files exactly.
    const QString diff = Compare(ours, ref, f[1] == "six" ? Expect(SixBit) : Exact);
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
  }
  // Guards against a script that reopened nothing, which would leave the loop empty and the test
  // passing.
  EXPECT_GT(seen, 0);
}

// Our writer saves each picture in each layout. pcxtoppm then decodes every file, Pillow decodes
// every file marked for it, and each decode is compared with the source picture.
TEST(PcxCrossTool, ToolsReadOurFiles) {
  mqtest::TempFolder dir;
  struct Case {
    const char* name;
    int layout;
    bool pillow;  // Pillow reads it too (not the 4-plane layout)
  } cases[] = {{"mono", 1, true},     {"monowhitefirst", 1, true}, {"planes4", 2, false},
               {"indexed8", 3, true}, {"rgb24", 4, true}};
  struct Made {
    QString file;
    QImage source;
    const Case* c;
  };
  std::vector<Made> made;
  QStringList forPillow;
  for (int w : {1, 9, 101, 129})
    for (const char* content : {"gradient", "noise"})
      for (const Case& c : cases) {
        // Layout 1 is one-bit, 2 four-plane sixteen-colour, 3 eight-bit indexed and 4 three-plane
        // RGB, as HeaderAndLayouts checks.
        QImage src = c.layout == 1   ? Mono(w, 5, content, QByteArray(c.name) == "monowhitefirst")
                     : c.layout == 2 ? Sixteen(w, 5, content)
                     : c.layout == 3 ? MakePicture(w, 5, content).convertToFormat(QImage::Format_Indexed8)
                                     : MakePicture(w, 5, content);
        // PcxLayoutFor picks 3 for the sixteen-colour picture, so layout 2 is reached only by
        // asking SavePcxFile for it.
        ASSERT_EQ(mq::PcxLayoutFor(src), c.layout == 2 ? 3 : c.layout);
        const QString pcx = dir.file(QStringLiteral("%1_%2_%3.pcx").arg(c.name).arg(content).arg(w));
        QString err;
        ASSERT_TRUE(mq::SavePcxFile(pcx, src, c.layout, &err)) << err.toStdString();
        // c points into cases, which outlives made, so the pointer stays valid for the checks
        // below.
        made.push_back({pcx, src, &c});
        if (c.pillow) forPillow << pcx;
      }
  // One Python run decodes every listed file and writes name + ".ref" beside each; a failure here
  // stops the test before any comparison.
  const mqtest::ProcessResult py = mqtest::RunPython(
      "import sys\nfrom PIL import Image\n"
      "for p in sys.argv[1:]:\n"
      "    im = Image.open(p).convert('RGBA')\n"
      "    open(p + '.ref', 'wb').write(b'%d %d\\n' % im.size + im.tobytes())\n",
      forPillow);
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  for (const Made& m : made) {
    SCOPED_TRACE(m.file.toStdString());
    // Palette layouts are compared under Palette6 because the written palette keeps six bits per
    // component. Layout 4 carries its colours in the pixel planes and must match exactly.
    const Expect expect = m.c->layout == 4 ? Expect(Exact) : Expect(Palette6);
    const mqtest::ProcessResult dec = mqtest::Run("/usr/bin/pcxtoppm", {m.file});
    ASSERT_EQ(dec.exitCode, 0) << dec.err.toStdString();
    QString diff = Compare(ParseNetpbm(dec.out), m.source, expect);
    EXPECT_TRUE(diff.isEmpty()) << "pcxtoppm: " << diff.toStdString();
    if (m.c->pillow) {
      diff = Compare(ParseRgbaRef(mqtest::ReadFile(m.file + ".ref")), m.source, expect);
      EXPECT_TRUE(diff.isEmpty()) << "Pillow: " << diff.toStdString();
    }
  }
}

// Each case gives one plane's bytes and the exact run-length bytes the encoder must produce. The
// table shows that lone bytes from 0x80 to 0xBF are written bare, while every other lone byte,
// even one below 0x80, gets a count byte of C1.
TEST(PcxWrite, EncodePcxLineBytes) {
  auto same = [](int n, int v) { return QByteArray(n, char(v)); };
  struct Case {
    const char* name;
    QByteArray plane;
    QByteArray coded;
  } cases[] = {
      {"single 41", Bytes({0x41}), Bytes({0xC1, 0x41})},
      {"single 90", Bytes({0x90}), Bytes({0x90})},
      {"single 80 and BF", Bytes({0x80, 0xBF}), Bytes({0x80, 0xBF})},
      {"single 00", Bytes({0x00}), Bytes({0xC1, 0x00})},
      {"single 7F", Bytes({0x7F}), Bytes({0xC1, 0x7F})},
      {"single C0", Bytes({0xC0}), Bytes({0xC1, 0xC0})},
      {"single FF", Bytes({0xFF}), Bytes({0xC1, 0xFF})},
      {"pair", Bytes({0x90, 0x90}), Bytes({0xC2, 0x90})},
      {"run of 63", same(63, 0x11), Bytes({0xFF, 0x11})},
      {"run of 64", same(64, 0x11), Bytes({0xFF, 0x11, 0xC1, 0x11})},
      {"run of 64 of 0xA0", same(64, 0xA0), Bytes({0xFF, 0xA0, 0xA0})},
      {"run of 100", same(100, 0x22), Bytes({0xFF, 0x22, 0xE5, 0x22})},
      {"run of 126", same(126, 0xD0), Bytes({0xFF, 0xD0, 0xFF, 0xD0})},
      {"mixed", Bytes({1, 1, 0x85, 0xC7, 0xC7, 0xC7, 2}), Bytes({0xC2, 1, 0x85, 0xC3, 0xC7, 0xC1, 2})},
  };
  // Runs split at 63, the largest count one byte holds. 100 equal bytes give FF then E5, since 63
  // + 37 = 100. A leftover single byte follows the lone-byte rule, so 64 of 0xA0 end in a bare A0
  // but 64 of 0x11 end in C1 11.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray out;
    mq::EncodePcxLine(reinterpret_cast<const uint8_t*>(c.plane.constData()), int(c.plane.size()), out);
    // Comparing hex strings shows both full byte sequences on failure.
    EXPECT_EQ(out.toHex(' ').toStdString(), c.coded.toHex(' ').toStdString());
  }
}

// Each layout is saved from a 9 x 4 picture and its header checked. It has version 5, encoding 1
// and bounds 0..8 and 0..3, then the width and height again in the next two words. The word at 68
// holds 1, and zeros fill the rest up to byte 128.
TEST(PcxWrite, HeaderAndLayouts) {
  struct Case {
    int layout;
    int bits, planes, bpl;
  } cases[] = {{1, 1, 1, 2}, {2, 1, 4, 2}, {3, 8, 1, 9}, {4, 8, 3, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    // Layouts 2 to 4 all start from the sixteen-colour picture, so an indexed source is accepted
    // for the RGB layout too.
    QImage src = c.layout == 1 ? Mono(9, 4, "gradient") : Sixteen(9, 4, "gradient");
    QByteArray out;
    ASSERT_TRUE(mq::SavePcxData(src, c.layout, out));
    const auto u16 = [&](int off) { return uint8_t(out[off]) | (uint8_t(out[off + 1]) << 8); };
    EXPECT_EQ(uint8_t(out[0]), 10);
    EXPECT_EQ(uint8_t(out[1]), 5);
    EXPECT_EQ(uint8_t(out[2]), 1);
    EXPECT_EQ(uint8_t(out[3]), c.bits);
    EXPECT_EQ(u16(4), 0);
    EXPECT_EQ(u16(6), 0);
    EXPECT_EQ(u16(8), 8);
    EXPECT_EQ(u16(10), 3);
    EXPECT_EQ(u16(12), 9);
    EXPECT_EQ(u16(14), 4);
    EXPECT_EQ(uint8_t(out[65]), c.planes);
    EXPECT_EQ(u16(66), c.bpl);
    EXPECT_EQ(u16(68), 1);
    EXPECT_EQ(out.mid(70, 58), QByteArray(58, '\0'));
    // All four layouts end with the marker byte 12 followed by a 768-byte palette.
    EXPECT_EQ(uint8_t(out[out.size() - 769]), 12);
  }
  // A row of 100 equal bytes in layout 3; palette components go through 6 bits.
  QImage img(100, 1, QImage::Format_Indexed8);
  QList<QRgb> table(256, 0);
  table[7] = qRgb(255, 130, 3);
  img.setColorTable(table);
  img.fill(7);
  QByteArray out;
  ASSERT_TRUE(mq::SavePcxData(img, 3, out));
  // Pixel data starts right after the 128-byte header. 100 bytes of index 7 give FF 07 then E5 07,
  // since 63 + 37 = 100.
  EXPECT_EQ(out.mid(128, 4), Bytes({0xFF, 7, 0xE5, 7}));
  // Entry 7 starts at byte 21 of the palette. In six bits, 255 goes to 63 and 3 to 0, and 130 goes
  // to 32, which scales back to 129.
  EXPECT_EQ(out.mid(out.size() - 768 + 21, 3), Bytes({255, 32 * 255 / 63, 0}));
  // The header's 16-colour palette carries the same entry, scaled the same way.
  EXPECT_EQ(out.mid(16 + 21, 3), Bytes({255, 32 * 255 / 63, 0}));
}

TEST(PcxRead, PaletteAndLayoutRules) {
  // The closing palette is the last 768 bytes whatever the marker holds.
  {
    QByteArray pal(768, '\0');
    pal[3 * 5 + 0] = char(200);
    pal[3 * 5 + 1] = char(101);
    pal[3 * 5 + 2] = char(3);
    // The trailer byte here is 0x33, not 12, yet the last 768 bytes are still read as the palette.
    const QImage img = Load(PcxHeader(5, 8, 2, 1, 1, 2) + Literal(Bytes({5, 0})) + Bytes({0x33}) + pal);
    ASSERT_EQ(img.format(), QImage::Format_Indexed8);
    EXPECT_EQ(img.colorCount(), 256);
    // Entry 5 was 200, 101, 3 and reads back as 200, 100, 0: the reader drops the two low bits of
    // each component without rescaling.
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, qRgb(200, 100, 0) & 0xFFFFFF);
  }
  // Three planes of width 101 with 102 bytes a line: 101 pixels, spare bytes dropped.
  {
    QByteArray row;
    for (int p = 0; p < 3; ++p) {
      // Each plane is 102 bytes, the last one 0xEE, which must never appear in a pixel.
      QByteArray plane(102, char(p * 50 + 10));
      plane[101] = char(0xEE);
      row += Literal(plane);
    }
    const QImage img = Load(PcxHeader(5, 8, 101, 2, 3, 102) + row + row);
    ASSERT_EQ(img.width(), 101);
    // Planes hold red, green and blue; p * 50 + 10 gives 10, 60 and 110, checked at the last pixel
    // of the second row.
    EXPECT_EQ(img.pixel(100, 1) & 0xFFFFFF, qRgb(10, 60, 110) & 0xFFFFFF);
  }
  // Version 2 palette bytes 0..3 give 6-bit 0, 21, 42, 63 (4v+3 in a planar file).
  {
    // Version 2 with two 1-bit planes and palette bytes 0, 1, 2 for entry 0. These become 6-bit 0,
    // 21 and 42, then 4v+3 gives 3, 87 and 171.
    const QImage img = Load(PcxHeader(2, 1, 1, 1, 2, 1, Bytes({0, 1, 2, 3, 0, 0})) + Literal(Bytes({0, 0})));
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, qRgb(3, 87, 171) & 0xFFFFFF);
    // Only plane 0 is set, giving index 1. Its bytes 3, 3, 3 become 6-bit 63, then 4 * 63 + 3 =
    // 255.
    const QImage img1 = Load(PcxHeader(2, 1, 1, 1, 2, 1, Bytes({0, 0, 0, 3, 3, 3})) + Literal(Bytes({0x80, 0})));
    EXPECT_EQ(img1.pixel(0, 0) & 0xFFFFFF, qRgb(255, 255, 255) & 0xFFFFFF);
  }
  // Version 3 takes entries 0 to 15 from the fixed table.
  {
    // Bits in planes 0 and 3 give index 1 + 8 = 9. The header's 0x55 bytes are ignored, so the
    // colour comes from the fixed table.
    const QImage img = Load(PcxHeader(3, 1, 1, 1, 4, 1, QByteArray(48, char(0x55))) + Literal(Bytes({0x80, 0, 0, 0x80})));
    EXPECT_EQ(img.pixelIndex(0, 0), 9);
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, qRgb(3, 3, 255) & 0xFFFFFF);
  }
  // Entry 16 of a planar file does not come from the previous file.
  {
    QByteArray pal(768, char(0xFC));
    // This load leaves a palette of 0xFC bytes behind for the next load to ignore.
    Load(PcxHeader(5, 8, 1, 1, 1, 1) + Literal(Bytes({16})) + Bytes({12}) + pal);
    // Only plane 4 is set, so the index is 16, beyond the header's 16 entries. It reads as 3, 3, 3
    // rather than anything from the 0xFC palette.
    const QImage img = Load(PcxHeader(5, 1, 1, 1, 5, 1) + Literal(Bytes({0, 0, 0, 0, 0x80})));
    EXPECT_EQ(img.pixelIndex(0, 0), 16);
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, qRgb(3, 3, 3) & 0xFFFFFF);
  }
  // A run that reaches past the line is cut; the next line starts with the next byte.
  {
    QByteArray pal(768, '\0');
    for (int i = 0; i < 256; ++i) pal[3 * i] = char(i);
    // C5 40 is a run of five 0x40 against a line of two bytes, so the three extra copies are
    // dropped. 0x44 and 0x48, both below C0, are then read as single bytes for the second line.
    const QImage img = Load(PcxHeader(5, 8, 2, 2, 1, 2) + Bytes({0xC5, 0x40, 0x44, 0x48}) + Bytes({12}) + pal);
    EXPECT_EQ(img.pixelIndex(0, 0), 0x40);
    EXPECT_EQ(img.pixelIndex(1, 0), 0x40);
    EXPECT_EQ(img.pixelIndex(0, 1), 0x44);
    EXPECT_EQ(img.pixelIndex(1, 1), 0x48);
  }
  // Planar rows longer than the picture: the pixels of the spare bits are not copied.
  {
    // Width 3 with four bytes a plane. Pixel 0 takes bit 7 of A0 and of 60, which is 1 and 0,
    // giving index 1. Pixel 1 takes 0 and 1, giving 2, and pixel 2 takes 1 and 1, giving 3.
    const QImage img = Load(PcxHeader(5, 1, 3, 1, 2, 4) + Literal(Bytes({0xA0, 0xFF, 0xFF, 0xFF, 0x60, 0, 0, 0})));
    EXPECT_EQ(img.width(), 3);
    EXPECT_EQ(img.pixelIndex(0, 0), 1);
    EXPECT_EQ(img.pixelIndex(1, 0), 2);
    EXPECT_EQ(img.pixelIndex(2, 0), 3);
  }
  // Depths the reader does not decode give a black picture of the header's size.
  for (int bits : {4, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    // The reader reports success for these depths, and the 0x77 data bytes leave no mark on the
    // picture.
    const QImage img = Load(PcxHeader(5, bits, 4, 3, 1, 4) + QByteArray(40, char(0x77)));
    EXPECT_EQ(img.size(), QSize(4, 3));
    EXPECT_EQ(img.pixel(3, 2), qRgb(0, 0, 0));
  }
}

// Each refused file leaves the green 2 x 2 bitmap untouched. The message is both returned and kept
// as PcxLastError, one text for a bad first byte or no data, another for a depth of 0 or 2 bits.
TEST(PcxRead, RefusedHeadersLeaveTheBitmap) {
  struct Case {
    const char* name;
    QByteArray file;
    QString message;
  } cases[] = {
      {"not 10", QByteArray(200, char(11)), "Not a PCX file, or header read error."},
      {"empty", QByteArray(), "Not a PCX file, or header read error."},
      {"2 bits", PcxHeader(5, 2, 4, 4, 1, 4) + QByteArray(50, '\0'), "Not a valid PCX file!"},
      {"0 bits", PcxHeader(5, 0, 4, 4, 1, 4), "Not a valid PCX file!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage keep(2, 2, QImage::Format_RGB32);
    keep.fill(Qt::green);
    QString err;
    EXPECT_FALSE(mq::LoadPcxData(c.file, keep, &err));
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(mq::PcxLastError(), c.message);
    EXPECT_EQ(keep.size(), QSize(2, 2));
    EXPECT_EQ(keep.pixel(1, 1), qRgb(0, 255, 0));
  }
  QImage img;
  // A 24-bit header with no pixel data still loads, and a successful load clears the last error
  // message.
  EXPECT_TRUE(mq::LoadPcxData(PcxHeader(5, 24, 1, 1, 1, 3), img));
  EXPECT_EQ(mq::PcxLastError(), QString());
  QString err;
  // A missing file is refused with some message, whose text is not fixed here.
  EXPECT_FALSE(mq::LoadPcxFile("/nonexistent/x.pcx", img, &err));
  EXPECT_FALSE(err.isEmpty());
}
