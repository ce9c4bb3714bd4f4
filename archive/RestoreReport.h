#pragma once
// Restoring the show that follows a player's own program image (the
// standalone show, the screen saver), and what a program tells when that or
// another restore fails: the players and the image-library editor tell the
// same fault in the same words.
#include "archive/backup.h"
#include "platform/FolderTargets.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace mq {

// What is restored: the show that follows a player's program, or an image
// library (extracted by an action of a show, or by the library editor).
enum class TRestoredArchive { FollowingShow, ImageLibrary };

// What the player tells when a restore failed: a file it could not write
// ("Cannot write the show's files: <path>: <reason>"), an entry it refused,
// or the archive fault with its reason; never the archive's "Cannot read
// file" for a file it could not write. code is the first code the archive
// reported through OnError (0 for none).
QString RestoreFailureText(const TBackupFile& cab, int32_t code,
                           TRestoredArchive what = TRestoredArchive::FollowingShow);

// Runs restore (one call of cab's Restore or RestoreAt) with the archive's
// own boxes held back: "" when every file was restored, otherwise the text of
// RestoreFailureText for the caller to tell once. reported, when given, gets
// the first code the archive reported (0: a fault it did not report, such as
// a file that is no archive). cab's OnError is as before afterwards.
QString RestoreTold(TBackupFile& cab, TRestoredArchive what, const std::function<bool(TBackupFile&)>& restore,
                    int32_t* reported = nullptr);

// Restores the archive that starts at offset of programFile into folder
// through cab (set up by the caller: modes, progress), as RestoreTold does.
QString RestoreFollowingShow(TBackupFile& cab, const QString& programFile, qint64 offset, const QString& folder);

// Restores the archive into folder (bare names) with every entry's target
// taken from targets: a file the folder already holds is replaced only after
// the user's yes, otherwise the entry is written beside it as "name (2).ext";
// after Cancel nothing more is written. restore runs cab's Restore or
// RestoreAt; it is called once. An entry whose file could not be written is
// not counted as written. cab's RestoreMode and OnRestoreFile are as before
// afterwards.
bool RestoreAsking(TBackupFile& cab, TFolderTargets& targets, const std::function<bool(TBackupFile&)>& restore);

}  // namespace mq
