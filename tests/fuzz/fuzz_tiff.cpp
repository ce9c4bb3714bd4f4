// Feeds arbitrary bytes, as a file, to the TIFF reader. A picture is never
// larger than its data can fill.
#include "imaging/TIFFBMP.h"
#include "platform/Dialogs.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mq::FakeDialogs dialogs;
  mq::SetDialogs(&dialogs);
  dialogs.calls.clear();
  QTemporaryFile file;
  if (!file.open()) return 0;
  file.write(reinterpret_cast<const char*>(data), qint64(size));
  file.flush();
  mq::TTIFFBitMap bmp;
  bmp.LoadTiffFile(file.fileName());
  // Memory is bounded by what the data can fill (an LZW code: 4096 bytes).
  const QImage img = bmp.ToImage();
  if (qint64(img.width()) * img.height() > 65536 && qint64(img.width()) * img.height() > 4096 * 8 * qint64(size))
    std::abort();
  return 0;
}
