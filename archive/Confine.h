#pragma once
// The rules that keep a restored entry inside its destination folder: where
// a stored name lands, how its folder is made, and how its file is opened.
#include <QString>
#include <optional>

namespace mq {

// The place a stored name goes to: below dest by its bare name, or with
// fullPath by its stored path less a drive ("c:\") or leading separators.
// With dest empty, the stored path itself. No value when the name would
// leave the destination (or has no plain file name).
std::optional<QString> RestoreTarget(const QString& stored, const QString& dest, bool fullPath);

// path is folder itself or lies below it (texts compared as they stand).
bool PathBelow(const QString& path, const QString& folder);

enum class FolderMade { Made, Outside, Failed };

// Creates folder, which lies below dest, with its missing parents. Every part
// that exists is checked on the real disk first: a part that is a link
// leading out of dest ends the walk with Outside before anything is created
// beyond it. dest itself is created when missing.
FolderMade MakeFolderInside(const QString& folder, const QString& dest);

// Opens a file for writing without following a link at its place. Returns
// -1 with errno set.
int OpenTarget(const QString& path, bool append);

}  // namespace mq
