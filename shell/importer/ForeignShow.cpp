#include "shell/importer/ForeignShow.h"

#include "platform/FileOps.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "shell/ShowOptions.h"
#include "shell/ZLIBArchive.h"

#include <QFile>
#include <QFileInfo>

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

}  // namespace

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

bool BuildForeignProject(const QString& source, const QString& target, QString* error) {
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

  // The listed files under their bare names, each copied once.
  const QString sourceDir = ExtractFilePath(source);
  const QString& f = options::kFileSection;
  const int n = opts.ReadInteger(options::kHeader, options::kNumber, 0);
  QStringList packed;
  for (int i = 0; i <= n; ++i) {
    const QString key = QString::number(i);
    const QString entry = opts.ReadString(f, key, QString());
    const QString name = BareName(entry);
    opts.WriteString(f, key, name);
    if (!IsPlainFileName(name) || packed.contains(LowerAscii(name))) continue;
    QString from = QFileInfo(entry).isFile() ? entry : QString();
    if (from.isEmpty() && !sourceDir.isEmpty()) from = FindFileCI(sourceDir, name);
    if (from.isEmpty() || !QFileInfo(from).isFile()) continue;
    QString why;
    if (!CopyFileAtomic(from, stage + name, &why)) return Fail(error, why);
    packed << LowerAscii(name);
  }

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
