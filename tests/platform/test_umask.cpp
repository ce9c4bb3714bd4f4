// New files get their mode from the umask the program started with, and no
// thread ever changes the process's umask, not even for an instant: this
// program starts under umask 022, as its own main sets before any thread
// runs, and many threads save files while another reads the umask the kernel
// shows for the process.
#include "platform/FileOps.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The "Umask:" line of /proc/self/status, read with nothing of ours.
std::string KernelUmask() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "unreadable";
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  ::close(fd);
  const size_t at = text.find("\nUmask:");
  if (at == std::string::npos) return "missing";
  const size_t end = text.find('\n', at + 1);
  std::string v = text.substr(at + 7, end - at - 7);
  while (!v.empty() && (v.front() == '\t' || v.front() == ' ')) v.erase(v.begin());
  return v;
}

// The mode in octal ("644"), or "missing".
std::string ModeOf(const QString& path) {
  struct stat st{};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return "missing";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%o", unsigned(st.st_mode & 07777));
  return buf;
}

TEST(StartUpUmask, ThreadsSavingFilesNeverTouchTheUmask) {
  ASSERT_EQ(KernelUmask(), "0022");
  mqtest::TempFolder t;
  ASSERT_TRUE(mqtest::WriteFile(t.file("src.bin"), "a program's bytes"));
  constexpr int kThreads = 8;
  constexpr int kFiles = 150;
  std::atomic<bool> done{false};
  std::set<std::string> seen;
  std::thread watcher([&] {
    while (!done.load()) seen.insert(KernelUmask());
  });
  std::vector<std::thread> savers;
  for (int i = 0; i < kThreads; ++i) {
    savers.emplace_back([&t, i] {
      for (int n = 0; n < kFiles; ++n) {
        const QString name = t.file(QStringLiteral("t%1-%2").arg(i).arg(n));
        // Every third a program (copied as one), the others plain saves.
        if (n % 3 == 0)
          mq::CopyFileAtomic(t.file("src.bin"), name + ".exe", nullptr, true);
        else
          mq::WriteFileAtomic(name + ".ini", "saved");
      }
    });
  }
  for (auto& s : savers) s.join();
  done = true;
  watcher.join();
  EXPECT_EQ(seen, std::set<std::string>{"0022"});
  EXPECT_EQ(KernelUmask(), "0022");
  int files = 0;
  for (int i = 0; i < kThreads; ++i)
    for (int n = 0; n < kFiles; ++n) {
      const QString name = t.file(QStringLiteral("t%1-%2").arg(i).arg(n));
      const QString path = n % 3 == 0 ? name + ".exe" : name + ".ini";
      const std::string want = n % 3 == 0 ? "755" : "644";
      ASSERT_EQ(ModeOf(path), want) << path.toStdString();
      ++files;
    }
  EXPECT_EQ(files, kThreads * kFiles);
}

}  // namespace

int main(int argc, char** argv) {
  // The user's umask, as a shell would give it, before any thread starts;
  // then the programs' own start-up step takes it.
  ::umask(022);
  mq::TakeStartUpUmask();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
