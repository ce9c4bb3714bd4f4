/*
 * Stages the export's slides in a temporary folder and runs the thumbnail export form over them.
 * TStagedSlides makes the folder and fills it with a link, or a copy, of each slide's file under
 * the slide's FileName, keeping one row per staged file. Its destructor, or any throw while
 * staging, deletes the folder and forgets it as a temporary. RunThumbnailForm calls the runner set
 * through SetThumbnailRunner, or DefaultRunner when none is set, and turns any exception into a
 * line passed to the request's Failed.
 */
#include "platform/BytePath.h"
#include "htmlexport/ThumbStep.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>

#include <cerrno>
#include <unistd.h>

#include "imagetools/thumbs/uThumbs.h"
#include "platform/FileOps.h"
#include "platform/System.h"
#include "platform/Temporaries.h"

namespace mq {

TStagedSlides::TStagedSlides(const std::vector<TExportSlide>& slides) {
  // A temporary folder that is missing gives no path at all: never a
  // folder relative to the current one.
  const QString parent = TempDir();
  if (!QDir::isAbsolutePath(parent))
    throw THtmlExportError(
        QStringLiteral("The thumbnails cannot be made: the temporary folder \"%1\" does not exist.")
            .arg(qEnvironmentVariable("TMPDIR")));
  const std::optional<QString> dir = MakeRecordedTempFolder(parent, QStringLiteral("mq-thumbs-"));
  // errno is read at once, before other calls can overwrite it, so the message names the cause of
  // the failed folder creation.
  const int err = errno;
  if (!dir)
    throw THtmlExportError(QStringLiteral("The thumbnails cannot be made: no folder for them can be made in %1. %2")
                               .arg(parent, SystemErrorText(err)));
  folder_ = *dir;
  try {
    for (const TExportSlide& s : slides) {
      // Slides whose name is not plain, that have no Path, or whose file is missing are skipped
      // and get no row.
      if (!IsPlainFileName(s.FileName) || s.Path.isEmpty() || !IsFileAt(s.Path)) continue;
      const QString target = QFileInfo(s.Path).absoluteFilePath();
      const QString link = folder_ + s.FileName;
      if (!MakeSymbolicLink(target, link)) {
        const int linkErr = errno;
        // The fallback's own error is not kept: the message gives the reason the symbolic link
        // failed.
        if (!LinkOrCopyFile(target, link, false))
          throw THtmlExportError(QStringLiteral("The thumbnails cannot be made: \"%1\" cannot be linked in %2. %3")
                                     .arg(s.FileName, folder_, SystemErrorText(linkErr)));
      }
      TSlideRec row;
      row.FileName = s.FileName;
      rows_.push_back(row);
    }
  } catch (...) {
    DeleteTree(folder_);
    // folder_ ends with "/", since link names are formed as folder_ + FileName; chopped(1) gives
    // the folder as it was recorded.
    ForgetTemporary(folder_.chopped(1));
    throw;
  }
}

TStagedSlides::~TStagedSlides() {
  DeleteTree(folder_);
  ForgetTemporary(folder_.chopped(1));
}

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
  // An export asked about every thumbnail it replaces before it began.
  if (r.Asked) f.AskReplace = [](const QString&) { return TReplaceAnswer::Yes; };
  f.Report = r.Failed;
  f.show();
  f.repaint();
  QCoreApplication::processEvents();
  // Busy is set after the form is shown; the loop below waits until the Go handler clears it or
  // the form is hidden.
  f.Busy = true;
  try {
    f.btnGoClick();
  } catch (...) {
    f.Busy = false;
    throw;
  }
  while (f.Busy && f.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
}  // namespace

void SetThumbnailRunner(std::function<void(QWidget*, const TThumbRequest&)> runner) { Runner() = std::move(runner); }

void RunThumbnailForm(QWidget* owner, const TThumbRequest& request) {
  auto failed = [&](const QString& why) {
    if (request.Failed) request.Failed(why);
  };
  // No exception leaves this call; when Failed is empty the failure goes unreported.
  try {
    if (Runner())
      Runner()(owner, request);
    else
      DefaultRunner(owner, request);
  } catch (const std::exception& e) {
    failed(QStringLiteral("The thumbnails were not all made: %1").arg(QString::fromUtf8(e.what())));
  } catch (...) {
    failed(QStringLiteral("The thumbnails were not all made"));
  }
}

}  // namespace mq
