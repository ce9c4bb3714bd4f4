// libFuzzer: ReadArchiveInfo and Restore of arbitrary bytes into a scratch
// folder. Nothing may crash, hang or land outside the folder.
#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "archive/backup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir scratch;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString dest = scratch.path() + QStringLiteral("/out");
  for (bool fullPath : {false, true}) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    mq::TBackupFile cab;
    cab.Threads = 1;
    cab.RestoreFullPath = fullPath;
    cab.OnError = [](mq::TBackupFile&, int32_t, const QString&) {};
    cab.OnNeedDisk = [](mq::TBackupFile&, uint16_t, bool& go) { go = false; };
    cab.InputStream = &buf;
    QStringList ids;
    QString title;
    cab.ReadArchiveInfo(QStringLiteral(":STREAM"), &ids, title);
    buf.seek(0);
    cab.Restore(QStringLiteral(":STREAM"), dest);
    QDir(dest).removeRecursively();
  }
  return 0;
}
