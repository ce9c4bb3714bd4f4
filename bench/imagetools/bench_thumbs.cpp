// The thumbnail export against the usual tools, in one run on the same
// files: MQ_BENCH_THUMBS JPEG pictures (default 100) of 12 megapixels
// (MQ_BENCH_WIDTH x MQ_BENCH_HEIGHT, default 4000 x 3000) into 150 x 150
// JPEG thumbnails, proportions kept, plain style:
// - ours: one run of the export over all files;
// - ImageMagick: /usr/bin/convert FILE -thumbnail 150x150 OUT, one process
//   per file, one after the other;
// - vips: one vipsthumbnail process for all files (-s 150x150).
// The pictures are made here and written with our JPEG writer at quality 90.
#include "bench/BenchSupport.h"
#include "imagetools/thumbs/ThumbExport.h"
#include "imaging/PlatformGraphics.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace mq;

namespace {

using mqbench::EnvInt;

// Photograph-like content: smooth light, soft shapes, fine grain.
QImage Photo(int w, int h, uint32_t seed) {
  std::mt19937 gen(seed);
  QImage img(w, h, QImage::Format_RGB32);
  std::vector<int> col(static_cast<size_t>(w)), row(static_cast<size_t>(h));
  for (int x = 0; x < w; ++x) col[size_t(x)] = int(60 * std::sin(x * 6.0 / w + seed));
  for (int y = 0; y < h; ++y) row[size_t(y)] = int(60 * std::cos(y * 5.0 / h + seed));
  for (int y = 0; y < h; ++y) {
    auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int g = int(gen() % 17) - 8;
      px[x] = qRgb(std::clamp(120 + col[size_t(x)] + g, 0, 255), std::clamp(120 + row[size_t(y)] + g, 0, 255),
                   std::clamp(100 + (col[size_t(x)] + row[size_t(y)]) / 2 + g, 0, 255));
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 30; ++i) {
    p.setBrush(QColor(int(gen() % 256), int(gen() % 256), int(gen() % 256), 140));
    p.drawEllipse(QPoint(int(gen() % uint32_t(w)), int(gen() % uint32_t(h))), w / 20 + int(gen() % uint32_t(w / 8)),
                  h / 20 + int(gen() % uint32_t(h / 8)));
  }
  return img;
}

double RunProcess(const QString& program, const QStringList& args, bool* ok) {
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.start(program, args);
  *ok = p.waitForFinished(3600 * 1000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int count = EnvInt("MQ_BENCH_THUMBS", 100, 1, 10000);
  const int W = EnvInt("MQ_BENCH_WIDTH", 4000, 16, 20000), H = EnvInt("MQ_BENCH_HEIGHT", 3000, 16, 20000);
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  // A few different pictures, written under as many names as asked.
  const int distinct = std::min(count, 8);
  std::vector<QByteArray> jpegs(static_cast<size_t>(distinct));
  for (int i = 0; i < distinct; ++i)
    if (!EncodeJpeg(Photo(W, H, uint32_t(i + 1)), 90, jpegs[size_t(i)], nullptr)) return 1;
  QStringList files;
  qint64 bytes = 0;
  for (int i = 0; i < count; ++i) {
    const QString f = dir.filePath(QStringLiteral("pic%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    QFile out(f);
    if (!out.open(QIODevice::WriteOnly) || out.write(jpegs[size_t(i % distinct)]) < 0) return 1;
    bytes += jpegs[size_t(i % distinct)].size();
    files << f;
  }
  std::printf("%d JPEG pictures of %d x %d (%.1f MB in all) into 150 x 150 thumbnails\n", count, W, H, bytes / 1e6);

  TOptRec opt;
  opt.Folder = dir.filePath(QStringLiteral("ours"));
  opt.Prefix = QStringLiteral("tn_");
  opt.Style = 10;
  opt.OutputType = 0;
  opt.Width = opt.Height = 150;
  opt.Files = files;
  QElapsedTimer t;
  t.start();
  CreateThumbnails(opt, {});
  const double ours = t.nsecsElapsed() / 1e9;
  std::printf("  %-44s %9.2f s\n", "ours (export over all files)", ours);

  QDir().mkpath(dir.filePath(QStringLiteral("magick")));
  double magick = 0;
  bool magickOk = true;
  for (const QString& f : files) {
    bool ok = false;
    magick += RunProcess(QStringLiteral("/usr/bin/convert"),
                         {f, QStringLiteral("-thumbnail"), QStringLiteral("150x150"),
                          dir.filePath(QStringLiteral("magick/tn_") + QFileInfo(f).fileName())},
                         &ok);
    magickOk = magickOk && ok;
  }
  std::printf("  %-44s %9.2f s%s\n", "convert -thumbnail 150x150 (process per file)", magick,
              magickOk ? "" : "  (failed)");

  QDir().mkpath(dir.filePath(QStringLiteral("vips")));
  bool vipsOk = false;
  const double vips = RunProcess(QStringLiteral("vipsthumbnail"),
                                 QStringList{QStringLiteral("-s"), QStringLiteral("150x150"), QStringLiteral("-o"),
                                             dir.filePath(QStringLiteral("vips/tn_%s.jpg"))} +
                                     files,
                                 &vipsOk);
  std::printf("  %-44s %9.2f s%s\n", "vipsthumbnail -s 150x150 (one process)", vips, vipsOk ? "" : "  (failed)");
  std::printf("ours / convert %.3f   ours / vipsthumbnail %.3f\n", magick > 0 ? ours / magick : 0,
              vips > 0 ? ours / vips : 0);
  const int written = int(QDir(opt.Folder).entryList(QDir::Files).size());
  if (written != count) std::printf("warning: %d of %d thumbnails written\n", written, count);
  return 0;
}
