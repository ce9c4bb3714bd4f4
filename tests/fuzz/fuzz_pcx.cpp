// libFuzzer target: the PCX reader, then the writer in the matching layout.
#include "imaging/Pcx_unit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 12) {
    const int w = (data[8] | (data[9] << 8)) - (data[4] | (data[5] << 8)) + 1;
    const int h = (data[10] | (data[11] << 8)) - (data[6] | (data[7] << 8)) + 1;
    if (w > 0 && h > 0 && size_t(w) * size_t(h) > (size_t(1) << 22)) return 0;
  }
  QImage img;
  if (mq::LoadPcxData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), img, nullptr)) {
    QByteArray out;
    mq::SavePcxData(img, mq::PcxLayoutFor(img), out, nullptr);
  }
  return 0;
}
