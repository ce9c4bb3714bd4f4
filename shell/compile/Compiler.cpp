#include "platform/BytePath.h"
#include "shell/compile/Compiler.h"
#include "platform/System.h"

#include "archive/backup.h"
#include "imaging/uPictureConvert.h"
#include "platform/BigIni.h"
#include "platform/DistinctNames.h"
#include "platform/Dialogs.h"
#include "platform/ElfImage.h"
#include "platform/FileOps.h"
#include "platform/FolderTargets.h"
#include "platform/Paths.h"
#include "platform/Temporaries.h"
#include "showoptions/ShowOptions.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <set>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mq {

namespace {

// A slide picture that every reader refuses for its size goes into the show
// all the same (the author may mean to replace it), and the log says that no
// player will show it.
void LogRefusedPicture(ICompileView& view, const QString& path) {
  const QString why = PictureSizeRefusal(path);
  if (!why.isEmpty()) view.Log(QStringLiteral("%1: %2; the players cannot show it").arg(BareName(path), why));
}

CompileHold g_hold;

// The largest show the archive's 32-bit sizes can describe.
constexpr qint64 kMaxArchiveBytes = 0x7FFFFFFFLL;

struct FileEntry {
  QString source;
  QString destName;  // bare name in the temporary folder
};

// The compile's list of files: in adding order with repeats, or sorted and
// without repeats (one file however it is named: IMG_0001.JPG and
// img_0001.jpg are two) when optimizing.
class FileList {
 public:
  explicit FileList(bool optimize) : optimize_(optimize) { coll_.setCaseSensitivity(Qt::CaseInsensitive); }
  void add(const QString& source, const QString& destName = QString()) {
    FileEntry e{source, destName.isEmpty() ? BareName(source) : destName};
    if (optimize_) {
      // One look at the disk a file: the set answers for the files before it.
      if (!identities_.insert(FileIdentity(source)).second) return;
      sorted_ = false;
    }
    entries_.push_back(e);
  }
  const std::vector<FileEntry>& entries() const {
    if (!sorted_) {
      // Stable: of two names the collation holds equal, the first added first.
      std::stable_sort(entries_.begin(), entries_.end(), [this](const FileEntry& a, const FileEntry& b) {
        return coll_.compare(a.source, b.source) < 0;
      });
      sorted_ = true;
    }
    return entries_;
  }

 private:
  bool optimize_;
  QCollator coll_;
  std::set<QString> identities_;
  mutable std::vector<FileEntry> entries_;
  mutable bool sorted_ = true;
};

QString projectIniPath(const QString& workingDir) { return options::ProjectIniIn(workingDir); }

// True when path names a file directly inside folder.
bool inFolder(const QString& path, const QString& folder) {
  QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  return !folder.isEmpty() && QFileInfo(path).absolutePath() == f;
}

// The output file as a device the archive writes to: every write goes to
// the file at once and a refusal keeps the system's text.
class OutputDevice : public QIODevice {
 public:
  explicit OutputDevice(TAtomicFile& f) : f_(f) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
  bool isSequential() const override { return false; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 n) override { return f_.Write(data, n) ? n : -1; }

 private:
  TAtomicFile& f_;
};

// The CD front end's folder, typed as a relative name, lies beside the
// project file (the folder a loaded project makes current), whatever the
// current folder is now: the compile itself moves into its output folder.
QString besideProject(const CompileState& state, const QString& stored) {
  if (stored.isEmpty() || !QDir::isRelativePath(stored)) return stored;
  return QDir::cleanPath(QDir(ExtractFilePath(AbsoluteFilePath(state.ProjectFileName))).absoluteFilePath(stored));
}

QString projectFolderOf(const CompileState& state) {
  return ExtractFilePath(AbsoluteFilePath(state.ProjectFileName));
}

bool isRegularFile(const QString& path) {
  struct stat st;
  return ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString missingFileMessage(const QString& path) {
  return QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(path);
}

QString withoutSlash(const QString& folder) { return folder.endsWith(u'/') ? folder.chopped(1) : folder; }

bool lstatOf(const QString& path, struct stat& st) { return ::lstat(EncodeFileName(path).constData(), &st) == 0; }

// A CD front end's "img" folder replaced as a whole. The new files go into a
// folder of their own beside it (recorded as a temporary of this process, so
// a kill leaves nothing for long); Commit gives it the files of the older
// folder that the compile does not write (a user's own additions), then puts
// it in the older one's place in one step, and removes the older one. Where
// the file system cannot exchange two folders, or "img" is a link to a folder
// elsewhere, the files move in one by one, the options last.
class TImgFolderUpdate {
 public:
  explicit TImgFolderUpdate(const QString& img) : img_(withoutSlash(img)) {}
  ~TImgFolderUpdate() {
    if (stage_.isEmpty()) return;
    DeleteTree(stage_);
    ForgetTemporary(stage_);
  }

  bool Begin(QString* failure) {
    const QString parent = ExtractFilePath(img_);
    const std::optional<QString> made = MakeRecordedTempFolder(parent, QStringLiteral(".img-"));
    if (!made) {
      *failure = QStringLiteral("Cannot create a folder in %1: %2").arg(parent, SystemErrorText(errno));
      return false;
    }
    stage_ = withoutSlash(*made);
    struct stat st {};
    const mode_t mode = lstatOf(img_, st) && S_ISDIR(st.st_mode) ? st.st_mode & 07777 : 0777 & ~StartUpUmask();
    ::chmod(EncodeFileName(stage_).constData(), mode);
    return true;
  }
  QString Stage() const { return stage_ + u'/'; }
  bool Holds(const QString& name) const { return written_.contains(LowerAscii(name)); }
  void Written(const QString& name) {
    if (!Holds(name)) {
      written_.insert(LowerAscii(name));
      exact_.insert(name);
      order_ << name;
    }
  }
  // The bare names of the older folder's files that an earlier compile wrote.
  void Earlier(const QSet<QString>& names) { earlier_ = names; }

  bool Commit(QString* failure) {
    struct stat st {};
    if (!lstatOf(img_, st)) {
      if (!RenameEntry(stage_, img_)) return fail(failure, errno);
      ForgetTemporary(stage_);
      stage_.clear();
      return true;
    }
    if (S_ISDIR(st.st_mode)) {
      QStringList later;  // folders and links of the older folder: moved after the exchange
      if (!carryOver(later, failure)) return false;
      if (RenameEntry(stage_, img_, RENAME_EXCHANGE)) {
        // The older folder now lies at the new one's former name. It is
        // recorded as the temporary there only once the user's folders and
        // links are back in "img": a kill before leaves it, never removes
        // them. The record of the new folder stays until then, and matches
        // nothing here any more.
        bool all = true;
        for (const QString& e : later) {
          all = RenameEntry(stage_ + u'/' + e, img_ + u'/' + e) && all;
        }
        if (all) {
          RecordTemporary(stage_);
        } else {  // what could not move back stays where it is, and is not removed
          ForgetTemporary(stage_);
          stage_.clear();
        }
        return true;
      }
      if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EXDEV) return fail(failure, errno);
    } else if (!QFileInfo(img_).isDir()) {
      *failure = QStringLiteral("Cannot create the folder %1: a file of that name is in the way").arg(img_);
      return false;
    }
    // One file at a time, the options last.
    QStringList names = order_;
    names.removeAll(options::kOptionsIni);
    names << options::kOptionsIni;
    for (const QString& n : names) {
      const QString from = stage_ + u'/' + n, to = img_ + u'/' + n;
      if (!PathExists(from)) continue;
      QString why;
      if (!RenameEntry(from, to) && !CopyFileAtomic(from, to, &why)) {
        *failure = QStringLiteral("The file %1 could not be copied to %2: %3").arg(from, to, why);
        return false;
      }
    }
    return true;
  }

 private:
  bool fail(QString* failure, int err) {
    *failure = QStringLiteral("Cannot replace the folder %1: %2").arg(img_, SystemErrorText(err));
    return false;
  }
  // Files of the older folder that this compile does not write join the new
  // one (as second links to the same file, or copies); an earlier compile's
  // file whose name differs from a new file's only in capitals is the older
  // output of that file. A file of the user's always stays.
  bool carryOver(QStringList& later, QString* failure) {
    QStringList entries = ListFolder(img_).value_or(QStringList());
    std::sort(entries.begin(), entries.end());
    for (const QString& e : entries) {
      if (exact_.contains(e) || (Holds(e) && earlier_.contains(e))) continue;
      const QString from = img_ + u'/' + e, to = stage_ + u'/' + e;
      struct stat st {};
      if (!lstatOf(from, st)) continue;
      if (!S_ISREG(st.st_mode)) {
        later << e;
        continue;
      }
      QString why;
      if (!MakeHardLink(from, to) && !CopyFileAtomic(from, to, &why)) {
        *failure = QStringLiteral("The file %1 could not be kept: %2").arg(from, why);
        return false;
      }
    }
    return true;
  }

  QString img_;
  QString stage_;
  QSet<QString> written_;  // lower-cased
  QSet<QString> exact_;    // as written
  QSet<QString> earlier_;
  QStringList order_;
};

// The name a CD front end's program is written under: ".exe" unless it has it in any capitals.
QString FrontEndProgramName(const QString& name) {
  return LowerAscii(ExtractFileExt(name)) == u".exe" ? name : ChangeFileExt(name, QStringLiteral(".exe"));
}

}  // namespace

TShowCompiler::TShowCompiler(CompileState& state, ICompileView& view, ArchiveBackupFn backup)
    : state_(state), view_(view), backup_(std::move(backup)) {}

int TShowCompiler::NormalizeCompression(int& choice) {
  if (choice < 0 || choice > 3) choice = 2;
  return choice;
}

qint64 TShowCompiler::FileSizeOf(const QString& path) {
  const std::optional<TPathStat> st = StatPath(path);
  return st && st->isFile ? st->size : 0;
}

QString TShowCompiler::OutputFileFor() const {
  const bool scr = state_.CompileAsScreenSaver || state_.CompileAsFlash;
  return ChangeFileExt(state_.ProjectFileName, scr ? QStringLiteral(".scr") : QStringLiteral(".exe"));
}

void TShowCompiler::cabProgress(const QString&, int percent) { view_.SetBar(100, std::clamp(percent, 0, 100)); }

void TShowCompiler::cabError(int, const QString& text) {
  view_.Log(QStringLiteral("Error archiving Files"));
  view_.Log(text);
}

const QStringList& MediaExtensions(MediaKind kind) {
  // The pictures of the show's and the slides' background pickers, the sounds
  // of the music picker.
  static const QStringList pictures = {".bmp", ".jpg", ".jpeg", ".tga", ".png", ".gif", ".pcx", ".dib"};
  static const QStringList sounds = {".rmi", ".midi", ".mid", ".wav", ".mp3"};
  return kind == MediaKind::Picture ? pictures : sounds;
}

MediaVerdict JudgeMediaName(const QString& projectFolder, const QString& stored, MediaKind kind) {
  MediaVerdict v;
  const QString leaves = QStringLiteral("the name leaves the project's folder");
  if (stored.isEmpty()) {
    v.refusal = QStringLiteral("no file named");
    return v;
  }
  // "C:\pics\x.png" names a file of the system the project was made on,
  // which is not here: it neither leaves the folder nor lies in it.
  if (IsWindowsAbsolutePath(stored)) {
    v.refusal = QStringLiteral("no such file");
    return v;
  }
  const bool relative = !stored.startsWith(u'/');
  QString path;
  if (relative) {
    // "sub/../a.png" stays below the folder; "../a.png" does not.
    const QString rel = QDir::cleanPath(QString(stored).replace(u'\\', u'/'));
    const std::optional<QString> joined = ConfinedJoin(projectFolder, rel);
    if (!joined || projectFolder.isEmpty()) {
      v.refusal = leaves;
      return v;
    }
    path = *joined;
    // Written where names carry no case ("Pics\X.PNG" for pics/x.png).
    if (!PathExists(path)) {
      const QString found = FindPathCI(projectFolder, rel);
      if (!found.isEmpty()) path = found;
    }
  } else {
    path = QDir::cleanPath(stored);
  }
  if (!PathExists(path)) {
    v.refusal = QStringLiteral("no such file");
    return v;
  }
  const QString real = CanonicalPath(path);
  if (real.isEmpty() || !isRegularFile(real)) {
    v.refusal = QStringLiteral("not a regular file");
    return v;
  }
  const QString folder = CanonicalPath(projectFolder);
  const bool below = !folder.isEmpty() && PathBelow(real, folder);
  if (relative && !below) {  // a link that leads out
    v.refusal = leaves;
    return v;
  }
  const QStringList& exts = MediaExtensions(kind);
  if (!exts.contains(LowerAscii(ExtractFileExt(path))) || !exts.contains(LowerAscii(ExtractFileExt(real)))) {
    v.refusal = kind == MediaKind::Picture ? QStringLiteral("not a picture file") : QStringLiteral("not a sound file");
    return v;
  }
  v.source = real;
  v.outside = !below;
  return v;
}

bool TShowCompiler::writeShownRows() {
  TBigIniFile ini(projectIniPath(state_.WorkingDir));
  options::WriteSlideRows(ini, state_.Rows, state_.CompileAsScreenSaver, state_.CompileAsCDFrontEnd);
  QString why;
  if (ini.UpdateFile(&why)) return true;
  const QString msg = QStringLiteral("The slide list could not be written to %1: %2").arg(ini.FileName(), why);
  view_.Log(msg);
  ShowErrorBox(msg);
  return false;
}

QString TShowCompiler::mediaFile(const QString& stored, MediaKind kind) {
  if (stored.isEmpty()) return QString();
  const MediaVerdict v = JudgeMediaName(projectFolderOf(state_), stored, kind);
  const QString line = v.source.isEmpty()
                           ? QStringLiteral("Left out %1: %2").arg(stored, v.refusal)
                           : v.outside ? QStringLiteral("Taken from outside the project's folder: %1").arg(v.source)
                                       : QString();
  if (!line.isEmpty() && !mediaLogged_.contains(line)) {
    mediaLogged_ << line;
    view_.Log(line);
  }
  return v.source;
}

void TShowCompiler::startNames(const TBigIniFile& opts) {
  names_ = TDistinctNames();
  names_.Reserve(options::kOptionsIni);
  packed_ = opts;
  renamed_ = false;
}

QString TShowCompiler::outputName(const QString& source, const QString& wanted, const QString& section,
                                  const QString& key) {
  const QString identity = FileIdentity(source);
  const bool known = names_.Holds(identity);
  const QString name = names_.NameFor(identity, BareName(wanted));
  if (!known && name != BareName(wanted))
    view_.Log(QStringLiteral("%1 goes into the output as %2: another of its files has that name, capitals aside")
                  .arg(source, name));
  nameInOutput(packed_.ReadString(section, key, QString()), name, section, key);
  return name;
}

void TShowCompiler::nameInOutput(const QString& named, const QString& name, const QString& section,
                                 const QString& key) {
  if (LowerAscii(BareName(named)) == LowerAscii(name)) return;
  packed_.WriteString(section, key, name);
  // A slide's hot regions live in the section of its file name.
  if (section == options::kFileSection) {
    const QString regions = BareName(named);
    if (!regions.isEmpty() && packed_.SectionExists(regions) && !packed_.SectionExists(name))
      for (const auto& [k, v] : packed_.ReadSectionValues(regions)) packed_.WriteString(name, k, v);
  }
  renamed_ = true;
}

CompileHold CompileHold::FromText(const QString& text) {
  const qsizetype colon = text.indexOf(u':');
  if (colon <= 0 || colon + 1 >= text.size()) return {};
  return {text.left(colon), text.mid(colon + 1)};
}

void SetCompileHold(const CompileHold& hold) { g_hold = hold; }

void TShowCompiler::holdAt(const char* step) {
  if (g_hold.file.isEmpty() || g_hold.step != QLatin1String(step)) return;
  const int held = OpenNewEntry(g_hold.file + QStringLiteral(".held"), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (held < 0) return;
  ::close(held);
  while (!QFileInfo::exists(g_hold.file)) {
    view_.PumpEvents();
    QThread::msleep(10);
  }
}

QByteArray TShowCompiler::packedOptions() const { return packed_.ToText().toUtf8(); }

QByteArray AutorunText(const QString& exePath) {
  const QString text = QStringLiteral("[AUTORUN]\r\nOPEN=%1\r\nICON=%1,0\r\nShell\\Run Slide Show = Run Slid&e Show\r\n"
                                      "Shell\\Run Slide\\Command = %1\r\n")
                           .arg(exePath);
  return text.toUtf8();
}

QString WrittenStamp(const QString& file) {
  struct stat st {};
  if (!lstatOf(file, st) || !S_ISREG(st.st_mode)) return QString();
  return QStringLiteral("%1 %2.%3")
      .arg(qint64(st.st_size))
      .arg(qint64(st.st_mtim.tv_sec))
      .arg(qint64(st.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
}

QSet<QString> EarlierFrontEndFiles(const QString& outDir) {
  QSet<QString> own;
  const QString out = IncludeTrailingSlash(QDir::cleanPath(outDir));
  const QString img = out + QStringLiteral("img/");
  const QString autorun = out + QStringLiteral("AUTORUN.INF");
  if (isRegularFile(autorun)) {
    QFile f(autorun);
    static const QByteArray head = QByteArrayLiteral("[AUTORUN]\r\nOPEN=");
    if (f.size() <= 1 << 16 && f.open(QIODevice::ReadOnly)) {
      const QByteArray text = f.readAll();
      const qsizetype end = text.indexOf("\r\n", head.size());
      if (text.startsWith(head) && end > 0 && AutorunText(QString::fromUtf8(text.mid(head.size(), end - head.size()))) == text)
        own.insert(QDir::cleanPath(autorun));
    }
  }
  const QString options = FindFileCI(img, options::kOptionsIni);
  if (options.isEmpty() || !isRegularFile(options)) return own;
  const TBigIniFile ini(options);
  if (!ini.SectionExists(options::kShow) && !ini.SectionExists(options::kHeader)) return own;
  own.insert(QDir::cleanPath(img + BareName(options)));
  // A compile records each file it wrote with its size and time: a file of
  // such a name that holds something else now (a slide that could not be
  // copied then, a photo or program the user put there since) is the user's.
  if (ini.SectionExists(kWrittenSection)) {
    own.remove(QDir::cleanPath(autorun));  // an autorun file is the compile's only as it recorded it
    for (const auto& [key, value] : ini.ReadSectionValues(kWrittenSection)) {
      const qsizetype a = value.indexOf(u' '), b = a < 0 ? -1 : value.indexOf(u' ', a + 1);
      if (b < 0) continue;
      const QString name = value.mid(b + 1);
      if (!IsPlainFileName(name)) continue;
      const bool beside = key == QLatin1String("Program") || key == QLatin1String("Autorun");
      const QString file = (beside ? out : img) + name;
      if (isRegularFile(file) && WrittenStamp(file) == value.left(b)) own.insert(QDir::cleanPath(file));
    }
    return own;
  }
  const TFolderIndex index(img);
  auto add = [&](const QString& stored) {
    const QString found = index.Find(BareName(stored));
    if (!found.isEmpty() && isRegularFile(found)) own.insert(QDir::cleanPath(img + BareName(found)));
  };
  for (const QString& section : {options::kFileSection, QStringLiteral("B")})
    for (const auto& [key, value] : ini.ReadSectionValues(section)) add(value);
  for (const QString& track : ini.ReadNumberedList(options::kBGMusic)) add(track);
  add(ini.ReadString(options::kShow, QStringLiteral("Background"), QString()));
  const QString program = ini.ReadString(options::kShow, QStringLiteral("VantelName"), QString());
  if (IsPlainFileName(program) && IsPlainFileName(FrontEndProgramName(program)) &&
      isRegularFile(out + FrontEndProgramName(program)))
    own.insert(QDir::cleanPath(out + FrontEndProgramName(program)));
  return own;
}

bool IsCompiledShow(const QString& file, const QString& stub) {
  if (!isRegularFile(file)) return false;
  QFile f(file), s(stub);
  if (!f.open(QIODevice::ReadOnly)) return false;
  if (s.open(QIODevice::ReadOnly) && s.size() > 0 && f.size() >= s.size()) {
    bool same = true;
    while (same && !s.atEnd()) {
      const QByteArray a = s.read(1 << 20);
      same = !a.isEmpty() && f.read(a.size()) == a;
    }
    if (same) return true;
  }
  const qint64 end = ExecutableImageEnd(file);
  if (end <= 0 || end >= f.size() || !f.seek(end)) return false;
  TBackupFile cab;
  cab.OnError = [](TBackupFile&, int32_t, const QString&) {};
  cab.InputStream = &f;
  QString title;
  return cab.ReadArchiveInfo(QString::fromLatin1(kStreamName), nullptr, title) &&
         title == QLatin1String("Movra Quindle Slide Show");
}

CompileResult TShowCompiler::CompileProject() {
  CompileResult res;
  if (state_.ProjectFileName.isEmpty()) {
    ShowMessage(QStringLiteral("Please save file first"));
    return res;
  }
  const QString stub = state_.ProgramDir + (state_.CompileAsScreenSaver ? QStringLiteral("dozeshow.bin")
                                                                         : QStringLiteral("stub.bin"));
  if (state_.CompileAsCDFrontEnd) return CompileCDFrontEnd();
  NormalizeCompression(state_.CompressionChoice);

  view_.Open();
  view_.PumpEvents();
  mediaLogged_.clear();
  if (!writeShownRows()) return res;
  const TBigIniFile opts(projectIniPath(state_.WorkingDir));
  startNames(opts);

  if (state_.CompileAsFlash && !state_.CompileAsScreenSaver)
    ShowMessage(QStringLiteral(
        "Flash Screen Savers Require the\n\rFlash ActiveX Control To Be Installed In Order To Run\n\r"
        "Even if the particular screen saver doesn't contain an SWF file"));
  QString output = OutputFileFor();
  const bool screenSaver = output.endsWith(QLatin1String(".scr"));
  // The older output stays until the new one replaces it whole.
  if (!QFileInfo(stub).isFile()) {
    view_.Log(missingFileMessage(stub));
    ShowErrorBox(missingFileMessage(stub));
    return res;
  }
  // A file of the output's name that no compile wrote is the user's: it is
  // replaced only after a yes; kept, the show is written beside it under a
  // numbered name.
  if (!state_.Rows.empty()) {
    TFolderWriteNotes notes;
    TFolderTargets targets(ExtractFilePath(output),
                           ReplaceQuestion(view_.Owner(), QStringLiteral("the compiled show"),
                                           QStringLiteral("writes the compiled show")),
                           notes);
    if (IsCompiledShow(output, stub)) targets.Own(output);
    QString target = output;
    bool write = true;
    targets.Decide(target, write);
    if (!write) {
      view_.Log(QStringLiteral("Compile cancelled: nothing was written"));
      return res;
    }
    if (target != output)
      view_.Log(QStringLiteral("%1: kept; the show is compiled to %2").arg(output, BareName(target)));
    output = target;
  }
  res.lastOutputFile = output;
  view_.Log(QStringLiteral("Compiling To ") + output);

  FileList files(state_.OptimizeFiles);
  if (state_.OptimizeFiles) view_.Log(QStringLiteral("Compiler Optimized To Remove Duplicate Files"));
  auto addMedia = [&](const QString& section, const QString& key, MediaKind kind) {
    const QString stored = opts.ReadString(section, key, QString());
    const QString source = mediaFile(stored, kind);
    if (!source.isEmpty()) files.add(source, outputName(source, stored, section, key));
  };
  const qsizetype musicCount = opts.ReadNumberedList(options::kBGMusic).size();
  for (qsizetype k = 1; k <= musicCount; ++k) addMedia(options::kBGMusic, QString::number(k), MediaKind::Sound);

  view_.Log(QStringLiteral("Adding background files"));
  files.add(projectIniPath(state_.WorkingDir), options::kOptionsIni);
  addMedia(options::kShow, QStringLiteral("Background"), MediaKind::Picture);

  if (state_.Rows.empty()) {
    view_.SetBar(100, 0);
    return res;
  }
  view_.Log(QStringLiteral("Copying files to temporary directory"));
  const int rowCount = int(state_.Rows.size());
  // A row may name its file in other capitals than the disk (a project made
  // where names carry no case): it is looked up without regard to case, as
  // the players look up what a show names, in the folder read once.
  const TFolderIndex workingFolder(state_.WorkingDir);
  for (int i = 0; i < rowCount; ++i) {
    view_.SetBar(rowCount - 1, i);
    const QString slide = ShowFilePath(workingFolder, state_.Rows[size_t(i)].FileName);
    if (IsFileAt(slide)) {
      files.add(slide, outputName(slide, slide, options::kFileSection, QString::number(i)));
      LogRefusedPicture(view_, slide);
    }
    addMedia(QStringLiteral("B"), QString::number(i), MediaKind::Picture);
    view_.PumpEvents();
  }

  const QString temp = ChangeFileExt(output, QStringLiteral(".tmp")) + u'/';
  const QString tempFolder = temp.chopped(1);
  auto tempTaken = [&] { return QFileInfo::exists(temp) || QFileInfo(tempFolder).isSymLink(); };
  // One of ours that a killed run left goes; anyone else's stays and stops the compile.
  if (tempTaken()) SweepStaleTemporaries();
  const bool taken = tempTaken();
  if (taken || !MakeRecordedFolder(tempFolder)) {
    const int err = errno;
    const QString msg =
        taken || err == EEXIST
            ? QStringLiteral("The folder %1 already exists; the compile needs it for its own temporary files. Move it "
                             "away and compile again.")
                  .arg(tempFolder)
            : QStringLiteral("The folder %1 cannot be made: %2; the compile needs it for its own temporary files.")
                  .arg(tempFolder, SystemErrorText(err));
    view_.Log(msg);
    ShowErrorBox(msg);
    return res;
  }
  auto cleanUp = [&] {
    QFile::remove(ScratchArchiveFile());
    DeleteTree(temp);
    ForgetTemporary(tempFolder);
  };
  auto failWith = [&](const QString& msg) {
    view_.Log(msg);
    ShowErrorBox(msg);
    cleanUp();
    return res;
  };

  // Files of the working folder are linked where the file system allows, the
  // others cloned or copied: the bytes are read once, by the archive.
  QStringList copied;
  qint64 total = 0;
  const int entryCount = int(files.entries().size());
  for (int j = 0; j < entryCount; ++j) {
    const FileEntry& e = files.entries()[size_t(j)];
    view_.Log(QStringLiteral("Copying File ") + DisplayFileName(e.destName) + QStringLiteral(" To Temporary Directory"));
    if (IsPlainFileName(e.destName) && IsFileAt(e.source)) {
      const QString dst = temp + e.destName;
      const bool ours = inFolder(e.source, state_.WorkingDir);
      QString why;
      // Options that name a file by another name than the slide list's are
      // written as the show holds them.
      const bool options = renamed_ && e.destName == options::kOptionsIni;
      if (options ? !WriteFileAtomic(dst, packedOptions(), &why) : !LinkOrCopyFile(e.source, dst, ours, &why))
        return failWith(QStringLiteral("The file %1 could not be copied to the temporary folder: %2").arg(e.source, why));
      if (!copied.contains(dst)) copied << dst;
    }
    view_.SetBar(entryCount - 1, j);
    view_.PumpEvents();
  }
  for (const QString& c : copied) total += FileSizeOf(c);
  holdAt("copied");

  view_.Log(QStringLiteral("Archiving Project..."));
  if (total >= kMaxArchiveBytes) {
    view_.Log(QStringLiteral("The show's files add up to %1 bytes; a show archive holds less than 2 GB.").arg(total));
    view_.Log(QStringLiteral("Unable to create archive file"));
    cleanUp();
    return res;
  }

  // The stub's bytes, then the archive straight behind them, in a new file
  // that replaces the output only when complete.
  TAtomicFile out(output, true, false);
  QFile stubFile(stub);
  if (!out.Open()) return failWith(QStringLiteral("Cannot write %1").arg(out.ErrorString()));
  if (!stubFile.open(QIODevice::ReadOnly)) return failWith(QStringLiteral("Cannot read %1: %2").arg(stub, stubFile.errorString()));
  while (!stubFile.atEnd()) {
    const QByteArray chunk = stubFile.read(1 << 20);
    if (chunk.isEmpty()) return failWith(QStringLiteral("Cannot read %1: %2").arg(stub, stubFile.errorString()));
    if (!out.Write(chunk)) return failWith(QStringLiteral("Cannot write %1").arg(out.ErrorString()));
  }
  OutputDevice device(out);
  const bool backedUp = backup_ && backup_(copied, device, state_.CompressionChoice,
                                           [this](const QString& f, int p) { cabProgress(f, p); },
                                           [this](int n, const QString& t) { cabError(n, t); },
                                           [this](const QString& line) { view_.Log(line); });
  if (!backedUp) {
    view_.Log(QStringLiteral("Unable to create archive file"));
    if (!out.ErrorString().isEmpty()) return failWith(QStringLiteral("Cannot write %1").arg(out.ErrorString()));
    cleanUp();
    return res;
  }
  view_.Log(QStringLiteral("Archive Created"));
  view_.Log(QStringLiteral("Main Interface Added To Output File"));
  holdAt("written");
  if (!out.Commit()) return failWith(QStringLiteral("Cannot write %1").arg(out.ErrorString()));
  const qint64 size = FileSizeOf(output);
  view_.SetStatus(BareName(output) + QStringLiteral(" File Created ") + QString::number(size) +
                  QStringLiteral(" bytes output"));
  view_.Log(QStringLiteral("Archive Added To Output File "));
  view_.Log(QString::number(size) + QStringLiteral(" bytes Output"));

  view_.PumpEvents();
  cleanUp();
  view_.Log(QStringLiteral("Temporary Files Deleted"));
  view_.PumpEvents();
  if (QFileInfo::exists(output)) {
    view_.OfferOutput(output, screenSaver);
    res.ok = true;
    res.outputFile = output;
  }
  view_.SetBar(100, 0);
  return res;
}

CompileResult TShowCompiler::CompileCDFrontEnd() {
  CompileResult res;
  mediaLogged_.clear();
  if (!writeShownRows()) return res;
  const TBigIniFile opts(projectIniPath(state_.WorkingDir));
  QString outDir = opts.ReadString(options::kShow, QStringLiteral("VantelOutDir"), QString());
  if (outDir.isEmpty()) {
    outDir = Dialogs().BrowseFolder(nullptr, QStringLiteral("Select Output Directory"), QString());
    if (outDir.isEmpty()) return res;
  }
  // The compile moves into the folder below, so it is made whole first.
  outDir = IncludeTrailingSlash(QDir::cleanPath(besideProject(state_, outDir)));
  const QString player = state_.ProgramDir + QStringLiteral("vantel.bin");

  // The program name comes from the project file: only a plain file name is taken.
  QString name = opts.ReadString(options::kShow, QStringLiteral("VantelName"), QString());
  if (!IsPlainFileName(name)) {
    name.clear();
    if (!Dialogs().InputQuery(nullptr, QStringLiteral("Movra Quindle"),
                              QStringLiteral("Please enter a name for the Front End"), name) ||
        !IsPlainFileName(name))
      return res;
  }
  name = FrontEndProgramName(name);
  if (!IsPlainFileName(name)) return res;
  QString exe = outDir + name;
  const QString img = outDir + QStringLiteral("img/");

  view_.Open();
  startNames(opts);
  packed_.EraseSection(kWrittenSection);  // this compile's own record is written below
  if (!IsFileAt(player)) {
    view_.Log(missingFileMessage(player));
    ShowErrorBox(missingFileMessage(player));
    return res;
  }
  QString failure;
  auto failed = [&] {
    view_.Log(failure);
    ShowErrorBox(failure);
    return res;
  };

  // What goes into img, each file once under a bare name distinct in any
  // capitals, before anything is written.
  struct ImgFile {
    QString source;
    QString name;  // as the output names it
    std::vector<std::pair<QString, QString>> keys;  // the options entries that name it
    int row;  // the row that brings it first; -1 for the music and the show's background
  };
  std::vector<ImgFile> imgFiles;
  QHash<QString, size_t> byName;  // lower-cased name -> index
  int planRow = 0;
  auto planImg = [&](const QString& source, const QString& wanted, const QString& section, const QString& key) {
    if (!IsFileAt(source) || !IsPlainFileName(BareName(wanted))) return;
    const QString name = outputName(source, wanted, section, key);
    const auto it = byName.constFind(LowerAscii(name));
    if (it != byName.constEnd()) {  // one file named twice
      imgFiles[*it].keys.emplace_back(section, key);
      return;
    }
    byName.insert(LowerAscii(name), imgFiles.size());
    imgFiles.push_back({source, name, {{section, key}}, planRow});
  };
  auto planMedia = [&](const QString& section, const QString& key, MediaKind kind) {
    const QString stored = opts.ReadString(section, key, QString());
    const QString source = mediaFile(stored, kind);
    if (!source.isEmpty()) planImg(source, stored, section, key);
  };
  const TFolderIndex workingFolder(state_.WorkingDir);  // read once for every row
  std::vector<QString> slideFiles(state_.Rows.size());
  for (size_t i = 0; i < state_.Rows.size(); ++i) {
    planRow = int(i);
    slideFiles[i] = ShowFilePath(workingFolder, state_.Rows[i].FileName);
    planImg(slideFiles[i], slideFiles[i], options::kFileSection, QString::number(i));
    planMedia(QStringLiteral("B"), QString::number(i), MediaKind::Picture);
  }
  planRow = -1;
  const qsizetype musicCount = opts.ReadNumberedList(options::kBGMusic).size();
  for (qsizetype k = 1; k <= musicCount; ++k) planMedia(options::kBGMusic, QString::number(k), MediaKind::Sound);
  planMedia(options::kShow, QStringLiteral("Background"), MediaKind::Picture);

  // A file of the folder that an earlier compile did not write is the
  // user's: it is replaced only after a yes. Kept, the front end's file is
  // written beside it under a numbered name (the options and the autorun
  // file name it so); the options and the autorun file keep their names, so
  // a kept one stops the compile or leaves the autorun file out. Cancel
  // leaves the folder as it was.
  TFolderWriteNotes notes;
  TFolderTargets targets(outDir,
                         ReplaceQuestion(view_.Owner(), QStringLiteral("the front end's file"),
                                         QStringLiteral("writes the front end's file")),
                         notes, QStringLiteral("%1: kept; the front end's file is written as %2"));
  targets.CaseBlind();  // bound for a disc
  const QSet<QString> earlier = EarlierFrontEndFiles(outDir);
  QSet<QString> earlierInImg;
  for (const QString& f : earlier) {
    targets.Own(f);
    if (QFileInfo(f).absolutePath() == QDir::cleanPath(img)) earlierInImg.insert(BareName(f));
  }
  auto cancelled = [&] {
    view_.Log(QStringLiteral("Compile cancelled: nothing was written"));
    return res;
  };
  const QString imgOptions = img + options::kOptionsIni;
  if (!targets.MayWrite(imgOptions)) {
    if (targets.Cancelled()) return cancelled();
    failure = QStringLiteral("%1 is kept; the front end needs its options file there, so nothing was written")
                  .arg(imgOptions);
    return failed();
  }
  bool writeProgram = true;
  const QString asked = exe;
  targets.Decide(exe, writeProgram);
  if (targets.Cancelled()) return cancelled();
  if (exe != asked) {
    view_.Log(QStringLiteral("%1: kept; the front end's program is written as %2").arg(asked, BareName(exe)));
    packed_.WriteString(options::kShow, QStringLiteral("VantelName"), BareName(exe));
    renamed_ = true;
  }
  const QString autorun = outDir + QStringLiteral("AUTORUN.INF");
  bool writeAutorun = opts.ReadBool(options::kShow, QStringLiteral("CreateAutorun"), true);
  if (writeAutorun && !targets.MayWrite(autorun)) {
    if (targets.Cancelled()) return cancelled();
    view_.Log(QStringLiteral("%1: kept; no autorun file is written").arg(autorun));
    writeAutorun = false;
  }
  for (ImgFile& f : imgFiles) {
    QString target = img + f.name;
    bool write = true;
    targets.Decide(target, write);
    if (targets.Cancelled()) return cancelled();
    if (BareName(target) == f.name) continue;
    view_.Log(QStringLiteral("%1: kept; the front end's file is written as %2").arg(img + f.name, BareName(target)));
    for (const auto& [section, key] : f.keys)
      nameInOutput(packed_.ReadString(section, key, QString()), BareName(target), section, key);
    f.name = BareName(target);
  }

  errno = 0;
  if (!MakeFolderPath(outDir)) {
    const int err = errno;
    // A file where the folder goes gives "File exists", which reads as if
    // the folder were there: it is named as what it is.
    const QFileInfo there(outDir.chopped(1));
    failure = QStringLiteral("Cannot create the folder %1: %2")
                  .arg(outDir, err && !(there.exists() && !there.isDir())
                                   ? SystemErrorText(err)
                                   : QStringLiteral("a file of that name is in the way"));
    return failed();
  }
  SetCurrentFolder(outDir);

  // The new img folder is made whole beside the older one and takes its
  // place in one step at the end: a front end started at any moment, or
  // left by a compile that was killed or failed, plays the older show or
  // the new one, never options naming slides of another compile.
  TImgFolderUpdate update(img);
  update.Earlier(earlierInImg);
  if (!update.Begin(&failure)) return failed();
  const QString stage = update.Stage();

  // A file that is there but cannot be copied stops the compile with its name;
  // a missing one is simply not in the output.
  auto copyChecked = [&](const QString& source, const QString& dst, bool program = false) {
    if (!failure.isEmpty() || !IsFileAt(source)) return;
    QString why;
    if (!CopyFileAtomic(source, dst, &why, program))
      failure = QStringLiteral("The file %1 could not be copied to %2: %3").arg(source, dst, why);
  };
  view_.Log(QStringLiteral("Copying Configuration Files"));
  copyChecked(player, exe, true);
  if (!failure.isEmpty()) return failed();

  if (writeAutorun) {
    QString why;
    if (!WriteFileAtomic(autorun, AutorunText(exe), &why)) {
      failure = QStringLiteral("Cannot write %1").arg(why);
      return failed();
    }
    packed_.WriteString(kWrittenSection, QStringLiteral("Autorun"), WrittenStamp(autorun) + u' ' + BareName(autorun));
    view_.Log(QStringLiteral("Autorun.Inf File Created"));
  }

  view_.Log(QStringLiteral("Copying Files..."));
  size_t next = 0;  // the files in the order planned
  auto copyPlanned = [&](int row) {
    for (; next < imgFiles.size() && imgFiles[next].row == row && failure.isEmpty(); ++next) {
      copyChecked(imgFiles[next].source, stage + imgFiles[next].name);
      update.Written(imgFiles[next].name);
    }
  };
  for (size_t i = 0; i < state_.Rows.size() && failure.isEmpty(); ++i) {
    view_.Log(QStringLiteral("Copying File ") + DisplayFileName(state_.Rows[i].FileName));
    if (IsFileAt(slideFiles[i])) LogRefusedPicture(view_, slideFiles[i]);
    copyPlanned(int(i));
  }
  if (!failure.isEmpty()) return failed();
  view_.Log(QStringLiteral("Copying Auxillary Files"));
  copyPlanned(-1);
  if (!failure.isEmpty()) return failed();

  // What this compile wrote, each file with its size and time, so a later
  // compile tells its own files from any the user puts under their names.
  packed_.WriteString(kWrittenSection, QStringLiteral("Program"), WrittenStamp(exe) + u' ' + BareName(exe));
  int recorded = 0;
  for (const ImgFile& f : imgFiles)
    if (const QString stamp = WrittenStamp(stage + f.name); !stamp.isEmpty())
      packed_.WriteString(kWrittenSection, QString::number(recorded++), stamp + u' ' + f.name);

  // The options last, naming the files as this compile wrote them.
  {
    QString why;
    if (!WriteFileAtomic(stage + options::kOptionsIni, packedOptions(), &why))
      failure = QStringLiteral("Cannot write %1").arg(why);
  }
  update.Written(options::kOptionsIni);
  if (failure.isEmpty()) update.Commit(&failure);
  if (!failure.isEmpty()) return failed();

  view_.Log(QString::number(FileSizeOf(exe)) + QStringLiteral(" bytes output"));
  res.ok = true;
  res.outputFile = exe;
  res.lastOutputFile = exe;
  view_.OfferOutput(exe, false);
  return res;
}

}  // namespace mq

namespace mq {

ArchiveBackupFn ShowArchiveBackup() {
  return [](const QStringList& files, QIODevice& out, int compressionChoice,
            const std::function<void(const QString&, int)>& progress,
            const std::function<void(int, const QString&)>& error,
            const std::function<void(const QString&)>& log) {
    TBackupFile cab;
    cab.BackupTitle = QStringLiteral("Movra Quindle Slide Show");
    cab.SetBackupMode(bmAll);
    static const TCompressionLevel levels[4] = {clDefault, clFastest, clMax, clNone};
    cab.CompressionLevel = levels[std::clamp(compressionChoice, 0, 3)];
    cab.RestoreMode = rmAll;
    cab.MaxSize = 0;
    cab.SetArchiveFlag = true;
    cab.RestoreFullPath = false;
    cab.SaveFileID = true;
    cab.OnProgress = [&](TBackupFile&, const QString& f, int pct, bool&) { progress(f, pct); };
    cab.OnError = [&](TBackupFile&, int32_t code, const QString& text) { error(code, text); };
    cab.OnLog = [&](TBackupFile&, const QString& line) {
      if (log) log(line);
    };
    cab.ProcessMessages = [] {
      if (QCoreApplication::instance()) QCoreApplication::processEvents();
    };
    cab.OutputStream = &out;
    return cab.Backup(files, QString::fromLatin1(kStreamName));
  };
}

}  // namespace mq
