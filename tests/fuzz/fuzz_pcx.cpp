// libFuzzer target: the PCX reader, then the writer in the matching layout.
#include "imaging/Pcx_unit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QImage img;
  if (mq::LoadPcxData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), img, nullptr)) {
    QByteArray out;
    mq::SavePcxData(img, mq::PcxLayoutFor(img), out, nullptr);
  }
  return 0;
}
