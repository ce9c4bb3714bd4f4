/*
 * Splits comma text in one pass, with an index i that each inner loop moves forward: skip the
 * blanks, read one quoted or bare item, then use up at most one comma and the blanks after it.
 */
#include "player/vantel/CommaText.h"

namespace mq::vantel {

namespace {
// Tabs, line breaks and any other code unit up to 32 count as blanks.
bool IsSpace(QChar c) { return c.unicode() <= 32; }
}  // namespace

QStringList SplitCommaText(const QString& text) {
  QStringList items;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && IsSpace(text[i])) ++i;
  // Empty or all-blank text gives no items, not one empty item.
  if (i >= n) return items;
  while (true) {
    QString item;
    if (i < n && text[i] == u'"') {
      ++i;
      while (i < n) {
        if (text[i] == u'"') {
          // A doubled quote adds one quote. A lone quote closes the item, and an unclosed quote
          // runs to the end.
          if (i + 1 < n && text[i + 1] == u'"') {
            item += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < n && text[i] != u',' && !IsSpace(text[i])) item += text[i++];
    }
    items << item;
    while (i < n && IsSpace(text[i])) ++i;
    if (i >= n) break;
    // Without a comma the next item starts right here, so "a b" gives a and b. For "a,,b" the
    // second comma stops a bare item at once, which gives a, an empty item, and b.
    if (text[i] == u',') {
      ++i;
      while (i < n && IsSpace(text[i])) ++i;
      if (i >= n) {
        items << QString();  // a trailing comma ends with an empty item
        break;
      }
    }
  }
  return items;
}

}  // namespace mq::vantel
