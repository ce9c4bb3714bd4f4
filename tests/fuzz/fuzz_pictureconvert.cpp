// libFuzzer: the PGM reader and the camera thumbnail (".411") reader. The
// first byte chooses the reader. Only the PGM reader's documented
// std::runtime_error may leave it; a picture is never larger than its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "FuzzSupport.h"
#include "imaging/uPictureConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    const QString path = mqfuzz::AsFile(QStringLiteral("in.411"), data + 1, size - 1);
    const QImage img = mq::Load411Thumbnail(path);
    if (img.width() != 64 || img.height() != 48) std::abort();
    return 0;
  }
  const QString path = mqfuzz::AsFile(QStringLiteral("in.pgm"), data + 1, size - 1);
  try {
    const QImage img = mq::LoadPgmFile(path);
    // The pixels are the file's last width x height bytes: a picture is
    // never larger than the file can fill.
    if (qint64(img.width()) * img.height() > qint64(size)) std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
