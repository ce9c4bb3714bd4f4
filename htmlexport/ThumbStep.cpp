#include "htmlexport/ThumbStep.h"

namespace mq {

namespace {
std::function<void(QWidget*, const TThumbRequest&)>& Runner() {
  static std::function<void(QWidget*, const TThumbRequest&)> r;
  return r;
}

// The thumbnail export form is not linked into this build yet: no thumbnails
// are made and the pages refer to the names the form will write.
void DefaultRunner(QWidget*, const TThumbRequest&) {}
}  // namespace

void SetThumbnailRunner(std::function<void(QWidget*, const TThumbRequest&)> runner) { Runner() = std::move(runner); }

void RunThumbnailForm(QWidget* owner, const TThumbRequest& request) {
  try {
    if (Runner())
      Runner()(owner, request);
    else
      DefaultRunner(owner, request);
  } catch (const std::exception&) {
  }
}

}  // namespace mq
