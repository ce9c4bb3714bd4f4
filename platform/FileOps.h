#pragma once
// File-system operations with the safety rules of the system: scratch folders
// made exclusively and privately, trees deleted without following links,
// whole-file replacements through a temporary file and a rename.
#include <QByteArray>
#include <QString>
#include <optional>

namespace mq {

// Makes exactly this folder, mode 0700; fails when it exists already.
bool MakeExclusiveDir(const QString& path);

// Makes a new private folder "<parent>/<prefix>XXXXXX" with an unpredictable
// name, mode 0700. Returns the path with a trailing "/".
std::optional<QString> MakePrivateTempDir(const QString& parent, const QString& prefix);

// Deletes a file, a link or a folder with everything below it. A symbolic link
// is removed itself, never followed. True when nothing is left.
bool DeleteTree(const QString& path);

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target. On failure the old file is left as it was and error says why.
bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);

// Copies src to dst through a temporary file and a rename. Copying a file
// onto itself is a no-op that succeeds.
bool CopyFileAtomic(const QString& src, const QString& dst, QString* error = nullptr);

// Gives a written program mode 0755 (compiled shows, installed screen savers).
bool MakeExecutable(const QString& path);

// True when both names lead to the same file on disk.
bool SameFile(const QString& a, const QString& b);

// Size in bytes, or -1 when the file does not exist.
qint64 FileSizeOf(const QString& path);

}  // namespace mq
