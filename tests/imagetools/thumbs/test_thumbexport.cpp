#include "imagetools/thumbs/ThumbExport.h"

#include "imaging/GifWriter.h"

#include "imaging/Graphic.h"
#include "showoptions/SlideRow.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <tuple>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mq;
using mqtest::TempFolder;

namespace {

QImage Filled(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// Format, size and the colour at a point of each picture file, as Pillow
// reads them: one line per (file, x, y), in one run of the reader.
QStringList PillowInfos(const std::vector<std::tuple<QString, int, int>>& probes) {
  QStringList args;
  for (const auto& [file, x, y] : probes) args << file << QString::number(x) << QString::number(y);
  auto r = mqtest::RunPython(
      "import sys\nfrom PIL import Image\na = sys.argv[1:]\n"
      "for i in range(0, len(a), 3):\n"
      "    im = Image.open(a[i])\n"
      "    px = im.convert('RGB').getpixel((int(a[i + 1]), int(a[i + 2])))\n"
      "    print(im.format, im.size[0], im.size[1], *px)\n",
      args);
  return QString::fromUtf8(r.out).trimmed().split('\n');
}

QString PillowInfo(const QString& file, int x = 0, int y = 0) { return PillowInfos({{file, x, y}}).value(0); }

TSlideRec Row(const QString& name) {
  TSlideRec r;
  r.FileName = name;
  return r;
}

}  // namespace

TEST(ThumbExport, FitProportionalKeepsTheShapeInsideTheBox) {
  struct Case { int w, h, W, H, rw, rh; };
  const Case cases[] = {
      {300, 200, 150, 150, 150, 100}, {200, 300, 150, 150, 100, 150}, {100, 100, 150, 150, 150, 150},
      {1000, 10, 150, 150, 150, 1},   {640, 480, 160, 100, 133, 100}, {0, 0, 150, 150, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitProportional(c.w, c.h, c.W, c.H), QSize(c.rw, c.rh)) << c.w << "x" << c.h;
}

TEST(ThumbExport, ThumbnailSizeFollowsTheProportionFlagAndIsNeverEmpty) {
  TOptRec opt;
  opt.Width = opt.Height = 150;
  opt.Proportional = true;
  EXPECT_EQ(ThumbSize(QSize(300, 200), opt), QSize(150, 100));
  EXPECT_EQ(ThumbSize(QSize(3000, 2), opt), QSize(150, 1));  // 0.1 pixel high is still one row
  opt.Proportional = false;
  EXPECT_EQ(ThumbSize(QSize(300, 200), opt), QSize(150, 150));
  opt.Width = 0;
  opt.Height = -5;
  EXPECT_EQ(ThumbSize(QSize(300, 200), opt), QSize(1, 1));
  opt.Width = opt.Height = 100000;
  EXPECT_THROW(ThumbSize(QSize(300, 200), opt), std::runtime_error);
}

TEST(ThumbExport, PictureSlidesAreChosenByASubstringTestOfTheExtension) {
  const std::pair<const char*, bool> cases[] = {
      {"Beach.PNG", true}, {"a.jpg", true},  {"a.jpeg", true}, {"a.JP", true},  {"a.wbmp", true},
      {"a.dib", true},     {"a.tga", true},  {"a.gif", true},  {"a.bmp", true}, {"a.B", true},
      {"song.mid", false}, {"a.wav", false}, {"a.txt", false}, {"a.qsa", false}, {"a.tif", false},
      {"a.pcx", false},    {"README", false}, {"a.JPGX", false},
  };
  for (auto [name, taken] : cases) EXPECT_EQ(IsThumbPicture(name), taken) << name;
  const std::vector<TSlideRec> rows = {Row("one.bmp"), Row("tune.mid"), Row("two.JP"), Row("notes.txt")};
  EXPECT_EQ(ThumbPictureFiles("/w/", rows), QStringList({"/w/one.bmp", "/w/two.JP"}));
}

TEST(ThumbExport, OutputPathJoinsFolderPrefixBaseNameAndExtension) {
  struct Case { const char* folder; const char* prefix; const char* file; int type; const char* path; };
  const Case cases[] = {
      {"/out", "tn_", "/w/Beach.PNG", 0, "/out/tn_Beach.jpg"},
      {"/out/", "tn_", "/w/Beach.PNG", 1, "/out/tn_Beach.png"},
      {"/out", "", "/w/a.b.gif", 2, "/out/a.b.gif"},
      {"/out", "x", "/w/pic.jpeg", 3, "/out/xpic.bmp"},
      {"/out", "x", "/w/pic.jpeg", 99, "/out/xpic.bmp"},
      {"/out", "x", "/w/pic.jpeg", -1, "/out/xpic.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(ThumbOutputPath(c.folder, c.prefix, c.file, c.type), c.path) << c.path;
  for (const char* prefix : {"../", "sub/", "a\\b"})
    EXPECT_THROW(ThumbOutputPath("/out", prefix, "/w/x.png", 0), std::runtime_error) << prefix;
}

TEST(ThumbExport, StylesDecorateTheStretchedPicture) {
  const QImage pic = Filled(30, 20, qRgb(0, 200, 0));
  const QSize size(60, 40);
  const TColor red = 0x0000FF;
  const QImage plain = MakeThumbnail(pic, size, 10, red);
  EXPECT_EQ(plain.size(), size);
  EXPECT_EQ(plain.pixel(0, 0), qRgb(0, 200, 0));
  EXPECT_EQ(plain.pixel(59, 39), qRgb(0, 200, 0));
  // Out-of-range styles are plain.
  EXPECT_EQ(MakeThumbnail(pic, size, 11, red), plain);
  EXPECT_EQ(MakeThumbnail(pic, size, 255, red), plain);
  // Every other style changes the thumbnail and keeps its size.
  for (int style = 0; style <= 9; ++style) {
    const QImage t = MakeThumbnail(pic, size, style, red);
    EXPECT_EQ(t.size(), size) << style;
    EXPECT_EQ(t.format(), QImage::Format_RGB32) << style;
    if (style != 4) {
      EXPECT_NE(t, plain) << style;  // a flat picture has no outline to trace
    }
  }
  // Drop highlight: the shadow's lower-right corner is the effect colour, the top left the picture.
  const QImage drop = MakeThumbnail(pic, size, 0, red);
  EXPECT_EQ(drop.pixel(59, 39), qRgb(255, 0, 0));
  EXPECT_EQ(drop.pixel(1, 1), qRgb(0, 200, 0));
  // Frame: the border is the effect colour, the inside the picture.
  const QImage frame = MakeThumbnail(pic, size, 3, red);
  EXPECT_EQ(frame.pixel(0, 20), qRgb(255, 0, 0));
  EXPECT_EQ(frame.pixel(59, 20), qRgb(255, 0, 0));
  EXPECT_EQ(frame.pixel(30, 20), qRgb(0, 200, 0));
  // Mandelbrot frame: the far corner escapes and takes the effect colour.
  EXPECT_EQ(MakeThumbnail(pic, size, 5, red).pixel(0, 0), qRgb(255, 0, 0));
  // Invert.
  EXPECT_EQ(MakeThumbnail(pic, size, 6, red).pixel(30, 20), qRgb(255, 55, 255));
  // Trace marks the edge of a two-coloured picture.
  QImage halves = Filled(60, 40, qRgb(255, 255, 255));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) halves.setPixel(x, y, qRgb(0, 0, 255));
  const QImage traced = MakeThumbnail(halves, size, 4, red);
  EXPECT_EQ(traced.pixel(29, 20), qRgb(0, 0, 0));
  EXPECT_EQ(traced.pixel(10, 20), qRgb(0, 0, 255));
}

TEST(ThumbExport, RunWritesOneThumbnailPerPictureInEveryOutputType) {
  TempFolder tmp;
  const QString work = tmp.file("work/");
  QDir().mkpath(work);
  ASSERT_TRUE(Filled(300, 200, qRgb(255, 0, 0)).save(work + "Beach.PNG"));
  ASSERT_TRUE(Filled(100, 200, qRgb(0, 0, 255)).save(work + "tall.bmp"));
  const char* formats[] = {"JPEG", "PNG", "GIF", "BMP"};
  const char* exts[] = {".jpg", ".png", ".gif", ".bmp"};
  std::vector<std::tuple<QString, int, int>> probes;
  for (int type = 0; type < 4; ++type) {
    TOptRec opt;
    opt.Folder = tmp.file(QStringLiteral("out%1/deeper").arg(type));  // missing, no trailing slash
    opt.Prefix = "tn_";
    opt.Style = 10;
    opt.OutputType = type;
    opt.Files = {work + "Beach.PNG", work + "tall.bmp"};
    CreateThumbnails(opt, {});
    probes.emplace_back(opt.Folder + "/tn_Beach" + exts[type], 75, 50);
    probes.emplace_back(opt.Folder + "/tn_tall" + exts[type], 0, 0);
  }
  const QStringList infos = PillowInfos(probes);
  ASSERT_EQ(infos.size(), 8) << infos.join('|').toStdString();
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(formats[type]);
    const QStringList b = infos[2 * type].split(' ');
    const QStringList t = infos[2 * type + 1].split(' ');
    ASSERT_EQ(b.size(), 6);
    ASSERT_EQ(t.size(), 6);
    EXPECT_EQ(b[0], formats[type]);
    EXPECT_EQ(t[0], formats[type]);
    EXPECT_EQ(b[1] + "x" + b[2], "150x100");
    EXPECT_EQ(t[1] + "x" + t[2], "75x150");
    EXPECT_GT(b[3].toInt(), 230);  // red, allowing for JPEG
    EXPECT_LT(b[5].toInt(), 30);
    EXPECT_GT(t[5].toInt(), 230);  // blue
  }
}

// Two pictures of one stem (same.png, same.bmp) would share one thumbnail
// name: each gets a thumbnail of its own, the second under a numbered name.
TEST(ThumbExport, RunReportsProgressSkipsUnreadablePicturesAndGivesEveryPictureItsOwnThumbnail) {
  TempFolder tmp;
  const QString work = tmp.file("work/");
  QDir().mkpath(work);
  ASSERT_TRUE(Filled(40, 40, qRgb(255, 0, 0)).save(work + "same.png"));
  ASSERT_TRUE(mqtest::WriteFile(work + "broken.jpg", "not a picture"));
  ASSERT_TRUE(Filled(40, 40, qRgb(0, 0, 255)).save(work + "same.bmp"));
  TOptRec opt;
  opt.Folder = tmp.file("out/");
  opt.Prefix = "p";
  opt.Style = 10;
  opt.OutputType = 1;
  opt.Proportional = false;
  opt.Width = 20;
  opt.Height = 10;
  opt.Files = {work + "same.png", work + "broken.jpg", work + "same.bmp"};
  std::vector<int> maxValues, positions;
  std::vector<bool> previews;  // whether each preview held a picture
  int messages = 0;
  TThumbHooks hooks{[&](int v) { maxValues.push_back(v); }, [&](int v) { positions.push_back(v); },
                    [&](const QImage& i) { previews.push_back(!i.isNull()); }, [&] { ++messages; }};
  CreateThumbnails(opt, hooks);
  EXPECT_EQ(maxValues, std::vector<int>({2}));
  EXPECT_EQ(positions, std::vector<int>({0, 1, 2, 0}));
  // the two pictures in the order they were done, then the empty preview
  EXPECT_EQ(previews, std::vector<bool>({true, true, false}));
  EXPECT_GE(messages, 3);  // after every file, and while waiting for one
  EXPECT_FALSE(QFileInfo::exists(opt.Folder + "pbroken.png"));
  EXPECT_EQ(PillowInfo(opt.Folder + "psame.png", 5, 5), "PNG 20 10 255 0 0");
  EXPECT_EQ(PillowInfo(opt.Folder + "psame (2).png", 5, 5), "PNG 20 10 0 0 255");
  EXPECT_EQ(QDir(opt.Folder).entryList(QDir::Files), QStringList({"psame (2).png", "psame.png"}));
}

// A thumbnail name that a file of the folder holds already: the file is
// replaced only after Yes; No writes the thumbnail beside it, Cancel makes
// no thumbnail from there on. Without a question nothing is replaced.
TEST(ThumbExport, AFileOfTheFolderIsReplacedOnlyAfterYes) {
  struct Case {
    const char* what;
    std::vector<TReplaceAnswer> answers;  // empty: no question at all
    bool ask;
    QStringList files;  // the folder afterwards
    bool replaced;
  };
  using A = TReplaceAnswer;
  const Case cases[] = {
      {"yes", {A::Yes}, true, {"ta.png", "tb.png"}, true},
      {"no", {A::No}, true, {"ta (2).png", "ta.png", "tb.png"}, false},
      {"cancel", {A::Cancel}, true, {"ta.png"}, false},
      {"no question", {}, false, {"ta (2).png", "ta.png", "tb.png"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder tmp;
    const QString work = tmp.file("work/");
    QDir().mkpath(work);
    ASSERT_TRUE(Filled(40, 40, qRgb(255, 0, 0)).save(work + "a.png"));
    ASSERT_TRUE(Filled(40, 40, qRgb(0, 255, 0)).save(work + "b.png"));
    TOptRec opt;
    opt.Folder = tmp.file("out/");
    opt.Prefix = "t";
    opt.Style = 10;
    opt.OutputType = 1;
    opt.Width = opt.Height = 10;
    opt.Files = {work + "a.png", work + "b.png"};
    ASSERT_TRUE(mqtest::WriteFile(opt.Folder + "ta.png", "the user's own file"));
    QStringList asked;
    std::vector<A> answers = c.answers;
    TThumbHooks hooks;
    if (c.ask)
      hooks.Ask = [&](const QString& f) {
        asked << f;
        const A a = answers.front();
        answers.erase(answers.begin());
        return a;
      };
    CreateThumbnails(opt, hooks);
    EXPECT_EQ(asked, c.ask ? QStringList{opt.Folder + "ta.png"} : QStringList());
    EXPECT_EQ(QDir(opt.Folder).entryList(QDir::Files), c.files);
    if (c.replaced)
      EXPECT_EQ(PillowInfo(opt.Folder + "ta.png", 5, 5), "PNG 10 10 255 0 0");
    else
      EXPECT_EQ(mqtest::ReadFile(opt.Folder + "ta.png"), "the user's own file");
    if (c.files.contains("ta (2).png")) EXPECT_EQ(PillowInfo(opt.Folder + "ta (2).png", 5, 5), "PNG 10 10 255 0 0");
  }
}

TEST(ThumbExport, AFailedWriteEndsTheRunAndKeepsWhatWasWritten) {
  TempFolder tmp;
  ASSERT_TRUE(Filled(40, 40, qRgb(255, 0, 0)).save(tmp.file("a.png")));
  ASSERT_TRUE(Filled(40, 40, qRgb(255, 0, 0)).save(tmp.file("b.png")));
  ASSERT_TRUE(mqtest::WriteFile(tmp.file("blocker"), "a file, not a folder"));
  std::vector<int> positions;
  TThumbHooks hooks;
  hooks.SetPosition = [&](int v) { positions.push_back(v); };

  TOptRec opt;
  opt.Folder = tmp.file("blocker/out");
  opt.Files = {tmp.file("a.png")};
  EXPECT_THROW(CreateThumbnails(opt, hooks), std::runtime_error);
  EXPECT_TRUE(positions.empty());

  // The second thumbnail does not fit the disk (a noisy picture, a large
  // file): the first stays written.
  opt.Folder = tmp.file("out");
  opt.Prefix = "tn_";
  QImage noise(150, 150, QImage::Format_RGB32);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y * 31) % 253, (x + y * 13) % 255));
  ASSERT_TRUE(noise.save(tmp.file("b.png")));
  QDir().mkpath(opt.Folder);
  opt.Files = {tmp.file("a.png"), tmp.file("b.png")};
  mqtest::WithFileSizeLimit(8000, [&] { EXPECT_THROW(CreateThumbnails(opt, hooks), std::exception); });
  EXPECT_EQ(positions, std::vector<int>({0}));  // the bar stays where it was
  EXPECT_TRUE(PillowInfo(tmp.file("out/tn_a.jpg")).startsWith("JPEG"));
  EXPECT_FALSE(QFileInfo::exists(tmp.file("out/tn_b.jpg")));

  // An empty list writes nothing, even without a folder.
  opt.Folder.clear();
  opt.Files.clear();
  EXPECT_NO_THROW(CreateThumbnails(opt, {}));
  opt.Files = {tmp.file("a.png")};
  EXPECT_THROW(CreateThumbnails(opt, {}), std::runtime_error);
}

TEST(ThumbExport, GifThumbnailsDecodeWithAnIndependentReader) {
  TempFolder tmp;
  // 256 colours in random order over enough pixels to fill the code table
  // several times; a picture of few colours; and one of many colours.
  const QByteArray noise = mqtest::RandomBytes(300 * 200, 5);
  QImage palette(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      const int v = uint8_t(noise[y * 300 + x]);
      palette.setPixel(x, y, qRgb(v, 255 - v, (v * 7) & 0xFF));
    }
  QImage two(7, 3, QImage::Format_RGB32);
  two.fill(qRgb(10, 20, 30));
  two.setPixel(6, 2, qRgb(200, 100, 0));
  QImage many(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) many.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
  struct Case { const char* name; QImage img; int tolerance; };
  const Case cases[] = {{"palette", palette, 0}, {"two", two, 0}, {"many", many, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = tmp.file(QString::fromLatin1(c.name) + ".gif");
    SaveGif(file, c.img);
    auto r = mqtest::RunPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nprint(im.format, im.size[0], im.size[1])\n"
        "sys.stdout.flush()\nsys.stdout.buffer.write(im.convert('RGB').tobytes())\n",
        {file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const int nl = r.out.indexOf('\n');
    EXPECT_EQ(QString::fromUtf8(r.out.left(nl)),
              QStringLiteral("GIF %1 %2").arg(c.img.width()).arg(c.img.height()));
    const QByteArray rgb = r.out.mid(nl + 1);
    ASSERT_EQ(rgb.size(), qsizetype(c.img.width()) * c.img.height() * 3);
    int worst = 0;
    for (int y = 0; y < c.img.height(); ++y)
      for (int x = 0; x < c.img.width(); ++x) {
        const QRgb p = c.img.pixel(x, y);
        const auto* q = reinterpret_cast<const uint8_t*>(rgb.constData()) + (size_t(y) * c.img.width() + x) * 3;
        worst = std::max({worst, std::abs(qRed(p) - q[0]), std::abs(qGreen(p) - q[1]), std::abs(qBlue(p) - q[2])});
      }
    EXPECT_LE(worst, c.tolerance);
  }
  EXPECT_THROW(SaveGif(tmp.file("none/x.gif"), palette), std::runtime_error);
}

namespace {

// A BMP header of a picture of the given size and no rows: enough for a
// reader to learn the size.
QByteArray BmpHeaderOnly(int w, int h) {
  QByteArray b(54, '\0');
  auto put32 = [&b](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, quint32(w));
  put32(22, quint32(h));
  b[26] = 1;
  b[28] = 24;
  return b;
}

}  // namespace

// A picture left out of the run is told with its reason: one refused for
// its size names the size, one that cannot be read says so.
TEST(ThumbExport, APictureLeftOutIsToldWithItsReason) {
  TempFolder tmp;
  const QString work = tmp.file("work/");
  QDir().mkpath(work);
  ASSERT_TRUE(mqtest::WriteFile(work + "panorama.bmp", BmpHeaderOnly(30000, 4000)));
  ASSERT_TRUE(mqtest::WriteFile(work + "broken.jpg", "not a JPEG"));
  ASSERT_TRUE(Filled(8, 8, qRgb(0, 0, 255)).save(work + "fine.png"));
  TOptRec opt;
  opt.Folder = tmp.file("out");
  opt.Prefix = "tn_";
  opt.Files = {work + "panorama.bmp", work + "broken.jpg", work + "fine.png"};
  QStringList told;
  TThumbHooks hooks;
  hooks.Skipped = [&](const QString& file, const QString& why) { told << QFileInfo(file).fileName() + ": " + why; };
  CreateThumbnails(opt, hooks);
  ASSERT_EQ(told.size(), 2) << told.join('\n').toStdString();
  // Told as the pictures finish, which the workers may do in any order.
  told.sort();
  EXPECT_TRUE(told[1].startsWith("panorama.bmp: ")) << told[1].toStdString();
  EXPECT_TRUE(told[1].contains("30000 x 4000")) << told[1].toStdString();
  EXPECT_TRUE(told[0].startsWith("broken.jpg: ")) << told[0].toStdString();
  EXPECT_GT(told[0].size(), QString("broken.jpg: ").size());
  EXPECT_EQ(QDir(opt.Folder).entryList(QDir::Files), QStringList({"tn_fine.jpg"}));
}

// Cancel: no picture is started after it, the run ends with
// EThumbsCancelled. Every picture here is a pipe that blocks its reader
// until the test lets it go, which it does only once the run has seen
// Cancel: so only the pictures already under way are read at all.
TEST(ThumbExport, CancelStartsNoFurtherPicture) {
  TempFolder tmp;
  const QString work = tmp.file("work/");
  QDir().mkpath(work);
  TOptRec opt;
  opt.Folder = tmp.file("out");
  const int total = 200;
  for (int i = 0; i < total; ++i) {
    const QString pipe = work + QStringLiteral("p%1.png").arg(i);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    opt.Files << pipe;
  }
  bool cancelSeen = false;
  std::vector<bool> released(total, false);
  TThumbHooks hooks;
  hooks.Cancelled = [&] {
    cancelSeen = true;
    return true;
  };
  hooks.ProcessMessages = [&] {
    if (!cancelSeen) return;
    // Every pipe a reader waits on gets its end; the others stay unread.
    for (int i = 0; i < total; ++i) {
      if (released[size_t(i)]) continue;
      const int fd = ::open(QFile::encodeName(opt.Files[i]).constData(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) continue;  // no reader: this picture was never started
      ::close(fd);
      released[size_t(i)] = true;
    }
  };
  EXPECT_THROW(CreateThumbnails(opt, hooks), EThumbsCancelled);
  const int read = int(std::count(released.begin(), released.end(), true));
  EXPECT_LE(read, int(std::max(1u, std::thread::hardware_concurrency())));
  EXPECT_LT(read, total);
}
