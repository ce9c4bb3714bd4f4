#include "htmlexport/ThumbStep.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include "imagetools/thumbs/uThumbs.h"

namespace mq {

namespace {
std::function<void(QWidget*, const TThumbRequest&)>& Runner() {
  static std::function<void(QWidget*, const TThumbRequest&)> r;
  return r;
}

// Drives the thumbnail export form as a user would: its controls are set, it
// is shown, and its Go handler runs with the form marked busy.
void DefaultRunner(QWidget* owner, const TThumbRequest& r) {
  TfrmThumbs f(r.Project, owner);
  f.cboOutStyle->setCurrentIndex(0);  // "JPG Files"
  f.txtFolder->setText(r.Folder);
  f.rdoStyle->SetItemIndex(r.Style);
  f.btnColor->SetColor(r.Color);
  f.txtPrefix->setText(r.Prefix);
  f.seWidth->setValue(r.Width);
  f.seHeight->setValue(r.Height);
  f.chkProp->setChecked(r.Prop);
  f.show();
  f.repaint();
  QCoreApplication::processEvents();
  f.Busy = true;
  try {
    f.btnGoClick();
  } catch (...) {
    f.Busy = false;
  }
  while (f.Busy && f.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
}  // namespace

void SetThumbnailRunner(std::function<void(QWidget*, const TThumbRequest&)> runner) { Runner() = std::move(runner); }

void RunThumbnailForm(QWidget* owner, const TThumbRequest& request) {
  try {
    if (Runner())
      Runner()(owner, request);
    else
      DefaultRunner(owner, request);
  } catch (...) {
  }
}

}  // namespace mq
