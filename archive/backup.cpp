// The parts of the show archive that both halves share: error texts and
// their reporting, progress, the volume prompt and the worker count. The
// writer is in Writer.cpp (file collection in Collect.cpp), the reader in
// Reader.cpp, the rules that keep restored entries inside their destination
// in Confine.cpp.
#include "archive/backup.h"

#include <algorithm>

#include "archive/Format.h"
#include "platform/Dialogs.h"
#include "platform/WorkPool.h"

namespace mq {

using namespace archivefmt;

const char* const kStreamName = ":STREAM";
const char* const kFileListName = "FILE:LIST";

QString BackupErrorMessage(int32_t code) {
  switch (code) {
    case errReadFile: return QStringLiteral("Cannot read file");
    case errOverwrite: return QStringLiteral("Overwriting file failed");
    case errReadArchive: return QStringLiteral("Cannot read archive");
    case errWriteArchive: return QStringLiteral("Cannot write to archive");
    case errArchiveType: return QStringLiteral("Invalid archive type");
    case errCompression: return QStringLiteral("Compression error");
    case errTempFileIDs: return QStringLiteral("Cannot create temporary file to save the file IDs");
  }
  return QString();
}

TBackupFile::TBackupFile() = default;
TBackupFile::~TBackupFile() = default;

void TBackupFile::SetBackupMode(TBackupMode m) {
  backupMode_ = m;
  if (m == bmIncremental) SetArchiveFlag = true;
}

void TBackupFile::ReportError(int32_t code, const QString& told) {
  const QString text = told.isEmpty() ? BackupErrorMessage(code) : told;
  if (OnError) {
    OnError(*this, code, text);
    return;
  }
  MessageDlg(reason_.isEmpty() ? text : text + u'\n' + reason_, MsgType::Error, mbOK);
}

void TBackupFile::FireProgress(const QString& fileName, int64_t done, int64_t total) {
  if (OnProgress) OnProgress(*this, fileName, Percent(done, total), continue_);
}

bool TBackupFile::AskForDisk(int volume) {
  if (OnNeedDisk) {
    OnNeedDisk(*this, uint16_t(volume), continue_);
    return continue_;
  }
  const QString text = QStringLiteral("Please insert disk %1 and click OK to continue.").arg(volume);
  continue_ = MessageDlg(text, MsgType::Information, mbOKCancel) == MsgResult::OK;
  return continue_;
}

int TBackupFile::WorkerCount() const {
  if (Threads == 1) return 0;
  const int pool = SharedWorkPool().Workers();
  if (Threads > 1) return std::clamp(Threads, 1, std::max(1, pool));
  return pool > 1 ? pool : 0;
}

}  // namespace mq
