// libFuzzer target: the JPEG decoder, then the encoder on what it decoded.
// A picture is never larger than its data can fill.
#include "imaging/PlatformGraphics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QImage img;
  QString err;
  if (mq::DecodeJpeg(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), img, &err)) {
    const qint64 pixels = qint64(img.width()) * img.height();
    if (pixels > 65536 && pixels > 512 * qint64(size)) std::abort();  // at most 512 pixels a byte
    if (pixels <= (1 << 16)) {
      QByteArray out;
      mq::EncodeJpeg(img, 90, out, &err);
    }
  }
  return 0;
}
