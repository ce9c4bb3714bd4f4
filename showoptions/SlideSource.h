#pragma once
// TSlideSource: what the thumbnail and web exports read of an open show, its
// working folder and its slide rows in slide order. The authoring program's
// project is one.
#include "showoptions/SlideRow.h"

#include <QString>
#include <vector>

namespace mq {

class TSlideSource {
 public:
  virtual ~TSlideSource() = default;
  // The folder that holds the slide files, with a trailing "/".
  virtual QString WorkingFolder() const = 0;
  virtual const std::vector<TSlideRec>& SlideRows() const = 0;
};

}  // namespace mq
