#pragma once
// Our reader of PNG files, for every program's pictures. libpng's faults
// and warnings come back as the reader's reason; libpng never writes them
// on standard error, as it does under Qt's own PNG reader.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace mq {

// Whether the bytes begin with the PNG signature.
bool LooksLikePng(const QByteArray& head);

// Decodes a whole PNG file into a Format_RGB32 (or, with transparency,
// Format_ARGB32) bitmap. A picture beyond the allocation limit is refused
// from its header (tooLarge set, nothing decoded); a damaged one gives
// libpng's reason.
bool DecodePng(const QByteArray& data, QImage* out, QString* error, bool* tooLarge = nullptr);

}  // namespace mq
