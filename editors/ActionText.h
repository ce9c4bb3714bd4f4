#pragma once
// The vocabulary of action texts as the Action Builder offers it: the 26 verbs
// in list order with their parameter templates and descriptions, the macro
// captions, and the parsing of an existing action text back into a verb and
// its parameters (used when an action is edited again).
#include <QString>
#include <QStringList>
#include <vector>

namespace mq {

struct ActionVerb {
  const char* name;         // "ABOUT", "AUTORUN", ...
  const char* params;       // template put into the parameters box ("" clears it)
  const char* description;  // shown in the description strip
};

// The 26 verbs in the order of the verb list (index 0 ABOUT .. 25 XTRACT_IL).
const std::vector<ActionVerb>& ActionVerbs();
QStringList ActionVerbNames();
// Index of a verb in the list, without regard to case; -1 when it is none.
int ActionVerbIndex(const QString& verb);

// The text of the description strip before any verb is chosen.
QString DefaultActionDescription();

// The macro menu's captions, in menu order ("%Window%" .. "%This%"), and the
// object names of its items ("Window1" .. "This1").
const QStringList& MacroCaptions();
const QStringList& MacroItemNames();

// An action text as its verb and parameter text, ready to prefill the builder.
//   verb   = the text before the first "(", upper-cased (ASCII) and trimmed;
//   params = the text after that "(", as long as the whole text less the verb
//            less two characters (the "(" and the closing ")"); empty when
//            that count is below 1 or the text holds no "(".
// For "VERB(params)" this is exactly the text between the parentheses.
struct ParsedAction {
  QString verb;
  QString params;
  bool operator==(const ParsedAction&) const = default;
};
ParsedAction ParseActionText(const QString& text);

// The caller's join: verb + "(" + params + ")", unchanged.
QString JoinActionText(const QString& verb, const QString& params);

}  // namespace mq
