#pragma once
// TZLBArchive: the project container (".mqp").
//
// Layout (little-endian): the stored bytes of every entry one after the other,
// then the registry (count entries of 532 bytes, normally one zlib stream),
// then a 36-byte trailer whose first word is the CRC-32 of every byte before
// it. Each file is stored whole: one zlib stream of its contents, or the
// contents unchanged when compressing does not make them smaller.
//
// Every structural fact is checked before it is trusted: the trailer CRC, the
// registry's place and size, every entry's data range. Names from an archive
// are bare file names; any other name is refused with a logged error and
// never becomes a path.
#include <QIODevice>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace mq {

enum TFileCompressionLevel : uint8_t { fcNone = 0, fcFastest = 1, fcDefault = 2, fcMaximum = 3 };
int ZlibLevel(TFileCompressionLevel level);  // 0, 1, -1, 9

constexpr int kZLBEntrySize = 532;
// The most entries an archive is opened with: far above the files of any
// real project (one for each of at most 100,000 slides, and the two settings
// files). A larger count is refused before the registry is read, since
// writing out a million empty files costs minutes from a file of a few
// megabytes.
constexpr int kZLBMaxEntries = 250000;
constexpr int kZLBTrailerSize = 36;
// Files up to this size are compressed in memory, larger ones through a
// temporary file.
constexpr qint64 kZLBMemoryLimit = 0x1400000;

struct TZLBEntry {
  QString FileName;        // without folder, at most 255 bytes stored
  QString Folder;          // stored folder (empty unless SavePaths was set)
  int32_t UncompressedSize = 0;
  int32_t StoredSize = 0;
  int32_t DataOffset = 0;
  uint32_t Crc = 0;
  uint8_t StoredRaw = 0;   // 1 = stored unchanged, 0 = a zlib stream
  uint8_t Level = 0;       // TFileCompressionLevel used; 0 when stored unchanged
};

struct TZLBTrailer {
  uint32_t Crc = 0;
  int32_t Count = 0;
  int32_t One = 1;
  int32_t CompressedRegistrySize = 0;
  int32_t RegistryOffset = 0;
  uint8_t RegistryCompressed = 0;
};

// The 532-byte and 36-byte records.
QByteArray EncodeZLBEntry(const TZLBEntry& e);
TZLBEntry DecodeZLBEntry(const char* rec);  // rec holds kZLBEntrySize bytes
QByteArray EncodeZLBTrailer(const TZLBTrailer& t);
TZLBTrailer DecodeZLBTrailer(const char* rec);

// Packs the files of list into a new container at target: through a
// temporary file of a unique name beside the real target (links followed),
// recorded as this process's own, which replaces the target only once it is
// complete and read back; the replaced file's mode and group stay. Two saves
// of one target at once never share a file. Texts zlb logs on the way reach
// its OnErrorLogged. False with the reason in error, the target untouched, on
// any failure.
class TZLBArchive;
bool WriteContainerFile(TZLBArchive& zlb, QStringList list, const QString& target, QString* error);

// CRC-32 of zlib and PKZIP.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t n);  // crc starts at 0

class EZLBError : public std::runtime_error {
 public:
  explicit EZLBError(const QString& msg) : std::runtime_error(msg.toStdString()), text(msg) {}
  QString text;
};

class TZLBArchive {
 public:
  TZLBArchive();
  virtual ~TZLBArchive();
  TZLBArchive(const TZLBArchive&) = delete;
  TZLBArchive& operator=(const TZLBArchive&) = delete;

  // Properties.
  TFileCompressionLevel CompressionLevel = fcDefault;
  bool ExtractWithPath = false;
  bool CheckCRC = false;
  bool SavePaths = false;
  bool RecursePaths = false;
  // Names that differ only in case are different files: AddFiles then logs
  // a duplicate only for an exact match.
  bool CaseSensitiveNames = false;
  // Files are compressed on several threads when no progress handler is set;
  // the bytes written are the same as a serial run's.
  bool Parallel = true;
  // A file of the list that cannot be packed (unreadable, too large for the
  // format, changed on the way) fails the whole add instead of being logged
  // and left out, so the archive holds every file it was given or is not
  // written at all.
  bool RequireEveryFile = false;
  // The name a listed file takes in the archive, by its path as listed; a
  // file not named here takes its own bare name. So files are packed from
  // where they are under the names they are to have, never copied first.
  QHash<QString, QString> EntryNames;

  // Events.
  std::function<void(const QString& fileName, bool& replace)> OnReplaceFile;
  std::function<void(const QString& fileName)> OnFileExtracted;
  std::function<void()> OnArchiveOpened;
  std::function<void(const QString& fileName)> OnStreamExtracted;  // never fired
  std::function<void(const QString& msg)> OnErrorLogged;
  std::function<void(const QString& msg, int percentage)> OnProgress;

  // Opens an existing archive and loads its registry. An empty path closes
  // and gives false; every failure throws EZLBError.
  bool OpenArchive(const QString& path);
  // Starts a new archive at path, which must not exist (else the component
  // is closed and EZLBError thrown). Nothing is written until files are added.
  void CreateArchive(const QString& path);
  void CloseArchive();
  // Adds the files of the list (full paths) and rewrites the archive. The
  // list is consumed. The archive is replaced only by a complete, re-read
  // file; on failure the old archive stays as it was and false is returned
  // (LastError() says why, with the system's text). Single source files that
  // cannot be read are logged and left out; any failed write, flush or close
  // of the new file fails the whole add.
  bool AddFiles(QStringList& list);
  // Writes every entry's file into folder.
  void ExtractFiles(const QString& folder);

  int GetFileCount() const;
  void GetFileEntry(int index, TZLBEntry& entry) const;
  int FindFile(const QString& key) const;
  uint32_t StreamCrc(QIODevice& stream, qint64 n) const;

  const QString& ArchivePath() const { return path_; }
  bool IsNew() const { return new_; }
  const TZLBTrailer& Trailer() const { return trailer_; }
  const QString& LastError() const { return lastError_; }

 protected:
  // A new, empty, uniquely named file for the archive's work. It lies in the
  // archive's own folder, so the finished file replaces the archive by a
  // rename on the same file system.
  virtual QString MakeTempFileName();
  // Appends the paths of the files below folder to list.
  virtual void AddDirectory(const QString& folder, QStringList& list);

 private:
  friend bool WriteContainerFile(TZLBArchive& zlb, QStringList list, const QString& target, QString* error);
  void logError(const QString& msg);
  void progress(const QString& msg, qint64 done, qint64 total);
  void endStep();
  QString keyFor(const QString& path) const;
  QString entryNameOf(const QString& path) const;
  bool addFiles(QStringList& list);

  QString path_;
  bool new_ = false;
  TZLBTrailer trailer_;
  std::vector<TZLBEntry> registry_;
  QString lastError_;
};

}  // namespace mq
