/*
 * Holds the process-wide dialog provider and two implementations of IDialogs. Dialogs() returns
 * the installed provider, or a headless one while none is set or after SetDialogs(nullptr); the
 * headless one writes messages to standard error and answers without asking. The short helpers all
 * route through Dialogs(). FakeDialogs logs every call in calls and answers each kind from its own
 * queue, so tests queue replies in the order the tested code will ask.
 */
#include "platform/Dialogs.h"

#include "platform/Paths.h"

#include <QFileInfo>
#include <QTextStream>
#include <atomic>
#include <cstdio>

namespace mq {

namespace {

// Picks the default by a fixed priority, not by bit order: mbYesNoCancel gives Yes, and no
// recognised bit gives OK.
MsgResult firstButton(unsigned buttons) {
  if (buttons & mbOK) return MsgResult::OK;
  if (buttons & mbYes) return MsgResult::Yes;
  if (buttons & mbNo) return MsgResult::No;
  if (buttons & mbCancel) return MsgResult::Cancel;
  if (buttons & mbAbort) return MsgResult::Abort;
  if (buttons & mbRetry) return MsgResult::Retry;
  if (buttons & mbIgnore) return MsgResult::Ignore;
  if (buttons & mbYesToAll) return MsgResult::YesToAll;
  if (buttons & mbNoToAll) return MsgResult::NoToAll;
  return MsgResult::OK;
}

// A message as a terminal shows it: its line breaks stay, every other
// control character (in a name from a received file, say) is made visible,
// so none can overwrite a line or steer the terminal.
QString TerminalText(QString text) {
  // CRLF and LFCR pairs each become one break before splitting, so a lone CR stays inside a line
  // and is made visible there.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1String("\n\r"), QLatin1String("\n"));
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) line = VisibleControls(line);
  return lines.join(u'\n');
}

class HeadlessDialogs : public IDialogs {
 public:
  MsgResult Message(QWidget*, const QString& title, const QString& text, MsgType, unsigned buttons) override {
    // The title has every control character made visible, while the text keeps its line breaks.
    std::fprintf(stderr, "%s: %s\n", qPrintable(VisibleControls(title)), qPrintable(TerminalText(text)));
    // Cancel is chosen whenever it is offered, so an unattended run takes the cancelling answer;
    // otherwise firstButton's priority decides.
    return (buttons & mbCancel) ? MsgResult::Cancel : firstButton(buttons);
  }
  bool InputQuery(QWidget*, const QString&, const QString&, QString&) override { return false; }
  QString BrowseFolder(QWidget*, const QString&, const QString&) override { return QString(); }
  QStringList OpenFiles(QWidget*, const QString&, const QString&, const QString&, bool, const QString&) override {
    return {};
  }
  QString SaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return QString();
  }
  bool PickColor(QWidget*, QColor&) override { return false; }
  void Beep() override {}
};

HeadlessDialogs g_headless;
// Atomic so the pointer is read and written whole. It does not own the provider, which must
// outlive its installation until SetDialogs(nullptr) is called.
std::atomic<IDialogs*> g_dialogs{nullptr};

}  // namespace

IDialogs& Dialogs() {
  IDialogs* d = g_dialogs.load();
  return d ? *d : g_headless;
}

void SetDialogs(IDialogs* d) { g_dialogs.store(d); }

void ShowMessage(const QString& text, QWidget* parent) {
  Dialogs().Message(parent, QString(), text, MsgType::Custom, mbOK);
}

MsgResult MessageDlg(const QString& text, MsgType type, unsigned buttons, QWidget* parent) {
  return Dialogs().Message(parent, QString(), text, type, buttons);
}

QString ListMessage(const QString& heading, const QStringList& items) {
  constexpr int kShown = 10;
  QString text = heading;
  // Twelve items give the heading, ten item lines and "(and 2 more)".
  for (int i = 0; i < items.size() && i < kShown; ++i) text += u'\n' + VisibleControls(items[i]);
  if (items.size() > kShown) text += QStringLiteral("\n(and %1 more)").arg(items.size() - kShown);
  return text;
}

void ShowErrorBox(const QString& text, QWidget* parent) {
  Dialogs().Message(parent, QStringLiteral("Error"), text, MsgType::Error, mbOK);
}

MsgResult FakeDialogs::Message(QWidget*, const QString& title, const QString& text, MsgType type, unsigned buttons) {
  calls.push_back({QStringLiteral("message"), title, text, type, buttons, QString()});
  // Unlike the headless provider, an empty queue does not prefer Cancel, so mbYesNoCancel gives
  // Yes.
  if (messageAnswers.empty()) return firstButton(buttons);
  const MsgResult r = messageAnswers.front();
  messageAnswers.pop_front();
  return r;
}

bool FakeDialogs::InputQuery(QWidget*, const QString& caption, const QString& prompt, QString& value) {
  calls.push_back({QStringLiteral("input"), caption, prompt, MsgType::Custom, 0, QString()});
  if (inputAnswers.empty()) return false;
  const QString a = inputAnswers.front();
  inputAnswers.pop_front();
  // A queued null string cancels and leaves value unchanged; an empty but non-null string is
  // accepted.
  if (a.isNull()) return false;
  value = a;
  return true;
}

QString FakeDialogs::BrowseFolder(QWidget*, const QString& caption, const QString& start) {
  calls.push_back({QStringLiteral("folder"), caption, start, MsgType::Custom, 0, QString()});
  if (folderAnswers.empty()) return QString();
  const QString a = folderAnswers.front();
  folderAnswers.pop_front();
  return a;
}

QStringList FakeDialogs::OpenFiles(QWidget*, const QString& caption, const QString& dir, const QString&, bool,
                                   const QString& defaultSuffix) {
  calls.push_back({QStringLiteral("open"), caption, dir, MsgType::Custom, 0, defaultSuffix});
  if (openAnswers.empty()) return {};
  const QStringList a = openAnswers.front();
  openAnswers.pop_front();
  return a;
}

QString FakeDialogs::SaveFile(QWidget*, const QString& caption, const QString& dir, const QString&,
                              const QString& defaultSuffix) {
  calls.push_back({QStringLiteral("save"), caption, dir, MsgType::Custom, 0, defaultSuffix});
  if (saveAnswers.empty()) return QString();
  QString a = saveAnswers.front();
  saveAnswers.pop_front();
  // The suffix is added only to a non-empty answer with no extension: "trip" with "mqp" becomes
  // "trip.mqp", while "trip.txt" stays.
  if (!a.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(a).suffix().isEmpty()) a += u'.' + defaultSuffix;
  return a;
}

bool FakeDialogs::PickColor(QWidget*, QColor& color) {
  calls.push_back({QStringLiteral("color"), QString(), QString(), MsgType::Custom, 0, QString()});
  if (colorAnswers.empty()) return false;
  const QColor a = colorAnswers.front();
  colorAnswers.pop_front();
  // A queued invalid QColor cancels and leaves color unchanged.
  if (!a.isValid()) return false;
  color = a;
  return true;
}

void FakeDialogs::Beep() { calls.push_back({QStringLiteral("beep"), QString(), QString(), MsgType::Custom, 0, QString()}); }

// Keeps only calls of kind "message", so inputs and pickers in between do not appear.
QStringList FakeDialogs::Messages() const {
  QStringList out;
  for (const Call& c : calls)
    if (c.kind == QLatin1String("message")) out << c.text;
  return out;
}

}  // namespace mq
