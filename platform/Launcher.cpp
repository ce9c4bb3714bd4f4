#include "platform/BytePath.h"
#include "platform/Launcher.h"

#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/System.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace mq {

namespace {

class DesktopLauncher : public ILauncher {
 public:
  bool OpenDocument(const QString& target) override {
    const QUrl url = QUrl::fromUserInput(target, CurrentFolder(), QUrl::AssumeLocalFile);
    if (url.isValid() && QDesktopServices::openUrl(url)) return true;
    failure_ = QStringLiteral("the desktop has no program that opens it");
    return false;
  }
  bool Run(const QString& program, const QStringList& args, const QString& workDir) override {
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setWorkingDirectory(workDir);
    if (p.startDetached()) return true;
    failure_ = p.errorString();
    return false;
  }
  QString LastFailure() const override { return failure_; }
  void OpenDocumentWatched(const QString& target, std::function<void(const QString&)> failed) override;

 private:
  static thread_local QString failure_;
};

thread_local QString DesktopLauncher::failure_;

// How long an opener that ends is taken to have failed at once. A browser it
// starts keeps it running for as long as the browser runs (or it hands the
// page to a running browser and ends well), so an end with a failure inside
// this window is the browser refusing or missing.
constexpr int kOpenerWindowMs = 10000;
constexpr int kOpenerPollMs = 50;

// Starts program with one argument, as a child of ours whose end we see;
// 0 with the system's reason when it cannot be started.
pid_t SpawnWatched(const QString& program, const QString& arg, QString* why) {
  const QByteArray prog = EncodeFileName(program);
  const QByteArray a = EncodeFileName(arg);
  char* argv[] = {const_cast<char*>(prog.constData()), const_cast<char*>(a.constData()), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The opener and the browser start as from the desktop: nothing blocked,
  // and the signals a program of ours may ignore back at their defaults.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, prog.constData(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    if (why) *why = QStringLiteral("%1 could not be started (%2)").arg(program, QString::fromLocal8Bit(std::strerror(rc)));
    return 0;
  }
  return pid;
}

void DesktopLauncher::OpenDocumentWatched(const QString& target, std::function<void(const QString&)> failed) {
  const QString path = QFileInfo(target).absoluteFilePath();
  // The desktop's opener, as Qt itself starts it for a local document.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    if (!OpenDocument(path))
      QTimer::singleShot(0, [failed] { failed(QStringLiteral("no program to open it was found (xdg-open is missing)")); });
    return;
  }
  QString why;
  const pid_t pid = SpawnWatched(opener, path, &why);
  if (pid == 0) {
    QTimer::singleShot(0, [failed, why] { failed(why); });
    return;
  }
  auto* timer = new QTimer(QCoreApplication::instance());
  const QDeadlineTimer window(kOpenerWindowMs);
  timer->setInterval(kOpenerPollMs);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, window, pid, opener, failed] {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0 && !window.hasExpired()) return;
    timer->stop();
    timer->deleteLater();
    if (r == 0) {
      // Still running: the page is up. Its end is reaped out of sight.
      std::thread([pid] { while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {} }).detach();
      return;
    }
    if (r < 0) return;  // reaped elsewhere: nothing is known of its end
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      failed(QStringLiteral("%1 ended with status %2: no browser could show it").arg(BareName(opener)).arg(WEXITSTATUS(status)));
    else if (WIFSIGNALED(status))
      failed(QStringLiteral("%1 was ended by signal %2").arg(BareName(opener)).arg(WTERMSIG(status)));
  });
  timer->start();
}

DesktopLauncher g_desktop;
std::atomic<ILauncher*> g_launcher{nullptr};

// A file that is meant to run: one of the compiled outputs' extensions, or
// a file that starts as an ELF program or a script does.
bool LooksLikeProgram(const QFileInfo& fi) {
  const QString ext = LowerAscii(fi.suffix());
  if (ext == u"exe" || ext == u"scr") return true;
  QFile f(fi.absoluteFilePath());
  if (!fi.isFile() || !f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(4);
  return head == QByteArray("\x7f" "ELF", 4) || head.startsWith("#!");
}

bool looksLikeUrl(const QString& t) {
  const qsizetype colon = t.indexOf(u':');
  return colon > 1 && t.mid(colon, 3) == QLatin1String("://");
}

}  // namespace

ILauncher& Launcher() {
  ILauncher* l = g_launcher.load();
  return l ? *l : g_desktop;
}

void SetLauncher(ILauncher* l) { g_launcher.store(l); }

bool ShellOpen(const QString& target, const QStringList& args, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason.isEmpty() ? QStringLiteral("it could not be started") : reason;
    return false;
  };
  if (target.isEmpty()) return fail(QStringLiteral("no file is named"));
  if (!looksLikeUrl(target)) {
    const QFileInfo fi(AbsoluteToCurrentFolder(target));
    if (fi.isFile() && fi.isExecutable())
      return Launcher().Run(fi.absoluteFilePath(), args) || fail(Launcher().LastFailure());
    // A program that cannot be started is never handed to the document
    // opener: it would "open" a missing file, or a program as a document,
    // and report success.
    if (!fi.exists()) return fail(QStringLiteral("%1 does not exist").arg(fi.absoluteFilePath()));
    if (!args.isEmpty() || LooksLikeProgram(fi))
      return fail(fi.isFile() ? QStringLiteral("%1 is not executable").arg(fi.absoluteFilePath())
                              : QStringLiteral("%1 is not a program").arg(fi.absoluteFilePath()));
  }
  return Launcher().OpenDocument(target) || fail(Launcher().LastFailure());
}

QString ScreenSaverInstallDir() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return IncludeTrailingSlash(base) + QStringLiteral("Orbenware/screensavers/");
}

static const char* kDesktopKey = "Control Panel\\Desktop";

QString CurrentScreenSaver() {
  return TRegSettings(QString::fromLatin1(kDesktopKey)).ReadString("Desktop", "SCRNSAVE.EXE", QString());
}

bool ShellVerb(const QString& file, const QString& verb, QString* error) {
  const QString v = LowerAscii(verb);
  auto cannotRun = [&](const QString& program, QString why) {
    if (why.isEmpty()) why = QStringLiteral("it could not be started");
    if (error) *error = QStringLiteral("Cannot run %1: %2").arg(program, why);
    return false;
  };
  QString why;
  if (v == u"open") return ShellOpen(file, {}, &why) || cannotRun(file, why);
  if (v == u"config")
    return Launcher().Run(file, {QStringLiteral("/c")}) || cannotRun(file, Launcher().LastFailure());
  if (v == u"install") {
    const QString dir = ScreenSaverInstallDir();
    if (!MakeFolderPath(dir)) {
      if (error) *error = QStringLiteral("Cannot create %1").arg(dir);
      return false;
    }
    const QString target = dir + BareName(file);
    if (!CopyFileAtomic(file, target, error)) return false;
    MakeExecutable(target);
    TRegSettings(QString::fromLatin1(kDesktopKey)).WriteString("Desktop", "SCRNSAVE.EXE", target);
    return Launcher().Run(target, {QStringLiteral("/c")}) || cannotRun(target, Launcher().LastFailure());
  }
  if (error) *error = QStringLiteral("Unknown verb \"%1\"").arg(verb);
  return false;
}

QString ProgramHelpFile() { return ProgramFile() + QStringLiteral(".hlp"); }

QString HelpPageFile(const QString& helpFile, const QString& topic, const QString& page) {
  const QString contents = ChangeFileExt(helpFile, QStringLiteral(".html"));
  if (topic.isEmpty() && page.isEmpty()) return contents;
  // Page names come from the program itself; anything that could leave the
  // help folder falls back to the contents.
  const QString name = page.isEmpty() ? topic : page;
  for (QChar c : name)
    if (!(c.isLetterOrNumber() || c == u'_' || c == u'-')) return contents;
  return ExtractFilePath(helpFile) + QStringLiteral("help/") + name + QStringLiteral(".html");
}

void ShowHelp(const QString& helpFile, const QString& topic, const QString& page) {
  const QString wanted = HelpPageFile(helpFile, topic, page);
  const QString contents = HelpPageFile(helpFile, QString());
  for (const QString& f : {wanted, contents}) {
    if (QFileInfo(f).isFile()) {
      const QString page = QFileInfo(f).absoluteFilePath();
      Launcher().OpenDocumentWatched(page, [page](const QString& why) {
        ShowMessage(QStringLiteral("The help page %1 could not be shown: %2.").arg(page, why));
      });
      return;
    }
  }
  if (topic.isEmpty())
    ShowMessage(QStringLiteral("No help is available: %1 was not found.").arg(wanted));
  else
    ShowMessage(QStringLiteral("No help is available for this topic (%1): %2 was not found.").arg(topic, wanted));
}

bool RecordingLauncher::OpenDocument(const QString& target) {
  calls.push_back({QStringLiteral("open"), target, {}});
  return result;
}

void RecordingLauncher::OpenDocumentWatched(const QString& target, std::function<void(const QString&)> failed) {
  calls.push_back({QStringLiteral("open"), target, {}});
  if (!watchedFailure.isEmpty()) failed(watchedFailure);
}

bool RecordingLauncher::Run(const QString& program, const QStringList& args, const QString&) {
  calls.push_back({QStringLiteral("run"), program, args});
  return result;
}

}  // namespace mq
