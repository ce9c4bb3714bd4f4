#include "player/actions/ExtractLibrary.h"

namespace mq {

bool RestoreImageLibrary(const QString& archivePath, const QString& folder, QString* error) {
  (void)folder;
  if (error) *error = QStringLiteral("Cannot extract \"%1\": image libraries cannot be read by this program.").arg(archivePath);
  return false;
}

}  // namespace mq
