// Damaged and hostile files: every codec must refuse or decode them without
// touching memory outside its buffers (run in the sanitizer build too).
#include "ImagingTestUtil.h"

#include "imaging/Pcx_unit.h"
#include "imaging/PlatformGraphics.h"
#include "imaging/TargaImage.h"
#include "imaging/uPictureConvert.h"
#include "platform/Dialogs.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>

#include <gtest/gtest.h>

#include <functional>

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
// reason, without taking the memory the header asks for (244 MB; the command
// itself takes over 50 MB in the sanitizer build).
TEST(HostileHeaders, RefusedWithLittleMemory) {
  mqtest::TempFolder dir;
  const QString tga = dir.file("big.tga"), pcx = dir.file("big.pcx");
  // Within the allocation limit, so that the data's bound is what refuses them.
  ASSERT_TRUE(mqtest::WriteFile(tga, TgaHeader(2, 24, 8000, 8000)));
  ASSERT_TRUE(mqtest::WriteFile(pcx, PcxHeader(8, 0, 0, 7999, 7999, 3, 8000)));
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
    EXPECT_LT(first[1].toLongLong(), 100 * 1024) << "kB used";
    EXPECT_TRUE(r.out.contains("header declares 8000 x 8000 pixels, more than its data can fill"))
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

// ---------------------------------------------------------------- the allocation limit

namespace {

// Sets the allocation limit of Qt's image readers for one test and puts the
// old one back.
class ScopedAllocationLimit {
 public:
  explicit ScopedAllocationLimit(int mb) : old_(QImageReader::allocationLimit()) { QImageReader::setAllocationLimit(mb); }
  ~ScopedAllocationLimit() { QImageReader::setAllocationLimit(old_); }

 private:
  int old_;
};

// The environment's setting wins over the program's: these tests set their own.
bool LimitSetByEnvironment() { return qEnvironmentVariableIsSet("QT_IMAGEIO_MAXALLOC"); }

// python3 -c CLAIMS FOLDER: header-only files of the Qt formats and of TIFF,
// each claiming a 16000 x 16000 picture.
const char* const kClaims = R"PY(
import sys, struct, zlib, os
d = sys.argv[1]
W = H = 16000
def chunk(t, b): return struct.pack('>I', len(b)) + t + b + struct.pack('>I', zlib.crc32(t + b) & 0xffffffff)
open(os.path.join(d, 'claim.png'), 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0))
    + chunk(b'IDAT', zlib.compress(b'\0' * 100)) + chunk(b'IEND', b''))
open(os.path.join(d, 'claim.bmp'), 'wb').write(b'BM' + struct.pack('<IHHI', 54 + 100, 0, 0, 54)
    + struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, 0, 2835, 2835, 0, 0) + b'\0' * 100)
open(os.path.join(d, 'claim.gif'), 'wb').write(b'GIF89a' + struct.pack('<HHBBB', W, H, 0x80, 0, 0) + b'\0\0\0\xff\xff\xff'
    + b',' + struct.pack('<HHHHB', 0, 0, W, H, 0) + b'\x02\x02\x4c\x01\x00;')
es = [(256, 4, 1, W), (257, 4, 1, H), (258, 3, 1, 1), (259, 3, 1, 1), (262, 3, 1, 1), (273, 4, 1, 128),
      (277, 3, 1, 1), (278, 4, 1, H), (279, 4, 1, 100)]
ifd = struct.pack('<H', len(es)) + b''.join(struct.pack('<HHII', *e) for e in es) + b'\0' * 4
tif = b'II*\0' + struct.pack('<I', 8) + ifd
open(os.path.join(d, 'claim.tif'), 'wb').write(tif + b'\0' * (128 - len(tif)) + b'\0' * 100)
)PY";

// python3 -c REAL FOLDER: pictures of 800 x 800 that only Pillow writes here:
// an 8-bit LZW TIFF and grey JPEG files, baseline and progressive.
const char* const kReal = R"PY(
import sys, os
from PIL import Image
d = sys.argv[1]
im = Image.linear_gradient('L').resize((800, 800))
im.save(os.path.join(d, 'real.tif'), compression='tiff_lzw')
im.save(os.path.join(d, 'baseline.jpg'), quality=90)
im.save(os.path.join(d, 'progressive.jpg'), quality=90, progressive=True)
im.convert('RGB').save(os.path.join(d, 'progressive444.jpg'), quality=90, progressive=True, subsampling=0)
)PY";

// python3 -c SCANS OUT WIDTH HEIGHT SCANS: a progressive JPEG of a flat
// picture written by Pillow, its last scan (a few bytes) repeated until the
// file holds SCANS scans.
const char* const kScans = R"PY(
import sys, io
from PIL import Image
out, w, h, scans = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
b = io.BytesIO()
Image.new('RGB', (w, h), (120, 130, 140)).save(b, 'JPEG', quality=90, progressive=True)
d = b.getvalue()
have = d.count(b'\xff\xda')
last = d.rindex(b'\xff\xda')
assert scans >= have and d.endswith(b'\xff\xd9')
open(out, 'wb').write(d[:-2] + d[last:-2] * (scans - have) + b'\xff\xd9')
)PY";

QString NeedText(int width, int height) { return QStringLiteral("The picture is too large (%1 x %2 pixels need ").arg(width).arg(height); }

}  // namespace

// Our rule is Qt's: a bitmap is refused when its bytes pass the limit's
// megabytes, as Qt's own readers refuse it.
TEST(AllocationLimit, AgreesWithQtsReaders) {
  if (LimitSetByEnvironment()) GTEST_SKIP() << "QT_IMAGEIO_MAXALLOC is set";
  // The programs' default, for Qt's readers too.
  EXPECT_EQ(QImageReader::allocationLimit(), 256);
  EXPECT_EQ(mq::PictureAllocationLimitMB(), 256);
  const ScopedAllocationLimit limit(2);
  EXPECT_EQ(mq::PictureAllocationLimitMB(), 2);
  // 2 MB is 512 x 1024 32-bit pixels.
  for (const QSize size : {QSize(512, 1024), QSize(512, 1025), QSize(1024, 767), QSize(1024, 768), QSize(1024, 769),
                           QSize(1, 786432), QSize(786433, 1)}) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
    QImage qt;
    const bool qtTakes = QImageIOHandler::allocateImage(size, QImage::Format_RGB32, &qt);
    QString err;
    EXPECT_EQ(mq::PictureFitsAllocationLimit(size.width(), size.height(), 0, &err), qtTakes) << err.toStdString();
    if (!qtTakes) {
      EXPECT_TRUE(err.startsWith(NeedText(size.width(), size.height()))) << err.toStdString();
    }
  }
  QString err;
  EXPECT_FALSE(mq::PictureFitsAllocationLimit(1024, 768, 0, &err));
  EXPECT_EQ(err, "The picture is too large (1024 x 768 pixels need 3 MB, more than the 2 MB allowed)");
  EXPECT_FALSE(mq::PictureFitsAllocationLimit(1024, 769, 0, &err));
  EXPECT_EQ(err, "The picture is too large (1024 x 769 pixels need 4 MB, more than the 2 MB allowed)");
  // A reader's own buffers count with the bitmap.
  EXPECT_TRUE(mq::PictureFitsAllocationLimit(512, 512, 1 << 20, nullptr));
  EXPECT_FALSE(mq::PictureFitsAllocationLimit(512, 512, (1 << 20) + 1, nullptr));
  // No limit at all still keeps the ceiling of 2^28 pixels.
  const ScopedAllocationLimit none(0);
  EXPECT_TRUE(mq::PictureFitsAllocationLimit(16384, 16384, 0, nullptr));
  EXPECT_FALSE(mq::PictureFitsAllocationLimit(16384, 16385, 0, &err));
  EXPECT_EQ(err, "The picture is too large (16384 x 16385 pixels need 1025 MB, more than the 1024 MB allowed)");
  EXPECT_FALSE(mq::PictureFitsAllocationLimit(4294967295LL, 4294967295LL, 4294967295LL, &err));
  EXPECT_TRUE(err.startsWith("The picture is too large (4294967295 x 4294967295 pixels need ")) << err.toStdString();
}

// Every reader, met with a header that claims a picture far above the
// default limit, refuses it with the size before allocating for it: the
// developer command decodes each file in a child whose peak memory is taken.
TEST(AllocationLimit, EveryReaderRefusesAClaimCheaply) {
  if (LimitSetByEnvironment()) GTEST_SKIP() << "QT_IMAGEIO_MAXALLOC is set";
  mqtest::TempFolder dir;
  ASSERT_EQ(mqtest::RunPython(kClaims, {dir.path()}).exitCode, 0);
  QByteArray jpeg;
  ASSERT_TRUE(mq::EncodeJpeg(MakePicture(33, 17, "noise"), 90, jpeg, nullptr));
  const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  for (int at : {5, 7}) {
    jpeg[sof + at] = char(16000 >> 8);
    jpeg[sof + at + 1] = char(16000 & 255);
  }
  ASSERT_TRUE(mqtest::WriteFile(dir.file("claim.jpg"), jpeg));
  ASSERT_TRUE(mqtest::WriteFile(dir.file("claim.tga"), TgaHeader(2, 24, 16000, 16000) + QByteArray(100, 0)));
  ASSERT_TRUE(mqtest::WriteFile(dir.file("alpha.tga"), TgaHeader(2, 32, 16000, 16000) + QByteArray(100, 0)));
  ASSERT_TRUE(mqtest::WriteFile(dir.file("claim.pcx"), PcxHeader(8, 0, 0, 15999, 15999, 1, 16000) + QByteArray(900, 0)));
  ASSERT_TRUE(mqtest::WriteFile(dir.file("claim.wbmp"), Bytes({0, 0, 0xFD, 0x00, 0xFD, 0x00}) + QByteArray(100, 0)));
  ASSERT_TRUE(mqtest::WriteFile(dir.file("claim.pgm"), "P5\n16000 16000\n255\n" + QByteArray(100, 0)));
  struct Case {
    const char* file;
    int needMB;  // the bitmap's 977 MB and what the reader builds beside it
  } cases[] = {
      {"claim.png", 977}, {"claim.bmp", 977}, {"claim.gif", 977}, {"claim.jpg", 977},
      {"claim.tga", 977}, {"alpha.tga", 1954},  // the alpha bitmap
      {"claim.pcx", 1221},                      // the 8-bit bitmap
      {"claim.wbmp", 1008},                     // the 1-bit bitmap
      {"claim.tif", 1008},                      // the 1-bit strip
      {"claim.pgm", 977},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const mqtest::ProcessResult r = mqtest::RunPython(
        "import resource, subprocess, sys\n"
        "p = subprocess.run(sys.argv[1:], capture_output=True)\n"
        "kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss\n"
        "print(p.returncode, kb)\n"
        "sys.stdout.write(p.stderr.decode())\n",
        {MqTool(), "image", "decode", dir.file(c.file), dir.file("out.pam")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    const QList<QByteArray> first = lines.value(0).split(' ');
    ASSERT_EQ(first.size(), 2) << r.out.toStdString();
    EXPECT_EQ(first[0], "1");
    EXPECT_LT(first[1].toLongLong(), 100 * 1024) << "kB used";
    const QString want = NeedText(16000, 16000) + QStringLiteral("%1 MB, more than the 256 MB allowed)").arg(c.needMB);
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(want)) << r.out.toStdString() << "\nwanted: " << want.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file("out.pam")));
  }
}

// Real pictures of every reader, under a limit lowered by the program: each
// is refused with its size at 1 MB and opens at 8 MB. A progressive JPEG
// also needs its coefficient buffers, which a baseline one does not.
TEST(AllocationLimit, EveryReaderHoldsToTheProgramsLimit) {
  if (LimitSetByEnvironment()) GTEST_SKIP() << "QT_IMAGEIO_MAXALLOC is set";
  mq::ScopedFakeDialogs dialogs;
  mq::RegisterPictureFormats();
  mqtest::TempFolder dir;
  const QImage picture = MakePicture(800, 800, "gradient").convertToFormat(QImage::Format_RGB32);
  QStringList files;
  for (const char* ext : {"bmp", "png", "gif", "jpg", "pcx", "wbmp", "wmf", "emf", "dib"}) {
    const QString f = dir.file(QStringLiteral("a.%1").arg(QLatin1String(ext)));
    ASSERT_NO_THROW(mq::SaveGraphicAs(f, picture)) << ext;
    files << f;
  }
  mq::TTarga tga;
  tga.SetImageWithAlpha(picture.convertToFormat(QImage::Format_ARGB32));
  tga.ImageKind = 2;
  tga.PixelKind = 3;  // 32 bits: the alpha bitmap is made too
  ASSERT_TRUE(tga.SaveToFile(dir.file("a.tga"), nullptr));
  files << dir.file("a.tga");
  QByteArray pgm = "P5\n800 800\n255\n";
  pgm += QByteArray(800 * 800, char(90));
  ASSERT_TRUE(mqtest::WriteFile(dir.file("a.pgm"), pgm));
  files << dir.file("a.pgm");
  const mqtest::ProcessResult made = mqtest::RunPython(kReal, {dir.path()});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  files << dir.file("real.tif") << dir.file("baseline.jpg") << dir.file("progressive.jpg")
        << dir.file("progressive444.jpg");
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    {
      const ScopedAllocationLimit limit(1);
      QString err;
      EXPECT_TRUE(mq::LoadPictureByExtension(f, &err).isNull());
      EXPECT_TRUE(err.startsWith(NeedText(800, 800)) && err.endsWith("more than the 1 MB allowed)")) << err.toStdString();
    }
    const ScopedAllocationLimit limit(8);
    QString err;
    EXPECT_EQ(mq::LoadPictureByExtension(f, &err).size(), QSize(800, 800)) << err.toStdString();
  }
  {
    // The limit counts the bitmap (2.4 MB): a progressive file's coefficient
    // buffers (1.2 MB for one component) are the decoder's working memory,
    // bounded on their own. Three full components need 3.7 MB of them.
    const ScopedAllocationLimit limit(3);
    QString err;
    EXPECT_EQ(mq::LoadPictureByExtension(dir.file("baseline.jpg"), &err).size(), QSize(800, 800)) << err.toStdString();
    EXPECT_EQ(mq::LoadPictureByExtension(dir.file("progressive.jpg"), &err).size(), QSize(800, 800)) << err.toStdString();
    EXPECT_TRUE(mq::LoadPictureByExtension(dir.file("progressive444.jpg"), &err).isNull());
    EXPECT_EQ(err, "The JPEG picture needs too much memory to decode (800 x 800 pixels in several scans need 4 MB "
                   "beside the bitmap, more than the 3 MB allowed)");
  }
  {
    // A decode scaled for a thumbnail counts the bitmap it makes.
    const ScopedAllocationLimit limit(1);
    QImage small;
    QString err;
    EXPECT_TRUE(mq::DecodeJpegAtLeast(mqtest::ReadFile(dir.file("baseline.jpg")), QSize(100, 100), small, nullptr, &err))
        << err.toStdString();
    EXPECT_EQ(small.size(), QSize(100, 100));
  }
  mq::PictureRegistry::Instance().Reset();
}

// A camera's picture of 50 MP written progressively: its bitmap (190 MB)
// is within the default limit, and so it opens, as it does in Qt's reader.
TEST(AllocationLimit, FiftyMegapixelProgressiveJpegOpensAtTheDefaultLimit) {
  if (LimitSetByEnvironment()) GTEST_SKIP() << "QT_IMAGEIO_MAXALLOC is set";
  mq::ScopedFakeDialogs dialogs;
  mq::RegisterPictureFormats();
  mqtest::TempFolder dir;
  const QString file = dir.file("camera.jpg");
  const mqtest::ProcessResult made = mqtest::RunPython(
      "import sys\nfrom PIL import Image\n"
      "Image.linear_gradient('L').resize((8660, 5773)).convert('RGB').save(sys.argv[1], quality=90, progressive=True)\n",
      {file});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  QString err;
  const QImage img = mq::LoadPictureByExtension(file, &err);
  ASSERT_EQ(img.size(), QSize(8660, 5773)) << err.toStdString();
  // Pillow's gradient runs from black at the top to white at the bottom.
  for (const int y : {0, 2886, 5772}) {
    SCOPED_TRACE(y);
    const int grey = qGray(img.pixel(4330, y));
    EXPECT_NEAR(grey, y * 255 / 5772, 4);
  }
  mq::PictureRegistry::Instance().Reset();
}

// Each scan of a progressive file is a pass over the whole picture however
// few bytes it holds: a file of far more scans than its size needs is
// refused on every road that decodes a JPEG (the viewers and players, the
// scaled decode of the thumbnails, the pictures an action lays on a slide),
// while one of as many scans as the bound allows still opens. For 4000 x
// 4000 pixels the bound is 33 scans.
TEST(HostileJpeg, ScansAreBoundedOnEveryRoad) {
  mq::ScopedFakeDialogs dialogs;
  mq::RegisterPictureFormats();
  mqtest::TempFolder dir;
  for (const char* scans : {"33", "34", "2000"}) {
    const mqtest::ProcessResult made =
        mqtest::RunPython(kScans, {dir.file(QStringLiteral("s%1.jpg").arg(scans)), "4000", "4000", scans});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  }
  const QString refusal = "The JPEG picture holds more scans than a picture of its size may (more than 33)";
  struct Road {
    const char* what;
    std::function<bool(const QString& file, QString* err)> open;
  } roads[] = {
      {"DecodeJpeg",
       [](const QString& f, QString* err) {
         QImage img;
         return mq::DecodeJpeg(mqtest::ReadFile(f), img, err) && img.size() == QSize(4000, 4000);
       }},
      {"the viewers' and players' loader",
       [](const QString& f, QString* err) { return mq::LoadPictureByExtension(f, err).size() == QSize(4000, 4000); }},
      {"the thumbnails' scaled decode",
       [](const QString& f, QString* err) {
         QImage img;
         return mq::DecodeJpegAtLeast(mqtest::ReadFile(f), QSize(100, 100), img, nullptr, err) &&
                img.size() == QSize(500, 500);
       }},
      {"a picture an action lays on a slide",
       [](const QString& f, QString* err) {
         QFile in(f);
         QImage img;
         return in.open(QIODevice::ReadOnly) && mq::ReadQtPicture(in, "jpeg", img, err) && img.size() == QSize(4000, 4000);
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    QString err;
    EXPECT_TRUE(road.open(dir.file("s33.jpg"), &err)) << err.toStdString();
    for (const char* file : {"s34.jpg", "s2000.jpg"}) {
      SCOPED_TRACE(file);
      err.clear();
      EXPECT_FALSE(road.open(dir.file(file), &err));
      EXPECT_EQ(err, refusal);
    }
  }
}
