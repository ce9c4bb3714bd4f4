#pragma once
// The one place where the export wizard hands its thumbnail settings to the
// thumbnail export form.
#include <QString>
#include <functional>
#include <vector>

#include "htmlexport/HtmlExport.h"
#include "platform/Colors.h"
#include "showoptions/SlideSource.h"

class QWidget;

namespace mq {

struct TThumbRequest {
  const TSlideSource* Project = nullptr;  // working folder and slide rows
  QString Folder;  // thumbnail folder, trailing "/", already made
  int Style = 10;  // rdoStyle item
  TColor Color = clBlack;
  QString Prefix;
  int Width = 150;
  int Height = 150;
  bool Prop = true;  // chkProp
  // The export asked before about every thumbnail it replaces; otherwise
  // the thumbnail form asks about each.
  bool Asked = false;
  // Told each thumbnail that was not made and why (a picture left out, the
  // failure or Cancel that ended the run).
  std::function<void(const QString&)> Failed;
};

// The slides as the thumbnail form is to see them: a private folder below the
// temporary folder in which each slide's file is linked (or, where links
// cannot be made, copied) under the name the export gives it, so that the
// form names every thumbnail after that name. Removed with the object.
class TStagedSlides : public TSlideSource {
 public:
  // Throws THtmlExportError naming the reason when the folder or a link
  // cannot be made. Slides whose file is missing are left out.
  explicit TStagedSlides(const std::vector<TExportSlide>& slides);
  ~TStagedSlides() override;
  TStagedSlides(const TStagedSlides&) = delete;
  TStagedSlides& operator=(const TStagedSlides&) = delete;

  QString WorkingFolder() const override { return folder_; }
  const std::vector<TSlideRec>& SlideRows() const override { return rows_; }

 private:
  QString folder_;  // trailing "/"
  std::vector<TSlideRec> rows_;
};

// Makes the thumbnails of the project's picture slides through the thumbnail
// form, waiting until it is done. What was not made, and why, goes to
// request.Failed; nothing is thrown.
void RunThumbnailForm(QWidget* owner, const TThumbRequest& request);

// Replaces the runner (tests); an empty function restores the default.
void SetThumbnailRunner(std::function<void(QWidget*, const TThumbRequest&)> runner);

}  // namespace mq
