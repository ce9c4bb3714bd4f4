#include "player/common/ShowStyles.h"

#include "platform/Paths.h"
#include "showoptions/ShowOptions.h"

namespace mq {

TCaptionStyle CaptionStyleFromText(const QString& text) {
  const QString t = LowerAscii(text);
  if (t == u"csall") return TCaptionStyle::taAll;
  if (t == u"csrandom") return TCaptionStyle::taRandom;
  if (t == u"cswave") return TCaptionStyle::taWave;
  return TCaptionStyle::taWind;
}

int StyleForTransition(int number, const std::function<int(int)>& random) {
  if (number < 0 || number > options::kTransitionNone) number = options::kTransitionNone;
  if (number == options::kTransitionRandom) return random(127);
  if (number == options::kTransitionNone) return 0;
  return number;
}

}  // namespace mq
