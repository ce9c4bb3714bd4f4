#pragma once
// The comma-text rule that splits hot-region entries and the parameters of
// IMAGE_PAINT, POPUP and BGMUSIC into items:
// - blanks and control characters before an item are skipped;
// - an item that begins with a double quote runs to the matching closing
//   quote (a doubled quote inside stands for one; the quotes are removed; an
//   unclosed quote runs to the end) and may hold blanks and commas;
// - any other item runs up to the next blank, control character or comma;
// - after an item, blanks are skipped and then at most one comma with the
//   blanks after it: ",," gives an empty item, blanks alone separate items,
//   and a comma at the very end adds no item.
#include <QString>
#include <QStringList>

namespace mq {

QStringList SplitParameterItems(const QString& text);

// Items from position `first` (0-based) on, each followed by one blank:
// the file-name form of BGMUSIC "load" (the last blank stays).
QString JoinItemsWithBlanks(const QStringList& items, qsizetype first);

}  // namespace mq
