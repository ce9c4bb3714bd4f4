#include "platform/BytePath.h"
#include "shell/importer/ForeignShow.h"

#include "platform/DistinctNames.h"
#include "platform/FileOps.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "shell/MovraProject.h"
#include "showoptions/ShowOptions.h"
#include "container/ZLIBArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <vector>

namespace mq {

namespace {

const QString kSrcOptions = QStringLiteral("Options");
const QString kSrcHeader = QStringLiteral("Header");
const QString kSrcFiles = QStringLiteral("Files");

// The file name of an entry without folder and without extension.
QString CaptionOf(const QString& entry) { return ChangeFileExt(BareName(entry), QString()); }

bool Fail(QString* error, const QString& why) {
  if (error) *error = why;
  return false;
}

// The value of a converted row in a row section, for the row's file entry.
QString RowValue(const QString& section, const QString& file) {
  if (section == QLatin1String("F")) return file;
  if (section == QLatin1String("C")) return CaptionOf(file);
  if (section == QLatin1String("I")) return QStringLiteral("10");
  if (section == QLatin1String("Stretch") || section == QLatin1String("Center")) return QStringLiteral("No");
  return QString();
}

// The row sections a converted show sets ("Ignore" is left unset).
QStringList ConvertedRowSections() {
  QStringList out = options::RowSections();
  out.removeAll(QStringLiteral("Ignore"));
  return out;
}

// The options and header of a converted show, without its rows; n receives
// the row bound ("Number", cut to the most rows a show gets).
TBigIniFile ConvertOptions(const TBigIniFile& src, int* n) {
  TBigIniFile out;
  const QString& o = options::kShow;
  for (const char* key : {"Caption", "BookTitle", "BookAuthor", "CopyrightOwner", "OwnerWebSite", "BGColor",
                          "FormStyle", "Font"})
    out.WriteString(o, QLatin1String(key), src.ReadString(kSrcOptions, QLatin1String(key), QString()));
  for (const char* key : {"StretchToWindowSize", "HideTools", "CenterInWindow"})
    out.WriteBool(o, QLatin1String(key), src.ReadBool(kSrcOptions, QLatin1String(key), false));
  out.WriteBool(o, QStringLiteral("ScreenCenter"), false);
  out.WriteBool(o, QStringLiteral("AutoRun"), true);
  out.WriteInteger(o, QStringLiteral("Compression"), 2);
  out.WriteInteger(o, QStringLiteral("Transition"),
                   src.ReadInteger(kSrcOptions, QStringLiteral("Transition"), options::kTransitionRandom));
  const int number = src.ReadInteger(kSrcHeader, options::kNumber, 0);
  // A count beyond any real show is cut, so it cannot size an endless loop.
  *n = number < 0 ? number : BoundCount(number, kMaxForeignRows - 1);
  out.WriteInteger(options::kHeader, options::kNumber, *n);
  out.WriteInteger(o, QStringLiteral("FormWidth"), src.ReadInteger(kSrcOptions, QStringLiteral("FormWidth"), 800));
  out.WriteInteger(o, QStringLiteral("FormHeight"), src.ReadInteger(kSrcOptions, QStringLiteral("FormHeight"), 600));
  out.WriteInteger(o, QStringLiteral("FormTop"), 0);
  out.WriteInteger(o, QStringLiteral("FormLeft"), 0);
  return out;
}

// The entries in row order, the first of two of one row kept.
std::vector<std::pair<int, QString>> FirstOfEachRow(std::vector<std::pair<int, QString>> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  rows.erase(std::unique(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
             rows.end());
  return rows;
}

// A row for each file entry the source really holds (keys 0 .. n), whatever
// Number says, in row order, with its entry.
std::vector<std::pair<int, QString>> ForeignRows(const TBigIniFile& src, int n) {
  std::vector<std::pair<int, QString>> rows;
  if (n < 0) return rows;
  for (const auto& [key, value] : src.ReadSectionValues(kSrcFiles)) {
    const int i = options::RowOfKey(key);
    if (i >= 0 && i <= n) rows.push_back({i, value});
  }
  return FirstOfEachRow(std::move(rows));
}

// The source's options, and its file entries read straight from their lines:
// the same as ForeignRows of the whole file read, without an entry made for each.
TBigIniFile ReadForeignShow(const QString& source, int* n, std::vector<std::pair<int, QString>>* rows) {
  TBigIniFile src;
  std::vector<std::pair<int, QString>> all;
  options::ReadIniWithRowSections(source, src, {kSrcFiles}, [&](int, int row, const QString& value) {
    if (row >= 0 && row < kMaxForeignRows) all.push_back({row, value});
  });
  TBigIniFile out = ConvertOptions(src, n);
  if (*n >= 0) {
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& r) { return r.first > *n; }), all.end());
    *rows = FirstOfEachRow(std::move(all));
  }
  return out;
}

}  // namespace

namespace {

// The real path of a folder ("" when it does not exist).
QString RealFolder(const QString& dir) {
  return QFileInfo(dir.isEmpty() ? QStringLiteral(".") : dir).canonicalFilePath();
}

// The real paths of folders, each resolved once however many entries lie in it.
class TRealFolders {
 public:
  QString Of(const QString& dir) {
    const auto it = real_.constFind(dir);
    if (it != real_.constEnd()) return *it;
    return *real_.insert(dir, RealFolder(dir));
  }
  // The real path of a file that is no link: its folder's, and its own name.
  QString OfFile(const QString& path) {
    const QString folder = Of(ExtractFilePath(path));
    return folder.isEmpty() ? QString() : IncludeTrailingSlash(folder) + BareName(path);
  }

 private:
  QHash<QString, QString> real_;
};

bool Inside(const QString& realPath, const QString& realFolder) {
  return !realFolder.isEmpty() && PathBelow(realPath, realFolder) && realPath != realFolder;
}

// A relative name whose ".." parts climb above its start ("../x", "a/../../x").
bool ClimbsOut(const QString& relative) {
  int depth = 0;
  for (const QString& part : QString(relative).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      if (--depth < 0) return true;
    } else {
      ++depth;
    }
  }
  return false;
}

// The verdict on a path that exists (lstat succeeded): a link counts by the
// file it leads to, which must lie inside the show's folder; anything else
// must be a regular file.
TForeignEntry Judge(const QString& path, const struct stat& lst, const QString& realShowDir, TRealFolders& folders,
                    QString* file, QString* real) {
  if (S_ISLNK(lst.st_mode)) {
    const QString target = QFileInfo(path).canonicalFilePath();  // every link on the way resolved
    struct stat st {};
    if (target.isEmpty() || ::stat(EncodeFileName(target).constData(), &st) != 0) return TForeignEntry::NotRegular;
    if (!Inside(target, realShowDir)) return TForeignEntry::LinkOutside;
    if (!S_ISREG(st.st_mode)) return TForeignEntry::NotRegular;
    if (!ExtensionListed(BareName(target), QString::fromLatin1(kAddableExtensions))) return TForeignEntry::NotAddable;
    if (file) *file = target;
    if (real) *real = target;
    return TForeignEntry::Taken;
  }
  if (!S_ISREG(lst.st_mode)) return TForeignEntry::NotRegular;
  if (file) *file = path;
  if (real) *real = folders.OfFile(path);
  return TForeignEntry::Taken;
}

}  // namespace

namespace {

// real receives the real path of the file taken, for telling files apart.
TForeignEntry CheckEntry(const QString& entry, const QString& sourceDir, const TFolderIndex* folder,
                         TRealFolders& folders, QString* file, QString* real = nullptr) {
  if (file) file->clear();
  if (real) real->clear();
  if (entry.isEmpty()) return TForeignEntry::Empty;
  const QString name = BareName(entry);
  if (!IsPlainFileName(name)) return TForeignEntry::NoFileName;
  if (!ExtensionListed(name, QString::fromLatin1(kAddableExtensions))) return TForeignEntry::NotAddable;
  const QString realShowDir = folders.Of(sourceDir);
  struct stat lst {};
  auto exists = [&](const QString& p) { return !p.isEmpty() && ::lstat(EncodeFileName(p).constData(), &lst) == 0; };
  if (!IsWindowsAbsolutePath(entry)) {
    if (QFileInfo(entry).isAbsolute()) {
      // The format's normal case: a file anywhere, taken only as a regular
      // file (or a link into the show's folder).
      if (exists(entry)) return Judge(entry, lst, realShowDir, folders, file, real);
    } else {
      // A relative entry stays inside the show's folder, by name and on disk.
      if (ClimbsOut(entry)) return TForeignEntry::Outside;
      QString candidate = IncludeTrailingSlash(sourceDir) + entry;
      // The other product wrote "pics\sunset.JPG" on a system where "\"
      // separates folders and names carry no case.
      if (!exists(candidate)) {
        const QString relative = QDir::cleanPath(QString(entry).replace(u'\\', u'/'));
        candidate = folder && !relative.contains(u'/') ? folder->Find(relative) : FindPathCI(sourceDir, relative);
      }
      if (exists(candidate)) {
        if (!S_ISLNK(lst.st_mode)) {
          if (!Inside(folders.OfFile(candidate), realShowDir)) return TForeignEntry::Outside;
        }
        return Judge(candidate, lst, realShowDir, folders, file, real);
      }
    }
  }
  // Its bare name in the show's folder.
  const QString found = sourceDir.isEmpty() ? QString() : folder ? folder->Find(name) : FindFileCI(sourceDir, name);
  if (!exists(found)) return TForeignEntry::Missing;
  return Judge(found, lst, realShowDir, folders, file, real);
}

}  // namespace

TForeignEntry CheckForeignEntry(const QString& entry, const QString& sourceDir, QString* file) {
  TRealFolders folders;
  return CheckEntry(entry, sourceDir, nullptr, folders, file);
}

TForeignEntry CheckForeignEntry(const QString& entry, const TFolderIndex& sourceDir, QString* file) {
  TRealFolders folders;
  return CheckEntry(entry, sourceDir.Folder(), &sourceDir, folders, file);
}

QString ForeignEntryReason(TForeignEntry verdict) {
  switch (verdict) {
    case TForeignEntry::Taken: return QStringLiteral("imported");
    case TForeignEntry::Empty: return QStringLiteral("empty");
    case TForeignEntry::NoFileName: return QStringLiteral("not a file name");
    case TForeignEntry::NotAddable: return QStringLiteral("not a kind of file a slide can hold");
    case TForeignEntry::NotRegular: return QStringLiteral("not a regular file");
    case TForeignEntry::Missing: return QStringLiteral("not found");
    case TForeignEntry::Outside: return QStringLiteral("outside the show's folder");
    case TForeignEntry::LinkOutside: return QStringLiteral("a link to a file outside the show's folder");
  }
  return QString();
}

TBigIniFile ConvertForeignShow(const QString& source) {
  const TBigIniFile src(source);
  int n = 0;
  TBigIniFile out = ConvertOptions(src, &n);
  const QStringList sections = ConvertedRowSections();
  for (const auto& [i, file] : ForeignRows(src, n)) {
    const QString key = QString::number(i);
    for (const QString& s : sections) out.WriteString(s, key, RowValue(s, file));
  }
  return out;
}

bool FolderTakesNewFiles(const QString& dir, QString* why) {
  const QByteArray d = EncodeFileName(dir.isEmpty() ? QStringLiteral(".") : dir);
  if (::access(d.constData(), W_OK | X_OK) == 0) return true;
  if (why) *why = SystemErrorText(errno);
  return false;
}

QString ForeignProjectFileName(const QString& source) {
  const QString first = ChangeFileExt(source, QStringLiteral(".mqp"));
  if (!QFileInfo::exists(first)) return first;
  const QString base = ChangeFileExt(source, QString());
  for (int k = 2; k < 10000; ++k) {
    const QString candidate = base + QStringLiteral(" (%1).mqp").arg(k);
    if (!QFileInfo::exists(candidate)) return candidate;
  }
  return QString();
}

bool BuildForeignProject(const QString& source, const QString& target, QString* error, QStringList* refused,
                         QStringList* tooLarge) {
  if (refused) refused->clear();
  if (tooLarge) tooLarge->clear();
  if (target.isEmpty())
    return Fail(error, QStringLiteral("The show %1 was not imported: every name for its project beside it is taken")
                           .arg(source));
  if (QFileInfo::exists(target)) return Fail(error, QStringLiteral("The project %1 exists already").arg(target));
  const QFileInfo si(source);
  if (!si.isFile())
    return Fail(error, QStringLiteral("Cannot open %1: %2")
                           .arg(source, si.exists() ? QStringLiteral("it is not a file") : SystemErrorText(ENOENT)));
  int n = 0;
  std::vector<std::pair<int, QString>> rows;
  TBigIniFile opts = ReadForeignShow(source, &n, &rows);

  const std::optional<QString> made = MakePrivateTempDir(TempDir(), QStringLiteral("mqimport"));
  if (!made) {
    const int err = errno;
    return Fail(error, QStringLiteral("Unable to create destination path (%1): %2")
                           .arg(TempDir() + QStringLiteral("mqimport"), SystemErrorText(err)));
  }
  const QString stage = *made;
  struct Cleanup {
    QString dir;
    ~Cleanup() { DeleteTree(dir); }
  } cleanup{stage};

  // The listed files under their bare names, each packed once. An entry that
  // is not brought in (a kind the add routine refuses, anything but a regular
  // file, a file that is not there) gets no row and is reported.
  const QString sourceDir = ExtractFilePath(source);
  QStringList packed;       // the files packed, by the paths they are read from
  QSet<QString> taken;      // the same, lower-cased: names that differ only in case are one
  QHash<QString, int> nextNumber;  // lower-cased name -> the next " (k)" to try for it
  QHash<QString, QString> copies;  // source file (real path) -> the name it is packed as
  TZLBArchive zlb;
  zlb.CompressionLevel = fcMaximum;
  struct Kept {
    QString entry;  // as the show names it
    QString name;   // the copy's name ("" for an empty entry)
  };
  std::vector<Kept> kept;  // the rows that stay, in order
  int keptBelow = 0;       // of them, rows below n
  // The show's folder is read once for every entry's name.
  const TFolderIndex folder = sourceDir.isEmpty() ? TFolderIndex() : TFolderIndex(sourceDir);
  auto isTaken = [&](const QString& name) { return taken.contains(LowerAscii(name)); };
  // An entry named again is judged once: its verdict and the real path of
  // its file are kept.
  struct Judged {
    TForeignEntry verdict;
    QString real;
    QString from;
  };
  QHash<QString, Judged> judged;
  TRealFolders realFolders;  // each folder of the entries resolved once
  for (const auto& [i, entry] : rows) {
    auto seen = judged.constFind(entry);
    if (seen == judged.constEnd()) {
      Judged j;
      j.verdict = sourceDir.isEmpty() ? CheckEntry(entry, sourceDir, nullptr, realFolders, &j.from, &j.real)
                                      : CheckEntry(entry, folder.Folder(), &folder, realFolders, &j.from, &j.real);
      seen = judged.insert(entry, j);
    }
    const TForeignEntry verdict = seen->verdict;
    const QString& from = seen->from;
    if (verdict != TForeignEntry::Taken && verdict != TForeignEntry::Empty) {
      if (refused) *refused << QStringLiteral("%1 (%2)").arg(entry, ForeignEntryReason(verdict));
      continue;
    }
    if (i < n) ++keptBelow;
    if (verdict == TForeignEntry::Empty) {
      kept.push_back({entry, QString()});
      continue;
    }
    // One file named twice shares its copy; another file of the same name
    // gets a name of its own. Numbers go on from the last one given for a
    // name, so a thousand files of one name cost a thousand looks.
    const QString& real = seen->real;
    QString name = copies.value(real);
    if (name.isEmpty()) {
      const QString wanted = BareName(entry);
      if (isTaken(wanted)) name = NumberedName(wanted, isTaken, nextNumber[LowerAscii(wanted)]);
      else name = FreeName(wanted, isTaken);
      // Packed straight from where it is, under its name in the project.
      taken.insert(LowerAscii(name));
      if (tooLarge)
        if (const QString big = PictureSizeWarning(from); !big.isEmpty()) *tooLarge << big;
      if (!zlb.EntryNames.contains(from)) {
        packed << from;
        zlb.EntryNames.insert(from, name);
        copies.insert(real, name);
      } else {
        name = zlb.EntryNames.value(from);
        copies.insert(real, name);
      }
    }
    kept.push_back({entry, name});
  }
  // The kept rows numbered from 0; "Number" counts the kept rows below n, so
  // the road that opens the project reads exactly those. The row sections are
  // written as text, a line a row, beside the few options.
  if (n >= 0 && int(kept.size()) != n + 1) opts.WriteInteger(options::kHeader, options::kNumber, keptBelow);
  QByteArray text = opts.ToText().toUtf8();
  if (!kept.empty()) {
    qsizetype size = 0;
    for (const Kept& k : kept) size += 2 * k.entry.size() + k.name.size() + 64;
    text.reserve(text.size() + size);
    // A section's lines, a row each: only "F" and "C" differ from row to row.
    for (const QString& section : ConvertedRowSections()) {
      const bool perRow = section == options::kFileSection || section == QLatin1String("C");
      const QByteArray same = perRow ? QByteArray() : TBigIniFile::WrittenValue(RowValue(section, QString())).toUtf8();
      text += '[' + section.toUtf8() + "]\n";
      for (size_t j = 0; j < kept.size(); ++j) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, j).ptr;
        text.append(digits, end - digits);
        text += '=';
        if (!perRow)
          text += same;
        else if (section == options::kFileSection)
          text += TBigIniFile::WrittenValue(BareName(kept[j].name)).toUtf8();
        else
          text += TBigIniFile::WrittenValue(RowValue(section, kept[j].entry)).toUtf8();
        text += '\n';
      }
      text += '\n';
    }
  }
  QString why;
  if (!WriteFileAtomic(stage + options::kProjectIni, text, &why)) return Fail(error, why);

  QStringList list = packed;
  list << stage + options::kProjectIni;
  // Every file is in the project, or there is no project.
  zlb.RequireEveryFile = true;
  if (!WriteContainerFile(zlb, list, target, &why)) return Fail(error, why);
  return true;
}

}  // namespace mq
