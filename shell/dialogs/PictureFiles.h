#pragma once
// Loading a picture file for the dialogs' previews and the region editor,
// ".pcx" through the PCX reader, every other file through the picture
// registry (the forms register their formats first).
#include <QImage>
#include <QString>

namespace mq {

// The picture, as Format_RGB32 (or Format_ARGB32 where it has alpha).
// Throws std::runtime_error with the reason when the file cannot be read or
// its format has no reader.
QImage LoadPictureFile(const QString& path);

}  // namespace mq
