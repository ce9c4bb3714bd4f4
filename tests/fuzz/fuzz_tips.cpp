// libFuzzer: the tips file as the Tip Of The Day dialog shows it: tip n of
// the file, n from the first byte. Only the dialog's documented
// std::runtime_error may leave it.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "FuzzSupport.h"
#include "shell/dialogs/uTipDialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  mqfuzz::EnsureApp<QApplication>();
  static mq::TfrmTips* dlg = new mq::TfrmTips(nullptr, mqfuzz::Scratch());
  const QString path = mqfuzz::AsFile(QStringLiteral("tips.tpf"), data + 1, size - 1);
  mq::TfrmTips::ResetSharedState();
  try {
    dlg->ShowTip(path, data[0]);
    dlg->btnNextTipClick();
    dlg->btnLastTipClick();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
