#pragma once
// Where a restored entry lands; its folder is made and its file opened by
// the rules of platform/Paths.h that keep it inside the destination.
#include <QString>
#include <optional>

namespace mq {

// The place a stored name goes to: below dest by its bare name, or with
// fullPath by its stored path less a drive ("c:\") or leading separators.
// With dest empty, the stored path itself. No value when the name would
// leave the destination, holds a control character or has no plain file
// name; why then says which.
std::optional<QString> RestoreTarget(const QString& stored, const QString& dest, bool fullPath,
                                     QString* why = nullptr);

}  // namespace mq
