// libFuzzer: the end of a program's ELF image, where an appended show
// archive starts. Any file gives an end of 0 or more, never a failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/ElfImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = mqfuzz::AsFile(QStringLiteral("program"), data, size);
  if (mq::ExecutableImageEnd(path) < 0) std::abort();
  return 0;
}
