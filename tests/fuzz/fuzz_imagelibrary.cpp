// libFuzzer: the image library's file list (the archive's "FILE:LIST" text)
// as the library editor parses it, in the C locale and a German one.
#include <QLocale>
#include <cstddef>
#include <cstdint>

#include "editors/library/ImageLibrary.h"
#include "platform/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = mq::DecodeText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  static const QLocale german(QLocale::German, QLocale::Germany);
  (void)mq::ParseFileIDList(lines, QLocale::c());
  (void)mq::ParseFileIDList(lines, german);
  return 0;
}
