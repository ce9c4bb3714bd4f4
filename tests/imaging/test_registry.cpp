// The picture registry, the registration sets, the platform's classes and
// the JPEG class.
#include "ImagingTestUtil.h"

#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "imaging/Pcx_unit.h"
#include "imaging/PlatformGraphics.h"
#include "imaging/TargaImage.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace imgtest;

namespace {

// The registry is one shared instance, so every test resets it before and after. Otherwise
// registrations from one test would carry into the next.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { mq::PictureRegistry::Instance().Reset(); }
  void TearDown() override { mq::PictureRegistry::Instance().Reset(); }
  mqtest::TempFolder dir;

  // A picture written by ImageMagick in the format its name says.
  QString ByConvert(const QString& name, const QString& format) {
    // Every call rewrites src.ppm with the same 9 x 7 gradient, so all files made in one test hold
    // the same picture.
    const QString ppm = dir.file("src.ppm");
    EXPECT_TRUE(mqtest::WriteFile(ppm, ToPpm(MakePicture(9, 7, "gradient"))));
    // The FORMAT: prefix makes ImageMagick write that format whatever the name's extension.
    const mqtest::ProcessResult r = mqtest::Run("/usr/bin/convert", {ppm, format + ":" + dir.file(name)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return dir.file(name);
  }
};

// A class of its own, to see which registration wins.
class TMarker : public mq::TRasterGraphic {
 public:
  // Keeps the colour that every load paints.
  explicit TMarker(QRgb c) : colour_(c) {}
  QString ClassName() const override { return QStringLiteral("TMarker"); }
  // Ignores the data and makes a 1 x 1 picture of its colour, so the red channel shows which
  // registration handled a load.
  bool LoadFromData(const QByteArray&, QString*) override {
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(colour_);
    return true;
  }
  // Saving always fails; tests use only loading.
  bool SaveToData(QByteArray&, QString*) const override { return false; }
 private:
  QRgb colour_;
};

}  // namespace

TEST_F(Registry, PicksTheClassByExtensionWithoutRegardToCase) {
  mq::RegisterPlayerFormats();
  // A TGA file under an upper-case name, a JPEG and a PNG under mixed case.
  mq::TTarga t;
  t.SetImageBitmap(MakePicture(9, 7, "gradient"));
  // The Targa file comes from the project's own writer, the others from ImageMagick.
  ASSERT_TRUE(t.SaveToFile(dir.file("x.TGA"), nullptr));
  ByConvert("x.Jpg", "JPEG");
  ByConvert("x.png", "PNG");
  ByConvert("x.BMP", "BMP3");
  ByConvert("x.gif", "GIF");
  ByConvert("x.ico", "ICO");
  struct Case {
    const char* file;
    const char* cls;
  } cases[] = {{"x.TGA", "TTarga"},   {"x.Jpg", "TJPEGImage"}, {"x.png", "TPNGObject"},
               {"x.BMP", "TBitmap"},  {"x.gif", "TGIFImage"},  {"x.ico", "TIcon"}};
  const QImage want = MakePicture(9, 7, "gradient");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QString err;
    // The registry picks the class from the extension, whatever its case, and the object keeps the
    // source's size.
    std::unique_ptr<mq::Graphic> g = mq::PictureRegistry::Instance().Load(dir.file(c.file), &err);
    ASSERT_TRUE(g) << err.toStdString();
    EXPECT_EQ(g->ClassName(), QString::fromLatin1(c.cls));
    EXPECT_EQ(g->Width(), 9);
    EXPECT_EQ(g->Height(), 7);
    const QImage img = mq::LoadPicture(dir.file(c.file), &err);
    ASSERT_FALSE(img.isNull()) << err.toStdString();
    // LoadPicture hands back a 32-bit picture whatever the file's format.
    EXPECT_TRUE(img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32);
    // Lossless formats give the picture back exactly; JPEG and GIF come close.
    if (QString(c.cls) == "TJPEGImage" || QString(c.cls) == "TGIFImage") {
      const QRgb a = img.pixel(4, 3), b = want.pixel(4, 3);
      // Lossy formats are checked at one pixel, allowing a sum of 40 over the three channel
      // differences.
      EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 40);
    } else {
      EXPECT_EQ(Compare(img, want, Exact), QString());
    }
  }
}

TEST_F(Registry, ReaderComesFromTheExtensionNotTheContent) {
  // A PNG file named ".jpg" goes to the JPEG class, which refuses it.
  const QString png = ByConvert("a.png", "PNG");
  ASSERT_TRUE(QFile::copy(png, dir.file("b.jpg")));
  QString err;
  EXPECT_TRUE(mq::LoadPicture(dir.file("b.jpg"), &err).isNull());
  // The refusal comes from the JPEG decoder, so the content was never used to choose the class.
  EXPECT_TRUE(err.startsWith("JPEG error")) << err.toStdString();
}

TEST_F(Registry, LastRegistrationWinsAndUnknownExtensions) {
  mqtest::WriteFile(dir.file("p.xyz"), "data");
  mqtest::WriteFile(dir.file("q.XyZ"), "data");
  mq::PictureRegistry& r = mq::PictureRegistry::Instance();
  QString err;
  // Before anything is registered, an unknown extension is refused with a message naming it. A
  // name without an extension gives empty parentheses.
  EXPECT_TRUE(mq::LoadPicture(dir.file("p.xyz"), &err).isNull());
  EXPECT_EQ(err, QStringLiteral("Unknown picture file extension (.xyz)"));
  EXPECT_TRUE(mq::LoadPicture(dir.file("noext"), &err).isNull());
  EXPECT_EQ(err, QStringLiteral("Unknown picture file extension ()"));

  r.Register("xyz", "first", [] { return std::make_unique<TMarker>(qRgb(1, 0, 0)); });
  // Extensions match without regard to case, so this replaces the first registration.
  r.Register("XYZ", "second", [] { return std::make_unique<TMarker>(qRgb(2, 0, 0)); });
  EXPECT_EQ(r.Description("xYz"), QStringLiteral("second"));
  EXPECT_EQ(qRed(mq::LoadPicture(dir.file("q.XyZ"), &err).pixel(0, 0)), 2);
  // Both registrations share a single lower-case key.
  EXPECT_EQ(r.Extensions().count("xyz"), 1);
}

// Each set is applied to a freshly reset registry and its descriptions checked. One extension can
// carry different texts in different sets, as dib does.
TEST_F(Registry, RegistrationSets) {
  struct Case {
    const char* name;
    void (*fn)();
    std::vector<std::pair<const char*, const char*>> descriptions;
  } cases[] = {
      {"picture forms",
       mq::RegisterPictureFormats,
       {{"png", "PNG image"}, {"tga", "Targa image"}, {"dib", "DIB image"}, {"jpg", "JPEG image"},
        {"jpeg", "JPEG image"}, {"gif", "GIF image"}}},
      {"background picker", mq::RegisterBackgroundPickerFormats,
       {{"tga", "Targa image"}, {"png", "PNG image"}, {"dib", "DIB image"}}},
      {"region editor", mq::RegisterRegionEditorFormats,
       {{"dib", "Device Independant Bitmap"}, {"tga", "Targa image"}, {"png", "PNG image"}, {"jpg", "JPEG image"}}},
      {"players", mq::RegisterPlayerFormats,
       {{"dib", "Device Independant Bitmap"}, {"tga", "Targa image"}, {"png", "PNG image"},
        {"jpg", "JPEG image"}, {"clp", "Clipboard Image"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mq::PictureRegistry::Instance().Reset();
    // After Reset tga is not registered, so each set must register it itself.
    EXPECT_FALSE(mq::PictureRegistry::Instance().IsRegistered("tga"));
    c.fn();
    for (const auto& [ext, desc] : c.descriptions)
      EXPECT_EQ(mq::PictureRegistry::Instance().Description(ext), QString::fromLatin1(desc)) << ext;
    // The platform's own classes stay registered.
    for (const char* ext : {"bmp", "ico", "wmf", "emf", "jpg", "jpeg", "gif", "dib", "png"})
      EXPECT_TRUE(mq::PictureRegistry::Instance().IsRegistered(ext)) << ext;
  }
  // A metafile fails to load with a reason instead of crashing the caller.
  mqtest::WriteFile(dir.file("m.clp"), QByteArray(64, '\1'));
  QString err;
  // The clp registration comes from the last set applied, the player set, and junk bytes are
  // refused with a message.
  EXPECT_TRUE(mq::LoadPicture(dir.file("m.clp"), &err).isNull());
  EXPECT_FALSE(err.isEmpty());
}

TEST_F(Registry, SlidePicturesTakePcxByExtension) {
  mq::RegisterPlayerFormats();
  const QImage src = MakePicture(9, 7, "noise");
  // Saved as three-plane RGB so the comparison below can be exact.
  ASSERT_TRUE(mq::SavePcxFile(dir.file("s.PCX"), src, mq::kPcxRgb24));
  QString err;
  // The general loader refuses PCX even with the player formats registered; only the slide loader
  // reads it.
  EXPECT_TRUE(mq::LoadPicture(dir.file("s.PCX"), &err).isNull());
  const QImage img = mq::LoadSlidePicture(dir.file("s.PCX"), &err);
  ASSERT_FALSE(img.isNull()) << err.toStdString();
  EXPECT_EQ(img.format(), QImage::Format_RGB32);
  EXPECT_EQ(Compare(img, src, Exact), QString());
}

TEST_F(Registry, AssignAcrossPlatformClasses) {
  mq::TTarga t;
  t.SetImageBitmap(MakePicture(5, 4, "gradient"));
  mq::TPNGObject png;
  // Assign copies a Targa's picture into a PNG object; the reverse direction throws.
  png.Assign(t);
  EXPECT_EQ(Compare(png.ToImage(), t.ToImage(), Exact), QString());
  try {
    mq::TTarga other;
    other.Assign(png);
    // Reached only when Assign did not throw.
    FAIL();
  } catch (const mq::EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a TPNGObject to a TTarga"));
  }
}

TEST_F(Registry, JpegIsBaselineAtQuality90) {
  mq::RegisterPictureFormats();
  for (const char* content : {"gradient", "noise"}) {
    SCOPED_TRACE(content);
    mq::TBitmap src;
    src.SetImage(MakePicture(129, 101, content));
    // Create picks the class from the name's extension, here in upper case; nothing is read from
    // disk.
    std::unique_ptr<mq::Graphic> jpg = mq::PictureRegistry::Instance().Create("out.JPG");
    ASSERT_TRUE(jpg);
    jpg->Assign(src);
    const QString file = dir.file(QStringLiteral("out_%1.jpg").arg(content));
    QString err;
    ASSERT_TRUE(jpg->SaveToFile(file, &err)) << err.toStdString();
    // identify prints quality, interlace mode and size; an interlace of None marks a baseline
    // file.
    const mqtest::ProcessResult r = mqtest::Run("/usr/bin/identify", {"-format", "%Q %[interlace] %w %h", file});
    EXPECT_EQ(r.out, QByteArray("90 None 129 101")) << r.err.toStdString();
    // Pillow agrees that the file is baseline and decodes it close to ours.
    const mqtest::ProcessResult py = mqtest::RunPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "print(im.info.get('progressive', 0), im.getpixel((64, 50)))\n",
        {file});
    ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
    const QImage ours = mq::LoadPicture(file, &err);
    const QRgb p = ours.pixel(64, 50);
    // Pillow must report 0 for progressive and exactly our decoder's values at pixel 64, 50.
    EXPECT_EQ(py.out.trimmed(), QStringLiteral("0 (%1, %2, %3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p)).toLatin1());
  }
  // Damaged data gives a reason, not a crash.
  QImage img;
  QString err;
  // Twelve bytes that start like a JPEG and then turn to garbage must be refused with a message.
  EXPECT_FALSE(mq::DecodeJpeg(QByteArray("\xFF\xD8\xFF\xC0garbage", 12), img, &err));
  EXPECT_FALSE(err.isEmpty());
}

TEST_F(Registry, DeveloperCommandDecodesAndEncodes) {
  // A Pillow top-down RLE file decoded to PAM by the command equals Pillow's decode.
  const mqtest::ProcessResult py = mqtest::RunPython(
      "import sys\nfrom PIL import Image\n"
      "im = Image.linear_gradient('L').resize((101, 9)).convert('RGB')\n"
      "im.save(sys.argv[1], rle=True, orientation=1)\n"
      "sys.stdout.buffer.write(b'%d %d\\n' % im.size + im.convert('RGBA').tobytes())\n",
      {dir.file("g.tga")});
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  // The command's decode mode writes the TGA out as PAM.
  mqtest::ProcessResult r = mqtest::Run(MqTool(), {"image", "decode", dir.file("g.tga"), dir.file("g.pam")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(Compare(ParseNetpbm(mqtest::ReadFile(dir.file("g.pam"))), ParseRgbaRef(py.out), Exact), QString());

  // Encoding a PPM as run-length TGA and as PCX gives files the tools read back.
  const QImage src = MakePicture(33, 5, "noise");
  ASSERT_TRUE(mqtest::WriteFile(dir.file("n.ppm"), ToPpm(src)));
  struct Case {
    QStringList args;
    const char* reader;
  } cases[] = {{{"--tga-rle", dir.file("n.ppm"), dir.file("n.tga")}, "/usr/bin/tgatoppm"},
               {{dir.file("n.ppm"), dir.file("n.pcx")}, "/usr/bin/pcxtoppm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.last().toStdString());
    r = mqtest::Run(MqTool(), QStringList{"image", "encode"} + c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const mqtest::ProcessResult dec = mqtest::Run(c.reader, {c.args.last()});
    ASSERT_EQ(dec.exitCode, 0) << dec.err.toStdString();
    EXPECT_EQ(Compare(ParseNetpbm(dec.out), src, Exact), QString());
  }
  // Byte 2 of a TGA header is the image type, and 10 is run-length true colour, so the option
  // really compressed.
  EXPECT_EQ(uint8_t(mqtest::ReadFile(dir.file("n.tga"))[2]), 10);
  // An unknown command line is refused.
  EXPECT_NE(mqtest::Run(MqTool(), {"image", "encode", "only-one"}).exitCode, 0);
}

// Every reader the command reaches, against files and decodes of independent
// tools: Pillow and libtiff's tiffcp for TIFF (uncompressed, LZW, LZW with
// the horizontal predictor), netpbm's pbmtowbmp for WBMP, Pillow for PGM.
TEST_F(Registry, DeveloperCommandCrossCheckTable) {
  // The whole test is skipped when either tool is missing.
  for (const char* tool : {"/usr/bin/tiffcp", "/usr/bin/pbmtowbmp"})
    if (!QFile::exists(tool)) GTEST_SKIP() << tool << " is not installed";
  // Pillow writes uncompressed and LZW TIFFs, a PBM for pbmtowbmp and a PGM, each with a reference
  // decode. The lzwpred reference is written before that file exists, since the predictor changes
  // only the coding, not the pixels.
  const mqtest::ProcessResult py = mqtest::RunPython(
      "import sys, random\nfrom PIL import Image\n"
      "d = sys.argv[1]\nrandom.seed(5)\n"
      "def ref(im, name):\n"
      "    open(d + '/' + name + '.ref', 'wb').write(b'%d %d\\n' % im.size + im.convert('RGBA').tobytes())\n"
      "rgb = Image.new('RGB', (67, 23))\n"
      "rgb.putdata([((x * 5 + y) & 255, (y * 11) & 255, random.randrange(256)) for y in range(23) for x in range(67)])\n"
      "grey = Image.new('L', (41, 17))\n"
      "grey.putdata([(x * 6 + y * 3) & 255 for y in range(17) for x in range(41)])\n"
      "for im, base in ((rgb, 'rgb'), (grey, 'grey')):\n"
      "    im.save(d + '/' + base + '_none.tif')\n"
      "    im.save(d + '/' + base + '_lzw.tif', compression='tiff_lzw')\n"
      "    for n in ('none', 'lzw', 'lzwpred'): ref(im, base + '_' + n + '.tif')\n"
      "bits = Image.new('1', (45, 13))\n"
      "bits.putdata([random.randrange(2) * 255 for _ in range(45 * 13)])\n"
      "bits.save(d + '/bits.pbm')\n"
      "ref(bits, 'bits.wbmp')\n"
      "grey.save(d + '/grey.pgm')\n"
      "ref(grey, 'grey.pgm')\n",
      {dir.path()});
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  for (const char* base : {"rgb", "grey"}) {
    const QString lzw = dir.file(QString("%1_lzw.tif").arg(base)), pred = dir.file(QString("%1_lzwpred.tif").arg(base));
    // tiffcp recompresses each LZW file with predictor 2, horizontal differencing.
    ASSERT_EQ(mqtest::Run("/usr/bin/tiffcp", {"-c", "lzw:2", lzw, pred}).exitCode, 0);
  }
  const mqtest::ProcessResult wbmp = mqtest::Run("/usr/bin/pbmtowbmp", {dir.file("bits.pbm")});
  ASSERT_EQ(wbmp.exitCode, 0);
  ASSERT_TRUE(mqtest::WriteFile(dir.file("bits.wbmp"), wbmp.out));
  for (const char* name : {"rgb_none.tif", "rgb_lzw.tif", "rgb_lzwpred.tif", "grey_none.tif", "grey_lzw.tif",
                           "grey_lzwpred.tif", "bits.wbmp", "grey.pgm"}) {
    SCOPED_TRACE(name);
    const QString pam = dir.file(QString(name) + ".pam");
    const mqtest::ProcessResult r = mqtest::Run(MqTool(), {"image", "decode", dir.file(name), pam});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Each decode must succeed without printing anything to standard error.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(Compare(ParseNetpbm(mqtest::ReadFile(pam)), ParseRgbaRef(mqtest::ReadFile(dir.file(QString(name) + ".ref"))),
                      Exact),
              QString());
  }
  // tiffcp really wrote the predictor.
  const mqtest::ProcessResult info = mqtest::Run("/usr/bin/tiffinfo", {dir.file("rgb_lzwpred.tif")});
  EXPECT_TRUE(info.out.contains("Predictor: horizontal differencing")) << info.out.toStdString();
}
