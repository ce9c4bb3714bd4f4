#include "player/actions/ExtractLibrary.h"

#ifdef MQ_HAVE_ARCHIVE
#include "archive/backup.h"
#include "archive/RestoreReport.h"
#endif

namespace mq {

#ifdef MQ_HAVE_ARCHIVE

bool RestoreImageLibrary(const QString& archivePath, const QString& folder, QString* error, const TAskReplaceFn& ask) {
  // bucab's settings: version "5.00", every file, stored paths not used. The faults the component reports are told by
  // the caller, with what went wrong: its own box says "Cannot read file"
  // for a file it could not write.
  TBackupFile bucab;
  bucab.RestoreFullPath = false;
  int32_t code = 0;
  // A file the folder holds is replaced only after the user's yes.
  TFolderWriteNotes notes;
  TFolderTargets targets(folder, ask, notes);
  const QString failure = RestoreTold(
      bucab, TRestoredArchive::ImageLibrary,
      [&](TBackupFile& c) {
        return RestoreAsking(c, targets, [&](TBackupFile& r) { return r.Restore(archivePath, folder); });
      },
      &code);
  if (failure.isEmpty()) return true;
  // A fault the archive did not report (no archive at all) is not told.
  if (error) *error = code ? failure : QString();
  return false;
}

#else

bool RestoreImageLibrary(const QString& archivePath, const QString& folder, QString* error, const TAskReplaceFn& ask) {
  (void)folder;
  (void)ask;
  if (error)
    *error = QStringLiteral("Cannot extract \"%1\": image libraries cannot be read by this program.").arg(archivePath);
  return false;
}

#endif

}  // namespace mq
