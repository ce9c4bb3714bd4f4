/*
 * Splits parameter text into items by the comma-text rule in its header, and joins a tail of items
 * back into one name with blanks.
 */
#include "player/actions/CommaText.h"

namespace mq {

namespace {
bool isBlank(QChar c) { return c.unicode() <= u' '; }
}  // namespace

QStringList SplitParameterItems(const QString& text) {
  QStringList items;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && isBlank(text[i])) ++i;
  while (i < n) {
    QString item;
    if (text[i] == u'"') {
      ++i;
      while (i < n) {
        if (text[i] == u'"') {
          // A doubled quote inside a quoted item stands for one quote. Example: "a""b" gives the
          // item a"b.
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
      const qsizetype start = i;
      while (i < n && !isBlank(text[i]) && text[i] != u',') ++i;
      item = text.mid(start, i - start);
    }
    items << item;
    while (i < n && isBlank(text[i])) ++i;
    if (i < n && text[i] == u',') {
      ++i;
      while (i < n && isBlank(text[i])) ++i;
    }
  }
  return items;
}

QString JoinItemsWithBlanks(const QStringList& items, qsizetype first) {
  QString s;
  // A negative first counts as 0. Example: ["load", "my", "song.mid"] with first 1 gives "my
  // song.mid ".
  for (qsizetype i = first < 0 ? 0 : first; i < items.size(); ++i) s += items[i] + u' ';
  return s;
}

}  // namespace mq
