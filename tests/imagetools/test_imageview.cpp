/*
 * Tests the image viewer form TfrmImageView and its free helpers: loading by extension, which
 * commands are enabled, zoom, effects with revert, save, wallpaper, clipboard, printing, and the
 * reasons shown after a failed read. The fixture writes a fresh 400x300 gradient PNG into a
 * temporary folder for each test. Fake dialogs catch message boxes. The effects runner and the
 * print dialog are replaced with lambdas, so no step waits for a user. ImageMagick convert and
 * netpbm tgatoppm build the input files and read back the output, so results are checked by a
 * program other than the viewer.
 */
#include "imagetools/uImageView.h"

#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QIcon>
#include <QStyle>
#include <gtest/gtest.h>

using namespace mq;

namespace {
// No session bus for this program: its tests never reach a desktop. Set
// before main, before any thread could read the environment.
[[maybe_unused]] const bool kNoBus = qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");

// Red is x & 255, green is y & 255 and blue is 77. So pixel (10, 20) is (10, 20, 77), which later
// expectations rely on.
QImage Gradient(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x & 255, y & 255, 77));
  return img;
}

// The first pixel of a file as ImageMagick reads it.
QRgb MagickPixel(const QString& file, int x, int y) {
  // convert dumps the file as text lines of the form "x,y: (r,g,b...)". The line for the pixel is
  // found by its prefix. The result is 0 when no line matches or it does not parse.
  const mqtest::ProcessResult r = mqtest::Run("/usr/bin/convert", {file, "-depth", "8", "txt:-"});
  const QString want = QString("%1,%2: (").arg(x).arg(y);
  for (const QString& line : QString::fromLatin1(r.out).split('\n')) {
    if (!line.startsWith(want)) continue;
    // Captures the first three numbers after the opening parenthesis; any further channel is
    // ignored.
    const QRegularExpression re(R"(\((\d+),(\d+),(\d+))");
    const auto m = re.match(line);
    if (m.hasMatch()) return qRgb(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  }
  return 0;
}

struct ScopedEffects {
  // Installs a fake effects runner for the scope and clears it in the destructor, even when an
  // assertion ends the test early.
  explicit ScopedEffects(TPictureEffectsRunner r) { SetPictureEffectsRunner(std::move(r)); }
  ~ScopedEffects() { SetPictureEffectsRunner(nullptr); }
};

QString RegValue(const QString& name) {
  return TRegSettings("Control Panel\\Desktop").ReadString("Desktop", name, "<none>");
}

}  // namespace

class ImageView : public ::testing::Test {
 protected:
  void SetUp() override {
    png = dir.file("pic.png");
    // ASSERT in SetUp stops the test if the PNG could not be written.
    ASSERT_TRUE(Gradient(400, 300).save(png, "PNG"));
  }
  mqtest::TempFolder dir;
  QString png;
  // Members are built in declaration order, so the temporary folder exists before the form and
  // outlives it.
  TfrmImageView form;
};

// Print and Copy show a printer and a copy: the desktop theme's icons where it
// has them, else our own drawings, never the style's blank page and list view.
TEST(ImageViewIcons, PrintAndCopyShowPrintAndCopyIcons) {
  // The icon theme and its search paths are global to the process, so both are saved here and
  // restored at the end.
  const QString theme = QIcon::themeName();
  const QStringList paths = QIcon::themeSearchPaths();
  // The named theme icons are checked only where Adwaita is installed.
  if (QFile::exists("/usr/share/icons/Adwaita/index.theme")) {
    QIcon::setThemeSearchPaths({"/usr/share/icons"});
    QIcon::setThemeName("Adwaita");
    TfrmImageView f;
    EXPECT_EQ(f.btnPrint->icon().name(), "document-print");
    EXPECT_EQ(f.btnCopyToClipboard->icon().name(), "edit-copy");
  }
  // A theme that cannot exist forces the form's own fallback drawings.
  QIcon::setThemeName("no such theme");
  {
    TfrmImageView f;
    // Renders an icon at 16x16 in ARGB32, so icons can be compared pixel by pixel.
    const auto shown = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
    const QImage print = shown(f.btnPrint->icon()), copy = shown(f.btnCopyToClipboard->icon());
    ASSERT_FALSE(print.isNull());
    ASSERT_FALSE(copy.isNull());
    EXPECT_NE(print, copy);
    EXPECT_NE(print, shown(f.style()->standardIcon(QStyle::SP_FileIcon)));
    EXPECT_NE(copy, shown(f.style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    // Both are drawings, not empty squares.
    for (const QImage& img : {print, copy}) {
      // Counts pixels with alpha above 128. More than 40 and fewer than 236 of the 256 pixels
      // rules out both an almost empty icon and a filled square.
      int opaque = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) opaque += qAlpha(img.pixel(x, y)) > 128;
      EXPECT_GT(opaque, 40);
      EXPECT_LT(opaque, 16 * 16 - 20);
    }
  }
  QIcon::setThemeName(theme);
  QIcon::setThemeSearchPaths(paths);
}

TEST_F(ImageView, ButtonsWaitForAFile) {
  // Before any load, every tool button whose name starts with "btn" is disabled.
  for (QWidget* w : form.findChildren<QToolButton*>())
    if (w->objectName().startsWith("btn")) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_FALSE(form.tbZoom->isEnabled());
  EXPECT_EQ(form.windowTitle(), "Image Viewer");
  form.LoadImageFile(png);
  EXPECT_EQ(form.windowTitle(), "pic.png");
  EXPECT_EQ(form.ImageFileName, png);
  for (const char* name : {"btnReload", "btnSave", "btnWallpaper", "btnCopyToClipboard", "btnPrint",
                           "btnZoomOut", "btnZoomIn", "btnEffects"})
    EXPECT_TRUE(form.findChild<QToolButton*>(name)->isEnabled()) << name;
  // Revert stays off until effects have been applied.
  EXPECT_FALSE(form.btnRevert->isEnabled());
  EXPECT_EQ(form.imgPreview->PictureOriginal().size(), QSize(400, 300));
}

TEST(ImageViewRules, SaveAndEffectsByExtension) {
  const struct {
    const char* file;
    bool allowed;
  } cases[] = {{"a.png", true}, {"a.JPG", true}, {"folder.x/noext", true}, {"a.wmf", false},
               {"a.ico", false}, {"a.Emf", false}, {"a.pgm", false}, {"a.mp", false},
               {"a.mpeg", false}, {"a.M", false}, {"a.tga", true}, {"a.bmp", true}};
  // The extension check ignores case. A name without an extension is allowed, and a dot in a
  // folder name does not count as one.
  for (const auto& c : cases) EXPECT_EQ(CanSaveAndEdit(c.file), c.allowed) << c.file;
}

TEST(ImageViewRules, ZoomSizesAndPrintScale) {
  const struct {
    int n;
    QSize size;
  } zooms[] = {{-3, {100, 75}}, {-2, {133, 100}}, {-1, {200, 150}}, {0, {400, 300}},
               {1, {800, 600}}, {2, {1200, 900}}, {3, {1600, 1200}}};
  // Positive n multiplies by n+1 and negative n divides by |n|+1. So -3 gives 400/4 = 100 by 300/4
  // = 75, and -2 gives 400/3 = 133 by 100.
  for (const auto& z : zooms) EXPECT_EQ(ZoomedSize(QSize(400, 300), z.n), z.size) << z.n;
  // Printer resolution against a 96 pixels-per-inch screen: whole steps when
  // finer, the exact ratio when coarser (never nothing on the page).
  const struct {
    int dpi;
    QRect rect;
  } prints[] = {{72, {0, 0, 300, 150}},  {96, {0, 0, 400, 200}}, {150, {0, 0, 400, 200}},
                {300, {0, 0, 1200, 600}}, {600, {0, 0, 2400, 1200}}};  // 600: 6, not 6.25
  // At 300 dpi, 300/96 = 3.125 keeps 3 whole steps, giving 1200x600. At 150 dpi, 1.56 keeps 1. At
  // 72 dpi, the exact ratio 0.75 gives 300x150.
  for (const auto& p : prints) EXPECT_EQ(PrintRect(p.dpi, p.dpi, 96, 96, QSize(400, 200)), p.rect) << p.dpi;
  // Each axis is scaled on its own: x by 300/96, a whole step of 3, giving 30; y by 600/120 = 5,
  // giving 50.
  EXPECT_EQ(PrintRect(300, 600, 96, 120, QSize(10, 10)), QRect(0, 0, 30, 50));
  // A one-pixel picture still takes at least one printer pixel at a coarser resolution.
  EXPECT_EQ(PrintRect(72, 72, 96, 96, QSize(1, 1)), QRect(0, 0, 1, 1));
}

TEST_F(ImageView, ZoomBarAndButtons) {
  form.LoadImageFile(png);
  form.tbZoom->setValue(-3);
  EXPECT_EQ(form.imgPreview->size(), QSize(100, 75));
  EXPECT_TRUE(form.imgPreview->Stretch());
  EXPECT_FALSE(form.imgPreview->AutoSize());
  form.tbZoom->setValue(3);
  EXPECT_EQ(form.imgPreview->size(), QSize(1600, 1200));
  // A click at the top of the range leaves the value at 3.
  QTest::mouseClick(form.btnZoomIn, Qt::LeftButton);  // already at the end
  EXPECT_EQ(form.tbZoom->value(), 3);
  form.tbZoom->setValue(1);
  QTest::mouseClick(form.btnZoomOut, Qt::LeftButton);
  EXPECT_EQ(form.tbZoom->value(), 0);
  EXPECT_EQ(form.imgPreview->size(), QSize(400, 300));
  EXPECT_FALSE(form.imgPreview->Stretch());
  form.tbZoom->setValue(2);
  form.LoadImageFile(png);  // a load goes back to the natural size
  EXPECT_EQ(form.tbZoom->value(), 0);
  EXPECT_EQ(form.imgPreview->size(), QSize(400, 300));
}

TEST_F(ImageView, ReadersByExtension) {
  const struct {
    const char* name;
    QStringList make;  // convert arguments before the output file
    QSize size;
  } cases[] = {
      {"a.pcx", {"-size", "13x7", "xc:#336699", "-type", "TrueColor"}, {13, 7}},
      {"b.TIF", {"-size", "9x4", "xc:#336699", "-compress", "none"}, {9, 4}},
      {"c.pgm", {"-size", "6x5", "xc:gray50"}, {6, 5}},
      {"e.bmp", {"-size", "5x3", "xc:blue", "-type", "TrueColor"}, {5, 3}},
      {"d.ico", {"-size", "16x16", "xc:red"}, {16, 16}},
  };
  // Any message a reader shows is caught here; the check after the loop requires that none
  // appeared.
  ScopedFakeDialogs dialogs;
  for (const auto& c : cases) {
    const QString file = dir.file(c.name);
    // The case's arguments come first, then 8-bit depth, then the output file. The file's
    // extension decides the format convert writes.
    ASSERT_EQ(mqtest::Run("/usr/bin/convert", QStringList(c.make) << "-depth" << "8" << file).exitCode, 0)
        << c.name;
    form.LoadImageFile(file);
    EXPECT_EQ(form.windowTitle(), c.name);
    EXPECT_EQ(form.imgPreview->Picture().size(), c.size) << c.name;
    // Whatever the file format, the original is held as Format_RGB32.
    EXPECT_EQ(form.imgPreview->PictureOriginal().format(), QImage::Format_RGB32) << c.name;
    const QRgb mid = form.imgPreview->Picture().pixel(c.size.width() / 2, c.size.height() / 2);
    EXPECT_NE(mid, qRgb(255, 255, 255)) << c.name;  // read, not a blank stand-in
  }
  EXPECT_TRUE(dialogs.fake.Messages().isEmpty()) << dialogs.fake.Messages().join("|").toStdString();
  // The icon can be viewed but neither saved nor edited.
  EXPECT_FALSE(form.btnSave->isEnabled());
  EXPECT_FALSE(form.btnEffects->isEnabled());
  EXPECT_TRUE(form.btnPrint->isEnabled());
  EXPECT_TRUE(form.btnWallpaper->isEnabled());
}

// After a load that read nothing the picture on show is not the file's:
// the commands that would write it or build on it are off, Reload stays.
TEST_F(ImageView, CommandsAfterAFailedLoadOrReload) {
  // The file has a .png name but text content, so the read fails.
  const QString bad = dir.file("broken.png");
  ASSERT_TRUE(mqtest::WriteFile(bad, "not a picture"));
  const auto expectAfterFailure = [&](const QString& file) {
    EXPECT_TRUE(form.windowTitle().startsWith(file + " - Unable To Load Image: ")) << form.windowTitle().toStdString();
    EXPECT_FALSE(form.imgPreview->isHidden());
    for (QWidget* w : std::initializer_list<QWidget*>{form.btnSave, form.btnEffects, form.btnWallpaper, form.btnRevert})
      EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : std::initializer_list<QWidget*>{form.btnReload, form.btnCopyToClipboard, form.btnPrint, form.tbZoom})
      EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  };
  // A first load that fails.
  form.LoadImageFile(bad);
  expectAfterFailure(bad);
  // A good picture, then Reload after the file was replaced by an unreadable one.
  form.LoadImageFile(png);
  EXPECT_TRUE(form.btnSave->isEnabled());
  EXPECT_TRUE(form.btnWallpaper->isEnabled());
  const QByteArray unreadable("garbage, not a PNG");
  ASSERT_TRUE(mqtest::WriteFile(png, unreadable));
  QTest::mouseClick(form.btnReload, Qt::LeftButton);
  expectAfterFailure(png);
  // A failed reload keeps the old 400x300 picture on show.
  EXPECT_EQ(form.imgPreview->Picture().size(), QSize(400, 300));  // the old picture stays on show
  QTest::mouseClick(form.btnSave, Qt::LeftButton);  // disabled: nothing happens
  // Save is disabled, so the unreadable bytes on disk are unchanged.
  EXPECT_EQ(mqtest::ReadFile(png), unreadable);
  // The file readable again: Reload brings everything back.
  ASSERT_TRUE(Gradient(20, 10).save(png, "PNG"));
  QTest::mouseClick(form.btnReload, Qt::LeftButton);
  EXPECT_TRUE(form.btnSave->isEnabled());
  EXPECT_TRUE(form.btnWallpaper->isEnabled());
  EXPECT_EQ(form.imgPreview->Picture().size(), QSize(20, 10));
}

TEST_F(ImageView, EffectsOkRevertCancelAndSave) {
  form.LoadImageFile(png);
  const QRgb orig = form.imgPreview->PictureOriginal().pixel(10, 20);
  {
    // The runner turns on inversion and returns true, which counts as accepting the change.
    ScopedEffects fx([](TOrImage* img, QWidget*) {
      img->SetPicInvert(true);
      return true;
    });
    QTest::mouseClick(form.btnEffects, Qt::LeftButton);
  }
  EXPECT_TRUE(form.btnRevert->isEnabled());
  // The gradient pixel (10, 20, 77) inverts to (245, 235, 178).
  EXPECT_EQ(form.imgPreview->Picture().pixel(10, 20), qRgb(255 - 10, 255 - 20, 255 - 77));

  // Save writes the changed picture in the file's own format.
  QTest::mouseClick(form.btnSave, Qt::LeftButton);
  // convert reads the saved file back, confirming that the inverted picture was written.
  EXPECT_EQ(MagickPixel(png, 10, 20), qRgb(245, 235, 178));
  // The file must open and hold more than 8 bytes.
  EXPECT_EQ(QFile(png).open(QIODevice::ReadOnly) ? QFile(png).size() > 8 : false, true);

  QTest::mouseClick(form.btnRevert, Qt::LeftButton);
  EXPECT_EQ(form.imgPreview->Picture().pixel(10, 20), orig);
  // Revert restores the pixels, but the effect values stay set on the picture.
  EXPECT_TRUE(form.imgPreview->PicInvert());  // the values stay set

  {
    // The runner returns false, so its brightness change must be dropped.
    ScopedEffects fx([](TOrImage* img, QWidget*) {
      img->SetPicBrightness(100);
      return false;
    });
    // Reloads the file, which now holds the inverted picture. Revert must be off straight after a
    // load.
    form.LoadImageFile(png);
    EXPECT_FALSE(form.btnRevert->isEnabled());
    QTest::mouseClick(form.btnEffects, Qt::LeftButton);
  }
  // The rejected run leaves brightness at 0 and the shown picture equal to the original.
  EXPECT_EQ(form.imgPreview->PicBrightness(), 0);
  EXPECT_EQ(form.imgPreview->Picture(), form.imgPreview->PictureOriginal());
  EXPECT_FALSE(form.btnRevert->isEnabled());
}

TEST_F(ImageView, SaveFailureIsShown) {
  form.LoadImageFile(png);
  // A path inside a folder that does not exist makes the save fail; exactly one dialog call must
  // report it.
  form.ImageFileName = dir.file("missing/folder/pic.png");
  ScopedFakeDialogs dialogs;
  QTest::mouseClick(form.btnSave, Qt::LeftButton);
  EXPECT_EQ(dialogs.fake.calls.size(), 1u);
}

TEST_F(ImageView, WallpaperChoicesWriteDesktopValues) {
  // No session bus here (set before main): the desktop is not asked, and the user hears so.
  ScopedFakeDialogs dialogs;
  form.LoadImageFile(png);
  const struct {
    QAction* action;
    const char* tile;
    const char* style;
  } cases[] = {{form.mnuTiled, "1", "0"}, {form.mnuCenter, "0", "0"}, {form.mnuStretch, "0", "2"}};
  for (const auto& c : cases) {
    c.action->trigger();
    EXPECT_EQ(RegValue("TileWallpaper"), c.tile) << c.action->objectName().toStdString();
    EXPECT_EQ(RegValue("WallpaperStyle"), c.style) << c.action->objectName().toStdString();
    EXPECT_EQ(RegValue("Wallpaper"), WallpaperBitmapPath());
  }
  EXPECT_TRUE(WallpaperBitmapPath().endsWith("/MovraWall.bmp"));
  EXPECT_TRUE(WallpaperBitmapPath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
  // The wallpaper bitmap holds the gradient: (30, 40) becomes (30, 40, 77).
  EXPECT_EQ(MagickPixel(WallpaperBitmapPath(), 30, 40), qRgb(30, 40, 77));
  EXPECT_EQ(form.popWallpaper->actions().at(2)->text(), "&Stretched");
  // With no session bus, each of the three actions gives one message.
  ASSERT_EQ(dialogs.fake.Messages().size(), 3);
  EXPECT_TRUE(dialogs.fake.Messages().first().startsWith("The desktop wallpaper was not changed: "))
      << dialogs.fake.Messages().first().toStdString();
}

TEST_F(ImageView, CopyAndPrint) {
  form.LoadImageFile(png);
  QTest::mouseClick(form.btnCopyToClipboard, Qt::LeftButton);
  // The clipboard image is converted to RGB32 before comparing, since the clipboard may hand back
  // another format.
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
            form.imgPreview->Picture());

  const QString pdf = dir.file("out.pdf");
  bool asked = false;
  // The dialog is replaced by a lambda that points the printer at a PDF file so the output can be
  // checked. Returning false means cancelled.
  form.ExecPrintDialog = [&](QPrinter& printer, QWidget*) {
    asked = true;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return false;  // cancelled: nothing printed
  };
  QTest::mouseClick(form.btnPrint, Qt::LeftButton);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(QFile::exists(pdf));
  form.ExecPrintDialog = [&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  };
  QTest::mouseClick(form.btnPrint, Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(ImageView, ClosingAsksForReleaseOnce) {
  // The form is created on the heap. Closing it must set ReleaseRequested. Queued events are
  // processed before the test deletes the form itself.
  auto* f = new TfrmImageView;
  f->LoadImageFile(png);
  f->show();
  f->close();
  EXPECT_TRUE(f->ReleaseRequested());
  QCoreApplication::processEvents();
  delete f;  // the creator's free is the one that ends it
}

namespace {

// Build little-endian 16-bit and 32-bit fields for the hand-made file headers.
QByteArray Le16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); }
QByteArray Le32(quint32 v) { return Le16(int(v & 0xFFFF)) + Le16(int(v >> 16)); }

}  // namespace

// A picture that cannot be read says why in the viewer's title: one refused
// for its size names the size.
TEST_F(ImageView, TheTitleGivesTheReasonAPictureWasNotRead) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* reason;  // part of the title
  };
  // The BMP and TGA headers are built field by field, with width and height written through Le32
  // and Le16. Each case's title must contain its claimed size.
  const Case cases[] = {
      {"panorama.bmp",
       "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(30000) + Le32(4000) + Le16(1) + Le16(24) + QByteArray(24, '\0'),
       "30000 x 4000"},
      {"wide.tga", QByteArray(2, '\0') + QByteArray(1, char(2)) + QByteArray(9, '\0') + Le16(40000) + Le16(9000) +
                       QByteArray(1, char(24)) + QByteArray(1, '\0'),
       "40000 x 9000"},
      {"huge.wbmp", QByteArray("\x00\x00\x81\x80\x80\x00\x81\x80\x80\x00", 10), "2097152 x 2097152"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir.file(c.name);
    ASSERT_TRUE(mqtest::WriteFile(file, c.bytes));
    form.LoadImageFile(file);
    // The title starts with the full path, then the fixed failure text and the size reason.
    EXPECT_TRUE(form.windowTitle().startsWith(file + " - Unable To Load Image: The picture is too large ("))
        << form.windowTitle().toStdString();
    EXPECT_TRUE(form.windowTitle().contains(c.reason)) << form.windowTitle().toStdString();
  }
}

// Save of a TGA slide writes it through the TGA writer: no refusal, and
// netpbm reads back the picture on show.
TEST_F(ImageView, SaveOfATgaSlideWritesATgaFile) {
  // The test is skipped when netpbm is not installed.
  if (!QFile::exists("/usr/bin/tgatoppm")) GTEST_SKIP() << "netpbm is not installed";
  const QString tga = dir.file("slide.tga");
  QImage picture(6, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) picture.setPixel(x, y, qRgb(x * 40, y * 60, 200));
  // Uncompressed true-colour TGA (type 2), 6x4 at 24 bits, followed by pixels in blue, green, red
  // order.
  QByteArray file = QByteArray(2, '\0') + QByteArray(1, char(2)) + QByteArray(9, '\0') + Le16(6) + Le16(4) +
                    QByteArray(1, char(24)) + QByteArray(1, char(0x20));  // rows from the top
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const QRgb c = picture.pixel(x, y);
      file += char(qBlue(c));
      file += char(qGreen(c));
      file += char(qRed(c));
    }
  ASSERT_TRUE(mqtest::WriteFile(tga, file));
  ScopedFakeDialogs dialogs;
  form.LoadImageFile(tga);
  ASSERT_EQ(form.windowTitle(), "slide.tga");
  ASSERT_TRUE(form.btnSave->isEnabled());
  QTest::mouseClick(form.btnSave, Qt::LeftButton);
  EXPECT_TRUE(dialogs.fake.Messages().isEmpty()) << dialogs.fake.Messages().join("|").toStdString();
  // tgatoppm writes a binary PPM to stdout. The expected output is the P6 header, then red, green,
  // blue bytes row by row.
  const mqtest::ProcessResult r = mqtest::Run("/usr/bin/tgatoppm", {tga});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  QByteArray want = "P6\n6 4\n255\n";
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const QRgb c = picture.pixel(x, y);
      want += char(qRed(c));
      want += char(qGreen(c));
      want += char(qBlue(c));
    }
  // Comparing hex strings makes a failure message readable.
  EXPECT_EQ(r.out.toHex(), want.toHex());
}
