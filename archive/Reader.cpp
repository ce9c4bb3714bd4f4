// The reading half of the show archive: Restore, RestoreAt and
// ReadArchiveInfo. Blocks of a segment are read ahead in runs and inflated on
// the program's pool while the earlier ones are written in order. Where an
// entry may land is decided by the rules in Confine.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <future>
#include <optional>

#include "platform/BytePath.h"
#include "archive/Confine.h"
#include "archive/Format.h"
#include "archive/Pieces.h"
#include "platform/WorkPool.h"
#include "archive/backup.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/Temporaries.h"

namespace mq {

using namespace archivefmt;

namespace {

struct Fault {
  QString text;
};

}  // namespace

struct TBackupFile::Reader {
  TBackupFile& b;
  QIODevice* dev = nullptr;
  QFile own;
  bool fromStream = false;
  bool destMade = false;  // the destination is made once, for the first entry restored
  bool volumesAllowed = true;
  QString archiveName;
  int volume = 1;  // the number of the volume being read
  int64_t total = 0;
  int64_t done = 0;
  // The program's pool, or none when everything runs in this thread; blocks
  // are inflated ahead for as many workers as the archive may use.
  TWorkPool* pool = &InlineWorkPool();
  int workers = 0;

  explicit Reader(TBackupFile& owner) : b(owner) {}
  ~Reader() {
    // Whatever ended the restore, no temporary file of an entry stays.
    if (!last.temp.isEmpty()) {
      ::unlink(EncodeFileName(last.temp).constData());
      ForgetTemporary(last.temp);
    }
  }

  // ---- reading primitives ----

  bool ReadExact(char* p, qint64 n) {
    qint64 got = 0;
    while (got < n) {
      const qint64 r = dev->read(p + got, n - got);
      if (r < 0) return false;
      if (r == 0) {
        if (dev->isSequential() && dev->waitForReadyRead(30000)) continue;
        return false;
      }
      got += r;
    }
    return true;
  }
  bool ReadInt(int32_t& v) {
    unsigned char b4[4];
    if (!ReadExact(reinterpret_cast<char*>(b4), 4)) return false;
    v = int32_t(uint32_t(b4[0]) | uint32_t(b4[1]) << 8 | uint32_t(b4[2]) << 16 | uint32_t(b4[3]) << 24);
    return true;
  }
  bool Fits(qint64 n) const { return dev->isSequential() || n <= dev->size() - dev->pos(); }
  bool ReadBytes(int32_t n, int32_t cap, QByteArray& out) {
    if (n < 0 || n > cap || !Fits(n)) return false;
    out.resize(n);
    return ReadExact(out.data(), n);
  }
  bool Skip(qint64 n) {
    if (!dev->isSequential()) {
      if (!Fits(n)) return false;
      return dev->seek(dev->pos() + n);
    }
    char tmp[4096];
    while (n > 0) {
      const qint64 k = std::min<qint64>(n, sizeof tmp);
      if (!ReadExact(tmp, k)) return false;
      n -= k;
    }
    return true;
  }

  bool Open(const QString& name) {
    own.setFileName(name);
    if (!own.open(QIODevice::ReadOnly)) return false;
    dev = &own;
    return true;
  }

  // ---- header ----

  int32_t fileCount = 0;  // the header's file count

  bool ReadHeader(QString* title) {
    int32_t len = 0, tot = 0, count = 0;
    QByteArray t;
    if (!ReadInt(len) || !ReadBytes(len, kMaxTitleLength, t) || !ReadInt(tot) || !ReadInt(count)) return false;
    if (title) *title = NameText(t);
    total = int64_t(uint32_t(tot));  // see TotalField
    fileCount = count;
    return true;
  }

  // The whole entries that follow in this file, up to its end record, read
  // without inflating anything; -1 when a volume record names a next volume
  // (the rest lies there). The device is left where the walk ended.
  qint64 CountEntriesHeld() {
    qint64 n = 0;
    for (;;) {
      int32_t len = 0, date = 0;
      QByteArray name;
      if (!ReadInt(len) || len <= 0 || !ReadBytes(len, kMaxNameLength, name)) return n;
      if (name.startsWith(kNextDisk)) return -1;
      if (!ReadInt(date) || SkipSegment() != Seg::Ok) return n;
      ++n;
    }
  }

  // ---- data segments ----

  enum class Seg { Ok, BadSignature, Truncated, BadCount, Inflate, Write, Stopped, TooLong };

  static bool CountOk(int32_t n) { return n != INT32_MIN && std::abs(n) <= kPieceSize; }

  Seg ReadSignature() {
    char sig[4];
    if (!ReadExact(sig, 4)) return Seg::Truncated;
    // The bytes up to the first zero byte must read "EC2".
    const QByteArray s(sig, int(qstrnlen(sig, 4)));
    return s == "EC2" ? Seg::Ok : Seg::BadSignature;
  }

  Seg SkipSegment() {
    Seg r = ReadSignature();
    if (r != Seg::Ok) return r;
    for (;;) {
      int32_t n;
      if (!ReadInt(n)) return Seg::Truncated;
      if (n == 0) return Seg::Ok;
      if (!CountOk(n)) return Seg::BadCount;
      if (!Skip(std::abs(n))) return Seg::Truncated;
      if (b.ProcessMessages) b.ProcessMessages();
    }
  }

  // Reads a segment into memory; with maxLines of 0 or more, mem keeps only
  // its text up to the end of its maxLines-th line (lines end with CR LF):
  // the rest is checked as every segment is, and let go.
  Seg ReadToMemory(QByteArray& mem, qint64 maxLines = -1) {
    Seg r = ReadSignature();
    if (r != Seg::Ok) return r;
    QByteArray block, piece;
    qint64 lines = 0, read = 0;
    bool full = maxLines == 0;
    while (b.continue_) {
      int32_t n;
      if (!ReadInt(n)) return Seg::Truncated;
      if (n == 0) return Seg::Ok;
      if (!CountOk(n)) return Seg::BadCount;
      if (!ReadBytes(std::abs(n), kPieceSize, block)) return Seg::Truncated;
      if (n > 0) {
        if (!UnpackPiece(block.constData(), n, piece)) return Seg::Inflate;
      } else {
        piece = block;
      }
      read += piece.size();
      if (read > kMaxFileIdText) return Seg::TooLong;
      if (!full) {
        const qsizetype from = mem.size();
        mem += piece;
        for (qsizetype i = std::max<qsizetype>(from, 1); maxLines > 0 && i < mem.size(); ++i) {
          if (mem[i] != '\n' || mem[i - 1] != '\r') continue;
          if (++lines == maxLines) {
            mem.truncate(i + 1);
            full = true;
            break;
          }
        }
      }
      if (b.ProcessMessages) b.ProcessMessages();
    }
    return Seg::Stopped;
  }

  // Blocks of one segment read ahead in runs; each run is inflated by one
  // job, so the hand-over costs little against the work.
  struct BlockRun {
    std::vector<int32_t> n;
    std::vector<QByteArray> in;
    std::vector<QByteArray> out;
    std::vector<char> ok;
    std::shared_future<void> done;
  };
  static constexpr int kRunBlocks = 16;

  int writeErrno = 0;  // errno of the last failed write of a restored file

  // The system's reason for a failed write, flush or close of a restored file.
  QString WriteReason(const QFileDevice& f) const {
    return writeErrno != 0 ? QString::fromLocal8Bit(std::strerror(writeErrno)) : f.errorString();
  }

  // Reads one segment into the target file, inflating runs of blocks ahead
  // on the pool and writing them in order.
  Seg ReadToFile(QFile& target, const QString& shown) {
    Seg r = ReadSignature();
    if (r != Seg::Ok) return r;
    std::deque<std::shared_ptr<BlockRun>> q;
    const size_t window = size_t(std::max(2, workers * 2));
    Seg pending = Seg::Ok;
    bool ended = false;
    struct Drain {
      std::deque<std::shared_ptr<BlockRun>>& q;
      ~Drain() {
        for (auto& run : q)
          if (run->done.valid()) run->done.wait();
      }
    } drain{q};
    // Written in larger pieces: fewer calls into the system.
    QByteArray pendingOut;
    pendingOut.reserve((256 << 10) + kPieceSize);
    const auto flushOut = [&]() -> bool {
      errno = 0;
      const bool ok = pendingOut.isEmpty() || target.write(pendingOut) == pendingOut.size();
      // A short write clears Qt's error; the system's reason is in errno.
      if (!ok) writeErrno = errno;
      pendingOut.resize(0);  // keeps the room
      return ok;
    };
    for (;;) {
      while (!ended && pending == Seg::Ok && q.size() < window) {
        auto run = std::make_shared<BlockRun>();
        bool packed = false;
        while (int(run->n.size()) < kRunBlocks) {
          int32_t n;
          if (!ReadInt(n)) {
            pending = Seg::Truncated;
            break;
          }
          if (n == 0) {
            ended = true;
            run->n.push_back(0);
            run->in.emplace_back();
            break;
          }
          if (!CountOk(n)) {
            pending = Seg::BadCount;
            break;
          }
          QByteArray in;
          if (!ReadBytes(std::abs(n), kPieceSize, in)) {
            pending = Seg::Truncated;
            break;
          }
          packed = packed || n > 0;
          run->n.push_back(n);
          run->in.push_back(std::move(in));
        }
        run->out.resize(run->n.size());
        run->ok.assign(run->n.size(), 1);
        if (packed) {
          BlockRun* p = run.get();
          run->done = pool->Run([p] {
                             for (size_t i = 0; i < p->n.size(); ++i)
                               if (p->n[i] > 0)
                                 p->ok[i] = UnpackPiece(p->in[i].constData(), int(p->in[i].size()), p->out[i]);
                           })
                          .share();
        }
        if (!run->n.empty()) q.push_back(std::move(run));
        if (pending != Seg::Ok) break;
      }
      if (q.empty()) return flushOut() ? pending : Seg::Write;
      std::shared_ptr<BlockRun> run = std::move(q.front());
      q.pop_front();
      if (run->done.valid()) run->done.wait();
      for (size_t i = 0; i < run->n.size(); ++i) {
        const int32_t n = run->n[i];
        qint64 written = 0;
        if (n != 0) {
          if (!run->ok[i]) return flushOut() ? Seg::Inflate : Seg::Write;
          const QByteArray& data = n > 0 ? run->out[i] : run->in[i];
          pendingOut += data;
          if (pendingOut.size() >= (256 << 10) && !flushOut()) return Seg::Write;
          written = data.size();
        }
        done += written;
        if (b.ProcessMessages) b.ProcessMessages();
        b.FireProgress(shown, done, total);
        if (n == 0) return flushOut() ? Seg::Ok : Seg::Write;
        if (!b.continue_) return flushOut() ? Seg::Stopped : Seg::Write;
      }
    }
  }

  // ---- targets ----

  struct Entry {
    bool valid = false;
    bool restoring = false;
    QString stored;  // the name as the archive holds it
    QString target;
    int32_t date = 0;
    // The data go to a temporary file beside the target, which takes the
    // target's place only once the entry's data are complete: a damaged or
    // cut archive leaves a file that was there before as it was.
    QString temp;
    bool complete = false;  // the data segment (every part of it) read whole
  };

  // Puts a completed entry in place: a replaced file keeps its mode, a new
  // one gets the mode of a new file. The rename never follows a link.
  void Commit(Entry& e) {
    if (e.temp.isEmpty()) return;
    const QByteArray t = EncodeFileName(e.temp);
    const QByteArray target = EncodeFileName(e.target);
    if (!e.complete) {
      ::unlink(t.constData());
      ForgetTemporary(e.temp);
      e.temp.clear();
      return;
    }
    struct stat st{};
    const bool exists = ::lstat(target.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
      // Something took the place meanwhile (a device, a FIFO, a link): the
      // rename would replace it.
      ::unlink(t.constData());
      ForgetTemporary(e.temp);
      e.temp.clear();
      Refuse(e.stored, NotRegularReason(e.target, st.st_mode));
      return;
    }
    if (exists) {
      if (::chown(t.constData(), uid_t(-1), st.st_gid) != 0) { /* a group the user is not in stays as made */ }
      ::chmod(t.constData(), st.st_mode & 07777);
    } else {
      ::chmod(t.constData(), mode_t(NewFileMode(false)));
    }
    // Put in place by the entry maker, holding the lock a signal takes before
    // it removes the destination: the signal finds the file under one name or
    // the other.
    const int err = RenameEntry(e.temp, e.target) ? 0 : errno;
    if (err != 0) {
      ::unlink(t.constData());
      if (b.error_ == 0) {
        b.error_ = errReadFile;
        b.reason_ = About(e.target, QString::fromLocal8Bit(std::strerror(err)));
      }
      b.continue_ = false;
    }
    ForgetTemporary(e.temp);
    e.temp.clear();
  }

  static int32_t TimeOf(const QString& path) {
    const std::optional<TPathStat> st = StatPath(path);
    return st ? DosDateOfNs(st->mtimeNs) : DosDateOf(QFileInfo());
  }

  bool Decide(const QString& target, int32_t date) const {
    const bool exists = PathExists(target);
    switch (b.RestoreMode) {
      case rmAll: return true;
      case rmNoOverwrite: return !exists;
      case rmNewer: return !exists || TimeOf(target) < date;
      case rmExisting: return exists;
      case rmExistingNewer: return exists && TimeOf(target) < date;
    }
    return true;
  }

  // A name and what happened to it, as a message shows it.
  static QString About(const QString& name, const QString& why) {
    return QStringLiteral("%1: %2").arg(VisibleControls(name), why);
  }

  // An entry that is not restored; the first one's name and reason go
  // with the error, the count of the others after it.
  bool reasonIsRefusal = false;
  void Refuse(const QString& stored, const QString& why) {
    b.refused_ << stored;
    b.error_ = errReadFile;
    if (b.reason_.isEmpty()) {
      b.reason_ = About(stored, why);
      reasonIsRefusal = true;
    }
  }

  static QString NotRegularReason(const QString& target, mode_t mode) {
    const char* what = S_ISLNK(mode)    ? "a link"
                       : S_ISDIR(mode)  ? "a folder"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a regular file";
    return QStringLiteral("%1 is %2, which a restored file never replaces")
        .arg(VisibleControls(target), QLatin1String(what));
  }

  void MapFileSeg(Seg r) {
    switch (r) {
      case Seg::Ok:
      case Seg::Stopped: return;
      case Seg::Inflate: b.error_ = errCompression; break;
      case Seg::BadCount: b.error_ = errArchiveType; break;
      default: b.error_ = errReadFile; break;
    }
    b.continue_ = false;
  }

  // Writes a segment into the target (a new file, or the next part of a
  // file cut at a volume's end), then hands it to OnFileRestored and dates it.
  void RestoreInto(Entry& e, bool append) {
    e.complete = false;
    int fd = -1;
    if (!append || e.temp.isEmpty()) {
      struct stat st{};
      const QByteArray target = EncodeFileName(e.target);
      const bool exists = ::lstat(target.constData(), &st) == 0;
      if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // A link at the target's place would carry the data elsewhere; a
        // device, FIFO or socket would be replaced by the file (or, written
        // into, block or reach hardware).
        Refuse(e.stored, NotRegularReason(e.target, st.st_mode));
        e.restoring = false;
        SkipOrFault();
        return;
      }
      errno = 0;
      if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
      } else {
        fd = OpenTemporaryBeside(e.target, &e.temp);
      }
    } else {
      fd = ::open(EncodeFileName(e.temp).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
      b.error_ = errReadFile;
      b.continue_ = false;
      b.reason_ = About(e.target, QString::fromLocal8Bit(std::strerror(errno)));
      return;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::NotOpen),
                    QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      b.error_ = errReadFile;
      b.continue_ = false;
      b.reason_ = About(e.target, file->errorString());
      return;
    }
    writeErrno = 0;
    const Seg r = ReadToFile(*file, e.target);
    MapFileSeg(r);
    if (r == Seg::Write) b.reason_ = About(e.target, WriteReason(*file));
    if (b.OnFileRestored) b.OnFileRestored(b, e.target, file);
    bool written = true;
    // A failed flush or close: the data are not whole, and the first fault's
    // reason is kept.
    auto writeFailed = [&] {
      written = false;
      if (b.error_ == 0) {
        writeErrno = errno;
        b.error_ = errReadFile;
        b.continue_ = false;
        b.reason_ = About(e.target, WriteReason(*file));
      }
    };
    if (file && file->isOpen()) {
      errno = 0;
      if (!file->flush()) writeFailed();
      if (auto when = FromDosDateTime(uint32_t(e.date))) file->setFileTime(*when, QFileDevice::FileModificationTime);
      errno = 0;
      file->close();
      if (file->error() != QFileDevice::NoError) writeFailed();
    }
    // Data that were cut, by a fault or by the user stopping, never replace
    // a file; the entries restored before stay.
    e.complete = written && r == Seg::Ok;
  }

  void SkipOrFault() {
    const Seg r = SkipSegment();
    if (r != Seg::Ok) throw Fault{BackupErrorMessage(errArchiveType)};
  }

  void ChangeVolume(const QByteArray& name, Entry& last) {
    bool digits = name.size() == 12;
    for (int i = 9; digits && i < 12; ++i) digits = name[i] >= '0' && name[i] <= '9';
    // The entry cut here is complete only once its next part has been
    // read: a volume that is missing or declined leaves a file that was
    // there before as it was, and no fragment of the entry behind.
    last.complete = false;
    if (!digits || !volumesAllowed) throw Fault{BackupErrorMessage(errArchiveType)};
    const QString ddd = QString::fromLatin1(name.mid(9));
    const int number = ddd.toInt();
    // A record names the volume that follows this one, and nothing else: a
    // volume naming itself or an earlier one would be read again at every
    // OK without end, one skipping a number would join parts that do not
    // belong together. It is refused before anything is asked.
    if (number != volume + 1 || number > kMaxVolume)
      throw Fault{QStringLiteral("%1: volume %2 of %3 names volume %4 as the next one, where only volume %5 can follow")
                      .arg(BackupErrorMessage(errArchiveType))
                      .arg(volume)
                      .arg(VisibleControls(archiveName))
                      .arg(number)
                      .arg(volume + 1)};
    own.close();
    QString next;
    for (int tries = 0;; ++tries) {
      if (tries >= kMaxDiskPrompts) {
        b.continue_ = false;
        b.failure_ =
            QStringLiteral("Cannot read archive: volume %1 (%2) was not found").arg(number).arg(VisibleControls(next));
        break;
      }
      if (!b.AskForDisk(number)) break;
      next = ChangeFileExt(archiveName, u'.' + ddd);
      if (QFileInfo(next).isFile()) break;
    }
    if (!b.continue_) return;
    archiveName = next;
    volume = number;
    if (!Open(archiveName)) throw Fault{BackupErrorMessage(errReadArchive)};
    if (last.valid && last.restoring)
      RestoreInto(last, true);
    else
      SkipOrFault();
  }

  // The entry whose data were read last; its file takes its place when the
  // next entry begins or the restore ends.
  Entry last;

  void Entries(const QString& dest) {
    // A destination that is there when the restore begins is never made
    // anew: if it goes in the middle (the signal path removing a player's
    // folder), the entries after that fail instead of bringing it back.
    if (!dest.isEmpty() && QFileInfo(dest).isDir()) destMade = true;
    while (b.continue_) {
      int32_t n;
      if (!ReadInt(n)) throw Fault{BackupErrorMessage(errArchiveType)};
      if (n == 0) break;
      if (n < 0) continue;
      QByteArray raw;
      if (!ReadBytes(n, kMaxNameLength, raw)) throw Fault{BackupErrorMessage(errArchiveType)};
      if (raw.startsWith(kNextDisk)) {
        ChangeVolume(raw, last);
        continue;
      }
      Commit(last);
      if (!b.continue_) break;
      Entry e;
      e.valid = true;
      if (!ReadInt(e.date)) throw Fault{BackupErrorMessage(errArchiveType)};
      const QString stored = NameText(raw);
      e.stored = stored;
      const bool fileList = raw == kFileListName;
      bool doRestore = !fileList;
      QString why;
      std::optional<QString> target =
          fileList ? std::optional<QString>(QString()) : RestoreTarget(stored, dest, b.RestoreFullPath, &why);
      if (!target) {
        Refuse(stored, why);
        last = e;
        SkipOrFault();
        continue;
      }
      e.target = *target;
      if (!fileList) {
        doRestore = Decide(e.target, e.date);
        const QString before = e.target;
        if (b.OnRestoreFile) b.OnRestoreFile(b, e.target, e.date, doRestore);
        if (doRestore) {
          const QString folder = QFileInfo(e.target).absolutePath();
          // A folder of the destination that is a link must not carry the
          // entry, or the folders made for it, elsewhere. A target the
          // handler chose is its own.
          if (e.target == before && !dest.isEmpty()) {
            const FolderMade made = MakeFolderInside(folder, dest, !destMade);
            if (made == FolderMade::Made) destMade = true;
            if (made == FolderMade::Outside) {
              Refuse(stored, QStringLiteral("its folder is a link that leads outside the destination folder"));
              last = e;
              SkipOrFault();
              continue;
            }
            if (made == FolderMade::Failed) doRestore = false;
          } else {
            MakeFolderPath(folder);
            if (!QFileInfo(folder).isDir()) doRestore = false;
          }
        }
      }
      e.restoring = doRestore;
      last = e;
      if (doRestore)
        RestoreInto(last, false);
      else
        SkipOrFault();
    }
  }

  bool Run(const QString& name, const QString& destDir, QIODevice* stream) {
    QString dest = destDir;
    if (!dest.isEmpty() && !dest.endsWith(u'/') && !dest.endsWith(u'\\')) dest += u'/';
    b.error_ = 0;
    b.failure_.clear();
    b.reason_.clear();
    b.refused_.clear();
    b.continue_ = true;
    archiveName = name;
    if (stream) {
      dev = stream;
      fromStream = true;
      volumesAllowed = false;
    } else {
      if (!QFileInfo(name).isFile()) return false;
      if (!Open(name)) {
        b.failure_ = BackupErrorMessage(errReadArchive);
        return false;
      }
    }
    workers = b.WorkerCount();
    pool = workers > 0 ? &SharedWorkPool() : &InlineWorkPool();
    if (!ReadHeader(nullptr)) {
      b.failure_ = BackupErrorMessage(errReadArchive);
      own.close();
      return false;
    }
    done = 0;
    try {
      Entries(dest);
    } catch (const Fault& f) {
      b.failure_ = f.text;
    }
    // An entry read whole stays even when what follows it is damaged; one
    // cut short leaves its target as it was.
    Commit(last);
    own.close();
    if (reasonIsRefusal && b.refused_.size() > 1)
      b.reason_ += QStringLiteral(" (%1 entries refused in all)").arg(b.refused_.size());
    const bool result = b.error_ == 0 && b.continue_ && b.failure_.isEmpty();
    b.FireProgress(QString(), 1, 1);
    if (b.error_ != 0) b.ReportError(b.error_, RestoreErrorText());
    return result;
  }

  // The restore's code 1 ("Cannot read file") covers three faults; the text
  // says which: a file that could not be written (its reason names it), an
  // entry refused, or archive data that end before the entries they list.
  QString RestoreErrorText() const {
    if (b.error_ != errReadFile) return QString();
    if (!b.refused_.isEmpty()) return QStringLiteral("File not restored");
    if (!b.reason_.isEmpty()) return QStringLiteral("Cannot write file");
    return QStringLiteral("Cannot read archive: it ends inside its data (the file is cut short or damaged)");
  }
};

bool TBackupFile::Restore(const QString& ArchiveName, const QString& DestDir) {
  Reader r(*this);
  if (ArchiveName == QLatin1String(kStreamName)) {
    if (!InputStream || !InputStream->isReadable()) {
      error_ = 0;
      failure_ = BackupErrorMessage(errReadArchive);
      return false;
    }
    return r.Run(ArchiveName, DestDir, InputStream);
  }
  return r.Run(ArchiveName, DestDir, nullptr);
}

bool TBackupFile::RestoreAt(const QString& FileName, qint64 Offset, const QString& DestDir) {
  QFile f(FileName);
  error_ = 0;
  failure_.clear();
  reason_.clear();
  if (!f.exists()) return false;
  if (!f.open(QIODevice::ReadOnly) || Offset < 0 || Offset > f.size() || !f.seek(Offset)) {
    failure_ = BackupErrorMessage(errReadArchive);
    return false;
  }
  Reader r(*this);
  return r.Run(FileName, DestDir, &f);
}

bool TBackupFile::ReadArchiveInfo(const QString& ArchiveName, QStringList* FileIDs, QString& Title) {
  Title.clear();
  error_ = 0;
  failure_.clear();
  reason_.clear();
  Reader r(*this);
  if (ArchiveName == QLatin1String(kStreamName)) {
    if (!InputStream || !InputStream->isReadable()) {
      ReportError(error_ = errReadArchive);
      return false;
    }
    r.dev = InputStream;
  } else {
    if (!QFileInfo(ArchiveName).isFile()) return true;
    if (!r.Open(ArchiveName)) {
      ReportError(error_ = errReadArchive);
      return false;
    }
  }
  int32_t code = 0;
  int32_t n = 0;
  if (!r.ReadHeader(&Title) || !r.ReadInt(n)) {
    code = errArchiveType;
  } else if (n > 0 && FileIDs) {
    QByteArray name;
    int32_t date;
    if (!r.ReadBytes(n, kMaxNameLength, name)) {
      code = errArchiveType;
    } else if (name == kFileListName) {
      continue_ = true;
      QByteArray text;
      if (!r.ReadInt(date)) {
        code = errArchiveType;
      } else {
        // One line for each file the archive holds: no more lines are read
        // than the header counts, nor than whole entries follow in the file
        // (when it holds its own end), nor than kMaxFileIds.
        qint64 allowed = std::clamp<qint64>(r.fileCount, 0, kMaxFileIds);
        if (!r.dev->isSequential()) {
          const qint64 at = r.dev->pos();
          if (r.SkipSegment() == Reader::Seg::Ok) {
            const qint64 held = r.CountEntriesHeld();
            if (held >= 0) allowed = std::min(allowed, held);
          }
          if (!r.dev->seek(at)) code = errArchiveType;
        }
        const Reader::Seg s = code ? Reader::Seg::Truncated : r.ReadToMemory(text, allowed);
        if (s != Reader::Seg::Ok)
          code = errArchiveType;
        else
          *FileIDs = text.isEmpty() ? QStringList() : NameText(text).split(QStringLiteral("\r\n"));
        if (FileIDs && code == 0 && !FileIDs->isEmpty() && FileIDs->last().isEmpty()) FileIDs->removeLast();
        if (FileIDs && code == 0 && FileIDs->size() > allowed) FileIDs->resize(allowed);
      }
    }
  }
  r.own.close();
  if (code) ReportError(error_ = code);
  return code == 0;
}


}  // namespace mq
