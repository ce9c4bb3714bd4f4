#pragma once
// Where a restored entry lands; its folder is made and its file opened by
// the rules of platform/Paths.h that keep it inside the destination.
#include <QString>
#include <optional>

namespace mq {

// The one rule of whether an entry restores, shared by the writer and the
// reader. Every program here restores an entry under its bare name (the part
// after the last "/" or "\"), so that part must be a plain file name with
// no control character. ownName is, for a file the writer is about to pack,
// its own name on disk as it would be stored (lower-cased): the entry must
// then restore under that very name, which a "\" in a Linux file name
// would split ("a\b.jpg" restores as "b.jpg", "trail\" as nothing).
// Returns "" when the entry restores, else why not.
QString EntryNameFault(const QString& stored, const QString& ownName = QString());

// The place a stored name goes to: below dest by its bare name, or with
// fullPath by its stored path less a drive ("c:\") or leading separators.
// With dest empty, the stored path itself. No value when the entry fails
// EntryNameFault or the name would leave the destination (with fullPath,
// also when its folder's name holds a control character); why then says
// which.
std::optional<QString> RestoreTarget(const QString& stored, const QString& dest, bool fullPath,
                                     QString* why = nullptr);

}  // namespace mq
