#pragma once
// Restoring the show that follows a player's own program image (the
// standalone show, the screen saver), and what the player tells when that
// fails. Both players tell the same fault in the same words.
#include "archive/backup.h"

#include <QString>
#include <cstdint>

namespace mq {

// What the player tells when the show that follows the program cannot be
// restored: a file it could not write ("Cannot write the show's files:
// <path>: <reason>"), an entry it refused, or the archive fault with its
// reason. code is the first code the archive reported through OnError (0
// for none).
QString RestoreFailureText(const TBackupFile& cab, int32_t code);

// Restores the archive that starts at offset of programFile into folder
// through cab (set up by the caller: modes, progress). The archive shows no
// box of its own: "" when every file was restored, otherwise the text of
// RestoreFailureText, for the caller to tell once. cab's OnError is replaced.
QString RestoreFollowingShow(TBackupFile& cab, const QString& programFile, qint64 offset, const QString& folder);

}  // namespace mq
