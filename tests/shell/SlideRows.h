#pragma once
// A slide row for the shell tests: the file name and, with a tag, every field
// filled as tag + its index ("x0", "x1", ...).
#include "showoptions/SlideRow.h"

namespace mqtest {

inline mq::TSlideRec Row(const QString& name, const QString& tag = QString()) {
  mq::TSlideRec r;
  r.FileName = name;
  for (int f = 0; f < mq::sfFieldCount; ++f) r.Fields[size_t(f)] = tag.isEmpty() ? QString() : tag + QString::number(f);
  return r;
}

}  // namespace mqtest
