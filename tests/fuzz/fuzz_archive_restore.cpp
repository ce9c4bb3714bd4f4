// libFuzzer: ReadArchiveInfo and Restore of arbitrary bytes into a scratch
// folder, with and without full paths. Nothing may crash, hang or land
// outside the destination, also through a folder of the destination that
// links out of it ("sub" -> ../outside).
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "archive/backup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString& root = mqfuzz::Scratch();
  static const bool made = QDir().mkpath(root + "/outside");
  (void)made;
  const QByteArray bytes = mqfuzz::Bytes(data, size);
  const QString dest = root + QStringLiteral("/out");
  for (bool fullPath : {false, true}) {
    QDir().mkpath(dest);
    QFile::link(QStringLiteral("../outside"), dest + QStringLiteral("/sub"));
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
    mqfuzz::OnlyThese(root, {"out", "outside"});
    mqfuzz::OnlyThese(root + "/outside", {});
    QDir(dest).removeRecursively();
  }
  return 0;
}
