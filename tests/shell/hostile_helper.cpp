// A child process for the hostile-file measurements: does one thing with one
// file, as the authoring program would, and prints one line saying what came
// of it. The parent measures its time and memory.
//   hostile_helper open <project.mqp>     opens the project
//   hostile_helper save <project.mqp>     opens it, then saves it under a new name
//   hostile_helper import <show.qmvzt>    builds the project of a foreign show and opens it
//   hostile_helper tiff <file.tif>        loads the picture as the image viewer does
#include "imaging/TIFFBMP.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "shell/MovraProject.h"
#include "shell/importer/ForeignShow.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <cstdio>

using namespace mq;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) return 2;
  ScopedFakeDialogs dialogs;
  const QString mode = args[1], file = args[2];
  QElapsedTimer timer;
  timer.start();
  auto report = [&](const QString& what) {
    std::printf("%s; %d messages; %.3f s\n", what.toUtf8().constData(), int(dialogs.fake.Messages().size()),
                double(timer.nsecsElapsed()) / 1e9);
    return 0;
  };
  if (mode == QLatin1String("open") || mode == QLatin1String("save")) {
    TMovraProject p;
    p.Start({file});
    QString what = p.ProjectFileName.isEmpty() ? QStringLiteral("refused") : QStringLiteral("opened");
    what += QStringLiteral(", %1 rows").arg(p.Slides.Count());
    if (mode == QLatin1String("save") && !p.ProjectFileName.isEmpty())
      what += p.SaveAs(ChangeFileExt(file, QStringLiteral(".saved.mqp"))) ? QStringLiteral(", saved")
                                                                           : QStringLiteral(", not saved");
    p.Shutdown();
    return report(what);
  }
  if (mode == QLatin1String("import")) {
    const QString project = ForeignProjectFileName(file);
    QString error;
    QStringList refused;
    if (!BuildForeignProject(file, project, &error, &refused)) return report(QStringLiteral("refused: ") + error);
    TMovraProject p;
    p.Start({project});
    const QString what = QStringLiteral("imported, %1 rows, %2 entries refused").arg(p.Slides.Count()).arg(refused.size());
    p.Shutdown();
    return report(what);
  }
  if (mode == QLatin1String("tiff")) {
    TTIFFBitMap b;
    b.LoadTiffFile(file);
    const QImage img = b.ToImage();
    if (!b.LastError().isEmpty() && b.RowsPlaced() == 0) return report(QStringLiteral("refused: ") + b.LastError());
    return report(QStringLiteral("opened, %1 x %2, %3 rows placed").arg(img.width()).arg(img.height()).arg(b.RowsPlaced()));
  }
  return 2;
}
