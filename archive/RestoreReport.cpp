#include "archive/RestoreReport.h"

namespace mq {

QString RestoreFailureText(const TBackupFile& cab, int32_t code, TRestoredArchive what) {
  const bool show = what == TRestoredArchive::FollowingShow;
  // The archive's code 1 ("Cannot read file") stands for a restored file
  // that could not be written (the reason names it and why), an entry it
  // refused, or, without a reason, archive data that ran short.
  const QString reason = cab.SystemReason();
  if (code == errReadFile && !cab.RefusedNames().isEmpty())
    return (show ? QStringLiteral("The show holds a file that is not restored: %1")
                 : QStringLiteral("The image library holds a file that is not extracted: %1"))
        .arg(reason);
  if (code == errReadFile && !reason.isEmpty())
    return (show ? QStringLiteral("Cannot write the show's files: %1")
                 : QStringLiteral("Cannot write the image library's files: %1"))
        .arg(reason);
  QString text = code && code != errReadFile ? BackupErrorMessage(code) : cab.FailureText();
  if (text.isEmpty()) text = BackupErrorMessage(errReadArchive);
  if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
  return (show ? QStringLiteral("The show that follows the program cannot be read: %1")
               : QStringLiteral("The image library cannot be read: %1"))
      .arg(text);
}

QString RestoreTold(TBackupFile& cab, TRestoredArchive what, const std::function<bool(TBackupFile&)>& restore,
                    int32_t* reported) {
  // The archive's faults are told by the caller, with what went wrong: its
  // own box says "Cannot read file" for a file it could not write.
  int32_t code = 0;
  TBackupErrorEvent previous = std::move(cab.OnError);
  cab.OnError = [&code](TBackupFile&, int32_t error, const QString&) {
    if (!code) code = error;
  };
  const bool restored = restore(cab);
  cab.OnError = std::move(previous);
  if (reported) *reported = code;
  return restored ? QString() : RestoreFailureText(cab, code, what);
}

QString RestoreFollowingShow(TBackupFile& cab, const QString& programFile, qint64 offset, const QString& folder) {
  return RestoreTold(cab, TRestoredArchive::FollowingShow,
                     [&](TBackupFile& c) { return c.RestoreAt(programFile, offset, folder); });
}

bool RestoreAsking(TBackupFile& cab, TFolderTargets& targets, const std::function<bool(TBackupFile&)>& restore) {
  const TRestoreMode mode = cab.RestoreMode;
  TRestoreFileEvent previous = std::move(cab.OnRestoreFile);
  cab.RestoreMode = rmAll;  // every entry comes to the question
  cab.OnRestoreFile = [&](TBackupFile& sender, QString& target, int32_t date, bool& doRestore) {
    if (previous) previous(sender, target, date, doRestore);
    if (doRestore) targets.Decide(target, doRestore);
  };
  const bool restored = restore(cab);
  // A file that could not be written ends the restore at the entry being
  // written: that entry is not the archive's (a file of the user's there is
  // still the user's).
  if (!restored && cab.ErrorCode() == errReadFile && !cab.SystemReason().isEmpty() && cab.RefusedNames().isEmpty())
    targets.Unwritten();
  cab.OnRestoreFile = std::move(previous);
  cab.RestoreMode = mode;
  return restored;
}

}  // namespace mq
