#pragma once
// A player started with nothing to play says so before it ends: on standard
// error, for a shell, and in a message box as well wherever its windows show,
// for a user who started it from a menu or a file manager.
#include <QString>

namespace mq {

// Tells text (prefixed with the program's name on standard error) and
// returns the exit status for it.
int TellNothingToPlay(const QString& text);

// The same on standard error only, for a note that needs no answer.
void NoteOnStandardError(const QString& text);

}  // namespace mq
