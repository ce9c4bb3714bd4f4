// The writing half of the show archive: Backup collects the files, measures
// them, writes the header and then every entry. A source reads the files
// ahead of the writer and has their pieces deflated on the program's pool, so
// the compression of the next pieces overlaps the writing of this one; the
// bytes written never depend on the number of workers.
//
// Names and the title are written as UTF-8 (NameBytes). The reader takes
// bytes that are valid UTF-8 as such and any others as Windows-1252, so
// archives of the earlier 8-bit code page still read.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <deque>
#include <future>
#include <unistd.h>

#include "platform/BytePath.h"
#include "archive/Collect.h"
#include "archive/Format.h"
#include "archive/Pieces.h"
#include "platform/WorkPool.h"
#include "archive/backup.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/Temporaries.h"

namespace mq {

using namespace archivefmt;

namespace {

int ZlibLevel(TCompressionLevel l) {
  switch (l) {
    case clFastest: return 1;
    case clNone: return 0;
    case clDefault: return -1;
    case clMax: return 9;
  }
  return -1;
}

// Buffered writing of the archive, keeping the position in the volume.
class Sink {
 public:
  void Attach(QIODevice* d, qint64 start) {
    dev_ = d;
    pos_ = start;
    ok_ = true;
    buf_.clear();
  }
  bool Put(const QByteArray& b) { return Put(b.constData(), b.size()); }
  bool Put(const char* p, qsizetype n) {
    if (!ok_) return false;
    buf_.append(p, n);
    pos_ += n;
    if (buf_.size() >= (1 << 20)) return Flush();
    return true;
  }
  bool PutInt(int32_t v) { return Put(Int32Bytes(v)); }
  bool Flush() {
    if (!ok_ || !dev_) return false;
    qsizetype at = 0;
    while (at < buf_.size()) {
      const qint64 w = dev_->write(buf_.constData() + at, buf_.size() - at);
      if (w <= 0) {
        ok_ = false;
        break;
      }
      at += qsizetype(w);
    }
    buf_.clear();
    return ok_;
  }
  qint64 Pos() const { return pos_; }
  bool Ok() const { return ok_; }

 private:
  QIODevice* dev_ = nullptr;
  QByteArray buf_;
  qint64 pos_ = 0;
  bool ok_ = true;
};

}  // namespace

struct TBackupFile::Writer {
  using Item = TCollectedFile;

  // One step of the source, in archive order.
  struct Step {
    enum Kind { FileStart, Piece, ReadFailed } kind = FileStart;
    // FileStart
    bool exists = false;
    bool opened = false;
    int32_t date = 0;
    qint64 size = 0;
    // Piece
    qsizetype rawSize = 0;
    std::shared_ptr<QByteArray> raw;
    std::shared_ptr<QByteArray> packed;
    std::shared_ptr<PieceKind> packedKind;
    std::shared_future<void> done;
  };

  TBackupFile& b;
  std::vector<Item> items;

  explicit Writer(TBackupFile& owner) : b(owner) {}

  // ---- the source: files read and pieces packed ahead of the writer ----

  struct Source {
    Writer& w;
    TWorkPool& pool;  // the program's pool, or none when all runs in this thread
    int level;
    size_t window;
    std::deque<Step> steps;
    size_t piecesQueued = 0;
    size_t next = 0;  // next item to open
    QFile file;
    QString openError;  // the system's reason when the last open failed
    qint64 left = 0;  // bytes of the open file still to read
    bool reading = false;

    Source(Writer& wr, int workers, int lvl)
        : w(wr), pool(workers > 0 ? SharedWorkPool() : InlineWorkPool()), level(lvl), window(size_t(std::max(2, workers * 3))) {}
    ~Source() {
      for (auto& s : steps)
        if (s.done.valid()) s.done.wait();
    }

    void Fill() {
      while (piecesQueued < window && steps.size() < window + 64) {
        if (reading) {
          ReadPiece();
          continue;
        }
        if (next >= w.items.size()) return;
        OpenNext();
      }
    }

    void OpenNext() {
      const Item& it = w.items[next++];
      Step s;
      s.kind = Step::FileStart;
      // The exact bytes of the name (platform/BytePath): Qt's own would not
      // reach a name that is not UTF-8.
      const std::optional<TPathStat> fi = StatPath(it.real);
      s.exists = fi.has_value();
      if (s.exists) {
        if (file.isOpen()) file.close();
        openError.clear();
        s.opened = OpenFile(file, it.real, QIODevice::ReadOnly, &openError);
        if (s.opened) {
          s.date = DosDateOfNs(fi->mtimeNs);
          s.size = file.size();
          left = s.size;
          reading = left > 0;
          if (!reading) file.close();
        }
      }
      steps.push_back(std::move(s));
    }

    void ReadPiece() {
      const qint64 want = std::min<qint64>(kPieceSize, left);
      auto raw = std::make_shared<QByteArray>();
      raw->resize(qsizetype(want));
      qint64 got = 0;
      while (got < want) {
        const qint64 r = file.read(raw->data() + got, want - got);
        if (r <= 0) break;
        got += r;
      }
      Step s;
      if (got <= 0) {
        // Unreadable, or the file shrank below its measured size.
        s.kind = Step::ReadFailed;
        reading = false;
        file.close();
        steps.push_back(std::move(s));
        return;
      }
      raw->resize(qsizetype(got));
      left -= got;
      s.kind = Step::Piece;
      s.rawSize = qsizetype(got);
      s.raw = raw;
      s.packed = std::make_shared<QByteArray>();
      s.packedKind = std::make_shared<PieceKind>(PieceKind::Failed);
      auto packed = s.packed;
      auto kind = s.packedKind;
      const int lvl = level;
      s.done = pool.Run([raw, packed, kind, lvl] { *kind = PackPiece(*raw, lvl, *packed); }).share();
      ++piecesQueued;
      if (left <= 0) {
        reading = false;
        file.close();
      }
      steps.push_back(std::move(s));
    }

    Step Take() {
      Fill();
      Step s = std::move(steps.front());
      steps.pop_front();
      if (s.kind == Step::Piece) --piecesQueued;
      return s;
    }
  };

  // ---- writing ----

  Sink out;
  QFile archive;
  bool toStream = false;
  QString archiveName;
  int volume = 1;
  int64_t total = 0;
  int64_t done = 0;
  QString current;
  Source* src_ = nullptr;

  void Fail(int32_t code) {
    // The system's reason, where the system gave one.
    if (b.reason_.isEmpty()) {
      if (code == errWriteArchive) {
        QIODevice* dev = toStream ? b.OutputStream : static_cast<QIODevice*>(&archive);
        const QString why = dev ? dev->errorString() : QString();
        if (!why.isEmpty() && why != QLatin1String("Unknown error"))
          b.reason_ = QStringLiteral("%1: %2").arg(
              VisibleControls(toStream ? QString::fromLatin1(kStreamName) : archiveName), why);
      } else if (code == errReadFile && src_ && !src_->openError.isEmpty()) {
        b.reason_ = QStringLiteral("%1: %2").arg(VisibleControls(current), src_->openError);
      } else if (code == errReadFile && src_ && !src_->file.errorString().isEmpty() &&
                 src_->file.error() != QFileDevice::NoError) {
        b.reason_ = QStringLiteral("%1: %2").arg(VisibleControls(current), src_->file.errorString());
      }
    }
    b.error_ = code;
    b.continue_ = false;
  }

  std::vector<QString> volumesWritten;  // the volumes this run opened, in order
  bool tooManyVolumes = false;

  bool OpenVolume(const QString& name) {
    archive.setFileName(name);
    const int fd = OpenNewEntry(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      // The system's reason, as the file would have given it.
      if (b.reason_.isEmpty()) b.reason_ = QStringLiteral("%1: %2").arg(VisibleControls(name), SystemErrorText(errno));
      return false;
    }
    if (!archive.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      return false;
    }
    volumesWritten.push_back(name);
    out.Attach(&archive, 0);
    return true;
  }

  bool CloseVolume() {
    bool ok = out.Flush();
    if (!toStream) {
      ok = archive.flush() && ok;
      archive.close();
      ok = ok && archive.error() == QFileDevice::NoError;
    }
    return ok;
  }

  // One data segment of the current file in the current volume.
  void WriteSegment(Source& src, qint64& remaining) {
    if (!out.Put(kSignature, 4)) return Fail(errWriteArchive);
    while (remaining > 0 && b.continue_) {
      if (!toStream && b.MaxSize != 0 && out.Pos() >= qint64(b.MaxSize) - kVolumeReserve) break;
      Step s = src.Take();
      if (s.kind != Step::Piece) {
        Fail(errReadFile);
        break;
      }
      s.done.wait();
      if (*s.packedKind == PieceKind::Failed) {
        Fail(errCompression);
        break;
      }
      remaining -= s.rawSize;
      done += s.rawSize;
      bool ok;
      if (*s.packedKind == PieceKind::Stream)
        ok = out.PutInt(int32_t(s.packed->size())) && out.Put(*s.packed);
      else
        ok = out.PutInt(-int32_t(s.rawSize)) && out.Put(*s.raw);
      if (!ok) return Fail(errWriteArchive);
      if (b.ProcessMessages) b.ProcessMessages();
      b.FireProgress(current, done, total);
    }
    if (!out.PutInt(0)) return Fail(errWriteArchive);
    if (remaining > 0 && b.continue_) {
      ++volume;
      if (volume > kMaxVolume) {
        b.reason_ = QStringLiteral("%1: the archive would need more than %2 volumes; none is kept")
                        .arg(VisibleControls(volumesWritten.front()))
                        .arg(kMaxVolume);
        tooManyVolumes = true;
        return Fail(errWriteArchive);
      }
      const QString digits = VolumeDigits(volume);
      if (!out.PutInt(12) || !out.Put(kNextDisk + digits.toLatin1())) return Fail(errWriteArchive);
      if (!CloseVolume()) return Fail(errWriteArchive);
      if (!b.AskForDisk(volume)) return;
      archiveName = ChangeFileExt(archiveName, u'.' + digits);
      if (!OpenVolume(archiveName)) return Fail(errWriteArchive);
    }
  }

  bool Run(const QStringList& fileList, const QString& name) {
    b.error_ = 0;
    b.failure_.clear();
    b.reason_.clear();
    b.refused_.clear();
    b.continue_ = true;
    toStream = name == QLatin1String(kStreamName);
    archiveName = name;
    TFileCollector collector(b.backupMode_ == bmIncremental, name, toStream);
    for (const QString& line : fileList) collector.AddLine(line);
    items = std::move(collector.Items());
    // Two files of one stored name would restore as one: nothing is
    // written, and the first such file is named with the reason.
    if (!collector.Clashes().empty()) {
      const TLeftOutFile& c = collector.Clashes().front();
      b.reason_ = QStringLiteral("%1: %2").arg(VisibleControls(c.real), c.reason);
      if (collector.Clashes().size() > 1)
        b.reason_ += QStringLiteral(" (%1 such files in all)").arg(collector.Clashes().size());
      Fail(errReadFile);
    }
    b.leftOut_.clear();
    for (const TLeftOutFile& f : collector.LeftOut()) {
      b.leftOut_ << f.real;
      const QString line = QStringLiteral("%1: left out of the archive: %2").arg(VisibleControls(f.real), f.reason);
      if (b.OnLog)
        b.OnLog(b, line);
      else
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }

    b.FireProgress(QString(), 0, 1);

    // Measure, and build the file-ID lines. A folder's name may hold a
    // control character (the entry restores by its bare name); in the list
    // it is shown made visible, so a tab or a line break cannot split a line.
    QByteArray fileIds;
    for (const Item& it : items) {
      const std::optional<TPathStat> st = StatPath(it.real);
      QFile f;
      if (!st || !OpenFile(f, it.real, QIODevice::ReadOnly)) continue;
      total += f.size();
      if (b.SaveFileID)
        fileIds += NameBytes(VisibleControls(it.stored)) + '\t' + QByteArray::number(DosDateOfNs(st->mtimeNs)) + '=' +
                   QByteArray::number(f.size()) + "\r\n";
    }
    const int32_t fileCount = int32_t(items.size());
    // The file-ID list goes to a recorded temporary file (a killed run's is
    // removed by the next), removed again on every way out.
    struct FidFile {
      QString name;
      void drop() {
        if (name.isEmpty()) return;
        ::unlink(EncodeFileName(name).constData());
        ForgetTemporary(name);
        name.clear();
      }
      ~FidFile() { drop(); }
    } fidFile;
    if (b.SaveFileID) {
      const int fd = MakeRecordedTempFile(TempDir(), QStringLiteral("FID"), &fidFile.name);
      bool ok = fd >= 0 && WriteAll(fd, fileIds.constData(), fileIds.size());
      if (fd >= 0 && ::close(fd) != 0) ok = false;
      if (ok) {
        items.insert(items.begin(), Item{fidFile.name, QLatin1String(kFileListName), fidFile.name});
        total += fileIds.size();
      } else {
        Fail(errTempFileIDs);
      }
    }

    // Open the archive and write the header.
    bool opened = false;
    if (!b.continue_) {
      // refused before anything is written: an archive of that name stays as it was
    } else if (!toStream && b.MaxSize != 0 && b.MaxSize <= kVolumeReserve + 8) {
      Fail(errWriteArchive);  // no volume could hold a piece
    } else if (toStream) {
      opened = b.OutputStream && b.OutputStream->isWritable();
      if (opened) out.Attach(b.OutputStream, b.OutputStream->pos());
    } else {
      opened = OpenVolume(name);
    }
    if (!opened) {
      if (b.continue_) Fail(errWriteArchive);
    } else {
      const QByteArray title = NameBytes(b.BackupTitle);
      bool ok = out.PutInt(int32_t(title.size())) && out.Put(title) && out.PutInt(int32_t(TotalField(total))) &&
                out.PutInt(fileCount);
      if (!ok) Fail(errWriteArchive);
    }

    if (opened && b.continue_) {
      Source src(*this, b.WorkerCount(), ZlibLevel(b.CompressionLevel));
      src_ = &src;
      for (size_t i = 0; i < items.size() && b.continue_; ++i) {
        Step start = src.Take();
        if (!start.exists) continue;
        const Item& it = items[i];
        const QByteArray entry = NameBytes(it.stored);
        if (!out.PutInt(int32_t(entry.size())) || !out.Put(entry)) {
          Fail(errWriteArchive);
          break;
        }
        current = it.shown;
        if (!start.opened) {
          Fail(errReadFile);
          break;
        }
        if (!out.PutInt(start.date)) {
          Fail(errWriteArchive);
          break;
        }
        qint64 remaining = start.size;
        do {
          WriteSegment(src, remaining);
        } while (b.continue_ && remaining > 0);
        if (b.continue_ && b.SetArchiveFlag && it.stored != QLatin1String(kFileListName)) ClearArchiveFlag(it.real);
      }
      src_ = nullptr;
    }
    bool result = false;
    if (opened) {
      if (b.continue_) {
        if (out.PutInt(0))
          result = true;
        else
          Fail(errWriteArchive);
      }
      if (!CloseVolume()) {
        result = false;
        if (b.error_ == 0) Fail(errWriteArchive);
      }
    }
    fidFile.drop();
    // A row of volumes that had to stop at the last number holds only a
    // part of the files: a reader would restore the cut file as if whole.
    if (tooManyVolumes)
      for (const QString& v : volumesWritten) ::unlink(EncodeFileName(v).constData());
    b.FireProgress(QString(), 1, 1);
    if (b.error_ != 0) b.ReportError(b.error_);
    return result && b.error_ == 0;
  }
};

bool TBackupFile::Backup(const QStringList& FileList, const QString& ArchiveName) {
  Writer w(*this);
  return w.Run(FileList, ArchiveName);
}


}  // namespace mq
