#pragma once
// File names as the operating system holds them: bytes. A name that is valid
// UTF-8 is the text it spells; a byte that is not part of valid UTF-8 is held
// in the text as a code point reserved for it (U+F780 + byte - 0x80, in the
// private-use area), so that every name a folder can hold has a text, and that
// text names the same bytes again. Qt's own file classes encode every path as
// UTF-8 and cannot reach such a name: the operations below call the system
// with the exact bytes, and every road that handles names from a folder goes
// through them.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

namespace mq {

// The first of the 128 code points that stand for the bytes 0x80..0xFF.
inline constexpr char16_t kFirstByteCodePoint = 0xF780;

// The name's bytes as text, reversibly: EncodeFileName(DecodeFileName(b)) == b
// for every byte string. Valid UTF-8 is decoded as it stands, except a
// sequence that spells one of the reserved code points, whose bytes are held
// one by one (so that the encoding gives them back).
QString DecodeFileName(const QByteArray& bytes);
// The bytes a text names: UTF-8, with every reserved code point as its byte.
QByteArray EncodeFileName(const QString& path);
// True when the text holds a byte that is not valid UTF-8.
bool HoldsRawBytes(const QString& path);
// A name as the user reads it: each byte that is not valid UTF-8 shown as its
// Windows-1252 character ("caf\xE9.bmp" reads "café.bmp"), the rest as it is.
QString DisplayFileName(const QString& path);

// What the system tells of a path.
struct TPathStat {
  bool isFile = false;    // a regular file (after links when followed)
  bool isDir = false;
  bool isLink = false;    // the entry itself is a symbolic link (lstat)
  qint64 size = 0;
  qint64 mtimeNs = 0;     // modification time, nanoseconds since 1970
};
// Stat of the path; followLinks false looks at a link itself. nullopt when
// there is no such entry (errno set).
std::optional<TPathStat> StatPath(const QString& path, bool followLinks = true);
// True when an entry of that name exists (a dangling link counts).
bool PathExists(const QString& path);
// The path with every link and "." or ".." resolved (realpath(3)), "" when
// it names nothing.
QString CanonicalPath(const QString& path);
// A regular file, or a folder, there (links followed).
bool IsFileAt(const QString& path);
bool IsFolderAt(const QString& path);

// Opens file (which must not be open) on the exact bytes of path, for the
// mode given (ReadOnly, WriteOnly with Truncate or Append, ReadWrite; a write
// mode creates a missing file with mode 0666 less the umask). The QFile owns
// the descriptor. On failure false, and *error holds the system's reason
// ("No such file or directory"), for the caller to name the file with.
bool OpenFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error = nullptr);
// The whole file, or nullopt (with *error) when it cannot be read.
std::optional<QByteArray> ReadWholeFile(const QString& path, QString* error = nullptr);

// rename(2), unlink(2) (or rmdir(2) for a folder), mkdir(2) with mode 0777
// less the umask, on the exact bytes. False with *error set on failure.
bool RenamePath(const QString& from, const QString& to, QString* error = nullptr);
bool RemovePath(const QString& path, QString* error = nullptr);
bool MakeFolder(const QString& path, QString* error = nullptr);

// The entries of a folder (not "." and ".."), each name decoded as above, in
// the order the folder gives them. nullopt (with *error) when it cannot be read.
std::optional<QStringList> ListFolder(const QString& folder, QString* error = nullptr);

// The text encoded as Windows-1252, or nullopt when a character has no byte
// there: the bytes a name from a Windows-1252 file had on its own disk.
std::optional<QByteArray> EncodeWindows1252(const QString& text);

}  // namespace mq
