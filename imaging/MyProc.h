#pragma once
#include <QString>

namespace mq {

// The last count characters of a text (the whole text when it is shorter,
// "" for a count of 0 or less).
QString RightChars(const QString& text, int count);

}  // namespace mq
