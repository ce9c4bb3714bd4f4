// libFuzzer target: the PCX reader, then the writer in the matching layout.
// A picture is never larger than its data can fill.
#include "imaging/Pcx_unit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QImage img;
  if (mq::LoadPcxData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), img, nullptr)) {
    // Memory is bounded by what the data can fill (a run: 63 bytes, 8 pixels each).
    if (qint64(img.width()) * img.height() > 504 * qint64(size) + 65536) std::abort();
    QByteArray out;
    mq::SavePcxData(img, mq::PcxLayoutFor(img), out, nullptr);
  }
  return 0;
}
