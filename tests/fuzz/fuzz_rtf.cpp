// libFuzzer: the RTF reader into a text document, as the text window loads
// a slide's ".rtf". No exception may leave it, and the document it builds is
// bounded by the text (no group or control word may multiply it).
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mqfuzz::EnsureApp();
  QTextDocument doc;
  QString err;
  if (mq::ReadRtf(mqfuzz::Bytes(data, size), doc, &err)) {
    if (doc.characterCount() > qsizetype(size) + 2) {
      std::fprintf(stderr, "%lld characters from %zu bytes\n", (long long)doc.characterCount(), size);
      std::abort();
    }
  }
  return 0;
}
