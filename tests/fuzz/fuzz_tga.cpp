// libFuzzer target: the TGA reader, then the writer on what it read.
#include "imaging/TargaImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures above 4M pixels only cost time here; the tests cover the cap.
  if (size >= 16 && size_t(data[12] | (data[13] << 8)) * size_t(data[14] | (data[15] << 8)) > (size_t(1) << 22))
    return 0;
  mq::TTarga t;
  if (t.LoadFromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), nullptr)) {
    QByteArray out;
    t.SaveToData(out, nullptr);
    t.ImageKind = 5;
    t.SaveToData(out, nullptr);
  }
  return 0;
}
