// mqtool archive pack|list|restore: the show archive from the command line,
// for checks and benchmarks.
#include <QDir>

#include <cstdio>

#include "archive/backup.h"
#include "mqtool.h"
#include "platform/Paths.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: mqtool archive pack [-l fastest|none|default|max] [-j threads] [-m maxsize] [-T title] [-i]"
               " ARCHIVE LINE...\n"
               "       mqtool archive list ARCHIVE\n"
               "       mqtool archive restore [-j threads] [-f] [-o offset] ARCHIVE DESTDIR\n");
}

// Shared error handler: prints the code and text to stderr and ignores the archive object.
void PrintError(mq::TBackupFile&, int32_t code, const QString& text) {
  std::fprintf(stderr, "error %d: %s\n", int(code), text.toUtf8().constData());
}

int Pack(QStringList a) {
  mq::TBackupFile cab;
  cab.OnError = PrintError;
  // The disk request callback leaves its flag untouched.
  cab.OnNeedDisk = [](mq::TBackupFile&, uint16_t, bool&) {};
  // An option is read only while another argument follows it, so a trailing '-x' is left in place
  // and taken as the archive name; -i is the one option with no value.
  while (!a.isEmpty() && a[0].startsWith('-') && a.size() > 1) {
    const QString opt = a.takeFirst();
    if (opt == "-i") {
      cab.SaveFileID = true;
      continue;
    }
    const QString v = a.takeFirst();
    if (opt == "-l") {
      if (v == "fastest") cab.CompressionLevel = mq::clFastest;
      else if (v == "none") cab.CompressionLevel = mq::clNone;
      else if (v == "default") cab.CompressionLevel = mq::clDefault;
      else if (v == "max") cab.CompressionLevel = mq::clMax;
      else return Usage(), 2;
    } else if (opt == "-j") {
      // toInt gives 0 for non-numeric text, so a bad value is not reported.
      cab.Threads = v.toInt();
    } else if (opt == "-m") {
      cab.MaxSize = v.toInt();
    } else if (opt == "-T") {
      cab.BackupTitle = v;
    } else {
      return Usage(), 2;
    }
  }
  // At least the archive name and one line to pack must remain; the first is the archive and the
  // rest go to Backup.
  if (a.size() < 2) return Usage(), 2;
  const QString archive = a.takeFirst();
  return cab.Backup(a, archive) ? 0 : 1;
}

int List(const QStringList& a) {
  if (a.size() != 1) return Usage(), 2;
  mq::TBackupFile cab;
  cab.OnError = PrintError;
  QStringList ids;
  QString title;
  // On failure this returns 1 with no text of its own.
  if (!cab.ReadArchiveInfo(a[0], &ids, title)) return 1;
  std::printf("title: %s\n", title.toUtf8().constData());
  for (const QString& id : ids) std::printf("id: %s\n", mq::VisibleControls(id).toUtf8().constData());
  cab.OnNeedDisk = [](mq::TBackupFile&, uint16_t, bool&) {};
  // Listing runs a restore whose per-file callback prints each stored name and date and sets
  // doRestore to false, so no entry is restored.
  cab.OnRestoreFile = [](mq::TBackupFile&, QString& name, int32_t date, bool& doRestore) {
    std::printf("entry: %s\t%d\n", mq::VisibleControls(name).toUtf8().constData(), int(date));
    doRestore = false;
  };
  // With no destination the targets are the stored names themselves.
  const bool ok = cab.Restore(a[0], QString());
  if (!ok && !cab.FailureText().isEmpty()) std::fprintf(stderr, "%s\n", cab.FailureText().toUtf8().constData());
  return ok ? 0 : 1;
}

int Restore(QStringList a) {
  mq::TBackupFile cab;
  cab.OnError = PrintError;
  cab.OnNeedDisk = [](mq::TBackupFile&, uint16_t, bool&) {};
  qint64 offset = -1;
  // Unlike Pack, the loop does not need a following argument, so -j or -o at the end falls to the
  // usage branch.
  while (!a.isEmpty() && a[0].startsWith('-')) {
    const QString opt = a.takeFirst();
    if (opt == "-f") cab.RestoreFullPath = true;
    else if (opt == "-j" && !a.isEmpty()) cab.Threads = a.takeFirst().toInt();
    else if (opt == "-o" && !a.isEmpty()) offset = a.takeFirst().toLongLong();
    else return Usage(), 2;
  }
  if (a.size() != 2) return Usage(), 2;
  // An offset given with -o, 0 or more, selects RestoreAt with that offset; the default -1 means a
  // plain Restore.
  const bool ok = offset >= 0 ? cab.RestoreAt(a[0], offset, a[1]) : cab.Restore(a[0], a[1]);
  if (!ok && !cab.FailureText().isEmpty()) std::fprintf(stderr, "%s\n", cab.FailureText().toUtf8().constData());
  // Refused names are reported even when the restore succeeded, one line each.
  for (const QString& r : cab.RefusedNames())
    std::fprintf(stderr, "refused: %s\n", mq::VisibleControls(r).toUtf8().constData());
  return ok ? 0 : 1;
}

int Archive(const QStringList& args) {
  // Dispatches on the first word; a missing or unknown subcommand prints usage and returns 2.
  if (args.isEmpty()) return Usage(), 2;
  const QStringList rest = args.mid(1);
  if (args[0] == "pack") return Pack(rest);
  if (args[0] == "list") return List(rest);
  if (args[0] == "restore") return Restore(rest);
  Usage();
  return 2;
}

// Registers the command under the name archive when the program starts.
const MqCommand kArchive("archive", "archive pack|list|restore ...", Archive);

}  // namespace
