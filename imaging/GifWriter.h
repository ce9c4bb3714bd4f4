#pragma once
// The GIF writer (TGIFImage, the thumbnail export): one frame, one global colour table. A picture
// of at most 256 colours keeps them exactly; others are mapped to a fixed
// table of 6 x 7 x 6 levels of red, green and blue.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace mq {

// The GIF89a file of the picture (empty for a null picture).
QByteArray EncodeGif(const QImage& picture);
// Writes the file through a temporary file and a rename; throws
// std::runtime_error with the reason when it cannot.
void SaveGif(const QString& fileName, const QImage& picture);

}  // namespace mq
