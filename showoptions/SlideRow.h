#pragma once
// A slide row: the slide file's bare name and its twelve text fields, in the
// order of the slide list's columns and of the show options file's sections.
#include "platform/Paths.h"

#include <QFileInfo>
#include <QString>
#include <array>

namespace mq {

enum SlideField : int {
  sfCaption = 0,
  sfTransition,
  sfInterval,
  sfBackground,
  sfStretch,
  sfCenter,
  sfOnLoad,
  sfOnComplete,
  sfOnMouseOver,
  sfOnMouseOut,
  sfOnMouseClick,
  sfIgnore,
  sfFieldCount
};

struct TSlideRec {
  QString FileName;                              // bare file name in the working folder
  std::array<QString, sfFieldCount> Fields{};    // empty text = not set
  bool operator==(const TSlideRec&) const = default;
};

// The path of a row's file in the working folder, through the confined join;
// "" for a name that is not a bare file name (it then names no file at all).
// A row may name its file in other capitals than the disk (a project made
// where names carry no case): the file that is there is the row's.
inline QString SlideFilePath(const QString& workingDir, const QString& fileName) {
  if (!IsPlainFileName(fileName)) return QString();
  const std::optional<QString> joined = ConfinedJoin(workingDir, fileName);
  if (!joined) return QString();
  if (QFileInfo::exists(*joined)) return *joined;
  const QString found = FindFileCI(workingDir, fileName);
  return found.isEmpty() ? *joined : found;
}

// The same through an index of the working folder read before: for a loop
// over the rows.
inline QString SlideFilePath(const TFolderIndex& workingDir, const QString& fileName) {
  if (!IsPlainFileName(fileName)) return QString();
  const std::optional<QString> joined = ConfinedJoin(workingDir.Folder(), fileName);
  if (!joined) return QString();
  const QString found = workingDir.Find(fileName);
  return found.isEmpty() ? *joined : found;
}

}  // namespace mq
