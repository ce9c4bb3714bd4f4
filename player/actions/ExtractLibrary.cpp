#include "player/actions/ExtractLibrary.h"

#ifdef MQ_HAVE_ARCHIVE
#include "archive/backup.h"
#endif

namespace mq {

#ifdef MQ_HAVE_ARCHIVE

bool RestoreImageLibrary(const QString& archivePath, const QString& folder, QString* error) {
  // bucab's settings: version "5.00", every file, replacing existing ones,
  // stored paths not used. The component shows the errors it reports itself.
  TBackupFile bucab;
  bucab.RestoreMode = rmAll;
  bucab.RestoreFullPath = false;
  if (bucab.Restore(archivePath, folder)) return true;
  if (error) *error = bucab.FailureText();
  return false;
}

#else

bool RestoreImageLibrary(const QString& archivePath, const QString& folder, QString* error) {
  (void)folder;
  if (error)
    *error = QStringLiteral("Cannot extract \"%1\": image libraries cannot be read by this program.").arg(archivePath);
  return false;
}

#endif

}  // namespace mq
