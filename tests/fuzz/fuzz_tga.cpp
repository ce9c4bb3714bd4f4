// libFuzzer target: the TGA reader, then the writer on what it read. A
// picture is never larger than its data can fill.
#include "imaging/TargaImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mq::TTarga t;
  if (t.LoadFromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), nullptr)) {
    // Memory is bounded by what the data can fill (a packet: 128 pixels).
    if (qint64(t.ToImage().width()) * t.ToImage().height() > 128 * qint64(size) + 65536) std::abort();
    QByteArray out;
    t.SaveToData(out, nullptr);
    t.ImageKind = 5;
    t.SaveToData(out, nullptr);
  }
  return 0;
}
