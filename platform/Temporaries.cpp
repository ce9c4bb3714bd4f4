#include "platform/BytePath.h"
#include "platform/Temporaries.h"

#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/System.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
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
  if (::lstat(EncodeFileName(path).constData(), &st) != 0) return std::nullopt;
  return Identity{quint64(st.st_dev), quint64(st.st_ino)};
}

std::atomic<void (*)(TemporaryStep)> g_stepHook{nullptr};

void reached(TemporaryStep step) {
  if (auto hook = g_stepHook.load()) hook(step);
}

// A journal that is made but not yet locked and named as one: a sweep leaves
// it alone until it is older than this, for its process may be about to lock it.
constexpr qint64 kPendingJournalAge = 60;
const QLatin1String kJournalSuffix(".journal");
const QLatin1String kPendingSuffix(".newjournal");

// The private folder of the journals: made 0700 by this user, never a link.
// Another program's sweep removes it when it finds it empty: then it is made
// again.
QString journalFolder() {
  const QString dir = TempDir() + QStringLiteral(".movra-quindle-%1").arg(::getuid());
  const QByteArray d = EncodeFileName(dir);
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!MakeOneFolder(dir, 0700) && errno != EEXIST) return QString();
    struct stat st{};
    if (::lstat(d.constData(), &st) != 0) {
      if (errno == ENOENT) continue;
      return QString();
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077)) return QString();
    return dir + u'/';
  }
  return QString();
}

// Gives from the name to, unless to exists already.
bool renameNoReplace(const QString& from, const QString& to) {
  if (RenameEntry(from, to, RENAME_NOREPLACE)) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (!MakeHardLink(from, to)) return false;
  ::unlink(EncodeFileName(from).constData());
  return true;
}

// A folder is journalled by its name without the trailing "/", however a
// caller writes it.
QString plainPath(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  return p;
}

enum class Kind : char { File = 'F', Folder = 'D' };

class Journal {
 public:
  static Journal& instance() {
    static Journal j;
    return j;
  }

  void add(const QString& given) {
    const QString path = plainPath(given);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto id = identityOf(path);
    if (!id) return;
    open();
    addLocked(path, *id);
  }

  // The name of a temporary about to be made, with no identity yet.
  void addPending(const QString& given, Kind kind) {
    const QString path = plainPath(given);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open()) return;
    append(QByteArrayLiteral("? ") + char(kind) + ' ' + EncodeFileName(path).toPercentEncoding() + '\n');
  }

  // The pending name now leads to what was made: its identity.
  void complete(const QString& given) {
    const QString path = plainPath(given);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto id = identityOf(path);
    if (id)
      addLocked(path, *id);
    else if (fd_ >= 0)
      append(QByteArrayLiteral("- ") + EncodeFileName(path).toPercentEncoding() + '\n');
  }

  // The pending name was never made.
  void dropPending(const QString& given) {
    const QString path = plainPath(given);
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return;
    append(QByteArrayLiteral("- ") + EncodeFileName(path).toPercentEncoding() + '\n');
  }

  void remove(const QString& given) {
    const QString path = plainPath(given);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!live_.remove(path) || fd_ < 0) return;
    append(QByteArrayLiteral("- ") + EncodeFileName(path).toPercentEncoding() + '\n');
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
      ::unlink(EncodeFileName(name_).constData());
      ::rmdir(EncodeFileName(QFileInfo(name_).absolutePath()).constData());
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
        ::unlink(EncodeFileName(name_).constData());
        // The folder goes too once no journal is left in it.
        ::rmdir(EncodeFileName(QFileInfo(name_).absolutePath()).constData());
      }
      ::close(fd_);
    }
  }

 private:
  // Known to this process even where no journal can be kept (the temporary
  // folder is a file, or cannot be written): its own removal then still finds it.
  void addLocked(const QString& path, const Identity& id) {
    live_.insert(path, id);
    if (fd_ < 0) return;
    append(QByteArrayLiteral("+ ") + QByteArray::number(id.dev) + ' ' + QByteArray::number(id.ino) + ' ' +
           EncodeFileName(path).toPercentEncoding() + '\n');
  }

  bool open() {
    if (fd_ >= 0) return true;
    if (failed_) return false;
    // The journal is made under a name a sweep passes by, locked, and only
    // then named as a journal: a sweep never finds it unlocked. A sweep may
    // remove the folder when it finds it empty, between its making and the
    // journal's: then it is made again.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      const QString dir = journalFolder();
      if (dir.isEmpty()) break;
      reached(TemporaryStep::JournalFolderMade);
      const QString stem = dir + QStringLiteral("%1-%2").arg(::getpid()).arg(TickCount() + uint32_t(attempt));
      const QString pendingName = stem + kPendingSuffix;
      const QByteArray pending = EncodeFileName(pendingName);
      const int fd = OpenNewEntry(pendingName, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST || errno == ENOENT) continue;
        break;
      }
      reached(TemporaryStep::JournalCreated);
      const QString name = stem + kJournalSuffix;
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !renameNoReplace(pendingName, name)) {
        // A sweep looking at it has it for a moment: another name.
        ::unlink(pending.constData());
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

// A new name "<stem>XXXXXX", the six characters drawn at random.
QString randomName(const QString& stem) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString name = stem;
  for (int i = 0; i < 6; ++i) name += QLatin1Char(kChars[QRandomGenerator::system()->bounded(62)]);
  return name;
}

// Journals the name, makes it, journals what was made: a signal the program
// catches comes before or after, a kill anywhere leaves a journalled name.
int makeRecorded(const QString& path, Kind kind) {
  const QByteArray p = EncodeFileName(path);
  int fd = -1;
  int err = 0;
  RunUninterruptedBySignals([&] {
    struct stat st{};
    if (::lstat(p.constData(), &st) == 0) {  // taken: nothing to journal
      err = EEXIST;
      return;
    }
    Journal::instance().addPending(path, kind);
    reached(TemporaryStep::NameJournalled);
    if (kind == Kind::File) {
      fd = OpenNewEntry(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } else {
      fd = MakeOneFolder(path, 0700) ? 0 : -1;
    }
    err = errno;
    if (fd < 0) {
      Journal::instance().dropPending(path);
      return;
    }
    reached(TemporaryStep::Made);
    Journal::instance().complete(path);
  });
  if (fd < 0) errno = err;
  return fd;
}

}  // namespace

int MakeRecordedFile(const QString& path) { return makeRecorded(path, Kind::File); }

bool MakeRecordedFolder(const QString& path) { return makeRecorded(path, Kind::Folder) == 0; }

int MakeRecordedTempFile(const QString& folder, const QString& prefix, QString* name) {
  const QString stem = IncludeTrailingSlash(folder) + prefix;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString path = randomName(stem);
    const int fd = makeRecorded(path, Kind::File);
    if (fd >= 0) {
      if (name) *name = path;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

std::optional<QString> MakeRecordedTempFolder(const QString& parent, const QString& prefix) {
  const QString stem = IncludeTrailingSlash(parent) + prefix;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString path = randomName(stem);
    if (makeRecorded(path, Kind::Folder) == 0) return path + u'/';
    if (errno != EEXIST) return std::nullopt;
  }
  errno = EEXIST;
  return std::nullopt;
}

// Under the signal lock, as every opening of the journal (which makes it) is.
void RecordTemporary(const QString& path) {
  RunUninterruptedBySignals([&] { Journal::instance().add(path); });
}
void ForgetTemporary(const QString& path) { Journal::instance().remove(path); }
void RemoveOwnTemporaries() { Journal::instance().removeAll(); }
void SetTemporaryStepHook(void (*hook)(TemporaryStep)) { g_stepHook.store(hook); }

namespace {

struct Entry {
  QString path;
  std::optional<Identity> id;  // none: journalled before it was made
  Kind kind = Kind::File;
};

// Removes what one entry of an ended process's journal still names.
bool removeLeft(const Entry& e) {
  const QByteArray p = EncodeFileName(e.path);
  struct stat st{};
  if (::lstat(p.constData(), &st) != 0) return false;
  if (e.id) {
    if (quint64(st.st_dev) != e.id->dev || quint64(st.st_ino) != e.id->ino) return false;
    return DeleteTree(e.path);
  }
  // Made under this name, killed before its identity was journalled: a plain
  // file, or a folder with nothing in it yet, and nothing else.
  if (st.st_uid != ::getuid()) return false;
  if (e.kind == Kind::File) return S_ISREG(st.st_mode) && ::unlink(p.constData()) == 0;
  return S_ISDIR(st.st_mode) && ::rmdir(p.constData()) == 0;
}

}  // namespace

int SweepStaleTemporaries() {
  const QString dir = journalFolder();
  if (dir.isEmpty()) return 0;
  const QString own = Journal::instance().ownName();
  int removed = 0;
  // Journals a killed process made but never locked and named.
  const QStringList pending = QDir(dir).entryList({QStringLiteral("*") + kPendingSuffix}, QDir::Files | QDir::Hidden);
  for (const QString& n : pending) {
    const QByteArray path = EncodeFileName(dir + n);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 &&
        qint64(::time(nullptr)) - qint64(st.st_mtime) > kPendingJournalAge)
      ::unlink(path.constData());
    ::close(fd);
  }
  const QStringList names = QDir(dir).entryList({QStringLiteral("*") + kJournalSuffix}, QDir::Files | QDir::Hidden);
  for (const QString& n : names) {
    const QString path = dir + n;
    if (path == own) continue;
    const int fd = ::open(EncodeFileName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // its process still runs
      ::close(fd);
      continue;
    }
    QByteArray text;
    char buf[65536];
    for (ssize_t got; (got = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, int(got));
    // Replay: what was recorded and not forgotten, in the order made. The
    // identity of a name journalled before its making completes that entry.
    QList<Entry> left;
    auto lastOf = [&](const QString& p) {
      for (qsizetype i = left.size() - 1; i >= 0; --i)
        if (left[i].path == p) return i;
      return qsizetype(-1);
    };
    for (const QByteArray& line : text.split('\n')) {
      const QList<QByteArray> f = line.split(' ');
      if (f.size() == 4 && f[0] == "+") {
        const QString p = plainPath(DecodeFileName(QByteArray::fromPercentEncoding(f[3])));
        const Identity id{f[1].toULongLong(), f[2].toULongLong()};
        const qsizetype i = lastOf(p);
        if (i >= 0 && !left[i].id)
          left[i].id = id;
        else
          left.append({p, id, Kind::File});
      } else if (f.size() == 3 && f[0] == "?" && (f[1] == "F" || f[1] == "D")) {
        left.append({plainPath(DecodeFileName(QByteArray::fromPercentEncoding(f[2]))), std::nullopt,
                     f[1] == "F" ? Kind::File : Kind::Folder});
      } else if (f.size() == 2 && f[0] == "-") {
        const qsizetype i = lastOf(plainPath(DecodeFileName(QByteArray::fromPercentEncoding(f[1]))));
        if (i >= 0) left.removeAt(i);
      }
    }
    // Newest first, so a file made inside a recorded folder goes before the folder.
    for (qsizetype i = left.size() - 1; i >= 0; --i)
      if (removeLeft(left[i])) ++removed;
    ::unlink(EncodeFileName(path).constData());
    ::close(fd);
  }
  ::rmdir(EncodeFileName(dir).constData());  // only when no journal is left
  return removed;
}

}  // namespace mq
