#include "player/common/NothingToPlay.h"

#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/System.h"

#include <QGuiApplication>
#include <cstdio>

namespace mq {

void NoteOnStandardError(const QString& text) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(VisibleControls(BareName(ProgramFile()))),
               qPrintable(VisibleControls(text)));
  std::fflush(stderr);
}

void TSkipNotes::Tell(const QString& file, const QString& reason) {
  if (file.isEmpty() || told_.contains(file)) return;
  told_.insert(file);
  // Most reasons name the file already.
  NoteOnStandardError(reason.contains(file) ? QStringLiteral("skipped: %1").arg(reason)
                                            : QStringLiteral("skipped \"%1\": %2").arg(file, reason));
}

int TellNothingToPlay(const QString& text) {
  NoteOnStandardError(text);
  // Without a screen the message boxes are standard error already.
  // A folder's path is never broken after one of its slashes in the box.
  if (QGuiApplication::platformName() != QLatin1String("offscreen"))
    ShowErrorBox(VisibleControls(text).replace(u'/', QStringLiteral("/\u2060")));
  return 1;
}

}  // namespace mq
