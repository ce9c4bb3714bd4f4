#include "platform/System.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <mutex>

#include <pwd.h>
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
  return IncludeTrailingSlash(QDir::tempPath());
}

void SetTempDirOverride(const QString& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_temp = folder;
}

QString UserName() {
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

QString ComputerName() { return QSysInfo::machineHostName(); }

QString ProgramFile() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString ProgramDir() { return IncludeTrailingSlash(QFileInfo(ProgramFile()).absolutePath()); }

}  // namespace mq
