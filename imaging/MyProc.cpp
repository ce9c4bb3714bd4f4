/*
 * Gives the last count characters of a text, with count clamped to the text's range.
 */
#include "imaging/MyProc.h"

namespace mq {

QString RightChars(const QString& text, int count) {
  if (count <= 0) return QString();
  if (count >= text.size()) return text;
  return text.right(count);
}

}  // namespace mq
