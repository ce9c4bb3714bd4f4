#pragma once
// A slide row for the shell tests: the file name and, with a tag, every field
// filled as tag + its index ("x0", "x1", ...).
#include "showoptions/SlideRow.h"

#include <QFile>

namespace mqtest {

inline mq::TSlideRec Row(const QString& name, const QString& tag = QString()) {
  mq::TSlideRec r;
  r.FileName = name;
  for (int f = 0; f < mq::sfFieldCount; ++f) r.Fields[size_t(f)] = tag.isEmpty() ? QString() : tag + QString::number(f);
  return r;
}

// Gives a file a size without writing its bytes (a sparse file). A slide
// file made larger than a project file holds (kTooLargeForAProject) makes
// every save of a project that lists it fail, before anything is written.
constexpr qint64 kTooLargeForAProject = qint64(1) << 31;
inline bool SetFileSize(const QString& path, qint64 size) {
  QFile f(path);
  return f.open(QIODevice::ReadWrite) && f.resize(size);
}

}  // namespace mqtest
