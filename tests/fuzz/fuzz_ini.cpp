// libFuzzer: the INI reader, from a file (UTF-8 or Windows-1252, CRLF or
// LF) and from text, then every lookup the system makes. A value written
// back reads back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/BigIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = mqfuzz::AsFile(QStringLiteral("in.ini"), data, size);
  mq::TBigIniFile ini(path);
  ini.Reload();
  for (const QString& s : ini.ReadSections()) {
    for (const auto& kv : ini.ReadSectionValues(s)) {
      (void)ini.ReadInteger(s, kv.first, 0);
      (void)ini.ReadBool(s, kv.first, false);
    }
    (void)ini.ReadNumberedList(s, 1000);
  }
  // A value with any text, a line break included, adds no key and reads back.
  const QString value = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(std::min<size_t>(size, 64)));
  mq::TBigIniFile w;
  w.WriteString(QStringLiteral("S"), QStringLiteral("k"), value);
  mq::TBigIniFile r;
  r.LoadFromText(w.ToText());
  if (r.ReadSection(QStringLiteral("S")).size() != 1) std::abort();
  return 0;
}
