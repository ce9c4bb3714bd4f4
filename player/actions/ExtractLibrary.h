#pragma once
// Restoring an image library (a show archive) into a folder the user chose.
#include <QString>

namespace mq {

// Restores every file of the archive into folder under its bare name,
// replacing files of that name; nothing lands outside folder. false with
// error set when the archive cannot be read or a file cannot be written.
bool RestoreImageLibrary(const QString& archivePath, const QString& folder, QString* error);

}  // namespace mq
