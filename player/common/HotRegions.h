#pragma once
// The hot regions of one slide picture, read once when the slide comes up.
// Section: the picture's bare file name; "Total" the count; "Region<i>" five
// comma-text items x1, y1, x2, y2, action.
#include "platform/BigIni.h"

#include <QString>
#include <optional>
#include <vector>

namespace mq::player {

struct THotRegion {
  enum class Kind { Absent, Valid, Bad };  // Absent: too few items
  Kind kind = Kind::Absent;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  QString action;
  QString error;          // for Bad: the failure's text
  bool reported = false;  // for Bad: shown once, then skipped
  bool Hits(int x, int y) const { return kind == Kind::Valid && x1 <= x && x <= x2 && y1 <= y && y <= y2; }
};

// Parses one stored entry (the value of "Region<i>").
THotRegion ParseRegionEntry(const QString& value);

class THotRegions {
 public:
  // Reads the section of the picture's bare name.
  void Load(const TBigIniFile& ini, const QString& pictureFile);
  void Clear();
  // "Total" as stored, when it is a number.
  std::optional<int> Total() const { return total_; }
  // Entry i for 0 <= i <= the bounded total (the one past the last is read too).
  THotRegion* Entry(int i);
  const THotRegion* Entry(int i) const { return const_cast<THotRegions*>(this)->Entry(i); }
  int EntryCount() const { return int(entries_.size()); }

 private:
  std::optional<int> total_;
  std::vector<THotRegion> entries_;
};

}  // namespace mq::player
