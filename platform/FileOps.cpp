/*
 * Wraps the system's file calls for paths given as QString: each path becomes bytes through
 * EncodeFileName, and every call that makes an entry runs inside madeUninterrupted, under
 * RunUninterruptedBySignals, with errno carried out of the lock. TAtomicFile builds whole-file
 * replacement on these calls. Open resolves links and makes a recorded temporary beside the real
 * target, Write appends with WriteAll, and Commit syncs, closes and hands the file to
 * ReplaceFileWith, which copies mode and group and renames it over the target. The umask is read
 * once and shared through atomics, so new file modes are set with chmod and the process mask is
 * never changed.
 */
#include "platform/BytePath.h"
#include "platform/FileOps.h"

#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/Temporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mq {

namespace {
// Runs one making under the signal lock; errno as the making left it.
template <typename F>
auto madeUninterrupted(F make) {
  // Value-initialised so the result has a defined state before the lambda fills it inside the
  // lock.
  decltype(make()) result{};
  int err = 0;
  RunUninterruptedBySignals([&] {
    result = make();
    err = errno;
  });
  // errno is captured right after the call inside the locked section and set again here, so the
  // caller sees the making's own errno whatever happens when the lock is left.
  errno = err;
  return result;
}
}  // namespace

int OpenNewEntry(const QString& path, int flags, unsigned mode) {
  const QByteArray p = EncodeFileName(path);
  return madeUninterrupted([&] { return ::open(p.constData(), flags, mode_t(mode)); });
}

bool MakeOneFolder(const QString& path, unsigned mode) {
  const QByteArray p = EncodeFileName(path);
  return madeUninterrupted([&] { return ::mkdir(p.constData(), mode_t(mode)) == 0; });
}

bool MakeFolderPath(const QString& folder) {
  if (folder.isEmpty()) {
    errno = ENOENT;
    return false;
  }
  // Each missing folder of the path in turn, by its exact bytes.
  const QString path = QDir::cleanPath(folder);
  // For an absolute path the scan starts after the leading slash, so for "/a/b" the parts tried
  // are "/a" and then "/a/b", never an empty root.
  qsizetype at = path.startsWith(u'/') ? 1 : 0;
  while (at <= path.size()) {
    qsizetype end = path.indexOf(u'/', at);
    if (end < 0) end = path.size();
    const QString part = path.left(end);
    if (!part.isEmpty() && !IsFolderAt(part)) {
      const QByteArray p = EncodeFileName(part);
      // EEXIST counts as made, since the folder may appear between the check and mkdir. IsFolderAt
      // then checks it really is a folder, and a file in its place gives ENOTDIR.
      const bool made = madeUninterrupted([&] { return ::mkdir(p.constData(), 0777) == 0 || errno == EEXIST; });
      if (!made || !IsFolderAt(part)) {
        if (made) errno = ENOTDIR;
        return false;
      }
    }
    at = end + 1;
  }
  // Cleared so a caller that reads errno after success sees no leftover value from the loop.
  errno = 0;
  return true;
}

bool MakeSymbolicLink(const QString& target, const QString& link) {
  const QByteArray t = EncodeFileName(target), l = EncodeFileName(link);
  return madeUninterrupted([&] { return ::symlink(t.constData(), l.constData()) == 0; });
}

bool MakeHardLink(const QString& from, const QString& to) {
  const QByteArray f = EncodeFileName(from), t = EncodeFileName(to);
  return madeUninterrupted([&] { return ::link(f.constData(), t.constData()) == 0; });
}

bool RenameEntry(const QString& from, const QString& to, unsigned flags) {
  const QByteArray f = EncodeFileName(from), t = EncodeFileName(to);
  return madeUninterrupted([&] {
    // With flags 0, plain rename is used. Any flag needs renameat2, with both paths taken relative
    // to the current folder.
    return (flags == 0 ? ::rename(f.constData(), t.constData())
                       : ::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), flags)) == 0;
  });
}

bool MakeExclusiveDir(const QString& path) { return MakeOneFolder(path, 0700); }

std::optional<QString> MakePrivateTempDir(const QString& parent, const QString& prefix) {
  // mkdtemp rewrites the six X's in place, so templ must be a writable buffer; it is decoded back
  // afterwards.
  QByteArray templ = EncodeFileName(IncludeTrailingSlash(parent) + prefix + QStringLiteral("XXXXXX"));
  if (!madeUninterrupted([&] { return ::mkdtemp(templ.data()) != nullptr; })) return std::nullopt;
  return IncludeTrailingSlash(DecodeFileName(templ));
}

// Deletes name relative to the open folder dirfd and recurses through descriptors, never following
// a link at any depth. A name that is already gone counts as deleted.
static bool deleteAt(int dirfd, const char* name) {
  struct stat st{};
  if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirfd, name, 0) == 0 || errno == ENOENT;
  // O_NOFOLLOW makes the open fail if name became a link after the fstatat, so the link's target
  // is never entered.
  const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // An entry the directory names as no folder is unlinked at once (unlinkat
    // never follows a link nor removes a folder); anything else is looked at.
    if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN && (::unlinkat(fd, e->d_name, 0) == 0 || errno == ENOENT))
      continue;
    // deleteAt runs before the && so every child is still tried after a failure, while ok stays
    // false once any child fails.
    ok = deleteAt(fd, e->d_name) && ok;
  }
  ::closedir(d);
  // The folder is removed only after its entries; this fails if any of them remained.
  return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 && ok;
}

bool DeleteTree(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  if (p.isEmpty()) return false;
  return deleteAt(AT_FDCWD, EncodeFileName(p).constData());
}

QString AbsoluteFilePath(const QString& path) {
  if (path.isEmpty()) return path;
  return AbsoluteToCurrentFolder(path);
}

QString ExistingFilePathCI(const QString& path) {
  const QString abs = AbsoluteFilePath(path);
  // An empty or existing path returns at once. The search in other capitals runs only for a
  // missing name, and its hit is used only when IsFileAt accepts it.
  if (abs.isEmpty() || PathExists(abs)) return abs;
  const QString found = FindFileCI(ExtractFilePath(abs), BareName(abs));
  return !found.isEmpty() && IsFileAt(found) ? found : abs;
}

QString SystemErrorText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

namespace {

// -1 until read.
std::atomic<int> g_startUpUmask{-1};
// Set by SetUmaskOverride; -1 means no override.
std::atomic<int> g_umaskOverride{-1};

// The mask as the kernel shows it ("Umask:\t0022" in /proc/self/status),
// read without changing it; -1 when it cannot be read.
int umaskFromProc() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // The file is a few kilobytes; its size shows as 0, so it is read to its end.
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  ::close(fd);
  const size_t at = text.find("\nUmask:");
  if (at == std::string::npos) return -1;
  // 7 is the length of "\nUmask:", so i starts just after the colon.
  size_t i = at + 7;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  int m = 0;
  size_t digits = 0;
  // Reads at most six octal digits. For example, "0022" gives ((0*8+0)*8+2)*8+2 = 18, which is
  // 022.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '7' && digits < 6; ++i, ++digits) m = m * 8 + (text[i] - '0');
  // No digit, or anything but a line end after the digits, counts as unreadable.
  if (digits == 0 || (i < text.size() && text[i] != '\n')) return -1;
  return m & 0777;
}

}  // namespace

void TakeStartUpUmask() {
  int m = umaskFromProc();
  if (m < 0) {
    // No /proc: asked of the system, which sets it to learn it. Only here,
    // at start-up before any thread runs, is that harmless.
    const mode_t was = ::umask(0);
    ::umask(was);
    m = int(was & 0777);
  }
  g_startUpUmask.store(m);
}

unsigned StartUpUmask() {
  if (const int o = g_umaskOverride.load(); o >= 0) return unsigned(o);
  int m = g_startUpUmask.load();
  if (m < 0) {
    // A process whose start-up did not take it (a test, a tool): read now,
    // never set. Without /proc, the usual mask.
    int read = umaskFromProc();
    if (read < 0) read = 022;
    // If another thread stored a value first, the exchange fails, and the reload below returns
    // that thread's value.
    g_startUpUmask.compare_exchange_strong(m, read);
    m = g_startUpUmask.load();
  }
  return unsigned(m);
}

// Any negative value clears the override; other values keep only the permission bits.
void SetUmaskOverride(int mask) { g_umaskOverride.store(mask < 0 ? -1 : (mask & 0777)); }

// With umask 022, 0666 & ~022 = 0644, and 0777 & ~022 = 0755.
unsigned NewFileMode(bool program) { return (program ? 0777u : 0666u) & ~StartUpUmask(); }

QString ResolveWriteTarget(const QString& path) {
  QString cur = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  // At most 40 links are followed, so a loop of links ends; the path reached after 40 hops is
  // returned as it is.
  for (int hops = 0; hops < 40; ++hops) {
    const QByteArray p = EncodeFileName(cur);
    struct stat st{};
    if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return cur;
    char buf[4096];
    // readlink adds no terminator, hence one byte kept free; on n <= 0 the link itself is the
    // target.
    const ssize_t n = ::readlink(p.constData(), buf, sizeof buf - 1);
    if (n <= 0) return cur;
    const QString link = DecodeFileName(QByteArray(buf, int(n)));
    // A relative link is resolved against the link's own folder. For example, /a/b pointing to
    // ../c gives /a/c.
    cur = QDir::cleanPath(link.startsWith(u'/') ? link : QFileInfo(cur).absolutePath() + u'/' + link);
  }
  return cur;
}

bool WriteAll(int fd, const void* data, qint64 n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // Each call writes at most 1 GiB, so a huge n is split into pieces. A short write just
    // advances p and loops.
    const ssize_t w = ::write(fd, p, size_t(std::min<qint64>(n, qint64(1) << 30)));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of nothing while bytes remain would loop forever, so it is reported as EIO.
    if (w == 0) {
      errno = EIO;
      return false;
    }
    p += w;
    n -= w;
  }
  return true;
}

// fsync on the folder commits the rename's directory entry. If the folder cannot be opened, this
// step is silently skipped.
static void syncFolderOf(const QString& file) {
  const int dfd = ::open(EncodeFileName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

bool ReplaceFileWith(const QString& tempPath, const QString& target, bool program, QString* error) {
  // Links are resolved so the rename replaces the final target and any link at target stays a
  // link.
  const QString real = ResolveWriteTarget(target);
  const QByteArray t = EncodeFileName(tempPath);
  struct stat st{};
  // An existing regular file passes on its group and all of 07777 (permissions, set-id and sticky
  // bits); otherwise a new file's mode is used.
  if (::stat(EncodeFileName(real).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
    // The group first: a change of group may clear the set-id bits the mode then restores.
    if (::chown(t.constData(), uid_t(-1), st.st_gid) != 0) { /* a group the user is not in stays as made */ }
    ::chmod(t.constData(), st.st_mode & 07777);
  } else {
    ::chmod(t.constData(), mode_t(NewFileMode(program)));
  }
  // The new name appears holding the lock a signal takes before it removes
  // its folder, so the signal finds the file under one name or the other.
  if (!RenameEntry(tempPath, real)) {
    if (error) *error = QStringLiteral("%1: %2").arg(real, SystemErrorText(errno));
    return false;
  }
  syncFolderOf(real);
  return true;
}

TAtomicFile::TAtomicFile(const QString& target, bool program, bool durable)
    : target_(target), program_(program), durable_(durable) {}

// Destruction without Commit cancels, so an abandoned replacement leaves no temporary behind.
TAtomicFile::~TAtomicFile() { Cancel(); }

// Always returns false, so callers can return fail(...) directly; failed_ then blocks every later
// Write and Commit.
bool TAtomicFile::fail(const QString& what, int err) {
  failed_ = true;
  error_ = QStringLiteral("%1: %2").arg(what, SystemErrorText(err));
  return false;
}

int OpenTemporaryBeside(const QString& path, QString* name) {
  return MakeRecordedTempFile(QFileInfo(path).absolutePath(), QStringLiteral(".mqtmp"), name);
}

bool TAtomicFile::Open() {
  // Open may be repeated: an earlier temporary is removed first and the failure state reset.
  Cancel();
  failed_ = false;
  error_.clear();
  real_ = ResolveWriteTarget(target_);
  fd_ = OpenTemporaryBeside(real_, &temp_);
  if (fd_ < 0) return fail(real_, errno);
  return true;
}

bool TAtomicFile::Write(const char* data, qint64 n) {
  // After one failure every later Write is refused, so no bytes follow a gap.
  if (failed_ || fd_ < 0) return false;
  if (!WriteAll(fd_, data, n)) return fail(real_, errno);
  return true;
}

bool TAtomicFile::Commit() {
  if (failed_ || fd_ < 0) {
    Cancel();
    return false;
  }
  // EINVAL and EROFS from fsync, meaning this file cannot be synced, are not treated as a failure.
  if (durable_ && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    fail(real_, errno);
    Cancel();
    return false;
  }
  // fd_ is cleared before close, so the Cancel after a close error does not close the descriptor
  // twice.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    fail(real_, errno);
    Cancel();
    return false;
  }
  QString why;
  // If the rename fails, the temporary still exists under its own name, and Cancel unlinks it.
  if (!ReplaceFileWith(temp_, real_, program_, &why)) {
    failed_ = true;
    error_ = why;
    Cancel();
    return false;
  }
  // After the rename the temporary's name is the target's, so it is only forgotten, and clearing
  // temp_ keeps the destructor's Cancel from unlinking the target.
  ForgetTemporary(temp_);
  temp_.clear();
  return true;
}

void TAtomicFile::Cancel() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.isEmpty()) {
    ::unlink(EncodeFileName(temp_).constData());
    ForgetTemporary(temp_);
    temp_.clear();
  }
}

bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error) {
  TAtomicFile f(path);
  // A failed step skips the rest, and the destructor's Cancel removes the temporary.
  if (!f.Open() || !f.Write(data) || !f.Commit()) {
    if (error) *error = f.ErrorString();
    return false;
  }
  return true;
}

bool MakeExecutable(const QString& path) {
  return ::chmod(EncodeFileName(path).constData(), mode_t(NewFileMode(true))) == 0;
}

bool SameFile(const QString& a, const QString& b) {
  struct stat sa{}, sb{};
  if (::stat(EncodeFileName(a).constData(), &sa) != 0) return false;
  if (::stat(EncodeFileName(b).constData(), &sb) != 0) return false;
  // Equal device and inode numbers also match hard links and names reached through symbolic links,
  // since stat follows them.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {
// Reads src to the end and writes it to out; false with errno set.
bool copyDescriptor(int in, int out, bool& readFailed) {
  readFailed = false;
  for (;;) {
    // Copies in the kernel from the current file offsets, up to 1 GiB per call; 0 means the end of
    // the input.
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    // These errors mean a kernel copy is impossible for this pair (for example across file
    // systems); the plain loop goes on from where the offsets stand.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) break;
    return false;
  }
  std::vector<char> buf(size_t(1) << 20);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // readFailed tells the caller to name the source rather than the destination in the error.
      readFailed = true;
      return false;
    }
    if (n == 0) return true;
    if (!WriteAll(out, buf.data(), n)) return false;
  }
}
}  // namespace

bool CopyFileAtomic(const QString& src, const QString& dst, QString* error, bool program) {
  // Same file on both sides succeeds before anything is opened.
  if (SameFile(src, dst)) return true;
  const int in = ::open(EncodeFileName(src).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    if (error) *error = QStringLiteral("%1: %2").arg(src, SystemErrorText(errno));
    return false;
  }
  TAtomicFile out(dst, program);
  bool readFailed = false;
  bool ok = out.Open();
  // If Open failed, ok is false and the copy is skipped; the error then comes from out.ErrorString
  // below.
  if (ok && !copyDescriptor(in, out.Handle(), readFailed)) {
    // errno is saved before close can change it.
    const int err = errno;
    if (error) *error = QStringLiteral("%1: %2").arg(readFailed ? src : dst, SystemErrorText(err));
    ::close(in);
    return false;
  }
  ::close(in);
  if (!ok || !out.Commit()) {
    if (error) *error = out.ErrorString();
    return false;
  }
  return true;
}

bool LinkOrCopyFile(const QString& src, const QString& dst, bool allowLink, QString* error) {
  auto failed = [&](const QString& who, int err) {
    if (error) *error = QStringLiteral("%1: %2").arg(who, SystemErrorText(err));
    return false;
  };
  const QByteArray s = EncodeFileName(src), d = EncodeFileName(dst);
  const int in = ::open(s.constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failed(src, errno);
  struct stat st{};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    // errno may still be 0 when fstat succeeded on a non-regular file, so EINVAL stands in; a
    // folder is reported as EISDIR.
    const int err = errno ? errno : EINVAL;
    ::close(in);
    return failed(src, S_ISDIR(st.st_mode) ? EISDIR : err);
  }
  // dst is removed first so the link or the O_EXCL open can make it anew; a missing dst is fine.
  if (::unlink(d.constData()) != 0 && errno != ENOENT) {
    const int err = errno;
    ::close(in);
    return failed(dst, err);
  }
  // Made holding the lock a signal takes before it removes its folder.
  bool linked = false;
  int out = -1;
  int openErr = 0;
  linked = allowLink && MakeHardLink(src, dst);
  if (!linked) {
    // O_EXCL makes the open fail if something appeared at dst after the unlink, instead of writing
    // into it.
    out = OpenNewEntry(dst, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    openErr = errno;
  }
  if (linked) {
    ::close(in);
    return true;
  }
  if (out < 0) {
    ::close(in);
    return failed(dst, openErr);
  }
  // FICLONE shares the source's extents where the file system allows; otherwise the bytes are
  // copied.
  bool ok = ::ioctl(out, FICLONE, in) == 0;
  bool readFailed = false;
  int err = 0;
  if (!ok) {
    ok = copyDescriptor(in, out, readFailed);
    if (!ok) err = errno;
  }
  if (ok) {
    // Access and modification times are copied, so the result carries the source's times however
    // it was made.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
  }
  // A failing close counts as a failed copy, because delayed write errors can surface there.
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  ::close(in);
  if (!ok) {
    ::unlink(d.constData());
    return failed(readFailed ? src : dst, err);
  }
  return true;
}

qint64 FileSizeOf(const QString& path) {
  const std::optional<TPathStat> st = StatPath(path);
  // -1 when StatPath finds nothing at the path.
  return st ? st->size : -1;
}

}  // namespace mq
