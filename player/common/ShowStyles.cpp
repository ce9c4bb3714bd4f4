/*
 * Maps caption-style texts and transition numbers onto display styles, and tells in words why
 * slide files cannot be shown.
 */
#include "player/common/ShowStyles.h"

#include <QFileInfo>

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

// Out-of-range numbers count as none (style 0); random gives random(127), so 0 to 126; any other
// number is its own style.
int StyleForTransition(int number, const std::function<int(int)>& random) {
  if (number < 0 || number > options::kTransitionNone) number = options::kTransitionNone;
  if (number == options::kTransitionRandom) return random(127);
  if (number == options::kTransitionNone) return 0;
  return number;
}

QString SlideFileProblem(const QString& path, const std::function<bool(const QString&)>& canShowKind) {
  const QFileInfo fi(path);
  const QString name = fi.fileName();
  if (!fi.exists()) return QStringLiteral("\"%1\" is not there").arg(name);
  if (!fi.isFile()) return QStringLiteral("\"%1\" is no file").arg(name);
  if (!fi.isReadable()) return QStringLiteral("\"%1\" cannot be read").arg(name);
  if (!canShowKind(path)) return QStringLiteral("\"%1\" is of a kind no slide shows").arg(name);
  return QString();
}

// Returns "" as soon as one path is showable, and also for an empty list. Otherwise it names at
// most three reasons: five unshowable paths give three reasons and "and 2 more".
QString NothingShowable(const QStringList& paths, const std::function<bool(const QString&)>& canShowKind) {
  QStringList why;
  for (const QString& p : paths) {
    const QString problem = SlideFileProblem(p, canShowKind);
    if (problem.isEmpty()) return QString();
    if (why.size() < 3) why << problem;
  }
  if (paths.size() > why.size()) why << QStringLiteral("and %1 more").arg(paths.size() - why.size());
  return why.join(QStringLiteral(", "));
}

}  // namespace mq
