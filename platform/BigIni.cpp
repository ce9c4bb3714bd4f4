/*
 * Holds an INI file in memory as a list of sections in file order, each a list of key/value
 * entries. The sections are reached through a lower-cased name index, and the entries of a big
 * section through a lower-cased key index. LoadFromText parses text into that model, the Read and
 * Write calls query and change it, and ToText and UpdateFile turn it back into text. modified_
 * records whether the model differs from what was last loaded or written. An erased section stays
 * in the list marked dead, so the positions held by sectionIndex_ never shift.
 */
#include "platform/BigIni.h"

#include "platform/FileOps.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QFileInfo>

namespace mq {

// Only line breaks change: a CR LF pair becomes one blank and each lone CR or LF another, so
// "a\r\nb\nc" is written "a b c" and can never start a line of its own.
QString TBigIniFile::WrittenValue(const QString& v) {
  if (!v.contains(u'\r') && !v.contains(u'\n')) return v;
  QString r = v;
  r.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  r.replace(u'\r', u' ');
  r.replace(u'\n', u' ');
  return r;
}

namespace {
// A section of up to this many entries has no hash table.
constexpr size_t kIndexedFrom = 16;

// key equals lowerKey when its ASCII letters are lowered.
bool EqualsLowered(QStringView key, QStringView lowerKey) {
  // Compares without making a lowered copy of key, which keeps the linear search of a small
  // section free of allocations; only A to Z are folded.
  if (key.size() != lowerKey.size()) return false;
  for (qsizetype i = 0; i < key.size(); ++i) {
    char16_t c = key[i].unicode();
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (c != lowerKey[i].unicode()) return false;
  }
  return true;
}
}  // namespace

int TBigIniFile::Section::indexOf(const QString& lowerKey) const {
  // Above kIndexedFrom entries the hash answers; at or below it each key is compared in place, so
  // a section of 16 entries is searched linearly.
  if (entries.size() > kIndexedFrom) return index.value(lowerKey, -1);
  for (size_t i = 0; i < entries.size(); ++i)
    if (EqualsLowered(entries[i].key, lowerKey)) return int(i);
  return -1;
}

void TBigIniFile::Section::add(const QString& lowerKey, Entry entry) {
  entries.push_back(std::move(entry));
  // The 17th entry builds the whole index at once; each later one only adds itself. Callers test
  // indexOf first, so the key added is never already held.
  if (entries.size() == kIndexedFrom + 1)
    reindex();
  else if (entries.size() > kIndexedFrom)
    index.insert(lowerKey, int(entries.size() - 1));
}

void TBigIniFile::Section::reindex() {
  index.clear();
  if (entries.size() <= kIndexedFrom) return;
  index.reserve(qsizetype(entries.size()));
  // The first of two equal keys is the one found.
  for (int i = int(entries.size()) - 1; i >= 0; --i) index.insert(LowerAscii(entries[size_t(i)].key), i);
}

TBigIniFile::TBigIniFile(const QString& fileName) : fileName_(fileName) {
  if (!fileName_.isEmpty()) Reload();
}

bool TBigIniFile::Reload() { return Reload(QStringList()); }

bool TBigIniFile::Reload(const QStringList& leftOut) {
  sections_.clear();
  sectionIndex_.clear();
  modified_ = false;
  // The model is cleared first, so a missing file reads as empty and returns true, while a file
  // that exists but cannot be read leaves it empty and returns false.
  if (fileName_.isEmpty() || !QFileInfo::exists(fileName_)) return true;
  const auto text = ReadTextFile(fileName_);
  if (!text) return false;
  LoadFromText(*text, leftOut);
  modified_ = false;
  return true;
}

void TBigIniFile::LoadFromText(const QString& text, const QStringList& leftOut) {
  sections_.clear();
  sectionIndex_.clear();
  QStringList skipped;
  for (const QString& s : leftOut) skipped << LowerAscii(s);
  Section* cur = nullptr;
  // Line by line over views of the text: a key and its value are the only
  // strings made for an entry (and the lower-cased key only when it holds
  // capitals), so a file of a million short lines costs what it holds.
  const QStringView all(text);
  const qsizetype n = all.size();
  qsizetype start = 0;
  auto take = [&](QStringView raw) {
    const QStringView t = raw.trimmed();
    if (t.isEmpty()) return;
    if (t.startsWith(u'[') && t.endsWith(u']')) {
      const QString name = t.mid(1, t.size() - 2).toString();
      // A left-out section sets cur to null, so its keys are dropped until the next header; a
      // header seen twice reopens the earlier section.
      cur = skipped.contains(LowerAscii(name)) ? nullptr : &findOrAdd(name);
      return;
    }
    if (!cur) return;  // before the first section
    // The "=" is found in the untrimmed line and the value is all that follows it, blanks
    // included: " a = 1 " gives key "a" and value " 1 ".
    const qsizetype eq = raw.indexOf(u'=');
    if (eq < 0) return;
    const QStringView keyView = raw.left(eq).trimmed();
    if (keyView.isEmpty()) return;
    const QString key = keyView.toString();
    const QString lk = LowerAscii(key);
    if (cur->indexOf(lk) >= 0) return;  // the first of two equal keys is the one read
    cur->add(lk, {key, raw.mid(eq + 1).toString()});
  };
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = all[i];
    // CR, LF and CR LF each end a line; the pair is stepped over as one break, and a last line
    // without a break is taken after the loop.
    if (c == u'\r' || c == u'\n') {
      take(all.mid(start, i - start));
      if (c == u'\r' && i + 1 < n && all[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  if (start < n) take(all.mid(start));
  // Loading counts as a change; Reload and LoadFileText clear the flag afterwards when the text is
  // the file's own.
  modified_ = true;
}

QString TBigIniFile::ToText() const {
  QString out;
  for (const Section& s : sections_) {
    // Erased and empty sections get no header, so a section made by findOrAdd and never filled
    // does not reach the file.
    if (s.dead || s.entries.empty()) continue;
    out += u'[' + s.name + QStringLiteral("]\n");
    for (const Entry& e : s.entries) {
      out += e.key;
      out += u'=';
      out += e.value;
      out += u'\n';
    }
    out += u'\n';
  }
  return out;
}

bool TBigIniFile::UpdateFile(QString* error) {
  if (fileName_.isEmpty()) {
    if (error) *error = QStringLiteral("No file name");
    return false;
  }
  if (!WriteFileAtomic(fileName_, ToText().toUtf8(), error)) return false;
  modified_ = false;
  return true;
}

const TBigIniFile::Section* TBigIniFile::find(const QString& section) const {
  const auto it = sectionIndex_.constFind(LowerAscii(section));
  return it == sectionIndex_.constEnd() ? nullptr : &sections_[size_t(*it)];
}

TBigIniFile::Section& TBigIniFile::findOrAdd(const QString& section) {
  const QString ls = LowerAscii(section);
  const auto it = sectionIndex_.constFind(ls);
  if (it != sectionIndex_.constEnd()) return sections_[size_t(*it)];
  // The index takes the lower-cased name; the stored name keeps its case, with line breaks made
  // blanks so a header cannot split over lines.
  sectionIndex_.insert(ls, int(sections_.size()));
  sections_.push_back(Section{WrittenValue(section), {}, {}, false});
  return sections_.back();
}

QString TBigIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const Section* s = find(section);
  if (!s) return def;
  const int i = s->indexOf(LowerAscii(key.trimmed()));
  return i < 0 ? def : s->entries[size_t(i)].value;
}

int TBigIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  const Section* s = find(section);
  if (!s) return def;
  const int i = s->indexOf(LowerAscii(key.trimmed()));
  if (i < 0) return def;
  return ParseInt(s->entries[size_t(i)].value).value_or(def);
}

bool TBigIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TBigIniFile::IsSafeKey(const QString& key) {
  const QString t = key.trimmed();
  // "=" and line breaks are looked for in the key as given, "[" in its trimmed form, since such a
  // line could read back as a section header.
  return !t.isEmpty() && !t.startsWith(u'[') && !key.contains(u'=') && !key.contains(u'\r') && !key.contains(u'\n');
}

bool TBigIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  if (!IsSafeKey(key)) return false;
  Section& s = findOrAdd(section);
  const QString k = key.trimmed();  // read back without its outer blanks
  const QString lk = LowerAscii(k);
  const QString v = WrittenValue(value);
  modified_ = true;
  if (const int i = s.indexOf(lk); i >= 0) {
    // An existing entry keeps its position and its key's spelling; only the value changes.
    // modified_ is set even when the value is the same.
    s.entries[size_t(i)].value = v;
    return true;
  }
  s.add(lk, {k, v});
  return true;
}

bool TBigIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool TBigIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TBigIniFile::SectionExists(const QString& section) const {
  const Section* s = find(section);
  // A section held without entries counts as absent, as ToText would not write it.
  return s && !s->entries.empty();
}

bool TBigIniFile::ValueExists(const QString& section, const QString& key) const {
  const Section* s = find(section);
  return s && s->indexOf(LowerAscii(key.trimmed())) >= 0;
}

QStringList TBigIniFile::ReadSection(const QString& section) const {
  QStringList keys;
  if (const Section* s = find(section))
    for (const Entry& e : s->entries) keys << e.key;
  return keys;
}

QStringList TBigIniFile::ReadSections() const {
  QStringList names;
  for (const Section& s : sections_)
    if (!s.dead && !s.entries.empty()) names << s.name;
  return names;
}

QList<QPair<QString, QString>> TBigIniFile::ReadSectionValues(const QString& section) const {
  QList<QPair<QString, QString>> out;
  if (const Section* s = find(section))
    for (const Entry& e : s->entries) out.append({e.key, e.value});
  return out;
}

// The section is marked dead rather than removed, so later sections keep their positions; writing
// the name again adds a new section at the end.
void TBigIniFile::EraseSection(const QString& section) {
  const QString ls = LowerAscii(section);
  const auto it = sectionIndex_.constFind(ls);
  if (it == sectionIndex_.constEnd()) return;
  Section& s = sections_[size_t(*it)];
  s.dead = true;
  s.entries.clear();
  s.index.clear();
  sectionIndex_.remove(ls);
  modified_ = true;
}

void TBigIniFile::DeleteKey(const QString& section, const QString& key) {
  const auto it = sectionIndex_.constFind(LowerAscii(section));
  if (it == sectionIndex_.constEnd()) return;
  Section& s = sections_[size_t(*it)];
  const int k = s.indexOf(LowerAscii(key.trimmed()));
  if (k < 0) return;
  // Erasing shifts every later entry down one, so the index is rebuilt rather than patched.
  s.entries.erase(s.entries.begin() + k);
  s.reindex();
  modified_ = true;
}

QStringList TBigIniFile::ReadNumberedList(const QString& section, int maxCount) const {
  const int n = BoundCount(ReadInteger(section, QStringLiteral("Count"), 0), maxCount);
  QStringList items;
  items.reserve(n);
  for (int i = 1; i <= n; ++i) items << ReadString(section, QString::number(i), QString());
  return items;
}

void TBigIniFile::WriteNumberedList(const QString& section, const QStringList& items) {
  Section& s = findOrAdd(section);
  std::vector<Entry> kept;
  for (Entry& e : s.entries) {
    bool isNumber = false;
    // Every key that parses as an integer counts as numbered and is removed; "Count" and other
    // keys keep their order.
    e.key.toInt(&isNumber);
    if (!isNumber) kept.push_back(std::move(e));
  }
  s.entries = std::move(kept);
  s.reindex();
  modified_ = true;
  // "Count", kept above, is replaced in place; numbered keys then go to the end, so {"a","b"}
  // gives Count=2, 1=a, 2=b after the other keys.
  WriteInteger(section, QStringLiteral("Count"), int(items.size()));
  for (int i = 0; i < items.size(); ++i) WriteString(section, QString::number(i + 1), items[i]);
}

}  // namespace mq
