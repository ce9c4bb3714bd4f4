#pragma once
// The rules both players apply to a show's style texts and numbers: the
// caption strip's animation and the transition style of a slide.
#include <QString>
#include <functional>

namespace mq {

enum class TCaptionStyle { taAll, taWind, taRandom, taWave };
// "csAll", "csWind", "csRandom", "csWave" in any case; anything else taWind.
TCaptionStyle CaptionStyleFromText(const QString& text);

// A transition number as a style of the slide control. Numbers outside
// 0..129 count as 129 (no effect); 128 draws a style from 0 to 126 with
// random(n) giving 0..n-1; 129 gives style 0.
int StyleForTransition(int number, const std::function<int(int)>& random);

}  // namespace mq
