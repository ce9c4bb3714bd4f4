/*
 * Reads and writes a show's options INI, where each slide row is spread over thirteen row
 * sections, keyed by the row's decimal number, beside a header whose Number bounds the rows held.
 * Readers scan the file's bytes themselves: SplitOptionsBytes hands each line of the row sections
 * to a callback and passes only the other sections on to TBigIniFile as text, so large row
 * sections never go through the INI. Writers work the other way round: they load the file without
 * the row sections and then append freshly built row sections after the INI's own text. Tables of
 * option keys with their defaults, the transition labels, and the naming and moving of per-slide
 * sections complete the file.
 */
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
#include <cstring>
#include <functional>
#include <string_view>
#include <limits>
#include <optional>
#include <vector>

namespace mq::options {

// "F" holds the file name and the other twelve hold TSlideRec::Fields in this order, so a
// section's index minus one is its field index.
const QStringList& RowSections() {
  static const QStringList s = {"F",           "C",          "T",           "I",          "B",
                                "Stretch",     "Center",     "OnLoad",      "OnComplete", "OnMouseOver",
                                "OnMouseOut",  "OnMouseClick", "Ignore"};
  return s;
}

// Only plain decimal keys name a row: "12" gives 12, while "007", "+1", " 3" and "2147483648" all
// give -1. The ten-character limit keeps v inside qint64 before it is compared with the int range.
int RowOfKey(QStringView key) {
  if (key.isEmpty() || key.size() > 10 || (key.size() > 1 && key[0] == u'0')) return -1;
  qint64 v = 0;
  for (QChar c : key) {
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v <= std::numeric_limits<int>::max() ? int(v) : -1;
}

// Every row number that appears in any row section and lies below the bounded Number, sorted, each
// number once.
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

// Empty while the count is allowed, so a caller can test isEmpty() to know whether to warn.
QString TooManySlidesText(qsizetype held) {
  if (held <= kMaxSlides) return QString();
  return QStringLiteral("holds %1 slides; at most %2 are allowed").arg(held).arg(kMaxSlides);
}

// Counts rows without building an INI: the file is memory-mapped and scanned line by line, and the
// result is the largest count of distinct held rows found in any one row section. Example: F keys
// 0 to 4 and C keys 0 to 2 with Number=5 give 5. An unreadable or empty file gives 0.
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
  // Only the first Number key in the header counts; a value that does not parse counts as 0, so no
  // rows are held.
  std::optional<int> number;
  const QByteArray header = LowerAscii(kHeader).toLatin1(), numberKey = LowerAscii(kNumber).toLatin1();
  constexpr int kOther = -1, kInHeader = -2;
  int current = kOther;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // Lines end at '\n' or '\r', so "\r\n" leaves an empty line between them, which matches neither
  // a header nor a key and is skipped.
  for (qsizetype i = 0; i < n;) {
    qsizetype e = i;
    while (e < n && p[e] != '\n' && p[e] != '\r') ++e;
    qsizetype a = i, b = e;
    i = e + 1;
    while (a < b && blank(p[a])) ++a;
    while (b > a && blank(p[b - 1])) --b;
    // Section names are compared after ASCII lower-casing, and a name that is neither the header
    // nor a row section stops the scan of keys until the next header.
    if (b - a >= 2 && p[a] == '[' && p[b - 1] == ']') {
      const QByteArray name = QByteArray(p + a + 1, b - a - 2).toLower();
      current = name == header ? kInHeader : kOther;
      for (size_t k = 0; k < rowSections.size(); ++k)
        if (rowSections[k] == name) current = int(k);
      continue;
    }
    // Lines without '=' and lines outside the header and the row sections are ignored.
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
    // Bits are only allocated for sections that hold a key, so seen[k] stays empty for sections
    // the file lacks and the final loop skips them.
    const int row = RowOfKey(QString::fromLatin1(key));
    if (row < 0 || row >= kMaxRows) continue;
    std::vector<bool>& bits = seen[size_t(current)];
    if (bits.empty()) bits.resize(size_t(kMaxRows));
    bits[size_t(row)] = true;
  }
  // Rows that were seen at or above the bound are left out of the count by stopping the count at
  // bits.begin() + bound.
  const int bound = BoundCount(number.value_or(0), kMaxRows);
  qsizetype most = 0;
  for (const std::vector<bool>& bits : seen)
    if (!bits.empty()) most = std::max<qsizetype>(most, std::count(bits.begin(), bits.begin() + bound, true));
  return most;
}

// Rows of the file section named by a trimmed key from 0 up to and including last whose value is
// not empty, sorted, each once; "00" or "x" are never included.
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

namespace {

// Covers space, tab, LF, VT, FF and CR.
bool AsciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The bytes of an options file, split into lines as TBigIniFile splits the
// text it decodes: a line ends at "\n", "\r\n" or a lone "\r", and blanks
// around a line or a key are those QChar::isSpace knows. The lines of the
// sections named in lowered (lower-cased) are handed to onLine (the section's
// index, the line's key trimmed as bytes or, where its ends are no ASCII, as
// decoded text, and the bytes of its value); the lines of every other section
// are returned, decoded, for the INI. Structure is all ASCII, so a line is
// decoded only where its ends are not.
template <class OnLine>
QString SplitOptionsBytes(const QByteArray& bytes, bool utf8, const QStringList& lowered, OnLine&& onLine,
                          bool wantLines = true) {
  auto decode = [utf8](const char* p, qsizetype n) {
    return utf8 ? QString::fromUtf8(p, n) : DecodeWindows1252(QByteArray::fromRawData(p, n));
  };
  const char* const data = bytes.constData();
  const qsizetype size = bytes.size();
  QByteArray others;
  int section = -1;
  // Handles one line already cut at its end marker. A blank line returns before anything is
  // appended, so blank lines are dropped from the returned text as well.
  auto take = [&](const char* p, qsizetype n) {
    qsizetype a = 0, b = n;
    while (a < b && AsciiBlank(p[a])) ++a;
    while (b > a && AsciiBlank(p[b - 1])) --b;
    if (a == b) return;
    bool header = p[a] == '[' && p[b - 1] == ']' && b - a >= 2;
    QString name;
    if (header) {
      name = QString::fromLatin1(p + a + 1, b - a - 2);
    } else if (uchar(p[a]) >= 0x80 || uchar(p[b - 1]) >= 0x80) {
      const QString line = decode(p + a, b - a);
      const QStringView t = QStringView(line).trimmed();
      if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']')) {
        header = true;
        name = t.mid(1, t.size() - 2).toString();
      }
    }
    // A listed header sets section to its index and is consumed. An unlisted header sets section
    // to -1 and falls through, so it is copied into the returned text together with its lines.
    if (header) {
      // A name of other than ASCII letters is no listed name.
      const qsizetype k = lowered.indexOf(LowerAscii(name));
      section = int(k);
      if (k >= 0) return;
    }
    // Lines before any header, and lines in unlisted sections, keep their original untrimmed bytes
    // in the INI text.
    if (section < 0) {
      others.append(p, n);
      others.append('\n');
      return;
    }
    // With wantLines false the listed sections are skipped entirely, with no search for '=' and no
    // decoding.
    if (!wantLines) return;
    const char* eq = static_cast<const char*>(std::memchr(p, '=', size_t(n)));
    if (!eq) return;
    qsizetype ka = 0, kb = eq - p;
    while (ka < kb && AsciiBlank(p[ka])) ++ka;
    while (kb > ka && AsciiBlank(p[kb - 1])) --kb;
    // The value is every byte after the first '=', untrimmed; the key is everything before it,
    // trimmed of ASCII blanks.
    const QByteArrayView value(eq + 1, p + n - (eq + 1));
    if (ka < kb && (uchar(p[ka]) >= 0x80 || uchar(p[kb - 1]) >= 0x80)) {
      const QString key = decode(p + ka, kb - ka);
      onLine(section, QStringView(key).trimmed(), value);
    } else {
      onLine(section, QLatin1StringView(p + ka, kb - ka), value);
    }
  };
  // Each '\n' chunk is further cut at each '\r', so "\r\n", a lone "\r" and "\n" all end a line.
  for (qsizetype start = 0; start < size;) {
    const char* nl = static_cast<const char*>(std::memchr(data + start, '\n', size_t(size - start)));
    const qsizetype end = nl ? nl - data : size;
    qsizetype from = start;
    while (const char* cr = static_cast<const char*>(std::memchr(data + from, '\r', size_t(end - from)))) {
      take(data + from, cr - (data + from));
      from = cr - data + 1;
    }
    take(data + from, end - from);
    start = end + 1;
  }
  // Only the kept lines are decoded, in the file's own encoding.
  return decode(others.constData(), others.size());
}

// The row a key names, as RowOfKey reads it.
int RowOfKeyBytes(QLatin1StringView key) {
  const char* p = key.data();
  const qsizetype n = key.size();
  if (n == 0 || n > 10 || (n > 1 && p[0] == '0')) return -1;
  qint64 v = 0;
  for (const char c : std::string_view(p, size_t(n))) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v <= std::numeric_limits<int>::max() ? int(v) : -1;
}
// Keys that arrive as decoded text, because their ends were non-ASCII, go through the QString
// rule, so both overloads apply the same digit rules.
int RowOfKeyBytes(QStringView key) { return RowOfKey(key); }

// A file's bytes without its byte-order mark, and whether they are UTF-8
// (else they are read as Windows-1252), as DecodeText reads them.
std::optional<QByteArray> ReadOptionsBytes(const QString& path, bool* utf8) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray b = f.readAll();
  // The UTF-8 byte-order mark is dropped before the validity test. Pure ASCII is valid UTF-8 and
  // so counts as UTF-8.
  if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
  *utf8 = b.isValidUtf8();
  return b;
}

QStringList LoweredNames(const QStringList& names) {
  QStringList lowered;
  for (const QString& name : names) lowered << LowerAscii(name);
  return lowered;
}

// The same as ini.Reload(leftOut), the left-out sections passed over as bytes.
bool ReloadLeavingOut(TBigIniFile& ini, const QStringList& leftOut) {
  // A missing file is left to ini.Reload() so that its own handling of a missing file applies. An
  // unreadable file instead leaves the INI empty and returns false.
  if (ini.FileName().isEmpty() || !QFileInfo::exists(ini.FileName())) return ini.Reload();
  bool utf8 = true;
  const std::optional<QByteArray> bytes = ReadOptionsBytes(ini.FileName(), &utf8);
  if (!bytes) {
    ini.LoadFileText(QString());
    return false;
  }
  // The no-op callback is never called, since wantLines is false.
  ini.LoadFileText(SplitOptionsBytes(*bytes, utf8, LoweredNames(leftOut), [](int, auto, QByteArrayView) {}, false));
  return true;
}

}  // namespace

// onLine receives every key line of the listed sections, even when its key names no row (row -1)
// and when a key repeats; it is up to the callback to filter. The INI receives only the other
// sections.
bool ReadIniWithRowSections(const QString& file, TBigIniFile& ini, const QStringList& sections,
                            const std::function<void(int section, int row, const QString& value)>& onLine) {
  ini.SetFileName(file);
  if (!QFileInfo::exists(file)) return ini.Reload();
  bool utf8 = true;
  const std::optional<QByteArray> bytes = ReadOptionsBytes(file, &utf8);
  if (!bytes) {
    ini.LoadFileText(QString());
    return false;
  }
  // The value is decoded in the file's encoding, untrimmed.
  ini.LoadFileText(SplitOptionsBytes(*bytes, utf8, LoweredNames(sections), [&](int section, auto key, QByteArrayView value) {
    onLine(section, RowOfKeyBytes(key),
           utf8 ? QString::fromUtf8(value) : DecodeWindows1252(QByteArray::fromRawData(value.data(), value.size())));
  }));
  return true;
}

// Fills rows with the rows below the header's Number, in row order, each made straight from the
// bytes. rows is cleared first, so a failure leaves it empty. A missing file returns Reload()'s
// result with no rows.
bool ReadOptionsAndRows(const QString& optionsFile, TBigIniFile& ini, std::vector<TSlideRec>& rows) {
  rows.clear();
  ini.SetFileName(optionsFile);
  if (!QFileInfo::exists(optionsFile)) return ini.Reload();
  bool utf8 = true;
  const std::optional<QByteArray> bytes = ReadOptionsBytes(optionsFile, &utf8);
  if (!bytes) {
    ini.LoadFileText(QString());
    return false;
  }
  const QStringList& sections = RowSections();  // "F" then the twelve fields
  // Each row value is made straight into its row's field, the first of two
  // equal keys kept; a value of the same bytes as the one before it in its
  // section shares its text.
  std::vector<int> slot;        // row -> index in held, -1 for none yet
  // set holds one bit per section, indexed by the section's position; the thirteen row sections
  // fit in the sixteen bits of quint16.
  std::vector<TSlideRec> held;  // in the order rows first appear
  std::vector<quint16> set;     // of each, the sections already read
  struct Last {
    QByteArrayView bytes;
    QString value;
    bool made = false;
  };
  std::vector<Last> last(size_t(sections.size()));
  // Keys that name no row, or a row at or above kMaxRows, are dropped before anything is allocated
  // for them.
  auto onLine = [&](int section, auto key, QByteArrayView value) {
    const int row = RowOfKeyBytes(key);
    if (row < 0 || row >= kMaxRows) return;
    // Doubling keeps the table's growth amortised when rows arrive in ascending order, one at a
    // time.
    if (size_t(row) >= slot.size()) slot.resize(std::max<size_t>(size_t(row) + 1, slot.size() * 2), -1);
    int& at = slot[size_t(row)];
    if (at < 0) {
      at = int(held.size());
      held.emplace_back();
      set.push_back(0);
    }
    // A second key for the same row in the same section is ignored, which keeps the first, as the
    // reader keeps the first of equal keys.
    const quint16 bit = quint16(1u << section);
    if (set[size_t(at)] & bit) return;
    set[size_t(at)] |= bit;
    Last& l = last[size_t(section)];
    // Consecutive equal values in a section reuse the last decoded QString, so rows that repeat a
    // value share one string. The byte views point into *bytes, which lives until the function
    // returns, so comparing them is valid.
    if (!l.made || l.bytes != value) {
      l.bytes = value;
      l.value = value.isEmpty() ? QString()
                : utf8        ? QString::fromUtf8(value)
                              : DecodeWindows1252(QByteArray::fromRawData(value.data(), value.size()));
      l.made = true;
    }
    TSlideRec& r = held[size_t(at)];
    (section == 0 ? r.FileName : r.Fields[size_t(section - 1)]) = l.value;
  };
  ini.LoadFileText(SplitOptionsBytes(*bytes, utf8, LoweredNames(sections), onLine));
  // Only the rows below "Number", in row order.
  const int n = BoundCount(ini.ReadInteger(kHeader, kNumber, 0), kMaxRows);
  const size_t below = std::min(slot.size(), size_t(n));
  // Rows first met in row order, all below "Number", are the rows as they stand.
  bool inOrder = true;
  // Takes the fast path when each row's slot, in ascending row order, is exactly one more than the
  // slot before and every row is below Number. Example: F keys 0,1,2 with Number=3 give slots
  // 0,1,2, so held is used as is. Keys in the order 1,0, or Number=2, force the copy below.
  int previous = -1;
  for (size_t row = 0; row < slot.size() && inOrder; ++row)
    if (slot[row] >= 0) {
      inOrder = row < below && slot[row] == previous + 1;
      previous = slot[row];
    }
  if (inOrder) {
    rows = std::move(held);
    return true;
  }
  // Counts before reserving, then moves the kept rows out of held in row order, dropping those at
  // or above Number.
  size_t count = 0;
  for (size_t row = 0; row < below; ++row) count += slot[row] >= 0;
  rows.reserve(count);
  for (size_t row = 0; row < below; ++row)
    if (slot[row] >= 0) rows.push_back(std::move(held[size_t(slot[row])]));
  return true;
}

// File names of the held rows that IsPlainFileName rejects, in row order; empty names are never
// reported.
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
  // The thirteen row sections plus ShowOrder and SlideShow.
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
  // Number is written before the erasing, and it is the new row count.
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

// Writes every row's thirteen values through the INI, empty values included, under keys 0 to
// count-1, then the compile flags.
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

namespace {
QByteArray slideRowsTextOf(TBigIniFile& ini, const std::vector<TSlideRec>& rows, bool compileAsScreenSaver,
                           bool compileAsCDFrontEnd, bool withRows);

// Returns nullopt when the existing file cannot be read, so a caller never replaces a file whose
// other sections it could not load.
std::optional<QByteArray> slideRowsText(const QString& optionsFile, const std::vector<TSlideRec>& rows,
                                        bool compileAsScreenSaver, bool compileAsCDFrontEnd, bool withRows) {
  // The sections written anew are not read at all.
  TBigIniFile ini;
  ini.SetFileName(optionsFile);
  if (!ReloadLeavingOut(ini, rowWrittenSections())) return std::nullopt;
  return slideRowsTextOf(ini, rows, compileAsScreenSaver, compileAsCDFrontEnd, withRows);
}

// The text from the file's sections but those written anew.
QByteArray slideRowsTextOf(TBigIniFile& ini, const std::vector<TSlideRec>& rows, bool compileAsScreenSaver,
                           bool compileAsCDFrontEnd, bool withRows) {
  // Where the show section already exists, the flags are written into it in place. With no rows
  // the show section is written at its end even when it is new, since no row sections will follow
  // it.
  clearSlideRows(ini, rows.size());
  // The row sections follow every section held now. Section "O" keeps its
  // place if it has one, else it follows the rows.
  const bool showHeld = ini.SectionHeld(kShow) || rows.empty();
  if (showHeld) writeCompileAs(ini, compileAsScreenSaver, compileAsCDFrontEnd);
  QByteArray text = ini.ToText().toUtf8();
  // The outline marks the place of the rows with a single line starting with byte 0x01; a caller
  // can put the rows back at that line.
  if (!rows.empty() && !withRows) {
    // Where the rows go: a line no file can hold, as no line break is ever written in a value.
    text += "\x01rows\n";
  } else if (!rows.empty()) {
    const QStringList& sections = RowSections();
    // Reserves room for each value plus roughly eight bytes for its key and its separator, and
    // sixty-four per section header, so the appends rarely reallocate.
    qsizetype size = 0;
    for (const TSlideRec& r : rows)
      for (qsizetype s = 0; s < sections.size(); ++s) size += rowValue(r, s).size() + 8;
    text.reserve(text.size() + size + 64 * sections.size());
    for (qsizetype s = 0; s < sections.size(); ++s) {
      text += '[';
      text += sections[s].toUtf8();
      text += "]\n";
      // A value many rows share (as read, or set for many at once) is encoded once.
      QString last;
      QByteArray lastBytes;
      for (size_t i = 0; i < rows.size(); ++i) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
        text.append(digits, end - digits);
        text += '=';
        const QString& value = rowValue(rows[i], s);
        if (!value.isEmpty()) {
          // A string that shares its data with the previous value (same pointer and length) reuses
          // its encoded bytes. Example: a thousand rows whose transition was set to "5" in one go
          // are encoded once. Any other string is encoded anew.
          if (value.constData() != last.constData() || value.size() != last.size()) {
            last = value;
            lastBytes = TBigIniFile::WrittenValue(value).toUtf8();
          }
          text += lastBytes;
        }
        text += '\n';
      }
      text += '\n';
    }
  }
  // A new show section is built in its own INI and appended, so that it follows the rows.
  if (!showHeld) {
    TBigIniFile tail;
    writeCompileAs(tail, compileAsScreenSaver, compileAsCDFrontEnd);
    text += tail.ToText().toUtf8();
  }
  return text;
}
}  // namespace

std::optional<QByteArray> SlideRowsFileText(const QString& optionsFile, const std::vector<TSlideRec>& rows,
                                            bool compileAsScreenSaver, bool compileAsCDFrontEnd) {
  return slideRowsText(optionsFile, rows, compileAsScreenSaver, compileAsCDFrontEnd, true);
}

std::optional<QByteArray> SlideRowsFileOutline(const QString& optionsFile, const std::vector<TSlideRec>& rows,
                                               bool compileAsScreenSaver, bool compileAsCDFrontEnd) {
  return slideRowsText(optionsFile, rows, compileAsScreenSaver, compileAsCDFrontEnd, false);
}

// Builds the outline from an INI already in memory; the row sections are erased from the
// parameter, and the caller's INI stays untouched.
QByteArray SlideRowsOutlineOf(TBigIniFile options, const std::vector<TSlideRec>& rows, bool compileAsScreenSaver,
                              bool compileAsCDFrontEnd) {
  for (const QString& section : rowWrittenSections()) options.EraseSection(section);
  return slideRowsTextOf(options, rows, compileAsScreenSaver, compileAsCDFrontEnd, false);
}

// When the folder holds no file that FindFileCI matches, this gives the path the project INI would
// have inside workingDir.
QString ProjectIniIn(const QString& workingDir) {
  const QString found = FindFileCI(workingDir.isEmpty() ? QStringLiteral(".") : workingDir, kProjectIni);
  return found.isEmpty() ? IncludeTrailingSlash(workingDir) + kProjectIni : found;
}

const QStringList& ShowEventKeys() {
  static const QStringList s = {"OnBack",        "OnForward",  "OnPlay",     "OnStop", "OnAbout",
                                "OnSpeedChange", "OnLoadShow", "OnExitShow", "OnTimer"};
  return s;
}

// Each key with its kind and the default used while authoring; nullptr means no default, which
// ShowOptionDefault turns into "".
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

// The key is compared with SameTextAscii. An unknown key gives the same "" as a key without a
// default.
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

// Labels by index: 0 to 66 read one above their index, 69 to 127 carry their own number, 128 is
// "Random" and 129 is "None", 130 labels in all.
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

// Any index outside the table, negative ones included, gives "" instead of failing.
QString TransitionLabel(int index) {
  const QStringList& l = TransitionLabels();
  return index >= 0 && index < l.size() ? l[index] : QString();
}

// A slide's own section is named after BareName of its file. It is "" when that is empty or
// matches, by SameTextAscii, one of the file's fixed sections, so that a slide named "F" or
// "Header" never writes into them.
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

// Returns false only when the new name can have no section. Otherwise the old section's values
// replace whatever section the new name held. When the old name had no section of its own, the new
// name's section is erased and left empty. Example: renaming a file to one whose bare name is
// "Show" returns false and changes nothing.
bool MoveSlideSection(TBigIniFile& ini, const QString& oldName, const QString& newName) {
  const QString from = SlideSection(oldName);
  const QString to = SlideSection(newName);
  if (to.isEmpty()) return false;
  if (SameTextAscii(from, to)) return true;
  // Nothing to move: there is no section under either name.
  if (!ini.SectionExists(to) && (from.isEmpty() || !ini.SectionExists(from))) return true;
  // A name that is a section of the file's own had no section of its own.
  const QList<QPair<QString, QString>> values =
      from.isEmpty() ? QList<QPair<QString, QString>>() : ini.ReadSectionValues(from);
  // The target is erased first, so no key it held survives beside the moved ones.
  ini.EraseSection(to);
  for (const auto& [key, value] : values) ini.WriteString(to, key, value);
  if (!from.isEmpty()) ini.EraseSection(from);
  return true;
}

// Renames, in the raw text, only the headers of the old sections that another header matches by
// SameTextAscii while differing in exact capitals. It returns true with no write when there is
// nothing to do. Other lines keep their bytes, and a trailing '\r' is kept on each rewritten
// header.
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
    // The old header must appear with exactly these capitals; a header differing only in case is
    // not moved here.
    if (oldSection.isEmpty() || newSection.isEmpty() || !headers.contains(oldSection)) continue;
    // Only a header that has such a case-variant twin gets a move.
    const bool shared = std::any_of(headers.begin(), headers.end(), [&](const QString& h) {
      return h != oldSection && SameTextAscii(h, oldSection);
    });
    if (shared) moves.insert(oldSection, newSection);
  }
  if (moves.isEmpty()) return true;
  // A rewritten header loses any blanks that surrounded it, since the whole line is replaced.
  for (QString& line : lines)
    if (const auto it = moves.constFind(headed(line)); it != moves.constEnd())
      line = u'[' + *it + u']' + (line.endsWith(u'\r') ? QStringLiteral("\r") : QString());
  return WriteFileAtomic(optionsFile, lines.join(u'\n').toUtf8(), error);
}

}  // namespace mq::options
