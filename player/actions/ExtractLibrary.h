#pragma once
// Restoring an image library (a show archive) into a folder the user chose.
#include <QString>

#include "platform/FolderTargets.h"

namespace mq {

// Restores every file of the archive into folder under its bare name; a
// file the folder holds is replaced only when ask answers yes (without ask,
// never), otherwise the library's file is written beside it as
// "name (2).ext"; nothing lands outside folder; the archive
// component shows no box of its own. false when it fails; error then holds
// what to tell of a fault the component reported (RestoreFailureText: a file
// it could not write, an entry it refused, a damaged archive), "" for one
// that is not told (no archive, no header).
bool RestoreImageLibrary(const QString& archivePath, const QString& folder, QString* error,
                         const TAskReplaceFn& ask = {});

}  // namespace mq
