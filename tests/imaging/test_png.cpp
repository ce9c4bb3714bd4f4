// Our PNG reader against Qt's own, on pictures of every colour type Qt
// writes, and damaged files: refused with a reason, and nothing on
// standard error.
#include "imaging/Graphic.h"
#include "imaging/PngReader.h"
#include "imaging/uPictureConvert.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace mq;

namespace {

// Red, green and blue vary with x, y and x * y, and alpha falls with x. Palette and one-bit
// targets use threshold conversion with dithering turned off.
QImage Pattern(QImage::Format format) {
  QImage img(37, 23, QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) & 0xFF, 255 - x * 3));
  if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono)
    return img.convertToFormat(format, Qt::ThresholdDither | Qt::AvoidDither);
  return img.convertToFormat(format);
}

// Encodes with Qt's own PNG writer, so the colour type follows the picture's format.
QByteArray Png(const QImage& img) {
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&buf, "PNG"));
  return data;
}

// Builds one PNG chunk: a big-endian body length, the four-byte tag and the body. It ends with a
// big-endian CRC-32 over tag and body together.
QByteArray Chunk(const char* tag, const QByteArray& body) {
  QByteArray c;
  const quint32 n = quint32(body.size());
  c.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
  QByteArray tb = QByteArray(tag) + body;
  c.append(tb);
  const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(tb.constData()), uInt(tb.size())));
  c.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
  return c;
}

}  // namespace

TEST(PngReader, ReadsEveryColourTypeAsQtsReaderDoes) {
  const struct {
    const char* name;
    QImage::Format format;
  } cases[] = {
      {"rgb", QImage::Format_RGB32},       {"rgba", QImage::Format_ARGB32},    {"palette", QImage::Format_Indexed8},
      {"grey", QImage::Format_Grayscale8}, {"grey16", QImage::Format_Grayscale16}, {"one bit", QImage::Format_Mono},
      {"rgba64", QImage::Format_RGBA64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray data = Png(Pattern(c.format));
    QImage qt;
    ASSERT_TRUE(qt.loadFromData(data, "PNG"));
    QImage ours;
    QString why;
    ASSERT_TRUE(DecodePng(data, &ours, &why)) << why.toStdString();
    ASSERT_EQ(ours.size(), qt.size());
    // Both decodes are converted to ARGB32 first, so the test compares colours rather than the
    // format each reader chooses.
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32), b = qt.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
  }
}

TEST(PngReader, DamagedFilesAreRefusedWithAReasonAndNothingOnStandardError) {
  const QByteArray good = Png(Pattern(QImage::Format_RGB32));
  QByteArray badCrc = good;
  // Flips bits of a byte inside the first IDAT body, which the chunk's CRC covers, so the checksum
  // no longer matches.
  badCrc[good.indexOf("IDAT") + 10] = char(badCrc[good.indexOf("IDAT") + 10] ^ 0x55);
  const QByteArray sig("\x89PNG\r\n\x1a\n", 8);
  const QByteArray ihdr = Chunk("IHDR", QByteArray("\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 13));
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {
      {"a text file", "a text file that has been given the name of a picture\n"},
      {"empty", QByteArray()},
      {"cut short", good.left(good.size() / 2)},
      {"a bad checksum", badCrc},
      {"no picture data", sig + ihdr + Chunk("IEND", QByteArray())},
      {"data that does not inflate", sig + ihdr + Chunk("IDAT", "not deflated at all") + Chunk("IEND", QByteArray())},
  };
  QTemporaryDir dir;
  // Lets LoadPicture and LoadSlidePicture find a class for the .png name.
  RegisterPlayerFormats();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir.filePath("damaged.png");
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.data);
    }
    QString direct, loaded, slide;
    QImage img;
    QString size;
    QString err;
    {
      // Standard error is captured around all four calls, so any message printed while refusing
      // ends up in err.
      mqtest::StandardErrorCapture capture;
      EXPECT_FALSE(DecodePng(c.data, &img, &direct));
      EXPECT_TRUE(LoadPicture(file, &loaded).isNull());
      EXPECT_TRUE(LoadSlidePicture(file, &slide).isNull());
      size = PictureSizeRefusal(file);
      err = capture.Text();
    }
    EXPECT_FALSE(direct.isEmpty());
    EXPECT_FALSE(loaded.isEmpty());
    EXPECT_FALSE(slide.isEmpty());
    // A damaged file is not a size refusal, so PictureSizeRefusal stays empty for each case.
    EXPECT_TRUE(size.isEmpty()) << size.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
  }
}

TEST(PngReader, APictureBeyondTheLimitIsRefusedFromItsHeader) {
  // The IHDR declares dimensions past the reader's limit. qCompress prefixes four bytes of length,
  // and mid(4) removes them to leave a bare zlib stream for IDAT.
  const QByteArray data = QByteArray("\x89PNG\r\n\x1a\n", 8) +
                          Chunk("IHDR", QByteArray("\0\0\x75\x30\0\0\x0f\xa0\x08\x02\0\0\0", 13)) +
                          Chunk("IDAT", qCompress(QByteArray(64, 0)).mid(4)) + Chunk("IEND", QByteArray());
  QImage img;
  QString why;
  bool tooLarge = false;
  EXPECT_FALSE(DecodePng(data, &img, &why, &tooLarge));
  // The flag tells a size refusal apart from damaged data.
  EXPECT_TRUE(tooLarge);
  EXPECT_TRUE(why.startsWith("The picture is too large")) << why.toStdString();
}
