// SIGTERM at a random moment of a road that fills a folder a signal removes
// leaves nothing behind: the thumbnails' staging folder of a web export (its
// links, or copies where links cannot be made) and the folder an archive is
// extracted into. Each round is a child process that runs the road over and
// over on a thread while its main thread raises the signal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "container/ZLIBArchive.h"
#include "htmlexport/ThumbStep.h"
#include "platform/System.h"
#include "support/TestSupport.h"

using namespace mq;

namespace {

QStringList LeftIn(const QString& folder) {
  QStringList left;
  for (const QString& n : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    const QString sub = folder + u'/' + n;
    const QStringList inside = QDir(sub).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    left << (inside.isEmpty() ? n : n + u'[' + inside.join(u' ') + u']');
  }
  return left;
}

}  // namespace

TEST(SignalRoads, ASignalAtAnyMomentOfTheRoadLeavesNothingInTheTemporaryFolder) {
  mqtest::TempFolder tmp;
  // The pictures the slides name, and an archive of them.
  QStringList sources;
  std::vector<TExportSlide> slides;
  for (int i = 0; i < 300; ++i) {
    const QString name = QStringLiteral("slide%1.jpg").arg(i);
    sources << tmp.file(QStringLiteral("pictures/") + name);
    ASSERT_TRUE(mqtest::WriteFile(sources.back(), QByteArray(64, char('a' + i % 26))));
    TExportSlide s;
    s.FileName = name;
    s.Path = sources.back();
    slides.push_back(s);
  }
  const QString archive = tmp.file("pictures.zlb");
  {
    TZLBArchive z;
    z.CreateArchive(archive);
    QStringList list = sources;
    ASSERT_TRUE(z.AddFiles(list)) << z.LastError().toStdString();
  }

  const struct {
    const char* road;
    // Runs on a thread of the child, over and over; the temporary folder is
    // the round's own.
    std::function<void(int i)> run;
  } roads[] = {
      {"the thumbnails' slides staged by links",
       [&slides](int) {
         try {
           const TStagedSlides staged(slides);
         } catch (...) {
         }
       }},
      {"an archive extracted into a folder the signal removes",
       [&archive](int i) {
         static const std::optional<QString> dest = MakeFolderRemovedOnSignal(TempDir(), QStringLiteral("unpack-"));
         if (!dest) return;
         try {
           TZLBArchive z;
           z.OpenArchive(archive);
           z.ExtractFiles(*dest + QStringLiteral("round%1/").arg(i));
         } catch (...) {
         }
       }},
  };
  for (const auto& r : roads) {
    for (int round = 0; round < 60; ++round) {
      // Most moments fall while the road runs, some before its first making.
      const useconds_t delay = useconds_t(QRandomGenerator::global()->bounded(round % 5 == 0 ? 2000 : 40000));
      SCOPED_TRACE(std::string(r.road) + ", round " + std::to_string(round) + ", signal after " +
                   std::to_string(delay) + " us");
      const QString parent = tmp.file(QStringLiteral("tmp%1").arg(round));
      ASSERT_TRUE(QDir().mkpath(parent));
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        EndProcessOnSignals();
        SetTempDirOverride(parent);
        const auto run = r.run;
        std::thread([run] {
          for (int i = 0;; ++i) run(i);
        }).detach();
        ::usleep(delay);
        ::raise(SIGTERM);
        for (;;) ::pause();
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), SIGTERM);
      const QStringList left = LeftIn(parent);
      ASSERT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
  }
}
