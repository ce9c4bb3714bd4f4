#include "platform/Temporaries.h"

#include "platform/FileOps.h"
#include "platform/System.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mq {

namespace {

struct Identity {
  quint64 dev = 0;
  quint64 ino = 0;
};

std::optional<Identity> identityOf(const QString& path) {
  struct stat st{};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return Identity{quint64(st.st_dev), quint64(st.st_ino)};
}

// The private folder of the journals: made 0700 by this user, never a link.
QString journalFolder() {
  const QString dir = TempDir() + QStringLiteral(".movra-quindle-%1").arg(::getuid());
  const QByteArray d = QFile::encodeName(dir);
  if (::mkdir(d.constData(), 0700) != 0 && errno != EEXIST) return QString();
  struct stat st{};
  if (::lstat(d.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077))
    return QString();
  return dir + u'/';
}

class Journal {
 public:
  static Journal& instance() {
    static Journal j;
    return j;
  }

  void add(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto id = identityOf(path);
    if (!id || !open()) return;
    live_.insert(path, *id);
    append(QByteArrayLiteral("+ ") + QByteArray::number(id->dev) + ' ' + QByteArray::number(id->ino) + ' ' +
           QFile::encodeName(path).toPercentEncoding() + '\n');
  }

  void remove(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!live_.remove(path) || fd_ < 0) return;
    append(QByteArrayLiteral("- ") + QFile::encodeName(path).toPercentEncoding() + '\n');
  }

  void removeAll() {
    // Called by the signal path's own thread: another thread holds the lock
    // only for the moment it writes one line, so waiting for it is safe, and
    // nothing it has just recorded is missed.
    mutex_.lock();
    for (auto it = live_.constBegin(); it != live_.constEnd(); ++it) {
      const auto id = identityOf(it.key());
      if (id && id->dev == it->dev && id->ino == it->ino) DeleteTree(it.key());
    }
    live_.clear();
    if (fd_ >= 0) {
      ::unlink(QFile::encodeName(name_).constData());
      ::rmdir(QFile::encodeName(QFileInfo(name_).absolutePath()).constData());
    }
    mutex_.unlock();
  }

  QString ownName() {
    std::lock_guard<std::mutex> lock(mutex_);
    return name_;
  }

  ~Journal() {
    // A clean end with nothing left recorded needs no journal.
    if (fd_ >= 0) {
      if (live_.isEmpty()) {
        ::unlink(QFile::encodeName(name_).constData());
        // The folder goes too once no journal is left in it.
        ::rmdir(QFile::encodeName(QFileInfo(name_).absolutePath()).constData());
      }
      ::close(fd_);
    }
  }

 private:
  bool open() {
    if (fd_ >= 0) return true;
    if (failed_) return false;
    const QString dir = journalFolder();
    if (dir.isEmpty()) {
      failed_ = true;
      return false;
    }
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      const QString name = dir + QStringLiteral("%1-%2.journal").arg(::getpid()).arg(TickCount() + uint32_t(attempt));
      const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC,
                            0600);
      if (fd < 0) continue;
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        continue;
      }
      fd_ = fd;
      name_ = name;
    }
    failed_ = fd_ < 0;
    return fd_ >= 0;
  }
  void append(const QByteArray& line) { WriteAll(fd_, line.constData(), line.size()); }

  std::mutex mutex_;
  int fd_ = -1;
  bool failed_ = false;
  QString name_;
  QHash<QString, Identity> live_;
};

}  // namespace

void RecordTemporary(const QString& path) { Journal::instance().add(path); }
void ForgetTemporary(const QString& path) { Journal::instance().remove(path); }
void RemoveOwnTemporaries() { Journal::instance().removeAll(); }

int SweepStaleTemporaries() {
  const QString dir = journalFolder();
  if (dir.isEmpty()) return 0;
  const QString own = Journal::instance().ownName();
  int removed = 0;
  const QStringList names = QDir(dir).entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::Hidden);
  for (const QString& n : names) {
    const QString path = dir + n;
    if (path == own) continue;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // its process still runs
      ::close(fd);
      continue;
    }
    QByteArray text;
    char buf[65536];
    for (ssize_t got; (got = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, int(got));
    // Replay: what was recorded and not forgotten, in the order made.
    QList<QPair<QString, Identity>> left;
    for (const QByteArray& line : text.split('\n')) {
      const QList<QByteArray> f = line.split(' ');
      if (f.size() == 4 && f[0] == "+") {
        left.append({QFile::decodeName(QByteArray::fromPercentEncoding(f[3])), Identity{f[1].toULongLong(), f[2].toULongLong()}});
      } else if (f.size() == 2 && f[0] == "-") {
        const QString p = QFile::decodeName(QByteArray::fromPercentEncoding(f[1]));
        for (qsizetype i = left.size() - 1; i >= 0; --i)
          if (left[i].first == p) {
            left.removeAt(i);
            break;
          }
      }
    }
    // Newest first, so a file made inside a recorded folder goes before the folder.
    for (qsizetype i = left.size() - 1; i >= 0; --i) {
      const auto id = identityOf(left[i].first);
      if (!id || id->dev != left[i].second.dev || id->ino != left[i].second.ino) continue;
      if (DeleteTree(left[i].first)) ++removed;
    }
    ::unlink(QFile::encodeName(path).constData());
    ::close(fd);
  }
  ::rmdir(QFile::encodeName(dir).constData());  // only when no journal is left
  return removed;
}

}  // namespace mq
