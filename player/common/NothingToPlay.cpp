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

int TellNothingToPlay(const QString& text) {
  NoteOnStandardError(text);
  // Without a screen the message boxes are standard error already.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) ShowErrorBox(VisibleControls(text));
  return 1;
}

}  // namespace mq
