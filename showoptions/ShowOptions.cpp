#include "showoptions/ShowOptions.h"

#include "platform/BigIni.h"
#include "platform/FileOps.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QPair>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

namespace mq::options {

const QStringList& RowSections() {
  static const QStringList s = {"F",           "C",          "T",           "I",          "B",
                                "Stretch",     "Center",     "OnLoad",      "OnComplete", "OnMouseOver",
                                "OnMouseOut",  "OnMouseClick", "Ignore"};
  return s;
}

int RowOfKey(QStringView key) {
  if (key.isEmpty() || key.size() > 10 || (key.size() > 1 && key[0] == u'0')) return -1;
  qint64 v = 0;
  for (QChar c : key) {
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v <= std::numeric_limits<int>::max() ? int(v) : -1;
}

std::vector<int> HeldRows(const TBigIniFile& ini, int number) {
  const int n = BoundCount(number, kMaxRows);
  std::vector<int> rows;
  for (const QString& section : RowSections())
    for (const QString& key : ini.ReadSection(section)) {
      const int i = RowOfKey(key);
      if (i >= 0 && i < n) rows.push_back(i);
    }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

QString TooManySlidesText(qsizetype held) {
  if (held <= kMaxSlides) return QString();
  return QStringLiteral("holds %1 slides; at most %2 are allowed").arg(held).arg(kMaxSlides);
}

qsizetype RowKeysAtLeast(const QString& optionsFile) {
  QFile f(optionsFile);
  if (!f.open(QIODevice::ReadOnly) || f.size() <= 0) return 0;
  const uchar* data = f.map(0, f.size());
  if (!data) return 0;
  const char* p = reinterpret_cast<const char*>(data);
  const qsizetype n = f.size();
  // Lower-cased row section names, as bytes.
  static const std::vector<QByteArray> rowSections = [] {
    std::vector<QByteArray> v;
    for (const QString& s : RowSections()) v.push_back(LowerAscii(s).toLatin1());
    return v;
  }();
  // The row numbers each row section names (each once, as the reader keeps
  // the first of equal keys), and the header's Number: rows at or above it,
  // or above kMaxRows, are not held.
  std::vector<std::vector<bool>> seen(rowSections.size());
  std::optional<int> number;
  const QByteArray header = LowerAscii(kHeader).toLatin1(), numberKey = LowerAscii(kNumber).toLatin1();
  constexpr int kOther = -1, kInHeader = -2;
  int current = kOther;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  for (qsizetype i = 0; i < n;) {
    qsizetype e = i;
    while (e < n && p[e] != '\n' && p[e] != '\r') ++e;
    qsizetype a = i, b = e;
    i = e + 1;
    while (a < b && blank(p[a])) ++a;
    while (b > a && blank(p[b - 1])) --b;
    if (b - a >= 2 && p[a] == '[' && p[b - 1] == ']') {
      const QByteArray name = QByteArray(p + a + 1, b - a - 2).toLower();
      current = name == header ? kInHeader : kOther;
      for (size_t k = 0; k < rowSections.size(); ++k)
        if (rowSections[k] == name) current = int(k);
      continue;
    }
    if (current == kOther) continue;
    qsizetype eq = a;
    while (eq < b && p[eq] != '=') ++eq;
    if (eq == b) continue;
    qsizetype keyEnd = eq;
    while (keyEnd > a && blank(p[keyEnd - 1])) --keyEnd;
    const QByteArray key(p + a, keyEnd - a);
    if (current == kInHeader) {
      if (!number && key.toLower() == numberKey)
        number = ParseInt(QString::fromLatin1(p + eq + 1, e - eq - 1)).value_or(0);
      continue;
    }
    const int row = RowOfKey(QString::fromLatin1(key));
    if (row < 0 || row >= kMaxRows) continue;
    std::vector<bool>& bits = seen[size_t(current)];
    if (bits.empty()) bits.resize(size_t(kMaxRows));
    bits[size_t(row)] = true;
  }
  const int bound = BoundCount(number.value_or(0), kMaxRows);
  qsizetype most = 0;
  for (const std::vector<bool>& bits : seen)
    if (!bits.empty()) most = std::max<qsizetype>(most, std::count(bits.begin(), bits.begin() + bound, true));
  return most;
}

std::vector<int> FileRows(const TBigIniFile& ini, qint64 last) {
  std::vector<int> rows;
  for (const auto& [key, value] : ini.ReadSectionValues(kFileSection)) {
    const int i = RowOfKey(key.trimmed());
    if (i >= 0 && i <= last && !value.isEmpty()) rows.push_back(i);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

bool ReadOptionsAndRows(const QString& optionsFile, TBigIniFile& ini, std::vector<TSlideRec>& rows) {
  rows.clear();
  ini.SetFileName(optionsFile);
  const QStringList& sections = RowSections();  // "F" then the twelve fields
  if (!ini.Reload(sections)) return false;
  if (!QFileInfo::exists(optionsFile)) return true;
  const std::optional<QString> read = ReadTextFile(optionsFile);
  if (!read) return false;
  const int n = BoundCount(ini.ReadInteger(kHeader, kNumber, 0), kMaxRows);
  QStringList lowered;
  for (const QString& name : sections) lowered << LowerAscii(name);
  // Every row value as a view of the text: its row, its section, its place in
  // the file. Lines are split as TBigIniFile splits them.
  struct Value {
    int row;
    int section;
    QStringView text;
  };
  std::vector<Value> values;
  const QStringView all(*read);
  int section = -1;
  auto take = [&](QStringView raw) {
    const QStringView t = raw.trimmed();
    if (t.isEmpty()) return;
    if (t.startsWith(u'[') && t.endsWith(u']')) {
      section = int(lowered.indexOf(LowerAscii(t.mid(1, t.size() - 2).toString())));
      return;
    }
    if (section < 0) return;
    const qsizetype eq = raw.indexOf(u'=');
    if (eq < 0) return;
    const int row = RowOfKey(raw.left(eq).trimmed());
    if (row >= 0 && row < n) values.push_back({row, section, raw.mid(eq + 1)});
  };
  // A line ends at "\n", "\r\n" or a lone "\r"; the empty piece between
  // "\r" and "\n" is a blank line, which nothing takes.
  for (qsizetype start = 0; start < all.size();) {
    qsizetype end = all.indexOf(u'\n', start);
    if (end < 0) end = all.size();
    QStringView line = all.mid(start, end - start);
    for (qsizetype cr; (cr = line.indexOf(u'\r')) >= 0; line = line.mid(cr + 1)) take(line.left(cr));
    take(line);
    start = end + 1;
  }
  // In row order, each row's sections together; of two equal keys the first.
  std::stable_sort(values.begin(), values.end(), [](const Value& a, const Value& b) {
    return a.row != b.row ? a.row < b.row : a.section < b.section;
  });
  for (size_t j = 0; j < values.size(); ++j) {
    const Value& v = values[j];
    if (j == 0 || values[j - 1].row != v.row) rows.emplace_back();
    else if (values[j - 1].section == v.section) continue;
    TSlideRec& r = rows.back();
    (v.section == 0 ? r.FileName : r.Fields[size_t(v.section - 1)]) = v.text.toString();
  }
  return true;
}

QStringList UnsafeRowNames(const TBigIniFile& ini) {
  QStringList bad;
  for (int i : HeldRows(ini, ini.ReadInteger(kHeader, kNumber, 0))) {
    const QString name = ini.ReadString(kFileSection, QString::number(i), QString());
    if (!name.isEmpty() && !IsPlainFileName(name)) bad << name;
  }
  return bad;
}

namespace {
// The sections every writing of the rows erases.
const QStringList& rowWrittenSections() {
  static const QStringList erased = {
      QStringLiteral("F"),          QStringLiteral("ShowOrder"),   QStringLiteral("C"),
      QStringLiteral("T"),          QStringLiteral("I"),           QStringLiteral("OnLoad"),
      QStringLiteral("OnComplete"), QStringLiteral("OnMouseOver"), QStringLiteral("OnMouseOut"),
      QStringLiteral("OnMouseClick"), QStringLiteral("B"),         QStringLiteral("Stretch"),
      QStringLiteral("Center"),     QStringLiteral("Ignore"),      QStringLiteral("SlideShow")};
  return erased;
}

// "Header"/"Number" written and the row sections erased, as every writing of
// the rows begins.
void clearSlideRows(TBigIniFile& ini, size_t count) {
  ini.WriteString(kHeader, kNumber, QString::number(count));
  for (const QString& s : rowWrittenSections()) ini.EraseSection(s);
}

void writeCompileAs(TBigIniFile& ini, bool compileAsScreenSaver, bool compileAsCDFrontEnd) {
  ini.WriteString(kShow, QStringLiteral("CompileSS"), compileAsScreenSaver ? QStringLiteral("1") : QStringLiteral("0"));
  ini.WriteString(kShow, QStringLiteral("CompileVantel"), compileAsCDFrontEnd ? QStringLiteral("1") : QStringLiteral("0"));
}

const QString& rowValue(const TSlideRec& row, qsizetype section) {
  return section == 0 ? row.FileName : row.Fields[size_t(section - 1)];
}
}  // namespace

void WriteSlideRows(TBigIniFile& ini, const std::vector<TSlideRec>& rows, bool compileAsScreenSaver,
                    bool compileAsCDFrontEnd) {
  clearSlideRows(ini, rows.size());
  const QStringList& sections = RowSections();
  for (size_t i = 0; i < rows.size(); ++i) {
    const QString key = QString::number(i);
    for (qsizetype s = 0; s < sections.size(); ++s) ini.WriteString(sections[s], key, rowValue(rows[i], s));
  }
  writeCompileAs(ini, compileAsScreenSaver, compileAsCDFrontEnd);
}

std::optional<QByteArray> SlideRowsFileText(const QString& optionsFile, const std::vector<TSlideRec>& rows,
                                            bool compileAsScreenSaver, bool compileAsCDFrontEnd) {
  // The sections written anew are not read at all.
  TBigIniFile ini;
  ini.SetFileName(optionsFile);
  if (!ini.Reload(rowWrittenSections())) return std::nullopt;
  clearSlideRows(ini, rows.size());
  // The row sections follow every section held now. Section "O" keeps its
  // place if it has one, else it follows the rows.
  const bool showHeld = ini.SectionHeld(kShow) || rows.empty();
  if (showHeld) writeCompileAs(ini, compileAsScreenSaver, compileAsCDFrontEnd);
  QString text = ini.ToText();
  if (!rows.empty()) {
    const QStringList& sections = RowSections();
    qsizetype size = 0;
    for (const TSlideRec& r : rows)
      for (qsizetype s = 0; s < sections.size(); ++s) size += rowValue(r, s).size() + 8;
    text.reserve(text.size() + size + 64 * sections.size());
    for (qsizetype s = 0; s < sections.size(); ++s) {
      text += u'[';
      text += sections[s];
      text += QLatin1String("]\n");
      for (size_t i = 0; i < rows.size(); ++i) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
        text += QLatin1String(digits, end - digits);
        text += u'=';
        text += TBigIniFile::WrittenValue(rowValue(rows[i], s));
        text += u'\n';
      }
      text += u'\n';
    }
  }
  if (!showHeld) {
    TBigIniFile tail;
    writeCompileAs(tail, compileAsScreenSaver, compileAsCDFrontEnd);
    text += tail.ToText();
  }
  return text.toUtf8();
}

QString ProjectIniIn(const QString& workingDir) {
  const QString found = FindFileCI(workingDir.isEmpty() ? QStringLiteral(".") : workingDir, kProjectIni);
  return found.isEmpty() ? IncludeTrailingSlash(workingDir) + kProjectIni : found;
}

const QStringList& ShowEventKeys() {
  static const QStringList s = {"OnBack",        "OnForward",  "OnPlay",     "OnStop", "OnAbout",
                                "OnSpeedChange", "OnLoadShow", "OnExitShow", "OnTimer"};
  return s;
}

const std::vector<OptionKey>& ShowOptionKeys() {
  static const std::vector<OptionKey> keys = {
      {"Caption", Kind::Text, ""},
      {"BookTitle", Kind::Text, ""},
      {"BookAuthor", Kind::Text, ""},
      {"CopyrightOwner", Kind::Text, ""},
      {"OwnerWebSite", Kind::Text, ""},
      {"AutoRun", Kind::Boolean, "1"},
      {"Background", Kind::Text, ""},
      {"CaptionStyle", Kind::Text, "csWind"},
      {"CaptionPosition", Kind::Text, "cpTop"},
      {"CaptionsVisible", Kind::Boolean, "1"},
      {"ShowSpeed", Kind::Integer, "5"},
      {"Transition", Kind::Integer, "127"},
      {"TransitionSpeed", Kind::Integer, "4"},
      {"RandomPlay", Kind::Boolean, "0"},
      {"FormTop", Kind::Integer, "0"},
      {"FormLeft", Kind::Integer, "0"},
      {"FormWidth", Kind::Integer, "1024"},
      {"FormHeight", Kind::Integer, "768"},
      {"BGColor", Kind::Text, ""},
      {"Font", Kind::Text, ""},
      {"FormStyle", Kind::Text, ""},
      {"WindowState", Kind::Text, "wsNormal"},
      {"FullScreen", Kind::Boolean, "0"},
      {"CenterInWindow", Kind::Boolean, "0"},
      {"StretchToWindowSize", Kind::Boolean, "0"},
      {"HideTools", Kind::Boolean, "0"},
      {"ScreenCenter", Kind::Boolean, "0"},
      {"AlwaysOnTop", Kind::Boolean, "0"},
      {"Compression", Kind::Integer, "2"},
      {"CompileSA", Kind::Boolean, nullptr},
      {"CompileVantel", Kind::Boolean, "0"},
      {"CompileSS", Kind::Boolean, "0"},
      {"CompileFlash", Kind::Boolean, nullptr},
      {"Optimize", Kind::Boolean, "0"},
      {"VantelName", Kind::Text, "Start"},
      {"VantelOutDir", Kind::Text, ""},
      {"CreateAutorun", Kind::Boolean, "1"},
  };
  return keys;
}

QString ShowOptionDefault(const QString& key) {
  for (const OptionKey& k : ShowOptionKeys())
    if (SameTextAscii(QString::fromLatin1(k.key), key)) return QString::fromLatin1(k.authoringDefault ? k.authoringDefault : "");
  return QString();
}

const std::vector<OptionKey>& HtmlOptionKeys() {
  static const std::vector<OptionKey> keys = {
      {"Destination", Kind::Text, ""}, {"CopyFiles", Kind::Boolean, "0"}, {"BGColor", Kind::Text, "White"},
      {"ForeColor", Kind::Text, "Black"}, {"Heading", Kind::Text, ""}, {"BGImage", Kind::Text, ""},
  };
  return keys;
}

const QStringList& TransitionLabels() {
  static const QStringList labels = [] {
    QStringList l;
    for (int i = 0; i <= 66; ++i) l << QStringLiteral("Image Transition %1").arg(i + 1);
    l << QStringLiteral("Image Transition 68") << QStringLiteral("Image Transition 68");
    for (int i = 69; i <= 127; ++i) l << QStringLiteral("Image Transition %1").arg(i);
    l << QStringLiteral("Random") << QStringLiteral("None");
    return l;
  }();
  return labels;
}

QString TransitionLabel(int index) {
  const QStringList& l = TransitionLabels();
  return index >= 0 && index < l.size() ? l[index] : QString();
}

QString SlideSection(const QString& fileName) {
  const QString name = BareName(fileName);
  static const QStringList own = [] {
    QStringList l = RowSections();
    l << kHeader << kShow << kEvents << kBGMusic << kHtml << QStringLiteral("ShowOrder") << QStringLiteral("SlideShow");
    return l;
  }();
  if (name.isEmpty()) return QString();
  for (const QString& s : own)
    if (SameTextAscii(s, name)) return QString();
  return name;
}

bool MoveSlideSection(TBigIniFile& ini, const QString& oldName, const QString& newName) {
  const QString from = SlideSection(oldName);
  const QString to = SlideSection(newName);
  if (to.isEmpty()) return false;
  if (SameTextAscii(from, to)) return true;
  if (!ini.SectionExists(to) && (from.isEmpty() || !ini.SectionExists(from))) return true;
  // A name that is a section of the file's own had no section of its own.
  const QList<QPair<QString, QString>> values =
      from.isEmpty() ? QList<QPair<QString, QString>>() : ini.ReadSectionValues(from);
  ini.EraseSection(to);
  for (const auto& [key, value] : values) ini.WriteString(to, key, value);
  if (!from.isEmpty()) ini.EraseSection(from);
  return true;
}

bool GiveRenamedFilesTheirSections(const QString& optionsFile, const QList<QPair<QString, QString>>& renamed,
                                   QString* error) {
  if (renamed.isEmpty() || !QFileInfo::exists(optionsFile)) return true;
  const auto text = ReadTextFile(optionsFile, error);
  if (!text) return false;
  // Each line, and the section it heads as a reader takes it ("" for none).
  QStringList lines = text->split(u'\n');
  auto headed = [](const QString& line) {
    const QStringView t = QStringView(line).trimmed();
    return t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']') ? t.mid(1, t.size() - 2).toString() : QString();
  };
  QSet<QString> headers;
  for (const QString& line : lines)
    if (const QString h = headed(line); !h.isEmpty()) headers.insert(h);
  QHash<QString, QString> moves;  // a header in its exact capitals -> the new one
  for (const auto& [from, to] : renamed) {
    const QString oldSection = SlideSection(from);
    const QString newSection = SlideSection(to);
    if (oldSection.isEmpty() || newSection.isEmpty() || !headers.contains(oldSection)) continue;
    const bool shared = std::any_of(headers.begin(), headers.end(), [&](const QString& h) {
      return h != oldSection && SameTextAscii(h, oldSection);
    });
    if (shared) moves.insert(oldSection, newSection);
  }
  if (moves.isEmpty()) return true;
  for (QString& line : lines)
    if (const auto it = moves.constFind(headed(line)); it != moves.constEnd())
      line = u'[' + *it + u']' + (line.endsWith(u'\r') ? QStringLiteral("\r") : QString());
  return WriteFileAtomic(optionsFile, lines.join(u'\n').toUtf8(), error);
}

}  // namespace mq::options
