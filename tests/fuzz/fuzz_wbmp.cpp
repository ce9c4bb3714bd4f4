// Feeds arbitrary bytes to the WBMP reader and builds the bitmap of what loads.
#include "imaging/WBMPImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mq::TWBMPImage pic;
  if (pic.LoadFromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), nullptr) &&
      qint64(pic.Width()) * pic.Height() <= (qint64(1) << 24)) {
    QByteArray out;
    (void)pic.GetBitmap();
    pic.SaveToData(out, nullptr);
  }
  return 0;
}
