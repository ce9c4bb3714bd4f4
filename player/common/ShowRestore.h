#pragma once
// Restoring the show that follows a player's own program image (the
// standalone show, the screen saver), and what a player tells when that or
// another restore fails. Both players tell the same fault in the same words.
#include "archive/backup.h"

#include <QString>
#include <cstdint>

namespace mq {

// What a player restores: the show that follows its program, or an image
// library an action of the show extracts (XTRACT_IL).
enum class TRestoredArchive { FollowingShow, ImageLibrary };

// What the player tells when a restore failed: a file it could not write
// ("Cannot write the show's files: <path>: <reason>"), an entry it refused,
// or the archive fault with its reason; never the archive's "Cannot read
// file" for a file it could not write. code is the first code the archive
// reported through OnError (0 for none).
QString RestoreFailureText(const TBackupFile& cab, int32_t code,
                           TRestoredArchive what = TRestoredArchive::FollowingShow);

// Restores the archive that starts at offset of programFile into folder
// through cab (set up by the caller: modes, progress). The archive shows no
// box of its own: "" when every file was restored, otherwise the text of
// RestoreFailureText, for the caller to tell once. cab's OnError is replaced.
QString RestoreFollowingShow(TBackupFile& cab, const QString& programFile, qint64 offset, const QString& folder);

}  // namespace mq
