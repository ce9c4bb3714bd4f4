// libFuzzer: a script file as the script editor reads it, searched and laid
// out for printing. Only TFileError may leave the reader; the layout of any
// text ends.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "editors/scripts/QSAScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = mqfuzz::AsFile(QStringLiteral("in.qsa"), data, size);
  QString text;
  try {
    text = mq::ReadScriptFile(path);
  } catch (const mq::TFileError&) {
    return 0;
  }
  const auto fits = [](const QString& s) { return s.size() <= 40; };
  (void)mq::LayoutPrintPages(text, fits, 20);
  mq::TScriptSearch s;
  s.text = text.left(3);
  s.wholeWord = size & 1;
  if (!s.text.isEmpty()) (void)mq::FindAllInScript(text, s);
  return 0;
}
