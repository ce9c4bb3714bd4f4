#pragma once
// Message boxes, input prompts and file and folder pickers behind one
// interface, so libraries can ask the user without holding widgets and tests
// can answer with preset replies. Programs install the Qt implementation
// (InstallQtDialogs, in Widgets.h); until then a headless one prints to
// standard error and takes the default answer.
#include <QColor>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QWidget;

namespace mq {

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

// Buttons as a bit set; results name the button pressed.
enum MsgButton : unsigned {
  mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64,
  mbYesToAll = 128, mbNoToAll = 256  // the same answer for every question of its kind that follows
};
constexpr unsigned mbOKCancel = mbOK | mbCancel;
constexpr unsigned mbYesNo = mbYes | mbNo;
constexpr unsigned mbYesNoCancel = mbYes | mbNo | mbCancel;

enum class MsgResult { None, OK, Cancel, Yes, No, Abort, Retry, Ignore, YesToAll, NoToAll };

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  virtual MsgResult Message(QWidget* parent, const QString& title, const QString& text, MsgType type,
                            unsigned buttons) = 0;
  // false when cancelled; value holds the start text and the answer.
  virtual bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) = 0;
  // "" when cancelled.
  virtual QString BrowseFolder(QWidget* parent, const QString& caption, const QString& start) = 0;
  // defaultSuffix (without its dot) is added to a name typed without an
  // extension, so "trip" opens "trip.mqp".
  virtual QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                bool multi, const QString& defaultSuffix = QString()) = 0;
  // defaultSuffix (without its dot) is added to a name typed without an
  // extension before the dialog asks whether to replace an existing file,
  // so the question covers the name that will be written.
  virtual QString SaveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                           const QString& defaultSuffix = QString()) = 0;
  // false when cancelled.
  virtual bool PickColor(QWidget* parent, QColor& color) = 0;
  virtual void Beep() = 0;
};

IDialogs& Dialogs();
void SetDialogs(IDialogs* d);  // nullptr restores the headless default

// Short forms used throughout the programs.
void ShowMessage(const QString& text, QWidget* parent = nullptr);
MsgResult MessageDlg(const QString& text, MsgType type, unsigned buttons, QWidget* parent = nullptr);
// The box the platform showed for a failure that reached the event loop.
void ShowErrorBox(const QString& text, QWidget* parent = nullptr);

// The text of a message that lists names: the heading, then the first ten
// items one a line and "(and N more)" for the rest. Every item is shown with
// its control characters made visible (VisibleControls), so a name from a
// received file can neither split the list nor steer a terminal.
QString ListMessage(const QString& heading, const QStringList& items);

// Records every call and answers from queues; an empty queue gives the
// default (OK or the first given button, cancelled pickers).
class FakeDialogs : public IDialogs {
 public:
  struct Call {
    QString kind;  // "message", "input", "folder", "open", "save", "color", "beep"
    QString title;
    QString text;
    MsgType type = MsgType::Information;
    unsigned buttons = 0;
    QString suffix;  // "save", "open": the default suffix the caller gave
  };
  std::vector<Call> calls;
  std::deque<MsgResult> messageAnswers;
  std::deque<QString> inputAnswers;  // a null QString means "cancel"
  std::deque<QString> folderAnswers;
  std::deque<QStringList> openAnswers;
  std::deque<QString> saveAnswers;
  std::deque<QColor> colorAnswers;  // an invalid colour means "cancel"

  MsgResult Message(QWidget*, const QString& title, const QString& text, MsgType type, unsigned buttons) override;
  bool InputQuery(QWidget*, const QString& caption, const QString& prompt, QString& value) override;
  QString BrowseFolder(QWidget*, const QString& caption, const QString& start) override;
  QStringList OpenFiles(QWidget*, const QString& caption, const QString& dir, const QString& filter,
                        bool multi, const QString& defaultSuffix = QString()) override;
  // Like a real dialog, adds the default suffix to an answer without an extension.
  QString SaveFile(QWidget*, const QString& caption, const QString& dir, const QString& filter,
                   const QString& defaultSuffix = QString()) override;
  bool PickColor(QWidget*, QColor& color) override;
  void Beep() override;

  // The texts of the message calls, in order.
  QStringList Messages() const;
};

// Installs a FakeDialogs for the lifetime of the object.
class ScopedFakeDialogs {
 public:
  ScopedFakeDialogs() { SetDialogs(&fake); }
  ~ScopedFakeDialogs() { SetDialogs(nullptr); }
  FakeDialogs fake;
};

}  // namespace mq
