// libFuzzer target: the TGA reader, then the writer on what it read.
#include "imaging/TargaImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mq::TTarga t;
  if (t.LoadFromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), nullptr)) {
    QByteArray out;
    t.SaveToData(out, nullptr);
    t.ImageKind = 5;
    t.SaveToData(out, nullptr);
  }
  return 0;
}
