// Feeds arbitrary bytes, as a file, to the TIFF reader.
#include "imaging/TIFFBMP.h"
#include "platform/Dialogs.h"

#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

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
  return 0;
}
