/*
 * Reads and writes the ZLB container: the files' data one after another, then a registry of
 * fixed-size entries (zlib-compressed when that works), then a trailer whose CRC covers every byte
 * before it. OpenArchive checks the trailer and every entry before it fills registry_, and most
 * other calls throw when no archive is open. AddFiles never writes into the archive itself: it
 * copies the old data into a temporary file beside it, appends the new files (packed on worker
 * threads when no progress callback is set), writes the registry and trailer, opens the result as
 * a check, renames it over the archive and opens it again. ExtractFiles inflates each entry into a
 * folder, checking its length and, with CheckCRC, its CRC.
 */
#include "shell/ZLIBArchive.h"

#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <thread>

namespace mq {

namespace {

// Piece size for reading a compressed registry and for extracting entries.
constexpr qint64 kPiece = 4096;
// Read size for StreamCrc only.
constexpr qint64 kCrcBlock = 10240;
// Sizes, offsets and counts are stored as signed 32-bit values, so no file or offset may pass
// this.
constexpr qint64 kMaxInt32 = std::numeric_limits<int32_t>::max();

// Byte-wise table for the reflected CRC-32 that zlib's crc32 also computes; built once on first
// call.
const uint32_t* CrcTable() {
  static const auto table = [] {
    static uint32_t t[256];
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Little-endian, whatever the host order: 0x01020304 is written as 04 03 02 01.
void PutU32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
uint32_t GetU32(const char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(p[i])) << (8 * i);
  return v;
}

// Writes a length byte and at most 255 UTF-8 bytes. When byte 255 is a continuation byte
// (10xxxxxx), n steps back to the lead byte of that character and the cut drops the whole
// character, so the slot never ends inside one.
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
// The caller must supply at least 256 readable bytes; the length byte alone decides how many
// follow.
QString GetShortString(const char* p) {
  const int n = uint8_t(p[0]);
  return DecodeText(QByteArray(p + 1, n));
}

// Fills the single %1 of an ASCII message pattern.
QString Fmt(const char* pattern, const QString& arg) { return QString::fromLatin1(pattern).arg(arg); }

// The index is the entry's place in the registry, counted from 0.
QString CorruptFile(int index) { return QStringLiteral("File (%1) is corrupt").arg(index); }

// Everything one file's packing produces, computed without touching the
// archive, so several files can be packed at once.
struct PackResult {
  bool ok = false;
  QString error;          // the text to log when !ok
  qint64 size = 0;
  // CRC of every byte read, kept even after compression is given up.
  uint32_t crc = 0;
  // True when packing did not shrink the file; AddFiles then copies the source again instead of
  // using memory or bufferFile.
  bool raw = true;        // store the file unchanged
  QByteArray memory;      // the zlib stream when it is kept in memory
  QString bufferFile;     // the zlib stream when it went to a temporary file
  // Bytes of zlib output produced so far; it stops counting once it reaches size.
  qint64 packedSize = 0;
};

// Owns a deflate stream: deflateEnd runs only when deflateInit succeeded, so every early return in
// its users frees it.
class ZStream {
 public:
  explicit ZStream(int level) { ok_ = deflateInit(&z_, level) == Z_OK; }
  ~ZStream() {
    if (ok_) deflateEnd(&z_);
  }
  z_stream z_{};
  bool ok_ = false;
};

// Compresses the file at path into a zlib stream. Stops early (and stores the
// file raw) once the stream is no smaller than the file.
PackResult PackFile(const QString& path, int zlevel, const QString& bufferFile,
                    const std::function<void(qint64 takenIn, qint64 size)>& onBlock) {
  // Reads 64 KiB at a time. Once the output reaches the file's size, compression stops but reading
  // goes on, because the CRC must cover the whole file. An empty file gives a few bytes of zlib
  // output against size 0, so it is stored raw. Any read, write or deflate failure gives ok false
  // with the same "Unable to open file" text.
  PackResult r;
  QFile in(path);
  if (!QFileInfo(path).isFile() || !in.open(QIODevice::ReadOnly)) {
    r.error = Fmt("Unable to open file (%1)", path);
    return r;
  }
  r.size = in.size();
  // A larger file could not have its size written into a 32-bit entry.
  if (r.size > kMaxInt32) {
    r.error = Fmt("File too large for the archive (%1)", path);
    return r;
  }
  std::unique_ptr<QFile> buf;
  // A non-empty bufferFile sends the stream to disk instead of memory; AddFiles chooses this for
  // files above kZLBMemoryLimit.
  if (!bufferFile.isEmpty()) {
    buf = std::make_unique<QFile>(bufferFile);
    if (!buf->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      r.error = Fmt("Unable to open file (%1)", path);
      return r;
    }
    r.bufferFile = bufferFile;
  }
  ZStream zs(zlevel);
  if (!zs.ok_) {
    r.error = Fmt("Unable to open file (%1)", path);
    return r;
  }
  std::vector<unsigned char> inBuf(1 << 16), outBuf(1 << 16);
  uint32_t crc = 0;
  qint64 takenIn = 0;
  bool shrinks = true;
  bool done = false;
  while (!done) {
    qint64 got = in.read(reinterpret_cast<char*>(inBuf.data()), qint64(inBuf.size()));
    if (got < 0) {
      r.error = Fmt("Unable to open file (%1)", path);
      return r;
    }
    crc = Crc32Update(crc, inBuf.data(), size_t(got));
    takenIn += got;
    // last is true on end of file or once the bytes the size promised have been read, so Z_FINISH
    // is passed with the final piece.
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
      // have is the output of this deflate call; onBlock is told the input deflate has consumed so
      // far.
      const qint64 have = qint64(outBuf.size()) - zs.z_.avail_out;
      if (have > 0) {
        if (buf) {
          if (buf->write(reinterpret_cast<const char*>(outBuf.data()), have) != have) {
            r.error = Fmt("Unable to open file (%1)", path);
            return r;
          }
        } else {
          r.memory.append(reinterpret_cast<const char*>(outBuf.data()), have);
        }
        r.packedSize += have;
        if (onBlock) onBlock(takenIn - zs.z_.avail_in, r.size);
        // From here compression would save nothing; the output already made is discarded below.
        if (r.packedSize >= r.size) {
          shrinks = false;
          break;
        }
      }
    } while (zs.z_.avail_out == 0 || (last && ret != Z_STREAM_END));
    if (last) done = true;
  }
  // A file that grew or shrank during the read no longer matches the size taken before it, and is
  // refused.
  if (takenIn != r.size) {
    r.error = Fmt("Unable to open file (%1)", path);
    return r;
  }
  r.crc = crc;
  r.raw = !shrinks || r.packedSize >= r.size;
  if (r.raw) {
    r.memory.clear();
    r.memory.squeeze();
  }
  if (buf) buf->close();
  r.ok = true;
  return r;
}

// Copies exactly n bytes; false on a short read or write. The buffer is at most 1 MiB, plus one
// byte so it is never empty when n is 0.
bool CopyBytes(QIODevice& from, QIODevice& to, qint64 n) {
  std::vector<char> b(size_t(std::min<qint64>(n, 1 << 20)) + 1);
  while (n > 0) {
    const qint64 want = std::min<qint64>(n, qint64(b.size()));
    const qint64 got = from.read(b.data(), want);
    if (got <= 0) return false;
    if (to.write(b.data(), got) != got) return false;
    n -= got;
  }
  return true;
}

}  // namespace

// fcNone still makes a zlib stream, only with level 0 (stored blocks); an unlisted value gets
// zlib's default.
int ZlibLevel(TFileCompressionLevel level) {
  switch (level) {
    case fcNone: return 0;
    case fcFastest: return 1;
    case fcDefault: return Z_DEFAULT_COMPRESSION;
    case fcMaximum: return 9;
  }
  return Z_DEFAULT_COMPRESSION;
}

// Takes and returns the finished CRC, so calls chain over pieces: starting from 0, feeding a file
// in two pieces gives the same value as feeding it whole.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t n) {
  const uint32_t* t = CrcTable();
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t c = ~crc;
  for (size_t i = 0; i < n; ++i) c = t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

// The record starts zero-filled, so unused bytes of the name slots are zeros; the names take 256
// bytes each, the numbers follow at 512.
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

// The sizes are read back as signed values, so a stored value above 0x7fffffff becomes negative,
// which OpenArchive rejects.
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

// Layout: CRC, count, One, compressed registry size, registry offset, each 4 bytes, then the
// compressed flag at byte 20.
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

// Builds the CRC table before any packing.
TZLBArchive::TZLBArchive() { CrcTable(); }

TZLBArchive::~TZLBArchive() {
  // Cleared first so CloseArchive's endStep reports nothing from a destructor.
  OnProgress = nullptr;
  CloseArchive();
}

void TZLBArchive::logError(const QString& msg) {
  if (OnErrorLogged) OnErrorLogged(msg);
}

// Percentage rounded to nearest: 1 of 3 gives 33, 2 of 3 gives 67; a total of 0 gives 0.
void TZLBArchive::progress(const QString& msg, qint64 done, qint64 total) {
  if (!OnProgress) return;
  const int pct = total > 0 ? int(std::lround(double(done) * 100.0 / double(total))) : 0;
  OnProgress(msg, pct);
}

// Reports the archive's path at 0 percent, which ends a step's progress display.
void TZLBArchive::endStep() {
  if (OnProgress) OnProgress(path_, 0);
}

// CRC of every byte except the last n, read from the start in kCrcBlock pieces; the stream's
// position is put back afterwards. With n the trailer's size this is exactly what the trailer's
// CRC covers.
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

// After this path_ is empty, so every call that needs an open archive throws.
void TZLBArchive::CloseArchive() {
  path_.clear();
  new_ = false;
  trailer_ = TZLBTrailer{};
  registry_.clear();
  endStep();
}

// An empty path leaves the archive closed and returns false; every other failure throws EZLBError
// with the archive closed or path_ cleared. On success registry_ holds every entry, each one
// checked.
bool TZLBArchive::OpenArchive(const QString& path) {
  CloseArchive();
  path_ = path;
  if (path.isEmpty()) return false;
  if (!QFileInfo(path).isFile()) throw EZLBError(QStringLiteral("Archive file not found"));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw EZLBError(Fmt("Unable to open file (%1)", path));

  const qint64 fsize = f.size();
  auto corrupted = [&]() {
    path_.clear();
    trailer_ = TZLBTrailer{};
    return EZLBError(QStringLiteral("The archive file appears to be corrupted"));
  };
  // Too small to hold even a trailer.
  if (fsize < kZLBTrailerSize) throw corrupted();
  const uint32_t crc = StreamCrc(f, kZLBTrailerSize);
  f.seek(fsize - kZLBTrailerSize);
  const QByteArray tr = f.read(kZLBTrailerSize);
  if (tr.size() != kZLBTrailerSize) throw corrupted();
  trailer_ = DecodeZLBTrailer(tr.constData());
  if (crc != trailer_.Crc) throw corrupted();

  auto unreadable = [&]() {
    CloseArchive();
    return EZLBError(QStringLiteral("Unable to read archive file list"));
  };
  const TZLBTrailer t = trailer_;
  const qint64 count = t.Count;
  // Count comes from the file, so the product is taken in 64 bits: 2^31 entries times the entry
  // size still fits.
  const qint64 regBytes = count * kZLBEntrySize;
  if (count < 0 || t.RegistryOffset < 0 || t.CompressedRegistrySize < 0 || t.RegistryCompressed > 1)
    throw unreadable();
  const qint64 regStored = t.RegistryCompressed ? qint64(t.CompressedRegistrySize) : regBytes;
  // The registry must end exactly where the trailer starts, and the trailer must end the file: no
  // gap and no extra bytes are accepted.
  if (qint64(t.RegistryOffset) + regStored + kZLBTrailerSize != fsize) throw unreadable();
  if (!f.seek(t.RegistryOffset)) throw unreadable();

  QByteArray reg;
  if (t.RegistryCompressed) {
    // The reservation is capped at 64 MiB so a large count claimed by a damaged file allocates no
    // more up front.
    reg.reserve(qsizetype(std::min<qint64>(regBytes, qint64(64) << 20)));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw unreadable();
    std::vector<unsigned char> in(kPiece), out(kPiece);
    qint64 left = regStored;
    int ret = Z_OK;
    bool failed = false;
    while (ret != Z_STREAM_END && !failed) {
      if (z.avail_in == 0) {
        if (left <= 0) {
          failed = true;
          break;
        }
        const qint64 got = f.read(reinterpret_cast<char*>(in.data()), std::min<qint64>(left, kPiece));
        if (got <= 0) {
          failed = true;
          break;
        }
        left -= got;
        z.next_in = in.data();
        z.avail_in = uInt(got);
      }
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      ret = inflate(&z, Z_NO_FLUSH);
      if (ret != Z_OK && ret != Z_STREAM_END) {
        failed = true;
        break;
      }
      const qint64 have = qint64(out.size()) - z.avail_out;
      // Output beyond the size the count implies fails at once instead of growing reg.
      if (qint64(reg.size()) + have > regBytes) {
        failed = true;
        break;
      }
      reg.append(reinterpret_cast<const char*>(out.data()), have);
      if (have > 0) progress(QStringLiteral("Extracting archive registry"), reg.size(), regBytes);
    }
    inflateEnd(&z);
    // The inflated registry must be exactly count entries long.
    if (failed || qint64(reg.size()) != regBytes) throw unreadable();
  } else {
    reg = f.read(regBytes);
    if (qint64(reg.size()) != regBytes) throw unreadable();
  }
  registry_.reserve(size_t(count));
  for (qint64 i = 0; i < count; ++i) {
    TZLBEntry e = DecodeZLBEntry(reg.constData() + i * kZLBEntrySize);
    // Each entry's data must end at or before the registry, and a raw entry must store exactly its
    // uncompressed size.
    if (e.UncompressedSize < 0 || e.StoredSize < 0 || e.DataOffset < 0 ||
        qint64(e.DataOffset) + e.StoredSize > t.RegistryOffset || e.StoredRaw > 1 ||
        (e.StoredRaw == 1 && e.StoredSize != e.UncompressedSize))
      throw unreadable();
    registry_.push_back(std::move(e));
  }
  if (OnArchiveOpened) OnArchiveOpened();
  f.close();
  endStep();
  return true;
}

// Only a path that does not exist yet is taken; a dangling link counts as existing. new_ tells
// AddFiles there is no old data to copy. An empty path leaves the archive closed.
void TZLBArchive::CreateArchive(const QString& path) {
  CloseArchive();
  path_ = path;
  if (path.isEmpty()) return;
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) throw EZLBError(QStringLiteral("File already exists"));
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

// Returns the registry index of folder plus name matching key without regard to ASCII case, or -1.
// With SavePaths a drive prefix before the last separator is dropped first: "C:\pics\a.jpg" is
// looked up as "\pics\a.jpg".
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

// The registry key for a path: the bare name, preceded with SavePaths by the folder part with
// backslashes and without any drive prefix up to its colon.
QString TZLBArchive::keyFor(const QString& p) const {
  QString folder;
  if (SavePaths) {
    folder = ExtractFilePath(p);
    folder.replace(u'/', u'\\');
    const qsizetype colon = folder.indexOf(u':');
    if (colon >= 0) folder = folder.mid(colon + 1);
  }
  return folder + BareName(p);
}

// Made in the archive's own folder so the final rename stays in one folder. The file is kept after
// the object dies, and the caller must remove it; "" when none can be made.
QString TZLBArchive::MakeTempFileName() {
  QString dir = ExtractFilePath(path_);
  if (dir.isEmpty()) dir = QStringLiteral("./");
  QTemporaryFile t(dir + QStringLiteral("ZLBXXXXXX"));
  t.setAutoRemove(false);
  if (!t.open()) return QString();
  return t.fileName();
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

// Folder entries in list are replaced by their files when RecursePaths is set and dropped
// otherwise. A file that cannot be packed is logged and skipped; a failure of the new archive
// itself returns false with lastError_ set, the temporary files removed and the archive untouched.
// After the open check list is always left empty.
bool TZLBArchive::AddFiles(QStringList& list) {
  lastError_.clear();
  if (path_.isEmpty()) throw EZLBError(QStringLiteral("No archive is currently open"));

  // Folders named in the list.
  for (qsizetype i = 0; i < list.size();) {
    if (QFileInfo(list[i]).isDir()) {
      const QString folder = list[i];
      list.removeAt(i);
      if (RecursePaths) AddDirectory(folder, list);
    } else {
      ++i;
    }
  }

  const QString archivePath = path_;
  std::vector<QString> scratch;  // every temporary file made here
  auto cleanup = [&]() {
    for (const QString& s : scratch) QFile::remove(s);
  };
  auto fail = [&](const QString& why) {
    lastError_ = why;
    cleanup();
    list.clear();
    return false;
  };

  const QString tempName = MakeTempFileName();
  if (tempName.isEmpty()) return fail(Fmt("Unable to open file (%1)", archivePath));
  scratch.push_back(tempName);
  QFile temp(tempName);
  if (!temp.open(QIODevice::ReadWrite | QIODevice::Truncate)) return fail(Fmt("Unable to open file (%1)", tempName));

  // Works on a copy, so registry_ stays as it was until the new file is opened at the end.
  std::vector<TZLBEntry> registry = registry_;
  if (!new_) {
    QFile old(archivePath);
    // Only the old files' data is copied; the old registry and trailer are rewritten after the new
    // entries.
    if (!old.open(QIODevice::ReadOnly) || !CopyBytes(old, temp, trailer_.RegistryOffset))
      return fail(Fmt("Unable to open file (%1)", archivePath));
  }

  const int zlevel = ZlibLevel(CompressionLevel);
  const bool parallel = Parallel && !OnProgress && list.size() > 1;
  // hardware_concurrency may give 0, so at least one worker; never more than 8 jobs in flight.
  const size_t workers = parallel ? std::max(1u, std::min(8u, std::thread::hardware_concurrency())) : 1;

  struct Job {
    QString path;
    std::future<PackResult> result;
  };
  // Jobs are taken from the front in list order, so the data is written in list order whichever
  // worker finishes first.
  std::deque<Job> window;
  qsizetype next = 0;
  auto launch = [&]() {
    const QString p = list[next++];
    QString bufferFile;
    const QFileInfo fi(p);
    if (fi.isFile() && fi.size() > kZLBMemoryLimit) {
      bufferFile = MakeTempFileName();
      if (!bufferFile.isEmpty()) scratch.push_back(bufferFile);
    }
    Job j;
    j.path = p;
    // A large file with no buffer file gets an already failed result, logged like any other
    // packing failure.
    if (fi.isFile() && fi.size() > kZLBMemoryLimit && bufferFile.isEmpty()) {
      std::promise<PackResult> pr;
      PackResult r;
      r.error = Fmt("Unable to open file (%1)", p);
      pr.set_value(r);
      j.result = pr.get_future();
    } else if (parallel) {
      j.result = std::async(std::launch::async, [p, zlevel, bufferFile] { return PackFile(p, zlevel, bufferFile, {}); });
    } else {
      std::promise<PackResult> pr;
      const QString msg = Fmt("Updating %1", p);
      // Without workers the file is packed at once, on this thread, so the progress callback can
      // run.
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
    for (const TZLBEntry& e : registry) {
      const QString k = e.Folder + e.FileName;
      // A clash is compared with or without regard to case as CaseSensitiveNames says.
      if (CaseSensitiveNames ? k == key : SameTextAscii(k, key)) {
        logError(Fmt("%1 already exists in the archive", p));
        break;
      }
    }
    PackResult r = job.result.get();
    auto dropBuffer = [&]() {
      if (!r.bufferFile.isEmpty()) QFile::remove(r.bufferFile);
    };
    if (!r.ok) {
      dropBuffer();
      logError(r.error);
      continue;
    }
    const qint64 offset = temp.pos();
    const qint64 stored = r.raw ? r.size : r.packedSize;
    // The entry's offset and size must both fit the 32-bit fields.
    if (offset + stored > kMaxInt32) {
      dropBuffer();
      logError(Fmt("File too large for the archive (%1)", p));
      continue;
    }
    TZLBEntry e;
    e.Crc = r.crc;
    e.FileName = BareName(p);
    if (SavePaths) e.Folder = key.left(key.size() - e.FileName.size());
    e.UncompressedSize = int32_t(r.size);
    e.DataOffset = int32_t(offset);
    e.StoredSize = int32_t(stored);
    bool wrote = false;
    if (!r.raw) {
      e.StoredRaw = 0;
      e.Level = uint8_t(CompressionLevel);
      if (r.bufferFile.isEmpty()) {
        wrote = temp.write(r.memory) == r.memory.size();
      } else {
        QFile b(r.bufferFile);
        wrote = b.open(QIODevice::ReadOnly) && CopyBytes(b, temp, r.packedSize);
      }
    } else {
      e.StoredRaw = 1;
      e.Level = 0;
      QFile src(p);
      // The file must still hold the bytes its CRC was taken of.
      if (src.open(QIODevice::ReadOnly) && src.size() == r.size) {
        std::vector<char> b(1 << 20);
        uint32_t crc = 0;
        qint64 left = r.size;
        wrote = true;
        while (left > 0 && wrote) {
          const qint64 got = src.read(b.data(), std::min<qint64>(left, qint64(b.size())));
          if (got <= 0 || temp.write(b.data(), got) != got) {
            wrote = false;
            break;
          }
          crc = Crc32Update(crc, b.data(), size_t(got));
          left -= got;
        }
        if (wrote && crc != r.crc) wrote = false;
      }
    }
    dropBuffer();
    if (!wrote) {
      // A failed write to the new archive spoils it; a changed source only this entry.
      if (temp.error() != QFileDevice::NoError) return fail(Fmt("Unable to write file (%1)", tempName));
      // Cuts off the bytes of the skipped entry so the next one starts at the same offset.
      temp.resize(offset);
      temp.seek(offset);
      logError(Fmt("Unable to open file (%1)", p));
      continue;
    }
    registry.push_back(std::move(e));
  }
  list.clear();

  // The registry and the trailer.
  const qint64 regOffset = temp.pos();
  // The registry offset is stored in 32 bits as well.
  if (regOffset > kMaxInt32) return fail(Fmt("Unable to write file (%1)", tempName));
  QByteArray plain;
  plain.reserve(qsizetype(registry.size()) * kZLBEntrySize);
  for (const TZLBEntry& e : registry) plain.append(EncodeZLBEntry(e));
  TZLBTrailer t;
  t.Count = int32_t(registry.size());
  t.RegistryOffset = int32_t(regOffset);
  {
    ZStream zs(zlevel);
    QByteArray packed;
    bool ok = zs.ok_;
    if (ok) {
      zs.z_.next_in = reinterpret_cast<Bytef*>(plain.data());
      zs.z_.avail_in = uInt(plain.size());
      std::vector<unsigned char> out(1 << 16);
      int ret = Z_OK;
      while (ret != Z_STREAM_END) {
        zs.z_.next_out = out.data();
        zs.z_.avail_out = uInt(out.size());
        ret = deflate(&zs.z_, Z_FINISH);
        if (ret == Z_STREAM_ERROR) {
          ok = false;
          break;
        }
        packed.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - zs.z_.avail_out));
        progress(QStringLiteral("Writing archive registry"), qint64(plain.size()) - zs.z_.avail_in, plain.size());
      }
    }
    // A registry that cannot be compressed or written is stored plain instead, in place of
    // whatever part was written.
    if (ok && temp.write(packed) == packed.size()) {
      t.CompressedRegistrySize = int32_t(packed.size());
      t.RegistryCompressed = 1;
    } else {
      temp.resize(regOffset);
      temp.seek(regOffset);
      if (temp.write(plain) != plain.size()) return fail(Fmt("Unable to write file (%1)", tempName));
      t.CompressedRegistrySize = 0;
      t.RegistryCompressed = 0;
    }
  }
  if (!temp.flush()) return fail(Fmt("Unable to write file (%1)", tempName));
  // The CRC is taken of the flushed file before the trailer is appended, the same bytes
  // OpenArchive checks.
  t.Crc = StreamCrc(temp, 0);
  temp.seek(temp.size());
  if (temp.write(EncodeZLBTrailer(t)) != kZLBTrailerSize || !temp.flush())
    return fail(Fmt("Unable to write file (%1)", tempName));
  temp.close();
  if (temp.error() != QFileDevice::NoError) return fail(Fmt("Unable to write file (%1)", tempName));

  // Read the new file back before it replaces the archive.
  try {
    // A separate object with no callbacks, so the check reports no progress and calls no handlers.
    TZLBArchive check;
    check.OpenArchive(tempName);
    if (check.GetFileCount() != int(registry.size())) return fail(Fmt("Unable to write file (%1)", tempName));
  } catch (const EZLBError& e) {
    return fail(e.text);
  }
  // Only after this does the archive change; any failure before it leaves the old file in place.
  if (std::rename(QFile::encodeName(tempName).constData(), QFile::encodeName(archivePath).constData()) != 0)
    return fail(Fmt("Unable to write file (%1)", archivePath));
  // tempName is now the archive, so cleanup must not remove it.
  scratch.erase(std::remove(scratch.begin(), scratch.end(), tempName), scratch.end());
  cleanup();
  try {
    // Reloads registry_ and the trailer from the new file; OnArchiveOpened fires again.
    OpenArchive(archivePath);
  } catch (const EZLBError& e) {
    lastError_ = e.text;
    return false;
  }
  return true;
}

// Entries whose name or folder is refused are logged and skipped; a write or open failure for a
// target, or a damaged entry, throws and stops the remaining entries. The guard reports endStep
// however the loop ends.
void TZLBArchive::ExtractFiles(const QString& folder) {
  if (path_.isEmpty()) throw EZLBError(QStringLiteral("No archive is currently open"));
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) throw EZLBError(Fmt("Unable to open file (%1)", path_));
  struct EndStep {
    TZLBArchive* a;
    ~EndStep() { a->endStep(); }
  } endStepGuard{this};

  for (size_t i = 0; i < registry_.size(); ++i) {
    const TZLBEntry& e = registry_[i];
    if (!IsPlainFileName(e.FileName)) {
      logError(Fmt("Invalid file name in the archive (%1)", e.FileName));
      continue;
    }
    QString base = folder;
    while (base.size() > 1 && (base.endsWith(u'/') || base.endsWith(u'\\'))) base.chop(1);
    QString dir = base;
    if (ExtractWithPath) {
      // The stored folder uses backslashes; it is made relative and joined under the destination,
      // and any folder ConfinedJoin does not accept skips the entry.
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
    QDir().mkpath(dir);
    if (!QFileInfo(dir).isDir()) throw EZLBError(QStringLiteral("Unable to create destination path"));
    const QString target = IncludeTrailingSlash(dir) + e.FileName;
    const QFileInfo ti(target);
    if (ti.exists() || ti.isSymLink()) {
      // Without a handler an existing target is always replaced.
      if (OnReplaceFile) {
        bool replace = false;
        OnReplaceFile(target, replace);
        if (!replace) continue;
      }
      QFile::remove(target);  // never write through a link
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw EZLBError(Fmt("Unable to open file (%1)", target));
    const QString msg = Fmt("Extracting %1", e.FileName);
    if (!f.seek(e.DataOffset)) throw EZLBError(CorruptFile(int(i)));
    uint32_t crc = 0;
    qint64 written = 0;
    const qint64 total = e.UncompressedSize;
    std::vector<char> in(kPiece), outBuf(kPiece);
    auto put = [&](const char* data, qint64 n) {
      if (out.write(data, n) != n) throw EZLBError(Fmt("Unable to write file (%1)", target));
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
        // Output is capped at the bytes still due, so no more than UncompressedSize bytes are ever
        // written.
        z.avail_out = uInt(std::min<qint64>(kPiece, total - written));
        const int ret = inflate(&z, Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END) throw EZLBError(CorruptFile(int(i)));
        const qint64 have = qint64(std::min<qint64>(kPiece, total - written + 0)) - z.avail_out;
        if (have > 0) put(outBuf.data(), have);
        // A stream that ends before the recorded size is reached counts as corrupt.
        if (ret == Z_STREAM_END && written < total) throw EZLBError(CorruptFile(int(i)));
      }
    }
    // The CRC covers the bytes written, raw or inflated, and is checked only when CheckCRC is set.
    if (CheckCRC && crc != e.Crc) throw EZLBError(CorruptFile(int(i)));
    out.close();
    if (out.error() != QFileDevice::NoError) throw EZLBError(Fmt("Unable to write file (%1)", target));
    if (OnFileExtracted) OnFileExtracted(folder + e.FileName);
  }
}

}  // namespace mq
