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
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) ShowErrorBox(VisibleControls(text));
  return 1;
}

}  // namespace mq
