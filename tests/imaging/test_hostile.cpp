// Damaged and hostile files: every codec must refuse or decode them without
// touching memory outside its buffers (run in the sanitizer build too).
#include "ImagingTestUtil.h"

#include "imaging/Pcx_unit.h"
#include "imaging/PlatformGraphics.h"
#include "imaging/TargaImage.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace imgtest;

namespace {

QByteArray Bytes(std::initializer_list<int> v) {
  QByteArray b;
  for (int x : v) b.append(char(x));
  return b;
}

QByteArray TgaHeader(int type, int depth, int w, int h, int desc = 0, int cmapType = 0, int mapLen = 0,
                     int mapBits = 0) {
  QByteArray b(18, '\0');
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

QByteArray PcxHeader(int bits, int xmin, int ymin, int xmax, int ymax, int planes, int bpl) {
  QByteArray b(128, '\0');
  b[0] = 10;
  b[1] = 5;
  b[2] = 1;
  b[3] = char(bits);
  auto put = [&](int off, int v) {
    b[off] = char(v & 255);
    b[off + 1] = char((v >> 8) & 255);
  };
  put(4, xmin);
  put(6, ymin);
  put(8, xmax);
  put(10, ymax);
  b[65] = char(planes);
  put(66, bpl);
  return b;
}

QByteArray Mutate(const QByteArray& in, quint32 seed) {
  QByteArray b = in;
  const QByteArray r = mqtest::RandomBytes(64, seed * 2654435761u).right(16);
  for (int i = 0; i + 3 < r.size(); i += 4) {
    const int pos = (uint8_t(r[i]) | (uint8_t(r[i + 1]) << 8)) % b.size();
    b[pos] = r[i + 2];
  }
  if (uint8_t(r[15]) < 40) b.truncate(b.size() * uint8_t(r[14]) / 256);
  return b;
}

// Valid files of every kind the TGA reader decodes.
std::vector<QByteArray> TgaSamples() {
  std::vector<QByteArray> s;
  const QImage pic = MakePicture(13, 6, "noise");
  for (int kind : {2, 5})
    for (int pk : {1, 2, 3}) {
      mq::TTarga t;
      t.SetImageWithAlpha(pic);
      t.ImageKind = uint8_t(kind);
      t.PixelKind = uint8_t(pk);
      QByteArray out;
      t.SaveToData(out, nullptr);
      s.push_back(out);
    }
  QByteArray map;
  for (int i = 0; i < 4; ++i) map += Bytes({i, i, i});
  s.push_back(TgaHeader(1, 8, 3, 2, 0, 1, 4, 24) + map + Bytes({0, 1, 2, 3, 2, 1}));
  s.push_back(TgaHeader(9, 8, 3, 2, 0x20, 1, 4, 24) + map + Bytes({0x82, 1, 0x02, 1, 2, 3}));
  s.push_back(TgaHeader(11, 16, 4, 2) + Bytes({0x83, 9, 9, 0x03, 1, 1, 2, 2, 3, 3, 4, 4}));
  s.push_back(TgaHeader(10, 32, 2, 2) + Bytes({0x83, 1, 2, 3, 4}));
  return s;
}

std::vector<QByteArray> PcxSamples() {
  std::vector<QByteArray> s;
  const QImage pic = MakePicture(13, 6, "noise");
  const QImage mono = pic.convertToFormat(QImage::Format_Mono);
  const QImage idx = pic.convertToFormat(QImage::Format_Indexed8);
  for (int layout = 1; layout <= 4; ++layout) {
    QByteArray out;
    mq::SavePcxData(layout == 1 ? mono : layout == 4 ? pic : idx, layout, out);
    s.push_back(out);
  }
  return s;
}

}  // namespace

TEST(HostileTga, HeadersAndPackets) {
  struct Case {
    const char* name;
    QByteArray file;
    bool loads;
    QSize size;
  } cases[] = {
      {"65535 x 65535", TgaHeader(2, 24, 65535, 65535) + QByteArray(100, '\x11'), false, {}},
      {"16384 x 16385", TgaHeader(2, 24, 16384, 16385), false, {}},
      {"header cut short", TgaHeader(2, 24, 4, 4).left(17), false, {}},
      {"nothing after the header", TgaHeader(2, 24, 40, 30), true, {40, 30}},
      {"ID longer than the file", [] { QByteArray h = TgaHeader(2, 24, 2, 2); h[0] = char(255); return h + "x"; }(),
       true, {2, 2}},
      {"map of 2000 cut short", TgaHeader(1, 8, 2, 2, 0, 1, 2000, 32) + QByteArray(4001, '\x22'), true, {2, 2}},
      {"map of 65535 entries", TgaHeader(1, 8, 2, 2, 0, 1, 65535, 24) + QByteArray(300, '\x22'), true, {2, 2}},
      {"raw packet past the row data", TgaHeader(10, 24, 1, 3) + Bytes({0x7F, 1, 2, 3}), true, {1, 3}},
      {"run header at the end", TgaHeader(10, 32, 3, 1) + Bytes({0x80}), true, {3, 1}},
      {"grey at 64 bits", TgaHeader(11, 64, 3, 3) + QByteArray(80, '\x81'), true, {3, 3}},
      {"grey at 1 bit", TgaHeader(3, 1, 9, 2) + QByteArray(80, '\x81'), true, {9, 2}},
      // Sizes the data cannot fill even at the best packing are refused.
      {"16384 x 16384, header only", TgaHeader(2, 24, 16384, 16384), false, {}},
      {"16384 x 16384 run-length, 1 KB", TgaHeader(10, 24, 16384, 16384) + QByteArray(1024, '\xFF'), false, {}},
      {"4096 x 4096 of a depth not decoded", TgaHeader(2, 8, 4096, 4096) + QByteArray(4096, 0), false, {}},
      {"2048 x 2048, header only", TgaHeader(2, 24, 2048, 2048), false, {}},
      {"256 x 256, header only (small enough)", TgaHeader(2, 24, 256, 256), true, {256, 256}},
      {"4096 x 2048 run-length, one run a 128 pixels", TgaHeader(10, 24, 4096, 2048) + QByteArray(2048 * 32 * 4, '\xFF'),
       true, {4096, 2048}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mq::TTarga t;
    QString err;
    EXPECT_EQ(t.LoadFromData(c.file, &err), c.loads) << err.toStdString();
    if (c.loads) {
      EXPECT_EQ(t.ToImage().size(), c.size);
    } else {
      EXPECT_FALSE(err.isEmpty());
    }
  }
  // Missing rows stay black: one stored row of three (bottom-up) fills the bottom.
  mq::TTarga t;
  ASSERT_TRUE(t.LoadFromData(TgaHeader(2, 24, 1, 3) + Bytes({9, 9, 9, 8}), nullptr));
  EXPECT_EQ(t.ToImage().pixel(0, 2) & 0xFFFFFF, 0x090909u);
  EXPECT_EQ(t.ToImage().pixel(0, 1) & 0xFFFFFF, 0u);
  // A packet that asks for more than the row's data ends the data.
  ASSERT_TRUE(t.LoadFromData(TgaHeader(10, 24, 1, 2, 0x20) + Bytes({0x80, 5, 5, 5, 0x7F}) + QByteArray(384, 7),
                             nullptr));
  EXPECT_EQ(t.ToImage().pixel(0, 0) & 0xFFFFFF, 0x050505u);
  EXPECT_EQ(t.ToImage().pixel(0, 1) & 0xFFFFFF, 0u);
}

TEST(HostileTga, EveryCutAndMutation) {
  quint32 seed = 1;
  for (const QByteArray& file : TgaSamples()) {
    for (int n = 0; n <= file.size(); ++n) {
      mq::TTarga t;
      QString err;
      EXPECT_EQ(t.LoadFromData(file.left(n), &err), n >= 18) << n;
    }
    for (int i = 0; i < 400; ++i) {
      const QByteArray m = Mutate(file, seed++);
      // Big pictures cost time, not coverage: the header cases above have them.
      if (m.size() >= 16 && (uint8_t(m[13]) | uint8_t(m[15])) > 0x10) continue;
      mq::TTarga t;
      t.LoadFromData(m, nullptr);
      QByteArray out;
      t.SaveToData(out, nullptr);
    }
  }
}

TEST(HostilePcx, Headers) {
  struct Case {
    const char* name;
    QByteArray file;
    bool loads;
    QSize size;
  } cases[] = {
      {"65535 x 65535", PcxHeader(8, 0, 0, 65534, 65534, 1, 65535) + QByteArray(900, '\0'), false, {}},
      {"65536 x 65536", PcxHeader(24, 0, 0, 65535, 65535, 1, 1), false, {}},
      {"16 planes", PcxHeader(1, 0, 0, 7, 7, 16, 1) + QByteArray(900, '\0'), false, {}},
      {"9 planes", PcxHeader(8, 0, 0, 7, 7, 9, 8) + QByteArray(900, '\0'), false, {}},
      {"xmax below xmin", PcxHeader(8, 10, 0, 9, 5, 1, 8) + QByteArray(900, '\0'), false, {}},
      {"ymax below ymin", PcxHeader(8, 0, 10, 5, 9, 1, 8) + QByteArray(900, '\0'), false, {}},
      {"8-bit shorter than its palette", PcxHeader(8, 0, 0, 1, 1, 1, 2) + Bytes({1, 2, 3, 4}), false, {}},
      {"8 planes of 65535 bytes", PcxHeader(8, 0, 0, 3, 3, 8, 65535) + QByteArray(900, '\xC1'), true, {4, 4}},
      {"planar 1-bit, 65535 bytes a line", PcxHeader(1, 0, 0, 3, 3, 8, 65535) + QByteArray(900, '\xFF'), true, {4, 4}},
      {"bytes a line below the width", PcxHeader(8, 0, 0, 99, 2, 3, 1) + QByteArray(900, '\x42'), true, {100, 3}},
      {"1-bit, no bytes a line", PcxHeader(1, 0, 0, 99, 2, 1, 0) + QByteArray(10, '\x42'), true, {100, 3}},
      {"no planes", PcxHeader(8, 0, 0, 9, 2, 0, 10) + QByteArray(900, '\x42'), true, {10, 3}},
      {"header only", PcxHeader(1, 0, 0, 31, 31, 4, 4), true, {32, 32}},
      {"header cut short", PcxHeader(1, 0, 0, 31, 31, 4, 4).left(9), true, {32, 1}},
      {"origin offset", PcxHeader(8, 65530, 65530, 65535, 65535, 1, 6) + QByteArray(900, '\0'), true, {6, 6}},
      {"16384 x 16384, header only", PcxHeader(8, 0, 0, 16383, 16383, 3, 16384), false, {}},
      {"1-bit 8192 x 8192, 2 KB", PcxHeader(1, 0, 0, 8191, 8191, 1, 1024) + QByteArray(2048, '\xFF'), false, {}},
      {"24-bit 4096 x 4096 (never decoded)", PcxHeader(24, 0, 0, 4095, 4095, 1, 4096) + QByteArray(900, 0), false, {}},
      {"2048 x 2048, header only", PcxHeader(8, 0, 0, 2047, 2047, 3, 2048), false, {}},
      {"256 x 256, header only (small enough)", PcxHeader(8, 0, 0, 255, 255, 3, 256), true, {256, 256}},
      {"3000 x 3000 of long runs", PcxHeader(8, 0, 0, 2999, 2999, 1, 3000) + QByteArray(3000 * 96 + 769, '\xFF'),
       true, {3000, 3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage img;
    QString err;
    EXPECT_EQ(mq::LoadPcxData(c.file, img, &err), c.loads) << err.toStdString();
    if (c.loads) {
      EXPECT_EQ(img.size(), c.size);
    } else {
      EXPECT_TRUE(img.isNull());
    }
  }
}

TEST(HostilePcx, EveryCutAndMutation) {
  quint32 seed = 7;
  for (const QByteArray& file : PcxSamples()) {
    for (int n = 0; n <= file.size(); n += (n < 200 ? 1 : 37)) {
      QImage img;
      mq::LoadPcxData(file.left(n), img, nullptr);
    }
    for (int i = 0; i < 400; ++i) {
      const QByteArray m = Mutate(file, seed++);
      if (m.size() >= 12 && (uint8_t(m[9]) | uint8_t(m[11])) > 0x10) continue;
      QImage img;
      if (mq::LoadPcxData(m, img, nullptr)) {
        QByteArray out;
        mq::SavePcxData(img, mq::PcxLayoutFor(img), out);
      }
    }
  }
}

// The developer command as a player would meet such a file: refused with the
// reason, without taking the memory the header asks for.
TEST(HostileHeaders, RefusedWithLittleMemory) {
  mqtest::TempFolder dir;
  const QString tga = dir.file("big.tga"), pcx = dir.file("big.pcx");
  ASSERT_TRUE(mqtest::WriteFile(tga, TgaHeader(2, 24, 16384, 16384)));
  ASSERT_TRUE(mqtest::WriteFile(pcx, PcxHeader(8, 0, 0, 16383, 16383, 3, 16384)));
  for (const QString& file : {tga, pcx}) {
    SCOPED_TRACE(file.toStdString());
    const mqtest::ProcessResult r = mqtest::RunPython(
        "import resource, subprocess, sys\n"
        "p = subprocess.run(sys.argv[1:], capture_output=True)\n"
        "kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss\n"
        "print(p.returncode, kb)\n"
        "sys.stdout.write(p.stderr.decode())\n",
        {MqTool(), "image", "decode", file, dir.file("out.pam")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    const QList<QByteArray> first = lines.value(0).split(' ');
    ASSERT_EQ(first.size(), 2) << r.out.toStdString();
    EXPECT_EQ(first[0], "1");
    EXPECT_LT(first[1].toLongLong(), 50 * 1024) << "kB used";
    EXPECT_TRUE(r.out.contains("header declares 16384 x 16384 pixels, more than its data can fill"))
        << r.out.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(dir.file("out.pam")));
}

TEST(HostileJpeg, CutsAndMutations) {
  QByteArray file;
  ASSERT_TRUE(mq::EncodeJpeg(MakePicture(33, 17, "noise"), 90, file, nullptr));
  for (int n = 0; n < file.size(); n += 13) {
    QImage img;
    QString err;
    mq::DecodeJpeg(file.left(n), img, &err);
  }
  for (quint32 seed = 1; seed < 300; ++seed) {
    QImage img;
    mq::DecodeJpeg(Mutate(file, seed), img, nullptr);
  }
  // A frame header of 65500 x 65500 is refused before any row is made.
  QByteArray big = file;
  const qsizetype sof = big.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  big[sof + 5] = char(0xFF);
  big[sof + 6] = char(0xDC);
  big[sof + 7] = char(0xFF);
  big[sof + 8] = char(0xDC);
  QImage img;
  QString err;
  EXPECT_FALSE(mq::DecodeJpeg(big, img, &err));
  EXPECT_TRUE(err.contains("too large")) << err.toStdString();
}
