// libFuzzer target: the JPEG decoder.
#include "imaging/PlatformGraphics.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QImage img;
  QString err;
  mq::DecodeJpeg(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), img, &err);
  return 0;
}
