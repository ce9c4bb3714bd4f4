/*
 * Supplies the Action Builder's vocabulary: a fixed verb table whose order gives each verb its
 * index in the list, lookups over that table by name, the macro menu captions paired with their
 * item object names, and conversion between an action text and its verb and parameter parts. The
 * tables are function-local statics built on first use and returned by reference. Editing an
 * action means parsing its text, changing the parts and joining them again.
 */
#include "editors/ActionText.h"

#include "platform/Paths.h"

#include <vector>

namespace mq {

const std::vector<ActionVerb>& ActionVerbs() {
  // Built once on first call and kept for the program's life. Entry order is the list index that
  // ActionVerbIndex returns, so adding or reordering entries shifts the indexes of later verbs.
  static const std::vector<ActionVerb> verbs = {
      {"ABOUT", "", "Shows about box"},
      {"AUTORUN", "<YES|NO>",
       "Allow or disallow the automatic progression of the show, this does not trigger the OnStop, OnPlay events"},
      {"BACK", "", "Step back in show"},
      {"BGMUSIC", "<STOP|START|LOAD>,<FILENAME>", "Start stop, or change the background music"},
      {"CAPTION_POS", "<TOP|BOTTOM>", "Change the position of the caption text"},
      {"EXIT", "", "Exit the show"},
      {"EXPLORER", "<PATH>",
       "Run explorer to a certain path, %Root%, %This%, are specifically designed for this command"},
      {"IMAGE_CLEAR", "", "Clear current image"},
      {"IMAGE_LOAD", "<FILENAME>", "Change current image without changing show position"},
      {"IMAGE_PAINT", "<TOP>,<LEFT>,<FILENAME>", "Paint an image onto the current image, at specified position"},
      {"JUMP", "<INDEX>", "Jump to specified position in show"},
      {"NEXT", "", "Step forward in the show"},
      {"OPENURL", "<URL>", "Launch the specified website address"},
      {"PLAY", "", "Play the show automatically, like pressing the Play button"},
      {"PLAYWAV", "<FILENAME>", "Play a .wav sound"},
      {"POPUP", "<TOP>,<LEFT>,<WIDTH>,<HEIGHT>,<DIALOG|NORMAL|SINGLE|NONE>,<FILENAME>",
       "Pops open a specified sized window showing the file specified"},
      {"RUNSCRIPT", "<FILENAME>", "Run A Script, useful if you want to run more than one command per event"},
      {"SAVE_FILE", "<FILENAME>", "Save a file to user designated folder"},
      {"SET_TIMER", "<SECONDS>", "Change the amount of time it takes for the next slide to load"},
      {"SETCAPTION", "<CAPTION TEXT>", "Set the caption text"},
      {"SETTITLE", "<TITLE TEXT>", "Set the slide show title"},
      {"SHELL", "<COMMAND>", "Shell out to windows the specified command, paths can be relative"},
      {"SHOWMESSAGE", "<MESSAGE TEXT>", "Show a popup message of specified text"},
      {"STOP", "", "Stop the slide show from running, same as pressing stop button"},
      {"TEXT", "<FILENAME>", "Show text window with specified file loaded into it"},
      {"XTRACT_IL", "<FILENAME>", "Extract an Image Library to user defined folder"},
  };
  return verbs;
}

QStringList ActionVerbNames() {
  QStringList names;
  for (const ActionVerb& v : ActionVerbs()) names << QString::fromLatin1(v.name);
  return names;
}

int ActionVerbIndex(const QString& verb) {
  const auto& verbs = ActionVerbs();
  // Linear scan that returns the first match. For example, "exit" matches EXIT at index 5.
  for (size_t i = 0; i < verbs.size(); ++i)
    if (SameTextAscii(QString::fromLatin1(verbs[i].name), verb)) return int(i);
  return -1;
}

QString DefaultActionDescription() { return QStringLiteral("Right click the paramaters box for macros"); }

const QStringList& MacroCaptions() {
  // This list and MacroItemNames must keep the same length and order: entry i of each belongs to
  // the same menu item.
  static const QStringList c = {"%Window%",    "%System%",  "%TempDir%", "%Username%", "%ComputerName%",
                                "%RandomFile%", "%RandomIDX%", "%RandomX%", "%RandomY%", "%RandomIX%",
                                "%RandomIY%",  "%Root%",    "%This%"};
  return c;
}

const QStringList& MacroItemNames() {
  static const QStringList n = {"Window1",   "System1",  "TempDir1", "Username1", "ComputerName1",
                                "RandomFile1", "RandomIDX1", "RandomX1", "RandomY1", "RandomIX1",
                                "RandomIY1", "Root1",    "This1"};
  return n;
}

ParsedAction ParseActionText(const QString& text) {
  ParsedAction r;
  const qsizetype open = text.indexOf(u'(');  // 0-based; -1 when there is none
  if (open < 0) return r;                     // no "(": no verb and no parameters
  // Trimming drops spaces that sit right before the "(", so the verb can be shorter than the text
  // in front of the bracket.
  r.verb = UpperAscii(text.left(open)).trimmed();
  // Worked cases: "jump(5)" gives 7 - 4 - 2 = 1, so params is "5". "STOP()" gives 0, so params
  // stays empty.
  const qsizetype count = text.size() - r.verb.size() - 2;
  if (count >= 1) r.params = text.mid(open + 1, count);
  return r;
}

QString JoinActionText(const QString& verb, const QString& params) {
  // No trimming or upper-casing is done here. Join("JUMP", "5") gives "JUMP(5)", which
  // ParseActionText turns back into the same verb and parameters.
  return verb + u'(' + params + u')';
}

}  // namespace mq
