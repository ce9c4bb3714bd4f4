#pragma once
// Starting documents, URLs and programs. Documents and URLs open through the
// desktop; a program starts directly with its argument list, never through a
// shell string. Tests install a RecordingLauncher.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace mq {

class ILauncher {
 public:
  virtual ~ILauncher() = default;
  // A document, folder or URL through the desktop's handler.
  virtual bool OpenDocument(const QString& target) = 0;
  // A program with its arguments, detached.
  virtual bool Run(const QString& program, const QStringList& args, const QString& workDir = QString()) = 0;
  // A document through the desktop's opener, watched while it starts: when
  // the opener cannot be started, or ends at once with a failure (no browser
  // that runs, none for the type), failed(reason) runs in the event loop of
  // the calling thread. An opener still running after a few seconds has shown
  // the document.
  virtual void OpenDocumentWatched(const QString& target, std::function<void(const QString& reason)> failed) = 0;
  // The system's reason for the last OpenDocument or Run that returned false
  // on this thread, or empty when the launcher knows none.
  virtual QString LastFailure() const { return QString(); }
};

ILauncher& Launcher();
void SetLauncher(ILauncher* l);  // nullptr restores the desktop launcher

// The shell's "open" for any target: an executable file is run with args, a
// URL or document opened through the desktop. false with why set (when
// given) to what went wrong.
bool ShellOpen(const QString& target, const QStringList& args = {}, QString* why = nullptr);

// The shell verbs of a compiled screen saver: "open" runs it (with args),
// "config" runs it with "/c", "install" copies it to
// $XDG_DATA_HOME/Orbenware/screensavers/, records it as the current screen
// saver and opens its settings. false with error set when that fails.
bool ShellVerb(const QString& file, const QString& verb, QString* error = nullptr);

// Where "install" puts screen savers, with a trailing "/".
QString ScreenSaverInstallDir();
// The screen saver recorded by "install" ("" when none).
QString CurrentScreenSaver();

// Help: the help file is the program's path + ".hlp". Its contents are the
// page "<program>.html" beside it; a topic is the page "help/<topic>.html" in
// the same folder, and a topic asked for by a window that has a page of its
// own (page = the window's object name, or a help item's name) is
// "help/<page>.html". HelpPageFile gives the page meant, whether or not it
// exists; ShowHelp opens it in the desktop's browser, or the contents when
// that page is missing, and says so in a message when there is neither, or
// when the browser cannot show the page (a message naming the page).
QString HelpPageFile(const QString& helpFile, const QString& topic, const QString& page = QString());
void ShowHelp(const QString& helpFile, const QString& topic, const QString& page = QString());
// The running program's help file.
QString ProgramHelpFile();

class RecordingLauncher : public ILauncher {
 public:
  struct Call {
    QString kind;  // "open" or "run"
    QString target;
    QStringList args;
  };
  std::vector<Call> calls;
  bool result = true;
  // What a watched opening reports as its failure; "" for none.
  QString watchedFailure;
  bool OpenDocument(const QString& target) override;
  bool Run(const QString& program, const QStringList& args, const QString& workDir) override;
  void OpenDocumentWatched(const QString& target, std::function<void(const QString& reason)> failed) override;
};

class ScopedRecordingLauncher {
 public:
  ScopedRecordingLauncher() { SetLauncher(&fake); }
  ~ScopedRecordingLauncher() { SetLauncher(nullptr); }
  RecordingLauncher fake;
};

}  // namespace mq
