#pragma once
// Restoring an image library (a show archive) into a folder the user chose.
#include <QString>

namespace mq {

// Restores every file of the archive into folder under its bare name,
// replacing files of that name; nothing lands outside folder. false when it
// fails; error then holds the text of a fault the archive component has not
// shown itself ("" when it has).
bool RestoreImageLibrary(const QString& archivePath, const QString& folder, QString* error);

}  // namespace mq
