// A child process for the hostile-file measurements: does one thing with one
// file, as the authoring program would, and prints one line saying what came
// of it. The parent measures its time and memory.
//   hostile_helper open <project.mqp>     opens the project
//   hostile_helper save <project.mqp>     opens it, then saves it under a new name
//   hostile_helper import <show.qmvzt>    builds the project of a foreign show and opens it
//   hostile_helper tiff <file.tif>        loads the picture as the image viewer does
//   hostile_helper picture <file>         loads any picture as the viewer and players do
//   hostile_helper library <file.qlx>     lists the library as the image-library editor does
//   hostile_helper show <archive>         restores a show archive into a fresh folder as the
//                                         standalone player does and gathers its slides
//   hostile_helper saver <archive>        the same, gathering as the screen saver does
//   hostile_helper files <count>          creates count empty files in a fresh folder and
//                                         removes them, the plainest way: what the system
//                                         costs for the files a project really holds
#include "archive/backup.h"
#include "editors/library/uImageLibrary.h"
#include "imaging/TIFFBMP.h"
#include "imaging/uPictureConvert.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "shell/MovraProject.h"
#include "player/common/PlayerCore.h"
#include "saver/SaverShow.h"
#include "shell/importer/ForeignShow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <QElapsedTimer>
#include <QCoreApplication>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <memory>

using namespace mq;

int main(int argc, char** argv) {
  // The library is listed by its form, which needs the widgets.
  const bool widgets = argc > 1 && QByteArray(argv[1]) == "library";
  if (widgets && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QCoreApplication> app =
      widgets ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  const QStringList args = app->arguments();
  if (args.size() < 3) return 2;
  ScopedFakeDialogs dialogs;
  const QString mode = args[1], file = args[2];
  QElapsedTimer timer;
  timer.start();
  auto report = [&](const QString& what) {
    // The first message goes with the line, on one line.
    const QStringList messages = dialogs.fake.Messages();
    QString first = messages.isEmpty() ? QString() : messages.first().simplified().left(160);
    std::printf("%s; %d messages; %.3f s%s%s\n", what.toUtf8().constData(), int(messages.size()),
                double(timer.nsecsElapsed()) / 1e9, first.isEmpty() ? "" : "; ", first.toUtf8().constData());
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
  if (mode == QLatin1String("library")) {
    TfrmImageLibrary form;
    form.LoadImageLibrary(file);
    return report(QStringLiteral("listed, %1 rows").arg(form.lvFiles->topLevelItemCount()));
  }
  if (mode == QLatin1String("show") || mode == QLatin1String("saver")) {
    QTemporaryDir dir;
    TBackupFile cab;
    cab.RestoreMode = rmAll;
    cab.RestoreFullPath = false;
    const QString folder = dir.path() + u'/';
    if (!cab.Restore(file, folder)) return report(QStringLiteral("refused: ") + cab.FailureText());
    const QString options = FindFileCI(folder, QStringLiteral("options.ini"));
    TBigIniFile ini(options);
    const int number = ini.ReadInteger(QStringLiteral("Header"), QStringLiteral("Number"), 0);
    QString what;
    if (mode == QLatin1String("saver")) {
      const auto rules = player::TLoopRules::Saver(nullptr);
      try {
        what = QStringLiteral("gathered, %1 slides")
                   .arg(player::GatherSlides(ini, folder, number, rules.skippedKinds, rules.honourIgnore,
                                             QStringLiteral("the show"))
                            .size());
      } catch (const std::exception& e) {
        what = QStringLiteral("refused: ") + QString::fromUtf8(e.what());
      }
    } else {
      try {
        what = QStringLiteral("gathered, %1 slides").arg(player::GatherSlides(ini, folder, number).size());
      } catch (const std::exception& e) {
        what = QStringLiteral("refused: ") + QString::fromUtf8(e.what());
      }
    }
    return report(what);
  }
  if (mode == QLatin1String("files")) {
    QTemporaryDir dir;
    const int count = file.toInt();
    std::vector<QByteArray> names;
    names.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) names.push_back(QFile::encodeName(dir.path() + QStringLiteral("/f%1.jpg").arg(i)));
    for (const QByteArray& n : names) ::close(::open(n.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    for (const QByteArray& n : names) ::unlink(n.constData());
    return report(QStringLiteral("made and removed %1 files").arg(count));
  }
  if (mode == QLatin1String("picture")) {
    RegisterPictureFormats();
    QString why;
    const QImage img = LoadPictureByExtension(file, &why);
    if (img.isNull()) return report(QStringLiteral("refused: ") + why);
    return report(QStringLiteral("opened, %1 x %2").arg(img.width()).arg(img.height()));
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
