#pragma once
// Comma text: items separated by commas, blanks or control characters; a
// double-quoted item runs to the next lone quote and may hold blanks and
// commas (a doubled quote stands for one); two commas in a row give an empty
// item.
#include <QString>
#include <QStringList>

namespace mq::vantel {

QStringList SplitCommaText(const QString& text);

}  // namespace mq::vantel
