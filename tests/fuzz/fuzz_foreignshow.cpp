// libFuzzer: a show file of the other product through the importer's
// conversion. The rows it makes are bounded, whatever the file's count says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "shell/importer/ForeignShow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = mqfuzz::AsFile(QStringLiteral("show.ini"), data, size);
  const mq::TBigIniFile out = mq::ConvertForeignShow(path);
  (void)mq::ForeignProjectFileName(path);
  // Text of the converted project: bounded by the row bound, not the input.
  if (out.ToText().size() > (64 << 20)) std::abort();
  return 0;
}
