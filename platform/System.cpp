#include "platform/BytePath.h"
#include "platform/System.h"

#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/Temporaries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <atomic>
#include <mutex>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace mq {

namespace {
std::mutex g_mutex;
std::function<uint32_t()> g_tick;
QString g_temp;
}  // namespace

uint32_t TickCount() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_tick) return g_tick();
  }
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void SetTickCountSource(std::function<uint32_t()> source) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_tick = std::move(source);
}

QString TempDir() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_temp.isEmpty()) return IncludeTrailingSlash(g_temp);
  }
  // As the environment names it, made absolute against the folder the
  // program started in; never "" (which would put temporaries in the current
  // folder): a folder that is missing, or a file, is named when a making in
  // it fails.
  QString named = qEnvironmentVariable("TMPDIR");
  if (named.isEmpty()) named = QStringLiteral("/tmp");
  const QString absolute = QDir::cleanPath(QDir(named).absolutePath());
  const QString canonical = QFileInfo(absolute).canonicalFilePath();
  return IncludeTrailingSlash(canonical.isEmpty() ? absolute : canonical);
}

void SetTempDirOverride(const QString& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_temp = folder;
}

namespace {
std::mutex g_folderMutex;
QString g_currentFolder;
}  // namespace

QString CurrentFolder() {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  if (g_currentFolder.isEmpty()) g_currentFolder = QDir::cleanPath(QDir::currentPath());
  return g_currentFolder;
}

void SetCurrentFolder(const QString& folder) {
  if (folder.isEmpty()) return;
  const QString abs = AbsoluteToCurrentFolder(folder);
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_currentFolder = abs;
}

QString AbsoluteToCurrentFolder(const QString& path) {
  if (path.isEmpty()) return path;
  if (QDir::isAbsolutePath(path)) return QDir::cleanPath(path);
  return QDir::cleanPath(CurrentFolder() + u'/' + path);
}

QString UserName() {
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

QString ComputerName() { return QSysInfo::machineHostName(); }

namespace {
QString& programFileOverride() {
  static QString path;
  return path;
}
}  // namespace

void SetProgramFileOverride(const QString& path) { programFileOverride() = path; }

QString ProgramFile() {
  if (!programFileOverride().isEmpty()) return programFileOverride();
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString ProgramDir() { return IncludeTrailingSlash(QFileInfo(ProgramFile()).absolutePath()); }

namespace {

int g_signalFds[2] = {-1, -1};
// Recursive: a step run uninterrupted may make a recorded temporary, which
// runs uninterrupted itself.
std::recursive_mutex g_signalMutex;
QByteArray g_signalFolder;

// The watcher thread runs from the first making of anything a signal must
// remove (startWatcher); before it, nothing is there to remove, and no
// thread of ours runs beside main's start-up (the application object sets
// the locale, for one).
std::atomic<bool> g_watching{false};

// Only async-signal-safe calls here.
void onSignal(int sig) {
  if (!g_watching.load()) {
    // Nothing made yet: the process ends as the signal would have ended it.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    return;
  }
  const unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] const auto n = ::write(g_signalFds[0], &b, 1);
}

[[noreturn]] void endOnSignal(int sig) {
  // Every maker of files and folders (recorded temporaries, a restore's
  // folders, files put in place by a rename) makes them holding this lock
  // (RunUninterruptedBySignals). It is never given back: once taken here, no
  // thread makes anything any more, and what was made is all there to remove.
  g_signalMutex.lock();
  {
    int placeholder = -1;
    if (!g_signalFolder.isEmpty()) {
      // Moved aside first, and a plain file put in its place, so that a
      // thread writing without the lock (a library's own files) can neither
      // write into the folder nor make it anew while it is being removed.
      // It may make it anew between the move and the placing of the file:
      // then the new folder goes the same way, until the file holds the place.
      const QByteArray& folder = g_signalFolder;
      for (int round = 0; round < 1000 && placeholder < 0; ++round) {
        const QByteArray aside = folder + ".gone" + QByteArray::number(round);
        const bool moved = ::rename(folder.constData(), aside.constData()) == 0;
        const bool missing = !moved && errno == ENOENT;
        if (moved || missing)
          placeholder = ::open(folder.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (moved) {
          DeleteTree(DecodeFileName(aside));
        } else if (!missing) {
          // It cannot be moved: removed where it is.
          DeleteTree(DecodeFileName(folder));
          if (round > 0) break;
        }
      }
    }
    RemoveOwnTemporaries();
    if (placeholder >= 0) {
      ::close(placeholder);
      ::unlink(g_signalFolder.constData());
    }
  }
  std::signal(sig, SIG_DFL);
  ::kill(::getpid(), sig);
  ::_exit(128 + sig);
}

// Called holding g_signalMutex, before anything is made.
void startWatcher() {
  if (g_watching.load() || g_signalFds[0] < 0) return;
  std::thread([] {
    for (;;) {
      unsigned char b = 0;
      const auto n = ::read(g_signalFds[1], &b, 1);
      if (n == 1) endOnSignal(b);
      if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
  }).detach();
  // A signal from here on waits in the socket until the watcher reads it.
  g_watching.store(true);
}

}  // namespace

void SetFolderToRemoveOnSignal(const QString& folder) {
  QString f = folder;
  while (f.size() > 1 && f.endsWith(u'/')) f.chop(1);
  std::lock_guard<std::recursive_mutex> lock(g_signalMutex);
  if (!f.isEmpty()) startWatcher();
  g_signalFolder = EncodeFileName(f);
}

void RunUninterruptedBySignals(const std::function<void()>& step) {
  // The signal path takes this lock and keeps it: a step that holds it is
  // either done before the path removes what is recorded, or never begins.
  std::lock_guard<std::recursive_mutex> lock(g_signalMutex);
  startWatcher();
  step();
}

std::optional<QString> MakeFolderRemovedOnSignal(const QString& parent, const QString& prefix) {
  // Made and named under the lock the signal path takes, so a signal in
  // between cannot leave the new folder behind.
  std::lock_guard<std::recursive_mutex> lock(g_signalMutex);
  startWatcher();
  const auto dir = MakeRecordedTempFolder(parent, prefix);
  if (dir) {
    QString f = *dir;
    while (f.size() > 1 && f.endsWith(u'/')) f.chop(1);
    g_signalFolder = EncodeFileName(f);
  }
  return dir;
}

void IgnoreFileSizeLimitSignal() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGXFSZ, &sa, nullptr);
}

void EndProcessOnSignals() {
  // What the program needs of the process's state is taken here, before any
  // thread runs; nothing later changes it.
  TakeStartUpUmask();
  IgnoreFileSizeLimitSignal();
  if (g_signalFds[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  // No thread starts here: the watcher comes with the first thing made.
}

}  // namespace mq
