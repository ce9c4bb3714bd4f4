#pragma once
// The rules both players apply to a show's style texts and numbers: the
// caption strip's animation and the transition style of a slide.
#include <QString>
#include <QStringList>
#include <functional>

namespace mq {

enum class TCaptionStyle { taAll, taWind, taRandom, taWave };
// "csAll", "csWind", "csRandom", "csWave" in any case; anything else taWind.
TCaptionStyle CaptionStyleFromText(const QString& text);

// A transition number as a style of the slide control. Numbers outside
// 0..129 count as 129 (no effect); 128 draws a style from 0 to 126 with
// random(n) giving 0..n-1; 129 gives style 0.
int StyleForTransition(int number, const std::function<int(int)>& random);

// Why a slide's file cannot be shown, or "" when it may: it is not there, is
// no file, cannot be read, or is of a kind that canShowKind(path) refuses.
QString SlideFileProblem(const QString& path, const std::function<bool(const QString&)>& canShowKind);
// "" when at least one of the paths may be shown; otherwise why none can,
// naming the first few files.
QString NothingShowable(const QStringList& paths, const std::function<bool(const QString&)>& canShowKind);

}  // namespace mq
