#include "platform/BytePath.h"
#include "container/ZLIBArchive.h"

#include "platform/WorkPool.h"

#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/Temporaries.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

namespace mq {

namespace {

constexpr qint64 kPiece = 4096;
constexpr qint64 kWriteBlock = 1 << 16;  // extraction's writes
constexpr qint64 kCrcBlock = 1 << 20;
constexpr qint64 kMaxInt32 = std::numeric_limits<int32_t>::max();
// The fewest bytes of a packed registry that one entry of a real archive takes
// (see OpenArchive).
constexpr qint64 kMinPackedEntryBytes = 2;

void PutU32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
uint32_t GetU32(const char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(p[i])) << (8 * i);
  return v;
}

void PutShortString(char* p, const QString& s) {
  QByteArray b = s.toUtf8();
  if (b.size() > 255) {
    qsizetype n = 255;
    while (n > 0 && (uint8_t(b[n]) & 0xC0) == 0x80) --n;  // keep whole characters
    b.truncate(n);
  }
  p[0] = char(b.size());
  std::memcpy(p + 1, b.constData(), size_t(b.size()));
}
QString GetShortString(const char* p) {
  const int n = uint8_t(p[0]);
  return DecodeText(QByteArray(p + 1, n));
}

QString Fmt(const char* pattern, const QString& arg) { return QString::fromLatin1(pattern).arg(arg); }

QString CorruptFile(int index) { return QStringLiteral("File (%1) is corrupt").arg(index); }

// Everything one file's packing produces, computed without touching the
// archive, so several files can be packed at once.
struct PackResult {
  bool ok = false;
  bool fatal = false;     // our own buffer file failed: the whole add fails
  QString error;          // the text to log (or, when fatal, to fail with) when !ok
  qint64 size = 0;
  uint32_t crc = 0;
  bool raw = true;        // store the file unchanged
  QByteArray memory;      // the zlib stream when it is kept in memory; a small raw file's own bytes
  bool rawHeld = false;   // raw, and its bytes are in memory: the file is not read again
  QString bufferFile;     // the zlib stream when it went to a temporary file
  qint64 packedSize = 0;
};

class ZStream {
 public:
  explicit ZStream(int level) { ok_ = deflateInit(&z_, level) == Z_OK; }
  ~ZStream() {
    if (ok_) deflateEnd(&z_);
  }
  z_stream z_{};
  bool ok_ = false;
};

QString WriteFailure(const QString& path, int err) {
  return QStringLiteral("Unable to write file (%1): %2").arg(path, SystemErrorText(err));
}

// A file this component writes: every write goes through one checked path
// (short writes are resumed, a refusal keeps errno's text), and the CRC-32 of
// everything written is kept on the way.
class CheckedOut {
 public:
  ~CheckedOut() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open(const QString& path) {
    path_ = path;
    fd_ = ::open(EncodeFileName(path).constData(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    return true;
  }
  bool write(const char* data, qint64 n) {
    if (n <= 0) return true;
    if (!WriteAll(fd_, data, n)) return fail(errno);
    crc_ = Crc32Update(crc_, data, size_t(n));
    pos_ += n;
    return true;
  }
  bool write(const QByteArray& b) { return write(b.constData(), b.size()); }
  // The same for bytes whose CRC-32 the caller has taken already: the
  // file's CRC follows from it without a second pass over them.
  bool writeKnown(const char* data, qint64 n, uint32_t crcOfData) {
    if (n <= 0) return true;
    if (!WriteAll(fd_, data, n)) return fail(errno);
    crc_ = uint32_t(crc32_combine(crc_, crcOfData, z_off_t(n)));
    pos_ += n;
    return true;
  }
  // Drops what was written after offset (an entry whose source changed).
  bool truncateTo(qint64 offset) {
    if (::ftruncate(fd_, offset) != 0 || ::lseek(fd_, offset, SEEK_SET) < 0) return fail(errno);
    pos_ = offset;
    crcValid_ = false;
    return true;
  }
  // The CRC-32 of every byte in the file.
  std::optional<uint32_t> crc() {
    if (crcValid_) return crc_;
    uint32_t c = 0;
    std::vector<char> b(1 << 20);
    qint64 at = 0;
    while (at < pos_) {
      const ssize_t got = ::pread(fd_, b.data(), size_t(std::min<qint64>(pos_ - at, qint64(b.size()))), at);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        fail(got < 0 ? errno : EIO);
        return std::nullopt;
      }
      c = Crc32Update(c, b.data(), size_t(got));
      at += got;
    }
    return c;
  }
  // Closed (and with durable, on disk), or the reason why not.
  bool finish(bool durable = true) {
    if (durable && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(errno);
    return true;
  }
  qint64 pos() const { return pos_; }
  const QString& error() const { return error_; }
  int fd() const { return fd_; }

 private:
  bool fail(int err) {
    error_ = WriteFailure(path_, err);
    return false;
  }
  QString path_;
  int fd_ = -1;
  qint64 pos_ = 0;
  uint32_t crc_ = 0;
  bool crcValid_ = true;
  QString error_;
};

// Compresses the file at path into a zlib stream. Stops early (and stores the
// file raw) once the stream is no smaller than the file.
PackResult PackFile(const QString& path, int zlevel, const QString& bufferFile,
                    const std::function<void(qint64 takenIn, qint64 size)>& onBlock) {
  PackResult r;
  // The exact bytes of the name (platform/BytePath): a name that is not UTF-8
  // is packed as the working folder holds it.
  QFile in;
  const std::optional<TPathStat> st = StatPath(path);
  if (!st || !st->isFile || !OpenFile(in, path, QIODevice::ReadOnly)) {
    r.error = Fmt("Unable to open file (%1)", path);
    return r;
  }
  r.size = in.size();
  if (r.size > kMaxInt32) {
    r.error = Fmt("File too large for the archive (%1)", path);
    return r;
  }
  std::unique_ptr<CheckedOut> buf;
  auto bufferFailed = [&]() {
    r.fatal = true;
    r.error = buf->error();
    return r;
  };
  if (!bufferFile.isEmpty()) {
    buf = std::make_unique<CheckedOut>();
    r.bufferFile = bufferFile;
    if (!buf->open(bufferFile)) return bufferFailed();
  }
  ZStream zs(zlevel);
  if (!zs.ok_) {
    r.error = Fmt("Unable to open file (%1)", path);
    return r;
  }
  std::vector<unsigned char> inBuf(1 << 16), outBuf(1 << 16);
  uint32_t crc = 0;
  qint64 takenIn = 0;
  int reads = 0;
  qint64 firstGot = 0;
  bool shrinks = true;
  bool done = false;
  while (!done) {
    qint64 got = in.read(reinterpret_cast<char*>(inBuf.data()), qint64(inBuf.size()));
    if (got < 0) {
      r.error = Fmt("Unable to open file (%1)", path);
      return r;
    }
    crc = Crc32Update(crc, inBuf.data(), size_t(got));
    if (reads++ == 0) firstGot = got;
    takenIn += got;
    const bool last = got == 0 || takenIn >= r.size;
    if (!shrinks) {
      if (last) done = true;
      continue;  // only the CRC is still needed
    }
    zs.z_.next_in = inBuf.data();
    zs.z_.avail_in = uInt(got);
    int ret = Z_OK;
    do {
      zs.z_.next_out = outBuf.data();
      zs.z_.avail_out = uInt(outBuf.size());
      ret = deflate(&zs.z_, last ? Z_FINISH : Z_NO_FLUSH);
      if (ret == Z_STREAM_ERROR) {
        r.error = Fmt("Unable to open file (%1)", path);
        return r;
      }
      const qint64 have = qint64(outBuf.size()) - zs.z_.avail_out;
      if (have > 0) {
        r.packedSize += have;
        if (r.packedSize >= r.size) {
          shrinks = false;  // stored raw: nothing more is kept
          break;
        }
        if (buf) {
          if (!buf->write(reinterpret_cast<const char*>(outBuf.data()), have)) return bufferFailed();
        } else {
          r.memory.append(reinterpret_cast<const char*>(outBuf.data()), have);
        }
        if (onBlock) onBlock(takenIn - zs.z_.avail_in, r.size);
      }
    } while (zs.z_.avail_out == 0 || (last && ret != Z_STREAM_END));
    if (last) done = true;
  }
  if (takenIn != r.size) {
    r.error = Fmt("Unable to open file (%1)", path);
    return r;
  }
  r.crc = crc;
  r.raw = !shrinks || r.packedSize >= r.size;
  if (r.raw) {
    r.memory.clear();
    r.memory.squeeze();
    // A file read whole in one block is stored from that block.
    if (reads == 1 && firstGot == r.size) {
      r.memory = QByteArray(reinterpret_cast<const char*>(inBuf.data()), qsizetype(r.size));
      r.rawHeld = true;
    }
  }
  if (buf && !buf->finish(false)) return bufferFailed();  // read back at once, never kept
  r.ok = true;
  return r;
}

// The zlib stream of a whole buffer at a level; nullopt when zlib refuses.
std::optional<QByteArray> Deflate(const QByteArray& plain, int zlevel,
                                  const std::function<void(qint64 takenIn)>& onBlock) {
  ZStream zs(zlevel);
  if (!zs.ok_) return std::nullopt;
  QByteArray packed;
  zs.z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
  zs.z_.avail_in = uInt(plain.size());
  std::vector<unsigned char> out(1 << 16);
  int ret = Z_OK;
  while (ret != Z_STREAM_END) {
    zs.z_.next_out = out.data();
    zs.z_.avail_out = uInt(out.size());
    ret = deflate(&zs.z_, Z_FINISH);
    if (ret == Z_STREAM_ERROR) return std::nullopt;
    packed.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - zs.z_.avail_out));
    if (onBlock) onBlock(qint64(plain.size()) - zs.z_.avail_in);
  }
  return packed;
}

}  // namespace

int ZlibLevel(TFileCompressionLevel level) {
  switch (level) {
    case fcNone: return 0;
    case fcFastest: return 1;
    case fcDefault: return Z_DEFAULT_COMPRESSION;
    case fcMaximum: return 9;
  }
  return Z_DEFAULT_COMPRESSION;
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t n) {
  return uint32_t(crc32_z(crc, static_cast<const Bytef*>(data), z_size_t(n)));
}

QByteArray EncodeZLBEntry(const TZLBEntry& e) {
  QByteArray rec(kZLBEntrySize, '\0');
  char* p = rec.data();
  PutShortString(p, e.FileName);
  PutShortString(p + 256, e.Folder);
  PutU32(p + 512, uint32_t(e.UncompressedSize));
  PutU32(p + 516, uint32_t(e.StoredSize));
  PutU32(p + 520, uint32_t(e.DataOffset));
  PutU32(p + 524, e.Crc);
  p[528] = char(e.StoredRaw);
  p[529] = char(e.Level);
  return rec;
}

TZLBEntry DecodeZLBEntry(const char* p) {
  TZLBEntry e;
  e.FileName = GetShortString(p);
  e.Folder = GetShortString(p + 256);
  e.UncompressedSize = int32_t(GetU32(p + 512));
  e.StoredSize = int32_t(GetU32(p + 516));
  e.DataOffset = int32_t(GetU32(p + 520));
  e.Crc = GetU32(p + 524);
  e.StoredRaw = uint8_t(p[528]);
  e.Level = uint8_t(p[529]);
  return e;
}

QByteArray EncodeZLBTrailer(const TZLBTrailer& t) {
  QByteArray rec(kZLBTrailerSize, '\0');
  char* p = rec.data();
  PutU32(p, t.Crc);
  PutU32(p + 4, uint32_t(t.Count));
  PutU32(p + 8, uint32_t(t.One));
  PutU32(p + 12, uint32_t(t.CompressedRegistrySize));
  PutU32(p + 16, uint32_t(t.RegistryOffset));
  p[20] = char(t.RegistryCompressed);
  return rec;
}

TZLBTrailer DecodeZLBTrailer(const char* p) {
  TZLBTrailer t;
  t.Crc = GetU32(p);
  t.Count = int32_t(GetU32(p + 4));
  t.One = int32_t(GetU32(p + 8));
  t.CompressedRegistrySize = int32_t(GetU32(p + 12));
  t.RegistryOffset = int32_t(GetU32(p + 16));
  t.RegistryCompressed = uint8_t(p[20]);
  return t;
}

TZLBArchive::TZLBArchive() = default;

TZLBArchive::~TZLBArchive() {
  OnProgress = nullptr;
  CloseArchive();
}

void TZLBArchive::logError(const QString& msg) {
  if (OnErrorLogged) OnErrorLogged(msg);
}

void TZLBArchive::progress(const QString& msg, qint64 done, qint64 total) {
  if (!OnProgress) return;
  const int pct = total > 0 ? int(std::lround(double(done) * 100.0 / double(total))) : 0;
  OnProgress(msg, pct);
}

void TZLBArchive::endStep() {
  if (OnProgress) OnProgress(path_, 0);
}

uint32_t TZLBArchive::StreamCrc(QIODevice& stream, qint64 n) const {
  const qint64 pos = stream.pos();
  stream.seek(0);
  qint64 left = std::max<qint64>(0, stream.size() - n);
  std::vector<char> b(kCrcBlock);
  uint32_t crc = 0;
  while (left > 0) {
    const qint64 got = stream.read(b.data(), std::min<qint64>(left, kCrcBlock));
    if (got <= 0) break;
    crc = Crc32Update(crc, b.data(), size_t(got));
    left -= got;
  }
  stream.seek(pos);
  return crc;
}

void TZLBArchive::CloseArchive() {
  path_.clear();
  new_ = false;
  trailer_ = TZLBTrailer{};
  registry_.clear();
  endStep();
}

bool TZLBArchive::OpenArchive(const QString& path) {
  CloseArchive();
  path_ = path;
  if (path.isEmpty()) return false;
  if (!QFileInfo(path).isFile()) throw EZLBError(QStringLiteral("Archive file not found"));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw EZLBError(Fmt("Unable to open file (%1)", path) + QStringLiteral(": ") + f.errorString());

  const qint64 fsize = f.size();
  auto corrupted = [&]() {
    path_.clear();
    trailer_ = TZLBTrailer{};
    return EZLBError(QStringLiteral("The archive file appears to be corrupted"));
  };
  if (fsize < kZLBTrailerSize) throw corrupted();
  const uint32_t crc = StreamCrc(f, kZLBTrailerSize);
  f.seek(fsize - kZLBTrailerSize);
  const QByteArray tr = f.read(kZLBTrailerSize);
  if (tr.size() != kZLBTrailerSize) throw corrupted();
  trailer_ = DecodeZLBTrailer(tr.constData());
  if (crc != trailer_.Crc) throw corrupted();

  auto unreadable = [&]() {
    CloseArchive();
    return EZLBError(Fmt("Unable to read archive file list (%1)", path));
  };
  const TZLBTrailer t = trailer_;
  const qint64 count = t.Count;
  const qint64 regBytes = count * kZLBEntrySize;
  if (count < 0 || t.RegistryOffset < 0 || t.CompressedRegistrySize < 0 || t.RegistryCompressed > 1)
    throw unreadable();
  const qint64 regStored = t.RegistryCompressed ? qint64(t.CompressedRegistrySize) : regBytes;
  if (qint64(t.RegistryOffset) + regStored + kZLBTrailerSize != fsize) throw unreadable();
  // A count the stored registry cannot hold is refused before anything is
  // read. zlib inflates up to 1032 bytes from one, but entries of real files
  // differ in name, size, place and CRC: even empty files with short names
  // in sorted order pack to more than 3.5 bytes an entry, while a registry
  // of copies of one entry, or of zeros, packs to well under 2.
  if (t.RegistryCompressed && count > regStored / kMinPackedEntryBytes + 1) throw unreadable();
  if (count > kZLBMaxEntries) {
    CloseArchive();
    throw EZLBError(QStringLiteral("The archive %1 holds %2 files; at most %3 are allowed")
                        .arg(path)
                        .arg(count)
                        .arg(kZLBMaxEntries));
  }
  if (!f.seek(t.RegistryOffset)) throw unreadable();

  // Entry by entry as the registry comes in, so memory follows what the file
  // really holds. Entries lie one after the other in the file data, in
  // registry order; one that overlaps its predecessor or leaves the data
  // part ends the reading.
  qint64 dataEnd = 0;
  qint64 decoded = 0;
  auto takeEntry = [&](const char* rec) {
    TZLBEntry e = DecodeZLBEntry(rec);
    // No file is stored without a name: an empty one (a zeroed entry) ends
    // the reading at once, before a registry of them costs anything.
    if (e.FileName.isEmpty()) throw unreadable();
    if (e.UncompressedSize < 0 || e.StoredSize < 0 || e.DataOffset < dataEnd ||
        qint64(e.DataOffset) + e.StoredSize > t.RegistryOffset || e.StoredRaw > 1 ||
        (e.StoredRaw == 1 && e.StoredSize != e.UncompressedSize))
      throw unreadable();
    dataEnd = qint64(e.DataOffset) + e.StoredSize;
    registry_.push_back(std::move(e));
    ++decoded;
  };
  if (t.RegistryCompressed) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw unreadable();
    struct End {
      z_stream* z;
      ~End() { inflateEnd(z); }
    } endGuard{&z};
    std::vector<unsigned char> in(kPiece);
    char rec[kZLBEntrySize];
    qint64 left = regStored;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
      z.next_out = reinterpret_cast<Bytef*>(rec);
      z.avail_out = uInt(kZLBEntrySize);
      // One record at a time; a stream longer than the count is refused.
      while (z.avail_out > 0 && ret != Z_STREAM_END) {
        if (z.avail_in == 0) {
          if (left <= 0) throw unreadable();
          const qint64 got = f.read(reinterpret_cast<char*>(in.data()), std::min<qint64>(left, kPiece));
          if (got <= 0) throw unreadable();
          left -= got;
          z.next_in = in.data();
          z.avail_in = uInt(got);
        }
        ret = inflate(&z, Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END) throw unreadable();
      }
      const qint64 have = kZLBEntrySize - z.avail_out;
      if (have == kZLBEntrySize) {
        if (decoded >= count) throw unreadable();
        takeEntry(rec);
        progress(QStringLiteral("Extracting archive registry"), decoded * kZLBEntrySize, regBytes);
      } else if (have != 0) {
        throw unreadable();
      }
    }
    if (decoded != count) throw unreadable();
  } else {
    std::vector<char> rec(kZLBEntrySize);
    for (qint64 i = 0; i < count; ++i) {
      if (f.read(rec.data(), kZLBEntrySize) != kZLBEntrySize) throw unreadable();
      takeEntry(rec.data());
    }
  }
  if (OnArchiveOpened) OnArchiveOpened();
  f.close();
  endStep();
  return true;
}

void TZLBArchive::CreateArchive(const QString& path) {
  CloseArchive();
  path_ = path;
  if (path.isEmpty()) return;
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    // Closed again, so no later add can replace the file that is there.
    CloseArchive();
    throw EZLBError(QStringLiteral("File already exists"));
  }
  new_ = true;
  if (OnArchiveOpened) OnArchiveOpened();
}

int TZLBArchive::GetFileCount() const {
  if (path_.isEmpty()) throw EZLBError(QStringLiteral("No archive is currently open"));
  return int(registry_.size());
}

void TZLBArchive::GetFileEntry(int index, TZLBEntry& entry) const {
  if (index < 0 || size_t(index) >= registry_.size()) throw EZLBError(QStringLiteral("Index out of bounds"));
  entry = registry_[size_t(index)];
}

int TZLBArchive::FindFile(const QString& key) const {
  if (path_.isEmpty()) throw EZLBError(QStringLiteral("No archive is currently open"));
  QString k = key;
  if (SavePaths) {
    const qsizetype cut = std::max(k.lastIndexOf(u'\\'), k.lastIndexOf(u'/'));
    const qsizetype colon = k.indexOf(u':');
    if (colon >= 0 && colon < cut) k = k.mid(colon + 1);
  }
  for (size_t i = 0; i < registry_.size(); ++i)
    if (SameTextAscii(registry_[i].Folder + registry_[i].FileName, k)) return int(i);
  return -1;
}

QString TZLBArchive::keyFor(const QString& p) const {
  QString folder;
  if (SavePaths) {
    folder = ExtractFilePath(p);
    folder.replace(u'/', u'\\');
    const qsizetype colon = folder.indexOf(u':');
    if (colon >= 0) folder = folder.mid(colon + 1);
  }
  return folder + entryNameOf(p);
}

QString TZLBArchive::entryNameOf(const QString& p) const {
  const auto named = EntryNames.constFind(p);
  return named == EntryNames.constEnd() ? BareName(p) : *named;
}

QString TZLBArchive::MakeTempFileName() {
  // Beside the file a link names, so the rename stays on one file system.
  QString dir = ExtractFilePath(ResolveWriteTarget(path_));
  if (dir.isEmpty()) dir = QStringLiteral("./");
  QString name;
  // Hidden, as every other writer's temporaries beside a user's file.
  const int fd = MakeRecordedTempFile(dir, QStringLiteral(".mqtmp"), &name);
  if (fd < 0) return QString();
  ::close(fd);
  return name;
}

void TZLBArchive::AddDirectory(const QString& folder, QStringList& list) {
  // Subfolders' files before those of their parent; links to folders are not entered.
  QDir d(folder);
  const QFileInfoList subs =
      d.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  for (const QFileInfo& s : subs) AddDirectory(s.filePath(), list);
  const QFileInfoList files = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& fi : files) list.append(fi.filePath());
}

namespace {

// The temporary files of one AddFiles: removed, whatever happens, unless
// handed on.
struct ScratchFiles {
  std::vector<QString> names;
  ~ScratchFiles() {
    for (const QString& s : names) {
      QFile::remove(s);
      ForgetTemporary(s);
    }
  }
  void add(const QString& s) { names.push_back(s); }
  void drop(const QString& s) {
    QFile::remove(s);
    ForgetTemporary(s);
    names.erase(std::remove(names.begin(), names.end(), s), names.end());
  }
  void release(const QString& s) { names.erase(std::remove(names.begin(), names.end(), s), names.end()); }
};

// Appends n bytes of a file this component made (an old archive's data, a
// buffer file). A failure to read it fails the whole add as much as a failed
// write does.
bool AppendOwnFile(const QString& from, qint64 offset, qint64 n, CheckedOut& out, QString& error) {
  QFile f(from);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(offset)) {
    error = QStringLiteral("Unable to open file (%1): %2").arg(from, f.errorString());
    return false;
  }
  std::vector<char> b(size_t(std::min<qint64>(std::max<qint64>(n, 1), 1 << 20)));
  while (n > 0) {
    const qint64 got = f.read(b.data(), std::min<qint64>(n, qint64(b.size())));
    if (got <= 0) {
      error = QStringLiteral("Unable to open file (%1): %2").arg(from, got < 0 ? f.errorString()
                                                                              : QStringLiteral("The file is shorter than expected"));
      return false;
    }
    if (!out.write(b.data(), got)) {
      error = out.error();
      return false;
    }
    n -= got;
  }
  return true;
}

enum class SourceCopy { Done, SourceChanged, WriteFailed };

// Appends a source file stored unchanged. It must still hold the bytes its
// CRC was taken of; when it does not, only this entry is lost.
SourceCopy AppendSource(const QString& path, qint64 size, uint32_t crc, CheckedOut& out) {
  QFile src;
  if (!OpenFile(src, path, QIODevice::ReadOnly) || src.size() != size) return SourceCopy::SourceChanged;
  std::vector<char> b(size_t(std::min<qint64>(std::max<qint64>(size, 1), 1 << 20)));
  uint32_t c = 0;
  qint64 left = size;
  while (left > 0) {
    const qint64 got = src.read(b.data(), std::min<qint64>(left, qint64(b.size())));
    if (got <= 0) return SourceCopy::SourceChanged;
    const uint32_t piece = Crc32Update(0, b.data(), size_t(got));
    if (!out.writeKnown(b.data(), got, piece)) return SourceCopy::WriteFailed;
    c = uint32_t(crc32_combine(c, piece, z_off_t(got)));
    left -= got;
  }
  return c == crc ? SourceCopy::Done : SourceCopy::SourceChanged;
}

}  // namespace

std::optional<TZLBTrailer> WriteRegistry(CheckedOut& out, const std::vector<TZLBEntry>& registry, int zlevel,
                                         const std::function<void(qint64 done, qint64 total)>& onProgress) {
  TZLBTrailer t;
  const qint64 regOffset = out.pos();
  if (regOffset > kMaxInt32) return std::nullopt;
  QByteArray plain;
  plain.reserve(qsizetype(registry.size()) * kZLBEntrySize);
  for (const TZLBEntry& e : registry) plain.append(EncodeZLBEntry(e));
  t.Count = int32_t(registry.size());
  t.RegistryOffset = int32_t(regOffset);
  const auto packed = Deflate(plain, zlevel, [&](qint64 takenIn) {
    if (onProgress) onProgress(takenIn, plain.size());
  });
  if (packed) {
    if (!out.write(*packed)) return std::nullopt;
    t.CompressedRegistrySize = int32_t(packed->size());
    t.RegistryCompressed = 1;
  } else {
    if (!out.write(plain)) return std::nullopt;
    t.CompressedRegistrySize = 0;
    t.RegistryCompressed = 0;
  }
  const auto crc = out.crc();
  if (!crc) return std::nullopt;
  t.Crc = *crc;
  if (!out.write(EncodeZLBTrailer(t))) return std::nullopt;
  return t;
}

bool TZLBArchive::AddFiles(QStringList& list) {
  lastError_.clear();
  if (path_.isEmpty()) throw EZLBError(QStringLiteral("No archive is currently open"));

  // Folders named in the list.
  for (qsizetype i = 0; i < list.size();) {
    if (const auto st = StatPath(list[i]); st && st->isDir) {
      const QString folder = list[i];
      list.removeAt(i);
      if (RecursePaths) AddDirectory(folder, list);
    } else {
      ++i;
    }
  }
  // Whatever a packing thread or an allocation throws fails this add alone;
  // the temporary files go with it.
  try {
    const bool ok = addFiles(list);
    list.clear();
    return ok;
  } catch (const EZLBError& e) {
    lastError_ = e.text;
  } catch (const std::exception& e) {
    lastError_ = QString::fromLocal8Bit(e.what());
  } catch (...) {
    lastError_ = QStringLiteral("Unable to write file (%1)").arg(path_);
  }
  list.clear();
  return false;
}

bool TZLBArchive::addFiles(QStringList& list) {
  const QString archivePath = path_;
  ScratchFiles scratch;  // declared first: removed after every thread below has ended
  auto fail = [&](const QString& why) {
    lastError_ = why;
    return false;
  };

  const QString tempName = MakeTempFileName();
  if (tempName.isEmpty()) return fail(QStringLiteral("Unable to open file (%1): %2").arg(archivePath, SystemErrorText(errno)));
  scratch.add(tempName);
  CheckedOut out;
  if (!out.open(tempName)) return fail(out.error());

  std::vector<TZLBEntry> registry = registry_;
  // The names held so far, as the duplicate test compares them: one look-up
  // per added file, however many the archive holds.
  auto heldKey = [this](const QString& k) { return CaseSensitiveNames ? k : LowerAscii(k); };
  QSet<QString> held;
  held.reserve(qsizetype(registry.size() + size_t(list.size())));
  for (const TZLBEntry& e : registry) held.insert(heldKey(e.Folder + e.FileName));
  QString why;
  if (!new_ && !AppendOwnFile(archivePath, 0, trailer_.RegistryOffset, out, why)) return fail(why);

  const int zlevel = ZlibLevel(CompressionLevel);
  // Files are packed on the program's one pool, as many at once as it has
  // workers; they are written out in list order.
  TWorkPool& pool = SharedWorkPool();
  const bool parallel = Parallel && !OnProgress && list.size() > 1 && pool.Workers() > 1 && !pool.OnWorker();
  const size_t workers = parallel ? size_t(pool.Workers()) : 1;

  struct Job {
    QString path;
    std::future<PackResult> result;
  };
  std::deque<Job> window;
  // Whatever ends this add, the files still being packed are waited for
  // before their scratch files go.
  struct WaitForWindow {
    std::deque<Job>& jobs;
    ~WaitForWindow() {
      for (Job& j : jobs)
        if (j.result.valid()) j.result.wait();
    }
  } waitForWindow{window};
  qsizetype next = 0;
  auto launch = [&]() {
    const QString p = list[next++];
    QString bufferFile;
    const std::optional<TPathStat> fi = StatPath(p);
    const bool big = fi && fi->isFile && fi->size > kZLBMemoryLimit;
    if (big) {
      bufferFile = MakeTempFileName();
      if (bufferFile.isEmpty())
        throw EZLBError(QStringLiteral("Unable to open file (%1): %2").arg(archivePath, SystemErrorText(errno)));
      scratch.add(bufferFile);
    }
    Job j;
    j.path = p;
    if (parallel) {
      auto packed = std::make_shared<std::promise<PackResult>>();
      j.result = packed->get_future();
      pool.Run([packed, p, zlevel, bufferFile] {
        try {
          packed->set_value(PackFile(p, zlevel, bufferFile, {}));
        } catch (...) {
          packed->set_exception(std::current_exception());
        }
      });
    } else {
      std::promise<PackResult> pr;
      const QString msg = Fmt("Updating %1", p);
      pr.set_value(PackFile(p, zlevel, bufferFile, [&](qint64 done, qint64 total) { progress(msg, done, total); }));
      j.result = pr.get_future();
    }
    window.push_back(std::move(j));
  };

  while (next < list.size() || !window.empty()) {
    while (next < list.size() && window.size() < workers) launch();
    Job job = std::move(window.front());
    window.pop_front();
    const QString& p = job.path;
    const QString key = keyFor(p);
    if (held.contains(heldKey(key))) logError(Fmt("%1 already exists in the archive", p));
    PackResult r = job.result.get();
    if (r.fatal) return fail(r.error);
    if (!r.ok) {
      if (!r.bufferFile.isEmpty()) scratch.drop(r.bufferFile);
      if (RequireEveryFile) return fail(r.error);
      logError(r.error);
      continue;
    }
    const qint64 offset = out.pos();
    const qint64 stored = r.raw ? r.size : r.packedSize;
    if (offset + stored > kMaxInt32) {
      if (!r.bufferFile.isEmpty()) scratch.drop(r.bufferFile);
      if (RequireEveryFile) return fail(Fmt("File too large for the archive (%1)", p));
      logError(Fmt("File too large for the archive (%1)", p));
      continue;
    }
    TZLBEntry e;
    e.Crc = r.crc;
    e.FileName = entryNameOf(p);
    if (SavePaths) e.Folder = key.left(key.size() - e.FileName.size());
    e.UncompressedSize = int32_t(r.size);
    e.DataOffset = int32_t(offset);
    e.StoredSize = int32_t(stored);
    if (!r.raw) {
      e.StoredRaw = 0;
      e.Level = uint8_t(CompressionLevel);
      if (r.bufferFile.isEmpty()) {
        if (!out.write(r.memory)) return fail(out.error());
      } else if (!AppendOwnFile(r.bufferFile, 0, r.packedSize, out, why)) {
        return fail(why);
      }
    } else {
      e.StoredRaw = 1;
      e.Level = 0;
      const SourceCopy c = r.rawHeld ? (out.writeKnown(r.memory.constData(), r.size, r.crc) ? SourceCopy::Done
                                                                                              : SourceCopy::WriteFailed)
                                     : AppendSource(p, r.size, r.crc, out);
      if (c == SourceCopy::WriteFailed) return fail(out.error());
      if (c == SourceCopy::SourceChanged) {
        if (!r.bufferFile.isEmpty()) scratch.drop(r.bufferFile);
        if (!out.truncateTo(offset)) return fail(out.error());
        if (RequireEveryFile) return fail(Fmt("Unable to open file (%1): the file changed while it was packed", p));
        logError(Fmt("Unable to open file (%1)", p));
        continue;
      }
    }
    if (!r.bufferFile.isEmpty()) scratch.drop(r.bufferFile);
    held.insert(heldKey(e.Folder + e.FileName));
    registry.push_back(std::move(e));
  }

  const auto trailer = WriteRegistry(out, registry, zlevel, [this](qint64 done, qint64 total) {
    progress(QStringLiteral("Writing archive registry"), done, total);
  });
  if (!trailer) return fail(out.error().isEmpty() ? QStringLiteral("Unable to write file (%1)").arg(tempName) : out.error());
  if (!out.finish()) return fail(out.error());

  // The new file is read back before it replaces the archive.
  {
    TZLBArchive check;
    check.OpenArchive(tempName);
    if (check.GetFileCount() != int(registry.size()))
      return fail(QStringLiteral("Unable to read archive file list"));
  }
  if (!ReplaceFileWith(tempName, archivePath, false, &why)) return fail(QStringLiteral("Unable to write file (%1)").arg(why));
  scratch.release(tempName);
  ForgetTemporary(tempName);

  CloseArchive();
  path_ = archivePath;
  trailer_ = *trailer;
  registry_ = std::move(registry);
  if (OnArchiveOpened) OnArchiveOpened();
  endStep();
  return true;
}

void TZLBArchive::ExtractFiles(const QString& folder) {
  if (path_.isEmpty()) throw EZLBError(QStringLiteral("No archive is currently open"));
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) throw EZLBError(Fmt("Unable to open file (%1)", path_) + QStringLiteral(": ") + f.errorString());
  struct EndStep {
    TZLBArchive* a;
    ~EndStep() { a->endStep(); }
  } endStepGuard{this};

  QString base = folder;
  while (base.size() > 1 && (base.endsWith(u'/') || base.endsWith(u'\\'))) base.chop(1);
  // Each folder is checked and made once, whatever number of entries it takes.
  QSet<QString> madeFolders;
  // The pieces are gathered into larger writes; the buffers serve every entry.
  std::vector<char> in(kPiece), outBuf(kPiece);
  std::vector<char> pending;
  pending.reserve(size_t(kWriteBlock));
  for (size_t i = 0; i < registry_.size(); ++i) {
    const TZLBEntry& e = registry_[i];
    if (!IsPlainFileName(e.FileName)) {
      logError(Fmt("Invalid file name in the archive (%1)", e.FileName));
      continue;
    }
    QString dir = base;
    if (ExtractWithPath) {
      QString sub = e.Folder;
      sub.replace(u'\\', u'/');
      while (sub.startsWith(u'/')) sub.remove(0, 1);
      while (sub.endsWith(u'/')) sub.chop(1);
      if (!sub.isEmpty()) {
        const auto joined = ConfinedJoin(base, sub);
        if (!joined) {
          logError(Fmt("Invalid file name in the archive (%1)", e.Folder + e.FileName));
          continue;
        }
        dir = *joined;
      }
    }
    // A folder of the destination that is a link leading elsewhere is not
    // followed: the entry is left out like a name that climbs out.
    if (!madeFolders.contains(dir)) {
      errno = 0;
      const FolderMade made = MakeFolderInside(dir, base);
      const int madeErr = errno;
      if (made == FolderMade::Outside) {
        logError(Fmt("Invalid file name in the archive (%1)", e.Folder + e.FileName));
        continue;
      }
      if (made != FolderMade::Made || !QFileInfo(dir).isDir())
        throw EZLBError(QStringLiteral("Unable to create destination path (%1): %2")
                            .arg(dir, made == FolderMade::Made ? QStringLiteral("it is not a folder")
                                      : madeErr == 0           ? QStringLiteral("the folder could not be made")
                                                               : SystemErrorText(madeErr)));
      madeFolders.insert(dir);
    }
    const QString target = IncludeTrailingSlash(dir) + e.FileName;
    // Written straight to the descriptor: a refused write (a full disk)
    // keeps the system's reason, which a buffered file loses on a short write.
    struct Target {
      int fd;
      ~Target() {
        if (fd >= 0) ::close(fd);
      }
    } out{OpenNewEntry(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)};
    if (out.fd < 0 && errno == EEXIST) {
      // Something of that name is there (a file, a link, a folder).
      if (OnReplaceFile) {
        bool replace = false;
        OnReplaceFile(target, replace);
        if (!replace) continue;
      }
      RemovePath(target);  // never write through a link
      out.fd = OpenTarget(target, false);
    }
    if (out.fd < 0) throw EZLBError(Fmt("Unable to open file (%1)", target) + QStringLiteral(": ") + SystemErrorText(errno));
    const QString msg = OnProgress ? Fmt("Extracting %1", e.FileName) : QString();
    // An empty file reads nothing of the data part.
    if (e.UncompressedSize > 0 && !f.seek(e.DataOffset)) throw EZLBError(CorruptFile(int(i)));
    uint32_t crc = 0;
    qint64 written = 0;
    const qint64 total = e.UncompressedSize;
    pending.clear();
    auto flush = [&]() {
      if (!pending.empty() && !WriteAll(out.fd, pending.data(), qint64(pending.size())))
        throw EZLBError(Fmt("Unable to write file (%1)", target) + QStringLiteral(": ") + SystemErrorText(errno));
      pending.clear();
    };
    auto put = [&](const char* data, qint64 n) {
      if (qint64(pending.size()) + n > kWriteBlock) flush();
      pending.insert(pending.end(), data, data + n);
      crc = Crc32Update(crc, data, size_t(n));
      written += n;
      progress(msg, written, total);
    };
    if (e.StoredRaw) {
      qint64 left = total;
      while (left > 0) {
        const qint64 got = f.read(in.data(), std::min<qint64>(left, kPiece));
        if (got <= 0) throw EZLBError(CorruptFile(int(i)));
        put(in.data(), got);
        left -= got;
      }
    } else {
      z_stream z{};
      if (inflateInit(&z) != Z_OK) throw EZLBError(CorruptFile(int(i)));
      struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
      } endGuard{&z};
      qint64 left = e.StoredSize;
      while (written < total) {
        if (z.avail_in == 0) {
          if (left <= 0) throw EZLBError(CorruptFile(int(i)));
          const qint64 got = f.read(in.data(), std::min<qint64>(left, kPiece));
          if (got <= 0) throw EZLBError(CorruptFile(int(i)));
          left -= got;
          z.next_in = reinterpret_cast<Bytef*>(in.data());
          z.avail_in = uInt(got);
        }
        z.next_out = reinterpret_cast<Bytef*>(outBuf.data());
        z.avail_out = uInt(std::min<qint64>(kPiece, total - written));
        const int ret = inflate(&z, Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END) throw EZLBError(CorruptFile(int(i)));
        const qint64 have = qint64(std::min<qint64>(kPiece, total - written + 0)) - z.avail_out;
        if (have > 0) put(outBuf.data(), have);
        if (ret == Z_STREAM_END && written < total) throw EZLBError(CorruptFile(int(i)));
      }
    }
    if (CheckCRC && crc != e.Crc) throw EZLBError(CorruptFile(int(i)));
    flush();
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (closed != 0) throw EZLBError(Fmt("Unable to write file (%1)", target) + QStringLiteral(": ") + SystemErrorText(errno));
    if (OnFileExtracted) OnFileExtracted(folder + e.FileName);
  }
}

}  // namespace mq

namespace mq {

bool WriteContainerFile(TZLBArchive& zlb, QStringList list, const QString& target, QString* error) {
  auto failed = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // A new archive whose path is the target: AddFiles writes it to a file of
  // its own (MakeTempFileName: a unique name beside the target, in the
  // journal of temporaries), reads it back, and only then renames it over
  // the target. No name of the target's is ever taken, so a second save of
  // the same project at the same time cannot meet this one's file.
  zlb.CloseArchive();
  zlb.path_ = ResolveWriteTarget(target);
  zlb.new_ = true;
  try {
    const bool ok = zlb.AddFiles(list);
    const QString why = zlb.LastError();
    zlb.CloseArchive();
    if (!ok) return failed(why);
  } catch (const EZLBError& e) {
    zlb.CloseArchive();
    return failed(e.text);
  }
  return true;
}

}  // namespace mq
