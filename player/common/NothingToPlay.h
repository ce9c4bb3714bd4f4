#pragma once
// A player that ends at start-up without a show (nothing to play, a show
// that cannot be restored) says why before it ends: on standard error, for a
// shell, and in a message box as well wherever its windows show, for a user
// who started it from a menu or a file manager.
#include <QSet>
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

// A player tells each medium it skips (a slide picture it cannot show, a
// video or a music track it cannot play) in one line of its own on standard
// error, naming the file and why; once per file in a run, so a show that
// goes round does not repeat it.
class TSkipNotes {
 public:
  void Tell(const QString& file, const QString& reason);

 private:
  QSet<QString> told_;
};

}  // namespace mq
