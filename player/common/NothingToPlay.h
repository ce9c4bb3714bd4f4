#pragma once
// A player that ends at start-up without a show (nothing to play, a show
// that cannot be restored) says why before it ends: on standard error, for a
// shell, and in a message box as well wherever its windows show, for a user
// who started it from a menu or a file manager.
#include <QString>

namespace mq {

// Tells text (prefixed with the program's name on standard error) and
// returns the exit status for it.
int TellNothingToPlay(const QString& text);

// The same on standard error only, for a note that needs no answer. The
// line is one line whatever the text holds: names from a received file have
// their control characters made visible (VisibleControls), so none can
// split the line or steer the terminal.
void NoteOnStandardError(const QString& text);

}  // namespace mq
