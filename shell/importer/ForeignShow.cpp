#include "shell/importer/ForeignShow.h"

#include "platform/FileOps.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "shell/MovraProject.h"
#include "shell/ShowOptions.h"
#include "shell/ZLIBArchive.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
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

// Rows "0" .. n of the row sections rewritten as the kept rows, numbered from
// 0, "F" holding bare names; "Number" counts the kept rows below n, so the
// road that opens the project reads exactly those.
void RenumberRows(TBigIniFile& opts, int n, const std::vector<int>& kept) {
  const QStringList& sections = options::RowSections();
  std::vector<std::vector<std::pair<bool, QString>>> values(size_t(sections.size()));
  for (int s = 0; s < sections.size(); ++s) {
    for (int i : kept) {
      const QString key = QString::number(i);
      const bool set = opts.ValueExists(sections[s], key);
      QString v = opts.ReadString(sections[s], key, QString());
      if (sections[s] == options::kFileSection) v = BareName(v);
      values[size_t(s)].push_back({set, v});
    }
    for (int i = 0; i <= n; ++i) opts.DeleteKey(sections[s], QString::number(i));
    for (size_t j = 0; j < kept.size(); ++j)
      if (values[size_t(s)][j].first) opts.WriteString(sections[s], QString::number(j), values[size_t(s)][j].second);
  }
  const int below = int(std::count_if(kept.begin(), kept.end(), [n](int i) { return i < n; }));
  opts.WriteInteger(options::kHeader, options::kNumber, below);
}

}  // namespace

TForeignEntry CheckForeignEntry(const QString& entry, const QString& sourceDir, QString* file) {
  if (file) file->clear();
  if (entry.isEmpty()) return TForeignEntry::Empty;
  const QString name = BareName(entry);
  if (!IsPlainFileName(name)) return TForeignEntry::NoFileName;
  if (!ExtensionListed(name, QString::fromLatin1(kAddableExtensions))) return TForeignEntry::NotAddable;
  // The entry as it stands (a relative one below the show's folder), else its
  // bare name in the show's folder.
  QString candidate = entry;
  if (QFileInfo(candidate).isRelative()) candidate = IncludeTrailingSlash(sourceDir) + entry;
  struct stat st {};
  if (::lstat(QFile::encodeName(candidate).constData(), &st) != 0) {
    candidate = sourceDir.isEmpty() ? QString() : FindFileCI(sourceDir, name);
    if (candidate.isEmpty()) return TForeignEntry::Missing;
  }
  // Links are followed: what counts is what would be read.
  if (::stat(QFile::encodeName(candidate).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return TForeignEntry::NotRegular;
  if (file) *file = candidate;
  return TForeignEntry::Taken;
}

QString ForeignEntryReason(TForeignEntry verdict) {
  switch (verdict) {
    case TForeignEntry::Taken: return QStringLiteral("imported");
    case TForeignEntry::Empty: return QStringLiteral("empty");
    case TForeignEntry::NoFileName: return QStringLiteral("not a file name");
    case TForeignEntry::NotAddable: return QStringLiteral("not a kind of file a slide can hold");
    case TForeignEntry::NotRegular: return QStringLiteral("not a regular file");
    case TForeignEntry::Missing: return QStringLiteral("not found");
  }
  return QString();
}

TBigIniFile ConvertForeignShow(const QString& source) {
  TBigIniFile src(source);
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
  const int n = number < 0 ? number : BoundCount(number, kMaxForeignRows - 1);
  out.WriteInteger(options::kHeader, options::kNumber, n);
  out.WriteInteger(o, QStringLiteral("FormWidth"), src.ReadInteger(kSrcOptions, QStringLiteral("FormWidth"), 800));
  out.WriteInteger(o, QStringLiteral("FormHeight"), src.ReadInteger(kSrcOptions, QStringLiteral("FormHeight"), 600));
  out.WriteInteger(o, QStringLiteral("FormTop"), 0);
  out.WriteInteger(o, QStringLiteral("FormLeft"), 0);
  if (n < 0) return out;

  const QStringList& sections = options::RowSections();  // "F", "C", "T", "I", "B", "Stretch", "Center", events...
  for (int i = 0; i <= n; ++i) {
    const QString key = QString::number(i);
    const QString file = src.ReadString(kSrcFiles, key, QString());
    for (const QString& s : sections) {
      if (s == QLatin1String("Ignore")) continue;
      QString value;
      if (s == QLatin1String("F")) value = file;
      else if (s == QLatin1String("C")) value = CaptionOf(file);
      else if (s == QLatin1String("I")) value = QStringLiteral("10");
      else if (s == QLatin1String("Stretch") || s == QLatin1String("Center")) value = QStringLiteral("No");
      out.WriteString(s, key, value);
    }
  }
  return out;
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

bool BuildForeignProject(const QString& source, const QString& target, QString* error, QStringList* refused) {
  if (refused) refused->clear();
  if (target.isEmpty() || QFileInfo::exists(target))
    return Fail(error, QStringLiteral("The project %1 exists already").arg(target));
  if (!QFileInfo(source).isFile()) return Fail(error, QStringLiteral("Cannot open %1").arg(source));
  TBigIniFile opts = ConvertForeignShow(source);

  const std::optional<QString> made = MakePrivateTempDir(TempDir(), QStringLiteral("mqimport"));
  if (!made) return Fail(error, QStringLiteral("Unable to create destination path"));
  const QString stage = *made;
  struct Cleanup {
    QString dir;
    ~Cleanup() { DeleteTree(dir); }
  } cleanup{stage};

  // The listed files under their bare names, each copied once. An entry that
  // is not brought in (a kind the add routine refuses, anything but a regular
  // file, a file that is not there) gets no row and is reported.
  const QString sourceDir = ExtractFilePath(source);
  const QString& f = options::kFileSection;
  const int n = opts.ReadInteger(options::kHeader, options::kNumber, 0);
  QStringList packed;
  std::vector<int> kept;  // the source rows that stay, in order
  for (int i = 0; i <= n; ++i) {
    const QString entry = opts.ReadString(f, QString::number(i), QString());
    QString from;
    const TForeignEntry verdict = CheckForeignEntry(entry, sourceDir, &from);
    if (verdict != TForeignEntry::Taken && verdict != TForeignEntry::Empty) {
      if (refused) *refused << QStringLiteral("%1 (%2)").arg(entry, ForeignEntryReason(verdict));
      continue;
    }
    kept.push_back(i);
    const QString name = BareName(entry);
    if (verdict == TForeignEntry::Empty || packed.contains(LowerAscii(name))) continue;
    QString why;
    if (!CopyFileAtomic(from, stage + name, &why)) return Fail(error, QStringLiteral("%1: %2").arg(entry, why));
    packed << LowerAscii(name);
  }
  if (n >= 0) RenumberRows(opts, n, kept);

  opts.SetFileName(stage + options::kProjectIni);
  QString why;
  if (!opts.UpdateFile(&why)) return Fail(error, why);

  QStringList list;
  for (const QString& name : packed) {
    const QString p = FindFileCI(stage, name);
    if (!p.isEmpty()) list << p;
  }
  list << stage + options::kProjectIni;

  TZLBArchive zlb;
  zlb.CompressionLevel = fcMaximum;
  if (!WriteContainerFile(zlb, list, target, &why)) return Fail(error, why);
  return true;
}

}  // namespace mq
