/*
 * Turns the hot-region entries of a picture's ini section into THotRegion records that THotRegions
 * keeps by index. Load clears the old state, reads the optional total, then parses Region0 through
 * Region<bounded total>.
 */
#include "player/common/HotRegions.h"

#include "player/actions/CommaText.h"
#include "player/common/PlayerOptions.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"

namespace mq::player {

namespace {
// A whole decimal number, as the region editor writes them.
std::optional<int> ParseDecimal(const QString& s) {
  bool ok = false;
  const int v = s.trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return v;
}
}  // namespace

THotRegion ParseRegionEntry(const QString& value) {
  THotRegion r;
  const QStringList items = SplitParameterItems(value + QStringLiteral(",\"\""));
  // With fewer than four items the record stays Absent, with zero coordinates and no action.
  if (items.size() <= 3) return r;
  int* fields[4] = {&r.x1, &r.y1, &r.x2, &r.y2};
  for (int k = 0; k < 4; ++k) {
    const auto v = ParseDecimal(items[k]);
    // The first item that is not an integer stops parsing. The record becomes Bad, and fields
    // parsed before it keep their values.
    if (!v) {
      r.kind = THotRegion::Kind::Bad;
      r.error = QStringLiteral("'%1' is not a valid integer value").arg(items[k]);
      return r;
    }
    *fields[k] = *v;
  }
  r.action = items.size() > 4 ? items[4] : QString();
  r.kind = THotRegion::Kind::Valid;
  return r;
}

void THotRegions::Clear() {
  total_.reset();
  entries_.clear();
}

void THotRegions::Load(const TBigIniFile& ini, const QString& pictureFile) {
  Clear();
  const QString section = BareName(pictureFile);
  if (section.isEmpty()) return;
  if (ini.ValueExists(section, QStringLiteral("total")))
    total_ = ParseInt(ini.ReadString(section, QStringLiteral("total"), QString()));
  // A missing or non-numeric total gives n = 0, so only Region0 is read. A total of 3 reads
  // Region0 to Region3, which is four entries.
  const int n = total_ ? BoundCount(*total_, kMaxRegions) : 0;
  entries_.reserve(size_t(n) + 1);
  for (int i = 0; i <= n; ++i)
    entries_.push_back(ParseRegionEntry(ini.ReadString(section, QStringLiteral("Region%1").arg(i), QString())));
}

THotRegion* THotRegions::Entry(int i) {
  // An out-of-range index gives nullptr rather than a reference.
  if (i < 0 || i >= int(entries_.size())) return nullptr;
  return &entries_[size_t(i)];
}

}  // namespace mq::player
