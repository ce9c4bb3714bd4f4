/*
 * Reads and writes one slide's hot regions in the options file. SplitRegionFields parses the
 * stored comma text, and WriteRegions stores each field through QuoteField, so quotes and commas
 * inside a value come back whole.
 */
#include "shell/dialogs/RegionStore.h"

#include "platform/Numbers.h"
#include "platform/Paths.h"

namespace mq {

namespace {
// Any code up to 32, space and all control characters included, separates items outside quotes.
bool IsBlank(QChar c) { return c.unicode() <= 32; }  // NUL too: every control character
}  // namespace

QStringList SplitRegionFields(const QString& text) {
  QStringList items;
  const qsizetype n = text.size();
  qsizetype p = 0;
  while (p < n && IsBlank(text[p])) ++p;
  while (p < n) {
    QString item;
    if (text[p] == u'"') {
      ++p;
      while (p < n) {
        if (text[p] == u'"') {
          // A doubled quote inside a quoted item is one literal quote, so "a""b" reads as a"b.
          if (p + 1 < n && text[p + 1] == u'"') {
            item += u'"';
            p += 2;
            continue;
          }
          ++p;  // the closing quote
          break;
        }
        item += text[p++];
      }
    } else {
      const qsizetype start = p;
      while (p < n && text[p].unicode() > 32 && text[p] != u',') ++p;
      item = text.mid(start, p - start);
    }
    items << item;
    while (p < n && IsBlank(text[p])) ++p;
    if (p < n && text[p] == u',') {
      // "a," splits into "a" and an empty item.
      if (p + 1 >= n) items << QString();  // a final comma: one more empty item
      do {
        ++p;
      } while (p < n && IsBlank(text[p]));
    }
  }
  return items;
}

QString QuoteField(const QString& field) {
  QString s = field;
  s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + s + u'"';
}

QString RegionSection(const QString& slideFileName) { return BareName(slideFileName); }

std::vector<TRegionRec> ReadRegions(const TBigIniFile& ini, const QString& section) {
  std::vector<TRegionRec> out;
  const int total = ini.ReadInteger(section, QStringLiteral("Total"), 0);
  if (total < 0) return out;
  const int n = BoundCount(total, kMaxRegions);
  // The key at index n is read as well; a file we wrote never holds it.
  for (int i = 0; i <= n; ++i) {
    const QString value = ini.ReadString(section, QStringLiteral("Region%1").arg(i), QString());
    // The appended ,"" adds one item. "1,2,3,4" therefore gives five items with an empty action,
    // while a missing key gives only two and is skipped. Items past the fifth are ignored.
    const QStringList f = SplitRegionFields(value + QStringLiteral(",\"\""));
    if (f.size() < 5) continue;  // the value held fewer than four fields
    TRegionRec r;
    r.X1 = f[0];
    r.Y1 = f[1];
    r.X2 = f[2];
    r.Y2 = f[3];
    r.Action = f[4];
    out.push_back(r);
  }
  return out;
}

void WriteRegions(TBigIniFile& ini, const QString& section, const std::vector<TRegionRec>& regions) {
  // Erasing first drops the keys of regions that were removed since the last write.
  ini.EraseSection(section);
  for (size_t i = 0; i < regions.size(); ++i) {
    const TRegionRec& r = regions[i];
    const QStringList fields = {QuoteField(r.X1), QuoteField(r.Y1), QuoteField(r.X2), QuoteField(r.Y2),
                                QuoteField(r.Action)};
    ini.WriteString(section, QStringLiteral("Region%1").arg(i), fields.join(u','));
  }
  // Total is written even for zero regions, so a reader sees an empty section rather than no
  // count.
  ini.WriteInteger(section, QStringLiteral("Total"), int(regions.size()));
}

}  // namespace mq
