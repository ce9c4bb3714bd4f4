#pragma once
// The action interpreter both players run: the grammar of an action text, the
// expansion of macros in its parameters, the 26 verbs, script files and the
// extraction of image libraries. It acts on its player through IActionHost.
//
// Failures of TEXT, IMAGE_LOAD, IMAGE_PAINT, POPUP and RUNSCRIPT leave
// RunAction as EActionError; every other failure is swallowed. A handler
// that runs an action calls RunActionReported, which shows the failure in the
// platform's error box and tells it to stop.
//
// Typical use, in a player's main window that implements IActionHost:
//   mq::TActionInterpreter actions_{*this, mq::TActionDialect::Player};
//   void TfrmMain::imgSlideComplete() {
//     if (!actions_.RunActionReported(OptionsFile.ReadString("OnComplete", row, ""))) return;
//     ...
//   }
// RunAction (throwing) is for steps whose caller decides itself, such as a
// slide's OnLoad inside ShowSlide, or Forward() running OnForward.
#include "player/actions/ActionHost.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <random>

namespace mq {

// One action text taken apart: NAME upper-cased and trimmed, and the raw
// parameter text (before trimming and expansion). name is empty when the text
// holds no "(".
struct TParsedAction {
  QString name;
  QString rawParams;
};
TParsedAction ParseActionText(const QString& text);

// Trims blanks and control characters at both ends.
QString TrimBlanks(const QString& s);

// A decimal integer with an optional sign, nothing else; no value otherwise.
std::optional<int> ParseDecimal(const QString& s);

// The verbs, in the order in which a name is compared.
const QStringList& ActionVerbs();

// Nesting bound for actions that run actions (ABOUT from OnAbout, a script
// that runs itself, a popup whose OnLoad opens a popup).
constexpr int kMaxActionDepth = 16;

class TActionInterpreter {
 public:
  TActionInterpreter(IActionHost& host, TActionDialect dialect) : host_(host), dialect_(dialect) {}

  TActionDialect dialect() const { return dialect_; }

  // Parses, expands and runs one action text. Throws EActionError for the
  // failures that reach the caller.
  void RunAction(const QString& text);
  // RunAction, with a failure shown in the error box; false when it failed.
  // The box shows the text with its control characters made visible
  // (VisibleControls): names in it come from the show's files.
  bool RunActionReported(const QString& text);

  // Replaces the macros in a parameter text, in their fixed order and
  // without regard to case. Only macros that occur are computed; one that
  // has no value (no picture yet, no slides) gives "0", "%RandomFile%" "".
  QString ExpandMacros(const QString& text);

  // Runs every line of a script file that holds no ":". Throws EActionError
  // when the file cannot be read or one of its actions fails.
  void RunScriptFile(const QString& path);

  // Asks for a folder and restores the image library there (bare names
  // only). Cancelling does nothing; a fault the archive reports is told in
  // one box (RestoreFailureText), other failures are ignored.
  void ExtractLibraryTo(const QString& archivePath);

  // The parameter text RunAction would pass to the verb (trimmed, expanded).
  QString ParameterText(const QString& text);

  // Random numbers of the macros: re-seeded from TickCount() at every expansion.
  int Random(int n);

 private:
  void runVerb(const QString& name, const QString& params);
  QString showFile(const QString& name) const;
  // showFile for a verb whose failure is reported: a name no file of the
  // show's folder can have fails with that name.
  QString neededShowFile(const QString& name) const;
  void imagePaint(const QStringList& items);
  void popup(const QStringList& items);
  void saveFile(const QString& name);
  void explorer(const QString& params);
  QString macroValue(int index);

  IActionHost& host_;
  TActionDialect dialect_;
  int depth_ = 0;
  std::mt19937 rng_;
};

// The show file an action's argument names: its bare name in the show's
// folder, without regard to case (ShowFilePath), so no argument reaches a
// file outside the folder. A name the folder does not hold as written is tried
// without trailing blanks and dots, as the system the shows were made on
// treated names. Returns the path found, folder + bare name when there is
// none, or "" when the argument names no file.
QString ResolveShowFile(const QString& folder, const QString& name);

}  // namespace mq
