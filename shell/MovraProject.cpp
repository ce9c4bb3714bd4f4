#include "platform/BytePath.h"
#include "shell/MovraProject.h"

#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/DistinctNames.h"
#include "platform/FileOps.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/Temporaries.h"
#include "showoptions/ShowOptions.h"
#include "platform/TreeScan.h"
#include "imaging/PictureLimit.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace mq {

const char* const kAddableExtensions =
    ".BMP .JPG .JPEG .PNG .GIF .TGA .PCX .WBMP .DIB .AVI .RTF .WAV .MID .MIDI .MP3 .QSA .DIB .QLX .EXE";
const char* const kViewerExtensions = ".BMP .JPG .JPEG .PNG .GIF .TGA .PCX .DIB .WBMP";
const char* const kNoRegionExtensions = ".rtf .wav .avi .mid .midi .qlx .mp3 .txt .rmi .swf .qsa";

bool ExtensionListed(const QString& fileName, const QString& dottedList) {
  const QString ext = ExtractFileExt(fileName);
  if (ext.isEmpty()) return false;
  return UpperAscii(dottedList).contains(UpperAscii(ext));
}

// ---------------------------------------------------------------- field commands

namespace {

const std::vector<TFieldCommand>& RemoveTable() {
  static const std::vector<TFieldCommand> t = {
      {QStringLiteral("captions"), sfCaption, sfCaption},
      {QStringLiteral("transitions"), sfTransition, sfTransition},
      {QStringLiteral("intervals"), sfInterval, sfInterval},
      {QStringLiteral("background"), sfBackground, sfBackground},
      {QStringLiteral("stretch"), sfStretch, sfStretch},
      {QStringLiteral("centre"), sfCenter, sfCenter},
      {QStringLiteral("actions"), sfOnLoad, sfOnMouseClick},
      {QStringLiteral("ignore"), sfIgnore, sfIgnore},
  };
  return t;
}

const TFieldCommand* FindCommand(const QString& caption, bool withActions) {
  QString c = caption;
  c.remove(u'&');
  c = LowerAscii(c.trimmed());
  for (const TFieldCommand& f : RemoveTable()) {
    if (!withActions && f.caption == QStringLiteral("actions")) continue;
    if (f.caption == c) return &f;
  }
  return nullptr;
}

QStringList CaptionsOf(bool withActions) {
  static const QStringList all = {QStringLiteral("Captions"), QStringLiteral("Transitions"),
                                  QStringLiteral("Intervals"), QStringLiteral("Background"),
                                  QStringLiteral("Stretch"),  QStringLiteral("Centre"),
                                  QStringLiteral("Actions"),  QStringLiteral("Ignore")};
  QStringList r = all;
  if (!withActions) r.removeAll(QStringLiteral("Actions"));
  return r;
}

}  // namespace

const TFieldCommand* RemoveCommandFor(const QString& caption) { return FindCommand(caption, true); }
const TFieldCommand* ChangeCommandFor(const QString& caption) { return FindCommand(caption, false); }
const QStringList& RemoveSelectedCaptions() {
  static const QStringList l = CaptionsOf(true);
  return l;
}
const QStringList& ChangeSelectedCaptions() {
  static const QStringList l = CaptionsOf(false);
  return l;
}

// ---------------------------------------------------------------- TSlideList

bool TSlideList::HasRoomFor(qsizetype more) const {
  return more >= 0 && qsizetype(rows_.size()) <= qsizetype(options::kMaxSlides) - more;
}

bool TSlideList::SetRows(std::vector<TSlideRec> rows) {
  if (rows.size() > size_t(options::kMaxSlides)) return false;
  rows_ = std::move(rows);
  sel_.assign(rows_.size(), 0);
  return true;
}

bool TSlideList::Append(const TSlideRec& r) {
  if (!HasRoomFor(1)) return false;
  rows_.push_back(r);
  sel_.push_back(0);
  return true;
}

void TSlideList::Clear() {
  rows_.clear();
  sel_.clear();
}

void TSlideList::SetSelected(int i, bool on) {
  if (i >= 0 && size_t(i) < sel_.size()) sel_[size_t(i)] = on ? 1 : 0;
}

std::vector<int> TSlideList::SelectedRows() const {
  std::vector<int> r;
  for (size_t i = 0; i < sel_.size(); ++i)
    if (sel_[i]) r.push_back(int(i));
  return r;
}

void TSlideList::SetSelectedRows(const std::vector<int>& rows) {
  sel_.assign(rows_.size(), 0);
  for (int i : rows) SetSelected(i, true);
}

int TSlideList::SelectedRow() const {
  for (size_t i = 0; i < sel_.size(); ++i)
    if (sel_[i]) return int(i);
  return -1;
}

void TSlideList::SelectAll() { sel_.assign(rows_.size(), 1); }
void TSlideList::SelectNone() { sel_.assign(rows_.size(), 0); }
void TSlideList::InvertSelection() {
  for (char& s : sel_) s = s ? 0 : 1;
}

int TSlideList::DeleteSelected() {
  std::vector<TSlideRec> keep;
  int removed = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (sel_[i])
      ++removed;
    else
      keep.push_back(std::move(rows_[i]));
  }
  rows_ = std::move(keep);
  sel_.assign(rows_.size(), 0);
  return removed;
}

QString TSlideList::ColumnText(const TSlideRec& r, int column) {
  if (column <= 0) return r.FileName;
  if (column > sfFieldCount) return QString();
  return r.Fields[size_t(column - 1)];
}

namespace {

// A decimal whole number: an optional sign and at least one digit, nothing else.
bool IsDecimalNumber(const QString& t) {
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < u'0' || t[i] > u'9') return false;
  return true;
}

// Compares two decimal numbers of any length by value.
int CompareDecimal(const QString& a, const QString& b) {
  auto split = [](const QString& t, bool& negative) {
    qsizetype i = 0;
    negative = false;
    if (t[0] == u'-' || t[0] == u'+') negative = t[i++] == u'-';
    while (i + 1 < t.size() && t[i] == u'0') ++i;
    const QString digits = t.mid(i);
    if (digits == u"0") negative = false;  // -0 is 0
    return digits;
  };
  bool na = false, nb = false;
  const QString da = split(a, na), db = split(b, nb);
  if (na != nb) return na ? -1 : 1;
  int c = da.size() != db.size() ? (da.size() < db.size() ? -1 : 1) : QString::compare(da, db);
  return na ? -c : c;
}

}  // namespace

void TSlideList::Sort(int column, bool ascending) {
  std::vector<QString> keys;
  keys.reserve(rows_.size());
  for (const TSlideRec& r : rows_) keys.push_back(ColumnText(r, column));
  // A column compares by value only when every value that is set is a decimal
  // number ("$1F" and "0x2" are texts here); otherwise every value goes
  // through the collator. Texts the collator finds equal ("a.jpg", "A.jpg")
  // are ordered by their characters, so the result does not depend on the
  // order the rows had before.
  const bool numeric = std::all_of(keys.begin(), keys.end(),
                                   [](const QString& k) { return k.isEmpty() || IsDecimalNumber(k); });
  QCollator coll;
  coll.setCaseSensitivity(Qt::CaseInsensitive);
  auto cmp = [&](const QString& a, const QString& b) {
    int c = 0;
    if (numeric) {
      if (a.isEmpty() || b.isEmpty()) c = int(b.isEmpty()) - int(a.isEmpty());  // not set comes first
      else c = CompareDecimal(a, b);
    } else {
      c = coll.compare(a, b);
    }
    if (c == 0) c = QString::compare(a, b);
    return c;
  };
  std::vector<size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const int c = cmp(keys[x], keys[y]);
    return ascending ? c < 0 : c > 0;
  });
  std::vector<TSlideRec> rows;
  std::vector<char> sel;
  for (size_t i : order) {
    rows.push_back(std::move(rows_[i]));
    sel.push_back(sel_[i]);
  }
  rows_ = std::move(rows);
  sel_ = std::move(sel);
}

// ---------------------------------------------------------------- TMRUList

namespace {
const QString kMRUSection = QStringLiteral("MRU Items");
}

TMRUList::TMRUList(const QString& keyPath) : key_(keyPath) {}

void TMRUList::Add(const QString& given) {
  if (given.isEmpty()) return;
  const QString path = AbsoluteFilePath(given);
  items_.removeAll(path);
  items_.prepend(path);
  while (items_.size() > kMaxItems) items_.removeLast();
  Save();
}

void TMRUList::Remove(const QString& path) {
  items_.removeAll(path);
  Save();
}

void TMRUList::Clear() {
  items_.clear();
  Save();
}

void TMRUList::RemoveObsolete() {
  QStringList keep;
  for (const QString& p : items_)
    if (QFileInfo(p).isFile()) keep << p;
  items_ = keep;
  Save();
}

void TMRUList::Load() {
  TRegSettings reg(key_);
  const int n = BoundCount(reg.ReadInteger(kMRUSection, QStringLiteral("Count"), 0), kMaxItems);
  items_.clear();
  for (int i = 1; i <= n; ++i) {
    const QString p = reg.ReadString(kMRUSection, QString::number(i), QString());
    if (!p.isEmpty() && !items_.contains(p)) items_ << p;
  }
}

void TMRUList::Save() const {
  TRegSettings reg(key_);
  if (reg.FilePath().isEmpty()) return;
  reg.Ini().EraseSection(kMRUSection);
  reg.Ini().WriteInteger(kMRUSection, QStringLiteral("Count"), int(items_.size()));
  for (int i = 0; i < items_.size(); ++i) reg.Ini().WriteString(kMRUSection, QString::number(i + 1), items_[i]);
  MakeFolderPath(QFileInfo(reg.FilePath()).path());
  reg.Ini().UpdateFile();
}

// ---------------------------------------------------------------- TMovraProject

TMovraProject::TMovraProject() {
  zlb.CompressionLevel = fcMaximum;
  zlb.CaseSensitiveNames = true;  // a.jpg and A.jpg are two slides' files
  // A save that had to leave a slide file out is a failed save: the project
  // file the user keeps would silently lack that slide.
  zlb.RequireEveryFile = true;
  zlb.OnErrorLogged = [this](const QString& msg) { zlbErrorLogged(msg); };
}

TMovraProject::~TMovraProject() = default;

void TMovraProject::zlbErrorLogged(const QString& msg) {
  if (gathered_) {
    gathered_->Add(msg);
    return;
  }
  ShowMessage(QStringLiteral("ERROR\n\r") + msg);
}

void TMovraProject::TLoggedErrors::Add(const QString& msg) {
  if (first.size() < kKept) first.append(msg);
  if (total < std::numeric_limits<int>::max()) ++total;
}

QString TMovraProject::GatheredErrorText(const QStringList& errors, int total) {
  constexpr int kShown = TLoggedErrors::kKept;
  const qint64 all = std::max<qint64>(total, errors.size());
  QString text = QStringLiteral("ERROR\n\r") + errors.mid(0, kShown).join(u'\n');
  if (all > kShown) text += QStringLiteral("\n\r(%1 errors in all; the first %2 are shown)").arg(all).arg(kShown);
  return text;
}

TMovraProject::TGatheredErrors::TGatheredErrors(TMovraProject& p) : p_(p), outer_(p.gathered_) { p.gathered_ = &errors_; }

TMovraProject::TGatheredErrors::~TGatheredErrors() {
  p_.gathered_ = outer_;
  Show();
}

void TMovraProject::TGatheredErrors::Show() {
  if (errors_.total == 0) return;
  const QString text = GatheredErrorText(errors_.first, errors_.total);
  errors_ = TLoggedErrors{};
  if (outer_)
    outer_->Add(text);
  else
    ShowMessage(text);
}

QString TMovraProject::GetTempDir() { return TempDir(); }

bool TMovraProject::DeleteDirectoryTree(const QString& path) {
  if (path.isEmpty()) return false;
  return DeleteTree(path);
}

bool TMovraProject::makeSessionDir() {
  SessionDir.clear();
  WorkingDir.clear();
  scratchError_.clear();
  const QString temp = GetTempDir();
  if (temp.isEmpty()) {
    scratchError_ = QStringLiteral("no temporary folder is set");
    return false;
  }
  int err = 0;
  bool madeTemp = false;
  uint32_t tick = TickCount();
  for (int attempt = 0; attempt < 1000; ++attempt, ++tick) {
    const QString dir = temp + QString::number(tick) + u'/';
    if (MakeRecordedFolder(dir)) {
      SessionDir = dir;
      WorkingDir = SessionDir;
      SetFolderToRemoveOnSignal(SessionDir);
      return true;
    }
    err = errno;
    // A temporary folder that is not there yet is made, with its parents.
    if (err == ENOENT && !madeTemp) {
      madeTemp = true;
      if (MakeFolderPath(temp)) continue;
    }
    if (err != EEXIST) break;  // not writable, full, below a file: no other name helps
  }
  if (err == EEXIST) {
    // Every tick-named folder is taken: a private folder of another name,
    // never one that this run did not make itself.
    if (const auto dir = MakeRecordedTempFolder(temp, QStringLiteral("mq"))) {
      SessionDir = *dir;
      WorkingDir = SessionDir;
      SetFolderToRemoveOnSignal(SessionDir);
      return true;
    }
    err = errno;
  }
  scratchError_ = QStringLiteral("%1: %2").arg(temp, SystemErrorText(err));
  return false;
}

QString TMovraProject::ScratchRefusal(const QString& what) const {
  return QStringLiteral("%1: the program cannot make its scratch folder in %2, so it adds no slides and opens no "
                        "project. Free some space or make the temporary folder writable (or set TMPDIR to one that "
                        "is), then try again.")
      .arg(what, scratchError_.isEmpty() ? QStringLiteral("the temporary folder") : scratchError_);
}

bool TMovraProject::RequireScratch(const QString& what, QString* refusal) {
  // Made now when it could not be made before (space freed since).
  if (!SessionDir.isEmpty() && !WorkingDir.isEmpty()) return true;
  if (SessionDir.isEmpty() && makeSessionDir()) return true;
  if (SessionDir.isEmpty()) WorkingDir.clear();  // never a folder relative to the current one
  const QString text = ScratchRefusal(what);
  if (refusal)
    *refusal = text;
  else
    ShowErrorBox(text);
  return false;
}

void TMovraProject::Start(const QStringList& args) {
  ScratchArchiveFile = GetTempDir() + QStringLiteral("temp.cab");
  PlayerStubFile = ProgramDir() + QStringLiteral("stub.bin");
  // What a killed run left below the temporary folder and beside its projects.
  SweepStaleTemporaries();
  makeSessionDir();
  MRU.Load();
  if (!args.isEmpty() && !args.first().isEmpty()) {
    // Without a scratch folder the load says so itself.
    if (!LoadProject(args.first())) newProject(false);
  } else {
    newProject(true);
  }
}

void TMovraProject::DeleteScratchTree() {
  if (SessionDir.isEmpty()) return;
  // Links are removed, never followed.
  DeleteDirectoryTree(SessionDir);
  QString bare = SessionDir;
  while (bare.endsWith(u'/')) bare.chop(1);
  if (!bare.isEmpty()) QDir().rmdir(bare);
  if (!QFileInfo::exists(bare) && !QFileInfo(bare).isSymLink()) ForgetTemporary(SessionDir);
}

void TMovraProject::ClearWorkingDirectory() {
  if (!WorkingDir.isEmpty()) {
    // Listed by the exact bytes, so a name that is not UTF-8 goes too.
    for (const QString& n : ListFolder(WorkingDir).value_or(QStringList()))
      if (const auto st = StatPath(WorkingDir + n, false); st && !st->isDir) RemovePath(WorkingDir + n);
    QString bare = WorkingDir;
    while (bare.endsWith(u'/')) bare.chop(1);
    if (!bare.isEmpty()) QDir().rmdir(bare);
  }
  WorkingDir = SessionDir;
  Caption = QStringLiteral("Movra Quindle");
  CaptionChanged();
}

void TMovraProject::New() { newProject(true); }

void TMovraProject::newProject(bool sayIfNoScratch) {
  ClearWorkingDirectory();
  DeleteScratchTree();
  if (!makeSessionDir() && sayIfNoScratch) ShowErrorBox(ScratchRefusal(QStringLiteral("No scratch folder")));
  ProjectFileName.clear();
  Slides.Clear();
  RowsChanged();
  SetModified(true);
  markSaved();
}

QString TMovraProject::SlidePath(const QString& fileName) const { return SlideFilePath(WorkingDir, fileName); }

QString TMovraProject::OptionsFile() const { return options::ProjectIniIn(WorkingDir); }

namespace {
// A project whose rows name files outside its working folder is reported and
// not opened, so no command ever reads or packs such a file; so is one of
// more slides than a show may hold.
bool RowsAreReadable(const QString& project, const std::vector<TSlideRec>& rows) {
  const QString tooMany = options::TooManySlidesText(qsizetype(rows.size()));
  if (!tooMany.isEmpty()) {
    ShowMessage(QStringLiteral("The project %1 was not opened: it %2.").arg(project, tooMany));
    return false;
  }
  // Rows that name no file of the working folder itself, each with its reason.
  QStringList bad;
  for (const TSlideRec& r : rows)
    if (!r.FileName.isEmpty() && !IsPlainFileName(r.FileName))
      bad << QStringLiteral("%1: %2").arg(r.FileName, PlainFileNameFault(r.FileName));
  if (bad.isEmpty()) return true;
  ShowMessage(ListMessage(
      QStringLiteral("The project %1 was not opened: its slide list has rows that name no file in its folder:")
          .arg(project),
      bad));
  return false;
}
}  // namespace

QString TMovraProject::WorkingFolderName(const QString& projectPath, uint32_t tick, int maxBytes) {
  const QString digits = QString::number(tick);
  QString name = BareName(projectPath);
  // The name part gives way to the tick count, whole characters at a time.
  while (!name.isEmpty() && (name + digits).toUtf8().size() > maxBytes) name.chop(name.back().isLowSurrogate() ? 2 : 1);
  return name + digits;
}

bool TMovraProject::ExtractProjectArchive(const QString& path) {
  if (!QFileInfo(path).isFile()) return true;
  // Never below the current folder.
  if (!RequireScratch(QStringLiteral("The project %1 was not opened").arg(path))) return false;
  TGatheredErrors gather(*this);
  // Check the container before anything of the open project is given up.
  try {
    zlb.OpenArchive(path);
  } catch (const EZLBError& e) {
    zlb.CloseArchive();
    zlbErrorLogged(e.text);
    return false;
  }
  QString dir;
  const long limit = ::pathconf(EncodeFileName(SessionDir.isEmpty() ? QStringLiteral(".") : SessionDir).constData(),
                                _PC_NAME_MAX);
  const int maxBytes = int(limit > 0 ? std::min<long>(limit, 255) : 255);
  uint32_t tick = TickCount();
  QString candidate;
  int err = 0;
  for (int attempt = 0; attempt < 1000 && dir.isEmpty(); ++attempt, ++tick) {
    candidate = SessionDir + WorkingFolderName(path, tick, maxBytes) + u'/';
    if (MakeExclusiveDir(candidate)) dir = candidate;
    else if ((err = errno) != EEXIST) break;  // no other name would help
  }
  if (dir.isEmpty()) {
    zlb.CloseArchive();
    zlbErrorLogged(QStringLiteral("Unable to create destination path (%1): %2").arg(candidate, SystemErrorText(err)));
    return false;
  }
  try {
    zlb.ExtractFiles(dir);
  } catch (const EZLBError& e) {
    zlb.CloseArchive();
    DeleteTree(dir);
    zlbErrorLogged(e.text);
    return false;
  }
  zlb.CloseArchive();
  // Far too many rows are refused from a look at the bytes, before any is read.
  const QString optionsFile = options::ProjectIniIn(dir);
  const QString tooMany = options::TooManySlidesText(options::RowKeysAtLeast(optionsFile));
  if (!tooMany.isEmpty()) {
    ShowMessage(QStringLiteral("The project %1 was not opened: it %2.").arg(path, tooMany));
    DeleteTree(dir);
    return false;
  }
  // The options and the rows in one pass, no entry made for each row value.
  auto ini = std::make_unique<TBigIniFile>();
  std::vector<TSlideRec> rows;
  options::ReadOptionsAndRows(optionsFile, *ini, rows);
  if (!RowsAreReadable(path, rows)) {
    DeleteTree(dir);
    return false;
  }
  ClearWorkingDirectory();
  WorkingDir = dir;
  extractedIni_ = std::move(ini);
  extractedRows_ = std::move(rows);
  return true;
}

void TMovraProject::readProjectIni() {
  // The file the open has just read for its checks, else the working folder's.
  // Rows only for what the file holds, whatever "Number" claims.
  std::unique_ptr<TBigIniFile> read = std::move(extractedIni_);
  std::vector<TSlideRec> rows = std::move(extractedRows_);
  extractedRows_.clear();
  if (!read) {
    read = std::make_unique<TBigIniFile>();
    options::ReadOptionsAndRows(OptionsFile(), *read, rows);
  }
  const TBigIniFile& ini = *read;
  CompressionChoice = std::clamp(ini.ReadInteger(options::kShow, QStringLiteral("Compression"), 2), 0, 3);
  CompileAsScreenSaver = ini.ReadBool(options::kShow, QStringLiteral("CompileSS"), false);
  CompileAsCDFrontEnd = ini.ReadBool(options::kShow, QStringLiteral("CompileVantel"), false);
  CompileAsFlash = ini.ReadBool(options::kShow, QStringLiteral("CompileFlash"), false);
  OptimizeFiles = ini.ReadBool(options::kShow, QStringLiteral("Optimize"), false);
  // What the save question compares the file with, from this reading of it.
  readOutline_.reset();
  if (const QFileInfo file(OptionsFile()); file.isFile() && file.isReadable())
    readOutline_ = options::SlideRowsOutlineOf(ini, rows, CompileAsScreenSaver, CompileAsCDFrontEnd);
  Slides.SetRows(std::move(rows));
}

bool TMovraProject::LoadProject(const QString& given) {
  // Made absolute before the current folder moves to the project's.
  // A name typed in other capitals ("TRIP.MQP") opens the project file that
  // is there ("trip.mqp") rather than a new, empty project beside it.
  const QString path = ExistingFilePathCI(given);
  // Without a working folder nothing is read or written: not even a new
  // project of that name, whose options would lie in the current folder.
  if (!RequireScratch(QStringLiteral("The project %1 was not opened").arg(path))) return false;
  SweepStaleTemporaries();
  if (!ExtractProjectArchive(path)) return false;
  Slides.Clear();
  ProjectFileName = path;
  Caption = BareName(path) + QStringLiteral(" - Movra Quindle");
  CaptionChanged();
  const QString folder = ExtractFilePath(path);
  if (!folder.isEmpty()) SetCurrentFolder(folder);
  readProjectIni();
  const QStringList renamed = distinctNamesInAnyCapitals();
  RowsChanged();
  SetModified(false);
  markSaved(readOutline_ ? &readOutline_ : nullptr);
  readOutline_.reset();
  if (!renamed.isEmpty()) {
    // The project as opened is no longer its file: a save writes the new names.
    SetModified(true);
    ShowMessage(ListMessage(QStringLiteral("The project %1 held slide files whose names differ only in capitals, "
                                           "which a show takes for one name. These were given names of their own:")
                                .arg(path),
                            renamed));
  }
  MRU.Add(path);
  return true;
}

QStringList TMovraProject::distinctNamesInAnyCapitals() {
  // The first row's name of a file keeps its name; another file whose name
  // differs from it only in capitals is renamed, with every row of it.
  // Rows whose names differ only in capitals are rare: without them the
  // folder is not read at all.
  {
    QHash<QString, QString> firstName;  // lower-cased -> the first row's name
    bool clash = false;
    for (const TSlideRec& r : Slides.Rows()) {
      if (r.FileName.isEmpty()) continue;
      const QString key = LowerAscii(r.FileName);
      const auto it = firstName.constFind(key);
      if (it == firstName.constEnd()) {
        firstName.insert(key, r.FileName);
      } else if (*it != r.FileName) {
        clash = true;
        break;
      }
    }
    if (!clash) return {};
  }
  const QStringList onDisk = ListFolder(WorkingDir).value_or(QStringList());
  const QSet<QString> exact(onDisk.begin(), onDisk.end());
  QSet<QString> taken;
  for (const QString& n : onDisk) taken.insert(LowerAscii(n));
  QHash<QString, QString> owner;    // lower-cased -> the name that keeps it
  QHash<QString, QString> renamed;  // old name -> new name
  QStringList told;
  std::vector<TSlideRec> rows = Slides.Rows();
  bool changed = false;
  for (TSlideRec& r : rows) {
    if (r.FileName.isEmpty() || !exact.contains(r.FileName)) continue;
    if (const auto it = renamed.constFind(r.FileName); it != renamed.constEnd()) {
      r.FileName = *it;
      changed = true;
      continue;
    }
    const QString key = LowerAscii(r.FileName);
    const auto own = owner.constFind(key);
    if (own == owner.constEnd()) {
      owner.insert(key, r.FileName);
      continue;
    }
    if (*own == r.FileName) continue;
    const QString fresh = FreeName(r.FileName, [&](const QString& n) { return taken.contains(LowerAscii(n)); });
    if (!RenameEntry(WorkingDir + r.FileName, WorkingDir + fresh, RENAME_NOREPLACE)) continue;  // kept as it was
    taken.insert(LowerAscii(fresh));
    told << QStringLiteral("%1 -> %2").arg(r.FileName, fresh);
    renamed.insert(r.FileName, fresh);
    r.FileName = fresh;
    changed = true;
  }
  if (changed) Slides.SetRows(std::move(rows));
  // A section of the renamed file's own (in its own capitals) goes with it.
  QList<QPair<QString, QString>> moved;
  for (auto it = renamed.constBegin(); it != renamed.constEnd(); ++it) moved.append({it.key(), it.value()});
  QString why;
  if (!options::GiveRenamedFilesTheirSections(OptionsFile(), moved, &why))
    told << QStringLiteral("%1: the hot regions of the renamed files stay where they were: %2").arg(OptionsFile(), why);
  return told;
}

QStringList TMovraProject::ProjectFileList() const {
  QStringList list;
  QSet<QString> listed;
  auto add = [&](const QString& p) {
    if (p.isEmpty() || listed.contains(p) || !IsFileAt(p)) return;
    listed.insert(p);
    list << p;
  };
  // The working folder is read once for every row's name.
  const TFolderIndex folder(WorkingDir);
  for (const TSlideRec& r : Slides.Rows()) add(SlideFilePath(folder, r.FileName));
  if (!WorkingDir.isEmpty()) {
    add(folder.Find(QStringLiteral("HTMLExport.ini")));
    add(folder.Find(options::kProjectIni));
  }
  QCollator coll;
  coll.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(list.begin(), list.end(), [&](const QString& a, const QString& b) {
    const int c = coll.compare(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  return list;
}

bool TMovraProject::WriteProjectArchive(const QString& target, QString* error) {
  zlb.CompressionLevel = fcMaximum;
  TGatheredErrors gather(*this);
  const bool ok = WriteContainerFile(zlb, ProjectFileList(), target, error);
  gather.Show();
  return ok;
}

bool TMovraProject::Save() {
  if (ProjectFileName.isEmpty()) return true;
  if (Slides.IsEmpty()) {
    ShowMessage(QStringLiteral("Nothing To Save"));
    SetModified(false);
    markSaved();
    return true;
  }
  QString error;
  // Never a file the program would refuse to open.
  const QString tooMany = options::TooManySlidesText(Slides.Count());
  if (!tooMany.isEmpty()) {
    ShowErrorBox(QStringLiteral("The project could not be saved to %1: it %2.").arg(ProjectFileName, tooMany));
    return false;
  }
  const QString optionsFile = OptionsFile();
  const auto text = options::SlideRowsFileText(optionsFile, Slides.Rows(), CompileAsScreenSaver, CompileAsCDFrontEnd);
  if (!text) error = QStringLiteral("Cannot read file \"%1\"").arg(optionsFile);
  if (!text || !WriteFileAtomic(optionsFile, *text, &error) || !WriteProjectArchive(ProjectFileName, &error)) {
    ShowErrorBox(QStringLiteral("The project could not be saved to %1:\n%2").arg(ProjectFileName, error));
    return false;
  }
  SetModified(false);
  markSaved();
  return true;
}

bool TMovraProject::SaveAs(const QString& chosen) {
  if (chosen.isEmpty()) return false;
  QString path = AbsoluteFilePath(chosen);
  if (ExtractFileExt(path).isEmpty()) path += QStringLiteral(".mqp");
  const QString oldName = ProjectFileName;
  const QString oldCaption = Caption;
  ProjectFileName = path;
  Caption = BareName(path) + QStringLiteral(" - Movra Quindle");
  CaptionChanged();
  if (!Save()) {
    // The project still is what it was: its old file (or none) is its copy.
    ProjectFileName = oldName;
    Caption = oldCaption;
    CaptionChanged();
    return false;
  }
  MRU.Add(path);
  return true;
}

QString TMovraProject::AskSaveAsPath() {
  return Dialogs().SaveFile(nullptr, QStringLiteral("Save As"), QString(), QStringLiteral("Project Files (*.mqp)"),
                            QStringLiteral("mqp"));
}

bool TMovraProject::SaveAsAsked() {
  const QString path = AskSaveAsPath();
  if (path.isEmpty()) return false;
  return SaveAs(path);
}

bool TMovraProject::SaveOrSaveAs() { return ProjectFileName.isEmpty() ? SaveAsAsked() : Save(); }

namespace {
TMovraProject::TFileStamp StampOf(const QString& path) {
  TMovraProject::TFileStamp t;
  struct stat st {};
  if (::stat(EncodeFileName(path).constData(), &st) != 0) return t;
  t.size = qint64(st.st_size);
  t.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  t.device = quint64(st.st_dev);
  t.inode = quint64(st.st_ino);
  return t;
}

// An options text with its sections in the order of their names (in any
// capitals), each without the blank lines that end it: the keys of each
// section keep their order. Sections are found by name, so two texts that
// differ only in where their sections lie hold the same options (the compile
// writes the rows in its own layout, a project written elsewhere has
// another).
QByteArray SectionsInNameOrder(const QByteArray& text) {
  struct Block {
    QByteArray name;
    qsizetype begin, end;
  };
  std::vector<Block> blocks;
  qsizetype pos = 0;
  while (pos < text.size()) {
    qsizetype eol = text.indexOf('\n', pos);
    if (eol < 0) eol = text.size();
    // The line that stands for the rows (see options::SlideRowsFileOutline)
    // is a block of its own: where the rows lie is the layout's, not a change.
    if (text[pos] == '[' || text[pos] == '\x01' || blocks.empty()) {
      QByteArray name;
      if (text[pos] == '\x01') {
        name = text.mid(pos, eol - pos);
      } else if (text[pos] == '[') {
        const qsizetype close = text.indexOf(']', pos);
        name = LowerAscii(QString::fromUtf8(text.mid(pos + 1, (close < 0 || close > eol ? eol : close) - pos - 1)))
                   .toUtf8();
      }
      blocks.push_back({name, pos, pos});
    }
    if (eol > pos && !(eol - pos == 1 && text[pos] == '\r')) blocks.back().end = eol + 1;  // not a blank line
    pos = eol + 1;
  }
  std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.name < b.name; });
  QByteArray out;
  out.reserve(text.size());
  for (const Block& b : blocks) {
    out += text.mid(b.begin, std::min(b.end, text.size()) - b.begin);
    if (!out.endsWith('\n')) out += '\n';
  }
  return out;
}

// A digest of the rows: each field's length and its characters, in order.
QByteArray RowsDigest(const std::vector<TSlideRec>& rows) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::vector<char> buffer;
  buffer.reserve(1 << 16);
  auto put = [&](const void* data, size_t size) {
    if (buffer.size() + size > buffer.capacity()) {
      hash.addData(QByteArrayView(buffer.data(), qsizetype(buffer.size())));
      buffer.clear();
      if (size > buffer.capacity()) {
        hash.addData(QByteArrayView(static_cast<const char*>(data), qsizetype(size)));
        return;
      }
    }
    buffer.insert(buffer.end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
  };
  auto field = [&](const QString& f) {
    const qint64 size = f.size();
    put(&size, sizeof size);
    put(f.constData(), size_t(size) * sizeof(QChar));
  };
  const qint64 count = qint64(rows.size());
  put(&count, sizeof count);
  for (const TSlideRec& r : rows) {
    field(r.FileName);
    for (const QString& f : r.Fields) field(f);
  }
  hash.addData(QByteArrayView(buffer.data(), qsizetype(buffer.size())));
  return hash.result();
}
}  // namespace

TMovraProject::TSaveState TMovraProject::CurrentSaveState(const std::optional<QByteArray>* options) const {
  TSaveState s;
  s.rows = RowsDigest(Slides.Rows());
  s.compileAsScreenSaver = CompileAsScreenSaver;
  s.compileAsCDFrontEnd = CompileAsCDFrontEnd;
  if (WorkingDir.isEmpty()) return s;
  // The files a save packs (ProjectFileList), each once, without its sort.
  // The folder is read into an index only for many rows: a project of few
  // rows in a folder of many files looks its few names up.
  std::optional<TFolderIndex> index;
  if (Slides.Count() > 64) index.emplace(WorkingDir);
  auto find = [&](const QString& name) {
    if (index) return index->Find(name);
    return PathExists(WorkingDir + name) && IsFileAt(WorkingDir + name) ? WorkingDir + name : FindFileCI(WorkingDir, name);
  };
  QSet<QString> seen;
  auto add = [&](const QString& p) {
    if (p.isEmpty() || seen.contains(p)) return;
    seen.insert(p);
    s.files.emplace_back(p, StampOf(p));
  };
  const QString optionsFile = find(options::kProjectIni);
  seen.insert(optionsFile);
  QSet<QString> names;  // a name many rows share is looked up once
  for (const TSlideRec& r : Slides.Rows()) {
    if (names.contains(r.FileName)) continue;
    names.insert(r.FileName);
    add(index ? SlideFilePath(*index, r.FileName) : SlideFilePath(WorkingDir, r.FileName));
  }
  add(find(QStringLiteral("HTMLExport.ini")));
  std::optional<QByteArray> outline;
  if (options)
    outline = *options;
  else if (!optionsFile.isEmpty())
    outline = options::SlideRowsFileOutline(optionsFile, Slides.Rows(), s.compileAsScreenSaver, s.compileAsCDFrontEnd);
  if (outline) s.options = SectionsInNameOrder(*outline);
  return s;
}

void TMovraProject::markSaved(const std::optional<QByteArray>* options) { saved_ = CurrentSaveState(options); }

bool TMovraProject::HasUnsavedWork() const {
  if (ProjectFileName.isEmpty()) return !Slides.IsEmpty();
  return Modified || !(CurrentSaveState() == saved_);
}

bool TMovraProject::QuerySaveChanges() {
  if (!HasUnsavedWork()) return true;
  const MsgResult r = MessageDlg(QStringLiteral("Do you wish to save the current file before exiting?"),
                                 MsgType::Confirmation, mbYesNoCancel);
  if (r == MsgResult::No) return true;
  if (r == MsgResult::Yes) return SaveOrSaveAs();
  return false;  // Cancel, or the box closed without an answer
}

void TMovraProject::Shutdown() { DeleteScratchTree(); }

// ---------------------------------------------------------------- commands

namespace {
// True when both files hold the same bytes.
bool SameBytes(const QString& a, const QString& b) {
  QFile fa, fb;
  if (!OpenFile(fa, a, QIODevice::ReadOnly) || !OpenFile(fb, b, QIODevice::ReadOnly) || fa.size() != fb.size())
    return false;
  while (!fa.atEnd()) {
    const QByteArray x = fa.read(1 << 20);
    if (x.isEmpty() || x != fb.read(x.size())) return false;
  }
  return fb.atEnd();
}

// Whether a row names name in other capitals.
bool RowInOtherCapitals(const std::vector<TSlideRec>& rows, const QString& name) {
  for (const TSlideRec& r : rows)
    if (r.FileName.size() == name.size() && r.FileName != name && SameTextAscii(r.FileName, name)) return true;
  return false;
}
}  // namespace

QString PictureSizeWarning(const QString& path) {
  if (!ExtensionListed(path, QString::fromLatin1(kViewerExtensions))) return QString();
  // Only the header is read: the size the readers will judge.
  QFile file;
  if (!OpenFile(file, path, QIODevice::ReadOnly)) return QString();
  QImageReader reader(&file, ExtractFileExt(path).mid(1).toLatin1());
  const QSize size = reader.size();
  if (!size.isValid()) return QString();
  QString why;
  if (PictureFitsAllocationLimit(size.width(), size.height(), 0, &why)) return QString();
  return QStringLiteral("%1: %2, so no show can display it").arg(DisplayFileName(path), why);
}

bool TMovraProject::AddFile(const QString& path, QString* refusal, QString* warning) {
  if (path.isEmpty()) return false;
  auto tell = [&](const QString& text) {
    if (refusal)
      *refusal = text;
    else
      ShowErrorBox(text);
    return false;
  };
  auto refuse = [&](const QString& why) {
    return tell(QStringLiteral("%1 was not added: %2").arg(DisplayFileName(path), why));
  };
  // Through the name's exact bytes (platform/BytePath): a name that is not
  // UTF-8 is the user's as much as any other.
  const std::optional<TPathStat> source = StatPath(path);
  // The file's own name: on Linux a "\" is one of its characters.
  const QString name = path.mid(path.lastIndexOf(u'/') + 1);
  if (!Slides.HasRoomFor(1))
    return refuse(QStringLiteral("the project holds %1 slides, the most a show may hold").arg(options::kMaxSlides));
  if (!source)
    // A name the file dialog decoded lossily names no file.
    return refuse(path.contains(QChar::ReplacementCharacter)
                      ? QStringLiteral("its name is not valid UTF-8 and reached the program changed; add its folder "
                                       "with Add Directory")
                      : QStringLiteral("there is no such file"));
  if (!source->isFile) return refuse(QStringLiteral("it is not a file"));
  if (name.contains(u'\\'))
    return refuse(QStringLiteral("its name holds a \"\\\", which a show reads as a folder separator"));
  if (HasControlCharacter(name)) return refuse(QStringLiteral("its name holds a control character"));
  if (!IsPlainFileName(name)) return refuse(QStringLiteral("it has no file name a slide can take"));
  if (!ExtensionListed(name, QString::fromLatin1(kAddableExtensions))) {
    const QString ext = ExtractFileExt(name);
    return refuse(ext.isEmpty() ? QStringLiteral("its name has no extension, so it names no kind of slide")
                                : QStringLiteral("files of the kind \"%1\" cannot be slides").arg(ext));
  }
  if (source->size > kMaxSlideFileSize) {
    // The project file could never hold it: every save would lose it.
    return refuse(QStringLiteral("a project can hold files of at most 2 GiB, and this file has %1 bytes.")
                      .arg(source->size));
  }
  QString why;
  if (!RequireScratch(QStringLiteral("%1 was not added").arg(path), &why)) return tell(why);
  QString rowName = name;
  QString dest = WorkingDir + rowName;
  bool copy = !SameFile(path, dest);
  // A slide's file of that name in any capitals: the show looks its files
  // and their sections (the hot regions among them) up without regard to case.
  const QString existing = copy ? FindFileCI(WorkingDir, name) : QString();
  const std::optional<TPathStat> di = existing.isEmpty() ? std::nullopt : StatPath(existing, false);
  const QString existingName = BareName(existing);
  // A row whose file is gone from the folder still names it: in other
  // capitals, the show would take this file for that row's, hot regions and all.
  if (copy && existing.isEmpty() && RowInOtherCapitals(Slides.Rows(), name)) {
    QSet<QString> taken;
    for (const QString& n : ListFolder(WorkingDir).value_or(QStringList())) taken.insert(LowerAscii(n));
    for (const TSlideRec& r : Slides.Rows()) taken.insert(LowerAscii(r.FileName));
    rowName = FreeName(name, [&](const QString& n) { return taken.contains(LowerAscii(n)); });
    dest = WorkingDir + rowName;
  } else if (!existing.isEmpty() && !SameFile(path, existing)) {
    if (di && di->isFile && !di->isLink && SameBytes(path, existing)) {
      // The same picture again: the rows share the copy.
      rowName = existingName;
      dest = existing;
      copy = false;
    } else {
      // Another slide's file of that name stays as it is: this one gets a
      // name of its own, distinct in any capitals.
      QSet<QString> taken;
      for (const QString& n : ListFolder(WorkingDir).value_or(QStringList())) taken.insert(LowerAscii(n));
      rowName = FreeName(name, [&](const QString& n) { return taken.contains(LowerAscii(n)); });
      dest = WorkingDir + rowName;
    }
  } else if (!existing.isEmpty()) {
    rowName = existingName;  // the file itself, reached in other capitals
    copy = false;
  }
  if (copy && !CopyFileAtomic(path, dest, &why))
    return refuse(QStringLiteral("it could not be copied into the project: %1")
                      .arg(why.isEmpty() ? QStringLiteral("Unable to write file") : why));
  TSlideRec r;
  r.FileName = rowName;
  Slides.Append(r);
  RowsChanged();
  SetModified(true);
  // Taken, but the show will not display it: said at once.
  if (const QString big = PictureSizeWarning(path); !big.isEmpty()) {
    if (warning)
      *warning = big;
    else
      ShowMessage(big);
  }
  return true;
}

TOpenKind TMovraProject::OpenKindFor(const QString& fileName) {
  const QString ext = LowerAscii(ExtractFileExt(fileName));
  if (ext == QStringLiteral(".qsa")) return TOpenKind::ScriptEditor;
  if (ExtensionListed(fileName, QString::fromLatin1(kViewerExtensions))) return TOpenKind::ImageViewer;
  if (ext == QStringLiteral(".qlx")) return TOpenKind::ImageLibrary;
  return TOpenKind::Shell;
}

bool TMovraProject::RenameSlide(int row, const QString& newName, QString* refusal) {
  if (row < 0 || row >= Slides.Count()) return false;
  const QString oldName = Slides.Row(row).FileName;
  if (newName.isEmpty() || newName == oldName) return false;  // nothing to do
  auto refuse = [&](const QString& why) {
    const QString text = QStringLiteral("%1 was not renamed to %2: %3").arg(oldName, newName, why);
    if (refusal)
      *refusal = text;
    else
      ShowErrorBox(text);
    return false;
  };
  if (newName.contains(u'\\'))
    return refuse(QStringLiteral("the name holds a \"\\\", which a show reads as a folder separator"));
  if (HasControlCharacter(newName)) return refuse(QStringLiteral("the name holds a control character"));
  if (!IsPlainFileName(newName)) return refuse(QStringLiteral("the name is no plain file name"));
  if (options::SlideSection(newName).isEmpty())
    return refuse(QStringLiteral("the show options use that name for a section of their own"));
  for (const QString& own : {options::kProjectIni, QStringLiteral("HTMLExport.ini")})
    if (SameTextAscii(newName, own)) return refuse(QStringLiteral("the project keeps its own %1 under that name").arg(own));
  // The file as the working folder holds it, found in any capitals.
  const QString from = SlidePath(oldName);
  if (from.isEmpty() || !IsFileAt(from)) return refuse(QStringLiteral("its file is not in the project"));
  const QString to = WorkingDir + newName;
  // Never another slide's file, nor a name that differs from one only in
  // capitals: a show finds its files without regard to case.
  const QString other = FindFileCI(WorkingDir, newName);
  if ((PathExists(to) && !SameFile(from, to)) || (!other.isEmpty() && !SameFile(from, other)))
    return refuse(QStringLiteral("the project holds %1 already").arg(other.isEmpty() ? to : other));
  // Nor the name of a row whose file is gone, in any capitals: the show
  // would take this file for that row's.
  if (other.isEmpty() && !SameTextAscii(newName, oldName))
    for (const TSlideRec& r : Slides.Rows())
      if (SameTextAscii(r.FileName, newName))
        return refuse(QStringLiteral("a slide of the project is named %1 already").arg(r.FileName));
  // Every row of that file: another row would be left naming no file.
  std::vector<int> rows;
  for (int i = 0; i < Slides.Count(); ++i)
    if (i == row || Slides.Row(i).FileName == oldName || SlidePath(Slides.Row(i).FileName) == from) rows.push_back(i);
  // The hot regions are stored under the file's name: they go with it.
  TBigIniFile ini(OptionsFile());
  options::MoveSlideSection(ini, oldName, newName);
  const bool moves = BareName(from) != newName;
  if (moves) {
    // Never over another file: only the same file may already hold the name.
    if (!RenameEntry(from, to, SameFile(from, to) ? 0 : RENAME_NOREPLACE)) return refuse(SystemErrorText(errno));
  }
  QString why;
  if (ini.Modified() && !ini.UpdateFile(&why)) {
    if (moves) RenameEntry(to, from, RENAME_NOREPLACE);  // the regions stay with the old name: so does the file
    return refuse(QStringLiteral("its regions could not be moved in %1: %2").arg(ini.FileName(), why));
  }
  for (int i : rows) {
    TSlideRec r = Slides.Row(i);
    r.FileName = newName;
    Slides.SetRow(i, r);
  }
  RowsChanged();
  SetModified(true);
  return true;
}

void TMovraProject::RemoveFieldOfSelected(const QString& caption) {
  if (const TFieldCommand* cmd = RemoveCommandFor(caption)) {
    for (int i : Slides.SelectedRows()) {
      TSlideRec r = Slides.Row(i);
      for (int f = cmd->firstField; f <= cmd->lastField; ++f) r.Fields[size_t(f)].clear();
      Slides.SetRow(i, r);
    }
    RowsChanged();
  }
  SetModified(true);
}

void TMovraProject::SetFieldOfSelected(const QString& caption, const QString& value) {
  if (const TFieldCommand* cmd = ChangeCommandFor(caption)) {
    for (int i : Slides.SelectedRows()) {
      TSlideRec r = Slides.Row(i);
      r.Fields[size_t(cmd->firstField)] = value;
      Slides.SetRow(i, r);
    }
    RowsChanged();
  }
}

bool TMovraProject::DeleteSelected() {
  if (Slides.SelectedRows().empty()) return false;
  Slides.DeleteSelected();
  RowsChanged();
  SetModified(true);
  return true;
}

bool TMovraProject::CheckFiles() {
  if (ProjectFileName.isEmpty()) return false;
  const TFolderIndex folder(WorkingDir);
  for (int i = 0; i < Slides.Count(); ++i) {
    TSlideRec r = Slides.Row(i);
    const QString p = SlideFilePath(folder, r.FileName);
    if (p.isEmpty() || !PathExists(p)) {
      r.FileName.clear();
      Slides.SetRow(i, r);
    }
  }
  RowsChanged();
  StatusText = QStringLiteral("Missing Files Removed");
  SetModified(true);
  return true;
}

}  // namespace mq
