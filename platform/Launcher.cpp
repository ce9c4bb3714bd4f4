#include "platform/Launcher.h"

#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/System.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <atomic>

namespace mq {

namespace {

class DesktopLauncher : public ILauncher {
 public:
  bool OpenDocument(const QString& target) override {
    const QUrl url = QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile);
    return url.isValid() && QDesktopServices::openUrl(url);
  }
  bool Run(const QString& program, const QStringList& args, const QString& workDir) override {
    return QProcess::startDetached(program, args, workDir);
  }
};

DesktopLauncher g_desktop;
std::atomic<ILauncher*> g_launcher{nullptr};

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

bool ShellOpen(const QString& target, const QStringList& args) {
  if (target.isEmpty()) return false;
  if (!looksLikeUrl(target)) {
    const QFileInfo fi(target);
    if (fi.isFile() && fi.isExecutable()) return Launcher().Run(fi.absoluteFilePath(), args);
  }
  return Launcher().OpenDocument(target);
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
  if (v == u"open") return ShellOpen(file);
  if (v == u"config") return Launcher().Run(file, {QStringLiteral("/c")});
  if (v == u"install") {
    const QString dir = ScreenSaverInstallDir();
    if (!QDir().mkpath(dir)) {
      if (error) *error = QStringLiteral("Cannot create %1").arg(dir);
      return false;
    }
    const QString target = dir + BareName(file);
    if (!CopyFileAtomic(file, target, error)) return false;
    MakeExecutable(target);
    TRegSettings(QString::fromLatin1(kDesktopKey)).WriteString("Desktop", "SCRNSAVE.EXE", target);
    return Launcher().Run(target, {QStringLiteral("/c")});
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
      if (!Launcher().OpenDocument(QFileInfo(f).absoluteFilePath()))
        ShowMessage(QStringLiteral("The help page %1 could not be opened.").arg(f));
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

bool RecordingLauncher::Run(const QString& program, const QStringList& args, const QString&) {
  calls.push_back({QStringLiteral("run"), program, args});
  return result;
}

}  // namespace mq
