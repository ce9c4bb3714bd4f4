// A program of the sanitizer build that leaks on purpose, to show that the
// suppressions of system libraries' leaks (tests/lsan.supp) hide none of ours.
//   leak_probe ours    leaks a block from a handler run by Qt's event loop
//   leak_probe fonts   lays out text (fontconfig's caches) and leaks nothing
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {
// Kept where the optimiser cannot see that the block is never read.
void* volatile g_lost = nullptr;

void LoseABlock() {
  g_lost = new char[4096];
  std::memset(g_lost, 1, 4096);
  g_lost = nullptr;
}
}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (what == QLatin1String("ours")) {
    QTimer::singleShot(0, [] { LoseABlock(); QCoreApplication::quit(); });
  } else if (what == QLatin1String("fonts")) {
    QTimer::singleShot(0, [] {
      QImage img(200, 50, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      p.drawText(10, 30, QStringLiteral("Movra Quindle %1").arg(QFontDatabase::families().size()));
      QCoreApplication::quit();
    });
  } else {
    std::fprintf(stderr, "usage: leak_probe ours|fonts\n");
    return 2;
  }
  return app.exec();
}
