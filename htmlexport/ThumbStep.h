#pragma once
// The one place where the export wizard hands its thumbnail settings to the
// thumbnail export form.
#include <QString>
#include <functional>

#include "platform/Colors.h"

class QWidget;

namespace mq {

class TSlideSource;

struct TThumbRequest {
  const TSlideSource* Project = nullptr;  // working folder and slide rows
  QString Folder;  // thumbnail folder, trailing "/", already made
  int Style = 10;  // rdoStyle item
  TColor Color = clBlack;
  QString Prefix;
  int Width = 150;
  int Height = 150;
  bool Prop = true;  // chkProp
};

// Makes the thumbnails of the project's picture slides through the thumbnail
// form, waiting until it is done; exceptions out of the form end the step
// silently.
void RunThumbnailForm(QWidget* owner, const TThumbRequest& request);

// Replaces the runner (tests); an empty function restores the default.
void SetThumbnailRunner(std::function<void(QWidget*, const TThumbRequest&)> runner);

}  // namespace mq
