#include "archive/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <thread>

#include "archive/Pieces.h"
#include "archive/WorkPool.h"
#include "platform/Dialogs.h"
#include "platform/DosDate.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/TextFile.h"

namespace mq {

const char* const kStreamName = ":STREAM";
const char* const kFileListName = "FILE:LIST";

namespace {

const char kSignature[4] = {'E', 'C', '2', '\0'};
const QByteArray kNextDisk = QByteArrayLiteral("NEXT:DISK");
constexpr int32_t kMaxNameLength = 32768;        // longest stored name read back
constexpr int32_t kMaxTitleLength = 1 << 20;     // longest title read back
constexpr qint64 kMaxFileIdText = 64ll << 20;    // longest file-ID list read back
constexpr int kMaxDiskPrompts = 100;             // prompts for one missing volume

int ZlibLevel(TCompressionLevel l) {
  switch (l) {
    case clFastest: return 1;
    case clNone: return 0;
    case clDefault: return -1;
    case clMax: return 9;
  }
  return -1;
}

QByteArray Int32Bytes(int32_t v) {
  const uint32_t u = uint32_t(v);
  const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
  return QByteArray(b, 4);
}

QByteArray NameBytes(const QString& s) { return s.toUtf8(); }
QString NameText(const QByteArray& b) { return DecodeText(b); }

int32_t DosDateOf(const QFileInfo& fi) { return int32_t(ToDosDateTime(fi.lastModified())); }

QString VolumeDigits(int volume) { return QStringLiteral("%1").arg(volume, 3, 10, QLatin1Char('0')); }

// DOS-style mask match on lower-cased texts: "*" any run, "?" one character;
// "*.*" takes every name, also one without a dot.
bool MaskMatch(const QString& mask, const QString& name) {
  if (mask == u"*.*" || mask == u"*") return true;
  qsizetype m = 0, n = 0, star = -1, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == u'*') {
      star = m++;
      mark = n;
    } else if (star >= 0) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

bool HasWildcard(const QString& s) { return s.contains(u'*') || s.contains(u'?'); }

bool IsRegularFile(const QString& path) {
  struct stat st;
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsRealFolder(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder named by a file-list line, found without regard to case.
QString ResolveFolder(const QString& folder) {
  if (QFileInfo(folder).isDir()) return folder;
  if (!folder.startsWith(u'/')) return QString();
  const QString found = FindPathCI(QStringLiteral("/"), folder.mid(1));
  return (!found.isEmpty() && QFileInfo(found).isDir()) ? found : QString();
}

int Percent(int64_t done, int64_t total) {
  if (total <= 0) return 0;
  const int64_t p = done * 100 / total;
  return int(std::clamp<int64_t>(p, 0, 100));
}

// Buffered writing of the archive, keeping the position in the volume.
class Sink {
 public:
  void Attach(QIODevice* d, qint64 start) {
    dev_ = d;
    pos_ = start;
    ok_ = true;
    buf_.clear();
  }
  bool Put(const QByteArray& b) { return Put(b.constData(), b.size()); }
  bool Put(const char* p, qsizetype n) {
    if (!ok_) return false;
    buf_.append(p, n);
    pos_ += n;
    if (buf_.size() >= (1 << 20)) return Flush();
    return true;
  }
  bool PutInt(int32_t v) { return Put(Int32Bytes(v)); }
  bool Flush() {
    if (!ok_ || !dev_) return false;
    qsizetype at = 0;
    while (at < buf_.size()) {
      const qint64 w = dev_->write(buf_.constData() + at, buf_.size() - at);
      if (w <= 0) {
        ok_ = false;
        break;
      }
      at += qsizetype(w);
    }
    buf_.clear();
    return ok_;
  }
  qint64 Pos() const { return pos_; }
  bool Ok() const { return ok_; }

 private:
  QIODevice* dev_ = nullptr;
  QByteArray buf_;
  qint64 pos_ = 0;
  bool ok_ = true;
};

// Opens a file for writing without following a link at its place.
// Returns -1 with errno set.
// The system's reason for the write that just failed.
QString WriteFailure(const QFileDevice& f) {
  const int e = errno;
  return e != 0 ? QString::fromLocal8Bit(std::strerror(e)) : f.errorString();
}

int OpenTarget(const QString& path, bool append) {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  flags |= append ? O_APPEND : O_TRUNC;
  return ::open(QFile::encodeName(path).constData(), flags, 0666);
}

bool Below(const QString& path, const QString& folder) {
  const QString f = folder.endsWith(u'/') ? folder : folder + u'/';
  return path == folder || (path + u'/').startsWith(f);
}

struct Fault {
  QString text;
};

}  // namespace

QString BackupErrorMessage(int32_t code) {
  switch (code) {
    case errReadFile: return QStringLiteral("Cannot read file");
    case errOverwrite: return QStringLiteral("Overwriting file failed");
    case errReadArchive: return QStringLiteral("Cannot read archive");
    case errWriteArchive: return QStringLiteral("Cannot write to archive");
    case errArchiveType: return QStringLiteral("Invalid archive type");
    case errCompression: return QStringLiteral("Compression error");
    case errTempFileIDs: return QStringLiteral("Cannot create temporary file to save the file IDs");
  }
  return QString();
}

TBackupFile::TBackupFile() = default;
TBackupFile::~TBackupFile() = default;

void TBackupFile::SetBackupMode(TBackupMode m) {
  backupMode_ = m;
  if (m == bmIncremental) SetArchiveFlag = true;
}

void TBackupFile::ReportError(int32_t code) {
  const QString text = writeReason_.isEmpty() ? BackupErrorMessage(code) : writeReason_;
  if (OnError) {
    OnError(*this, code, text);
    return;
  }
  MessageDlg(text, MsgType::Error, mbOK);
}

void TBackupFile::FireProgress(const QString& fileName, int64_t done, int64_t total) {
  if (OnProgress) OnProgress(*this, fileName, Percent(done, total), continue_);
}

bool TBackupFile::AskForDisk(int volume) {
  if (OnNeedDisk) {
    OnNeedDisk(*this, uint16_t(volume), continue_);
    return continue_;
  }
  const QString text = QStringLiteral("Please insert disk %1 and click OK to continue.").arg(volume);
  continue_ = MessageDlg(text, MsgType::Information, mbOKCancel) == MsgResult::OK;
  return continue_;
}

int TBackupFile::WorkerCount() const {
  if (Threads == 1) return 0;
  if (Threads > 1) return std::min(Threads, 64);
  const int hw = int(std::thread::hardware_concurrency());
  return hw > 1 ? std::min(hw, 16) : 0;
}

// ===================================================================== Backup

struct TBackupFile::Writer {
  struct Item {
    QString real;    // the path opened
    QString stored;  // the entry name
    QString shown;   // the path progress reports
  };

  // One step of the source, in archive order.
  struct Step {
    enum Kind { FileStart, Piece, ReadFailed } kind = FileStart;
    // FileStart
    bool exists = false;
    bool opened = false;
    int32_t date = 0;
    qint64 size = 0;
    // Piece
    qsizetype rawSize = 0;
    std::shared_ptr<QByteArray> raw;
    std::shared_ptr<QByteArray> packed;
    std::shared_ptr<PieceKind> packedKind;
    std::shared_future<void> done;
  };

  TBackupFile& b;
  std::vector<Item> items;
  QSet<QString> seen;
  QString archiveLower;
  QString archiveAbs;

  explicit Writer(TBackupFile& owner) : b(owner) {}

  // ---- collecting ----

  void Add(const QString& real) {
    const QString stored = LowerAscii(real);
    if (seen.contains(stored)) return;
    if (stored == archiveLower) return;
    if (!archiveAbs.isEmpty() && (LowerAscii(real) == LowerAscii(archiveAbs) || SameFile(real, archiveAbs))) return;
    if (b.backupMode_ == bmIncremental && !ArchiveFlagSet(real)) return;
    seen.insert(stored);
    items.push_back({real, stored, stored});
  }

  void Collect(const QString& maskPath, bool recursive) {
    const QString abs = QDir::cleanPath(QDir::current().absoluteFilePath(maskPath));
    const qsizetype slash = abs.lastIndexOf(u'/');
    const QString folderPart = slash <= 0 ? QStringLiteral("/") : abs.left(slash);
    const QString filePart = abs.mid(slash + 1);
    if (filePart.isEmpty()) return;
    const QString folder = ResolveFolder(folderPart);
    if (folder.isEmpty()) return;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    const QString maskLower = LowerAscii(filePart);
    if (recursive) {
      const QStringList subs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
      for (const QString& s : subs) {
        if (s.startsWith(u'.')) continue;  // hidden folders
        if (!IsRealFolder(prefix + s)) continue;  // never through a link
        Collect(prefix + s + u'/' + filePart, true);
      }
    }
    if (HasWildcard(filePart)) {
      const QStringList files =
          QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
      for (const QString& f : files)
        if (MaskMatch(maskLower, LowerAscii(f)) && IsRegularFile(prefix + f)) Add(prefix + f);
    } else {
      const QString found = FindFileCI(folder, filePart);
      if (!found.isEmpty() && IsRegularFile(found)) Add(found);
    }
  }

  void CollectLine(const QString& line) {
    QString t = line.trimmed();
    bool recursive = false;
    if (t.size() >= 3 && LowerAscii(t.right(2)) == u"/s" && t[t.size() - 3].isSpace()) {
      recursive = true;
      t = t.left(t.size() - 2).trimmed();
    }
    if (t.isEmpty()) return;
    Collect(t, recursive);
  }

  // ---- the source: files read and pieces packed ahead of the writer ----

  struct Source {
    Writer& w;
    TWorkPool pool;
    int level;
    size_t window;
    std::deque<Step> steps;
    size_t piecesQueued = 0;
    size_t next = 0;  // next item to open
    QFile file;
    qint64 left = 0;  // bytes of the open file still to read
    bool reading = false;

    Source(Writer& wr, int workers, int lvl)
        : w(wr), pool(workers), level(lvl), window(size_t(std::max(2, workers * 3))) {}
    ~Source() {
      for (auto& s : steps)
        if (s.done.valid()) s.done.wait();
    }

    void Fill() {
      while (piecesQueued < window && steps.size() < window + 64) {
        if (reading) {
          ReadPiece();
          continue;
        }
        if (next >= w.items.size()) return;
        OpenNext();
      }
    }

    void OpenNext() {
      const Item& it = w.items[next++];
      Step s;
      s.kind = Step::FileStart;
      QFileInfo fi(it.real);
      s.exists = fi.exists();
      if (s.exists) {
        file.setFileName(it.real);
        s.opened = file.open(QIODevice::ReadOnly);
        if (s.opened) {
          s.date = DosDateOf(fi);
          s.size = file.size();
          left = s.size;
          reading = left > 0;
          if (!reading) file.close();
        }
      }
      steps.push_back(std::move(s));
    }

    void ReadPiece() {
      const qint64 want = std::min<qint64>(kPieceSize, left);
      auto raw = std::make_shared<QByteArray>();
      raw->resize(qsizetype(want));
      qint64 got = 0;
      while (got < want) {
        const qint64 r = file.read(raw->data() + got, want - got);
        if (r <= 0) break;
        got += r;
      }
      Step s;
      if (got <= 0) {
        // Unreadable, or the file shrank below its measured size.
        s.kind = Step::ReadFailed;
        reading = false;
        file.close();
        steps.push_back(std::move(s));
        return;
      }
      raw->resize(qsizetype(got));
      left -= got;
      s.kind = Step::Piece;
      s.rawSize = qsizetype(got);
      s.raw = raw;
      s.packed = std::make_shared<QByteArray>();
      s.packedKind = std::make_shared<PieceKind>(PieceKind::Failed);
      auto packed = s.packed;
      auto kind = s.packedKind;
      const int lvl = level;
      s.done = pool.Run([raw, packed, kind, lvl] { *kind = PackPiece(*raw, lvl, *packed); }).share();
      ++piecesQueued;
      if (left <= 0) {
        reading = false;
        file.close();
      }
      steps.push_back(std::move(s));
    }

    Step Take() {
      Fill();
      Step s = std::move(steps.front());
      steps.pop_front();
      if (s.kind == Step::Piece) --piecesQueued;
      return s;
    }
  };

  // ---- writing ----

  Sink out;
  QFile archive;
  bool toStream = false;
  QString archiveName;
  int volume = 1;
  int64_t total = 0;
  int64_t done = 0;
  QString current;

  void Fail(int32_t code) {
    b.error_ = code;
    b.continue_ = false;
  }

  bool OpenVolume(const QString& name) {
    archive.setFileName(name);
    if (!archive.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    out.Attach(&archive, 0);
    return true;
  }

  bool CloseVolume() {
    bool ok = out.Flush();
    if (!toStream) {
      ok = archive.flush() && ok;
      archive.close();
      ok = ok && archive.error() == QFileDevice::NoError;
    }
    return ok;
  }

  // One data segment of the current file in the current volume.
  void WriteSegment(Source& src, qint64& remaining) {
    if (!out.Put(kSignature, 4)) return Fail(errWriteArchive);
    while (remaining > 0 && b.continue_) {
      if (!toStream && b.MaxSize != 0 && out.Pos() >= qint64(b.MaxSize) - kVolumeReserve) break;
      Step s = src.Take();
      if (s.kind != Step::Piece) {
        Fail(errReadFile);
        break;
      }
      s.done.wait();
      if (*s.packedKind == PieceKind::Failed) {
        Fail(errCompression);
        break;
      }
      remaining -= s.rawSize;
      done += s.rawSize;
      bool ok;
      if (*s.packedKind == PieceKind::Stream)
        ok = out.PutInt(int32_t(s.packed->size())) && out.Put(*s.packed);
      else
        ok = out.PutInt(-int32_t(s.rawSize)) && out.Put(*s.raw);
      if (!ok) return Fail(errWriteArchive);
      if (b.ProcessMessages) b.ProcessMessages();
      b.FireProgress(current, done, total);
    }
    if (!out.PutInt(0)) return Fail(errWriteArchive);
    if (remaining > 0 && b.continue_) {
      ++volume;
      if (volume > 999) return Fail(errWriteArchive);
      const QString digits = VolumeDigits(volume);
      if (!out.PutInt(12) || !out.Put(kNextDisk + digits.toLatin1())) return Fail(errWriteArchive);
      if (!CloseVolume()) return Fail(errWriteArchive);
      if (!b.AskForDisk(volume)) return;
      archiveName = ChangeFileExt(archiveName, u'.' + digits);
      if (!OpenVolume(archiveName)) return Fail(errWriteArchive);
    }
  }

  bool Run(const QStringList& fileList, const QString& name) {
    b.error_ = 0;
    b.failure_.clear();
    b.writeReason_.clear();
    b.refused_.clear();
    toStream = name == QLatin1String(kStreamName);
    archiveName = name;
    archiveLower = LowerAscii(name);
    if (!toStream) archiveAbs = QDir::cleanPath(QDir::current().absoluteFilePath(name));
    for (const QString& line : fileList) CollectLine(line);

    b.continue_ = true;
    b.FireProgress(QString(), 0, 1);

    // Measure, and build the file-ID lines.
    QByteArray fileIds;
    for (const Item& it : items) {
      QFile f(it.real);
      if (!f.exists() || !f.open(QIODevice::ReadOnly)) continue;
      total += f.size();
      if (b.SaveFileID)
        fileIds += NameBytes(it.stored) + '\t' + QByteArray::number(DosDateOf(QFileInfo(it.real))) + '=' +
                   QByteArray::number(f.size()) + "\r\n";
    }
    const int32_t fileCount = int32_t(items.size());
    QTemporaryFile fidFile(TempDir() + QStringLiteral("FIDXXXXXX"));
    if (b.SaveFileID) {
      bool ok = fidFile.open() && fidFile.write(fileIds) == fileIds.size() && fidFile.flush();
      if (ok) {
        fidFile.close();
        items.insert(items.begin(), Item{fidFile.fileName(), QLatin1String(kFileListName), fidFile.fileName()});
        total += fileIds.size();
      } else {
        Fail(errTempFileIDs);
      }
    }

    // Open the archive and write the header.
    bool opened = false;
    if (!toStream && b.MaxSize != 0 && b.MaxSize <= kVolumeReserve + 8) {
      Fail(errWriteArchive);  // no volume could hold a piece
    } else if (toStream) {
      opened = b.OutputStream && b.OutputStream->isWritable();
      if (opened) out.Attach(b.OutputStream, b.OutputStream->pos());
    } else {
      opened = OpenVolume(name);
    }
    if (!opened) {
      Fail(errWriteArchive);
    } else {
      const QByteArray title = NameBytes(b.BackupTitle);
      bool ok = out.PutInt(int32_t(title.size())) && out.Put(title) && out.PutInt(int32_t(uint32_t(total))) &&
                out.PutInt(fileCount);
      if (!ok) Fail(errWriteArchive);
    }

    if (opened && b.continue_) {
      Source src(*this, b.WorkerCount(), ZlibLevel(b.CompressionLevel));
      for (size_t i = 0; i < items.size() && b.continue_; ++i) {
        Step start = src.Take();
        if (!start.exists) continue;
        const Item& it = items[i];
        const QByteArray entry = NameBytes(it.stored);
        if (!out.PutInt(int32_t(entry.size())) || !out.Put(entry)) {
          Fail(errWriteArchive);
          break;
        }
        current = it.shown;
        if (!start.opened) {
          Fail(errReadFile);
          break;
        }
        if (!out.PutInt(start.date)) {
          Fail(errWriteArchive);
          break;
        }
        qint64 remaining = start.size;
        do {
          WriteSegment(src, remaining);
        } while (b.continue_ && remaining > 0);
        if (b.continue_ && b.SetArchiveFlag && it.stored != QLatin1String(kFileListName)) ClearArchiveFlag(it.real);
      }
    }
    bool result = false;
    if (opened) {
      if (b.continue_) {
        if (out.PutInt(0))
          result = true;
        else
          Fail(errWriteArchive);
      }
      if (!CloseVolume()) {
        result = false;
        if (b.error_ == 0) Fail(errWriteArchive);
      }
    }
    if (!fidFile.fileName().isEmpty()) fidFile.remove();
    b.FireProgress(QString(), 1, 1);
    if (b.error_ != 0) b.ReportError(b.error_);
    return result && b.error_ == 0;
  }
};

bool TBackupFile::Backup(const QStringList& FileList, const QString& ArchiveName) {
  Writer w(*this);
  return w.Run(FileList, ArchiveName);
}

// ==================================================================== Restore

struct TBackupFile::Reader {
  TBackupFile& b;
  QIODevice* dev = nullptr;
  QFile own;
  bool fromStream = false;
  bool volumesAllowed = true;
  QString archiveName;
  int64_t total = 0;
  int64_t done = 0;
  std::unique_ptr<TWorkPool> pool;

  explicit Reader(TBackupFile& owner) : b(owner) {}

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

  bool ReadHeader(QString* title) {
    int32_t len = 0, tot = 0, count = 0;
    QByteArray t;
    if (!ReadInt(len) || !ReadBytes(len, kMaxTitleLength, t) || !ReadInt(tot) || !ReadInt(count)) return false;
    if (title) *title = NameText(t);
    total = tot;
    return true;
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

  Seg ReadToMemory(QByteArray& mem) {
    Seg r = ReadSignature();
    if (r != Seg::Ok) return r;
    QByteArray block, piece;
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
      if (mem.size() + piece.size() > kMaxFileIdText) return Seg::TooLong;
      mem += piece;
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

  // Reads one segment into the target file, inflating runs of blocks ahead
  // on the pool and writing them in order.
  Seg ReadToFile(QFile& target, const QString& shown) {
    Seg r = ReadSignature();
    if (r != Seg::Ok) return r;
    std::deque<std::shared_ptr<BlockRun>> q;
    const size_t window = size_t(std::max(2, pool->Workers() * 2));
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
      if (!ok) b.writeReason_ = WriteFailure(target);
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
    QString target;
    int32_t date = 0;
  };

  // The place a stored name goes to below the destination; no value when it
  // would leave it.
  std::optional<QString> TargetOf(const QString& stored, const QString& dest) const {
    if (!IsPlainFileName(BareName(stored))) return std::nullopt;
    if (dest.isEmpty()) {
      QString p = stored;
      p.replace(u'\\', u'/');
      for (const QString& part : p.split(u'/'))
        if (part == u"..") return std::nullopt;
      return p;
    }
    if (!b.RestoreFullPath) return dest + BareName(stored);
    QString rel = stored;
    if (rel.size() >= 3 && rel[0].isLetter() && rel[1] == u':' && (rel[2] == u'\\' || rel[2] == u'/'))
      rel = rel.mid(3);
    else
      while (!rel.isEmpty() && (rel[0] == u'/' || rel[0] == u'\\')) rel = rel.mid(1);
    return ConfinedJoin(dest, rel);
  }

  static int32_t TimeOf(const QString& path) { return DosDateOf(QFileInfo(path)); }

  bool Decide(const QString& target, int32_t date) const {
    QFileInfo fi(target);
    const bool exists = fi.exists() || fi.isSymLink();
    switch (b.RestoreMode) {
      case rmAll: return true;
      case rmNoOverwrite: return !exists;
      case rmNewer: return !exists || TimeOf(target) < date;
      case rmExisting: return exists;
      case rmExistingNewer: return exists && TimeOf(target) < date;
    }
    return true;
  }

  void Refuse(const QString& stored) {
    b.refused_ << stored;
    b.error_ = errReadFile;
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
    const int fd = OpenTarget(e.target, append);
    if (fd < 0) {
      if (errno == ELOOP) {
        Refuse(e.target);
        e.restoring = false;
        SkipOrFault();
        return;
      }
      b.writeReason_ = QString::fromLocal8Bit(std::strerror(errno));
      b.error_ = errReadFile;
      b.continue_ = false;
      return;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::NotOpen),
                    QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      b.error_ = errReadFile;
      b.continue_ = false;
      return;
    }
    MapFileSeg(ReadToFile(*file, e.target));
    if (b.OnFileRestored) b.OnFileRestored(b, e.target, file);
    if (file && file->isOpen()) {
      errno = 0;
      if (!file->flush() && b.error_ == 0) {
        b.writeReason_ = WriteFailure(*file);
        b.error_ = errReadFile;
        b.continue_ = false;
      }
      if (auto when = FromDosDateTime(uint32_t(e.date))) file->setFileTime(*when, QFileDevice::FileModificationTime);
      file->close();
      if (file->error() != QFileDevice::NoError && b.error_ == 0) {
        b.writeReason_ = WriteFailure(*file);
        b.error_ = errReadFile;
        b.continue_ = false;
      }
    }
  }

  void SkipOrFault() {
    const Seg r = SkipSegment();
    if (r != Seg::Ok) throw Fault{BackupErrorMessage(errArchiveType)};
  }

  void ChangeVolume(const QByteArray& name, Entry& last) {
    bool digits = name.size() == 12;
    for (int i = 9; digits && i < 12; ++i) digits = name[i] >= '0' && name[i] <= '9';
    if (!digits || !volumesAllowed) throw Fault{BackupErrorMessage(errArchiveType)};
    const QString ddd = QString::fromLatin1(name.mid(9));
    const int number = ddd.toInt();
    own.close();
    QString next;
    for (int tries = 0;; ++tries) {
      if (tries >= kMaxDiskPrompts) {
        b.continue_ = false;
        break;
      }
      if (!b.AskForDisk(number)) break;
      next = ChangeFileExt(archiveName, u'.' + ddd);
      if (QFileInfo(next).isFile()) break;
    }
    if (!b.continue_) return;
    archiveName = next;
    if (!Open(archiveName)) throw Fault{BackupErrorMessage(errReadArchive)};
    if (last.valid && last.restoring)
      RestoreInto(last, true);
    else
      SkipOrFault();
  }

  void Entries(const QString& dest) {
    Entry last;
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
      Entry e;
      e.valid = true;
      if (!ReadInt(e.date)) throw Fault{BackupErrorMessage(errArchiveType)};
      const QString stored = NameText(raw);
      const bool fileList = raw == kFileListName;
      bool doRestore = !fileList;
      std::optional<QString> target = fileList ? std::optional<QString>(QString()) : TargetOf(stored, dest);
      if (!target) {
        Refuse(stored);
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
          QDir().mkpath(folder);
          if (!QFileInfo(folder).isDir()) doRestore = false;
          // A folder of the destination that is a link must not carry the
          // entry elsewhere.
          if (doRestore && e.target == before && !dest.isEmpty()) {
            const QString realDest = QFileInfo(dest).canonicalFilePath();
            const QString realFolder = QFileInfo(folder).canonicalFilePath();
            if (realDest.isEmpty() || !Below(realFolder, realDest)) {
              Refuse(stored);
              last = e;
              SkipOrFault();
              continue;
            }
          }
        }
      }
      e.restoring = doRestore;
      last = e;
      if (doRestore) {
        RestoreInto(e, false);
        last.restoring = e.restoring;
      } else {
        SkipOrFault();
      }
    }
  }

  bool Run(const QString& name, const QString& destDir, QIODevice* stream) {
    QString dest = destDir;
    if (!dest.isEmpty() && !dest.endsWith(u'/') && !dest.endsWith(u'\\')) dest += u'/';
    b.error_ = 0;
    b.failure_.clear();
    b.refused_.clear();
    b.writeReason_.clear();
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
    pool = std::make_unique<TWorkPool>(b.WorkerCount());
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
    own.close();
    const bool result = b.error_ == 0 && b.continue_ && b.failure_.isEmpty();
    b.FireProgress(QString(), 1, 1);
    if (b.error_ != 0) b.ReportError(b.error_);
    return result;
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
        const Reader::Seg s = r.ReadToMemory(text);
        if (s == Reader::Seg::Inflate)
          code = errCompression;
        else if (s != Reader::Seg::Ok)
          code = errArchiveType;
        else
          *FileIDs = text.isEmpty() ? QStringList() : NameText(text).split(QStringLiteral("\r\n"));
        if (FileIDs && code == 0 && !FileIDs->isEmpty() && FileIDs->last().isEmpty()) FileIDs->removeLast();
      }
    }
  }
  r.own.close();
  if (code) ReportError(error_ = code);
  return code == 0;
}

}  // namespace mq
