// libFuzzer: a show file of the other product through the importer's
// conversion. The rows it makes are bounded, whatever the file's count says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "shell/importer/ForeignShow.h"

// Every input makes a few thousand small strings and hash nodes. With the
// sanitizer's default quarantine of 256 MB each of them lands on a fresh
// page, and the page faults cost as much as the conversion itself; 16 MB
// still holds many inputs' worth of freed blocks for the use-after-free
// checks, at about half the time an input (ASAN_OPTIONS still wins).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = mqfuzz::AsFile(QStringLiteral("show.ini"), data, size);
  const mq::TBigIniFile out = mq::ConvertForeignShow(path);
  (void)mq::ForeignProjectFileName(path);
  // Text of the converted project: bounded by the row bound, not the input.
  if (out.ToText().size() > (64 << 20)) std::abort();
  return 0;
}
