/*
 * Reads and writes script files, formats the caret status text, searches the script text, lays out
 * printed pages and keeps the recent-files list in the registry. Everything here works on plain
 * strings, without widgets. The editor window calls these functions and turns the TFileError they
 * throw into a message box. The search functions build on each other: FindAllInScript repeats
 * FindInScript forward from the end of each match, and MatchesSearch uses the same case rule.
 */
#include "editors/scripts/QSAScript.h"

#include "platform/FileOps.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace mq {

const char* const kQSAKey = "Software\\Orbenware\\QSA";
const char* const kQSASection = "QSAEditor";
// The recent-files section is nested under the editor's own section name.
const char* const kQSAMRUSection = "QSAEditor\\TfrmQSAEditor.MRU";

QString ReadScriptFile(const QString& path) {
  QFile f(path);
  // A missing path or a directory is refused here with its own message, before open() gets a
  // chance to report something less specific.
  if (!QFileInfo(path).isFile())
    throw TFileError(QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path));
  if (!f.open(QIODevice::ReadOnly))
    throw TFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
  const QByteArray bytes = f.readAll();
  // readAll() still returns what it read when it fails, so the error state is checked separately;
  // a failed read throws instead of loading part of the file.
  if (f.error() != QFileDevice::NoError)
    throw TFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
  return DecodeText(bytes);
}

QByteArray ScriptFileBytes(const QString& text) {
  QByteArray out;
  // An empty text gives an empty file, not a file holding a lone CR LF.
  if (text.isEmpty()) return out;
  for (const QString& l : SplitLines(text)) out += l.toUtf8() + "\r\n";
  return out;
}

void WriteScriptFile(const QString& path, const QString& text) {
  QString error;
  if (!WriteFileAtomic(path, ScriptFileBytes(text), &error))
    throw TFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, error));
}

QString CaretStatusText(int line, int column) {
  return QStringLiteral("Line: %1  Col: %2").arg(line, 3).arg(column, 3);
}

namespace {

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

bool WholeWordAt(const QString& doc, int pos, int len) {
  // The start and end of the document count as word boundaries, so a match at either edge can
  // still be a whole word.
  if (pos > 0 && IsWordChar(doc[pos - 1])) return false;
  if (pos + len < doc.size() && IsWordChar(doc[pos + len])) return false;
  return true;
}

}  // namespace

bool MatchesSearch(const QString& selected, const TScriptSearch& s) {
  // An empty search text never matches, even an empty selection.
  return !s.text.isEmpty() &&
         QString::compare(selected, s.text, s.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

std::optional<std::pair<int, int>> FindInScript(const QString& doc, int selStart, int selEnd,
                                                const TScriptSearch& s) {
  if (s.text.isEmpty()) return std::nullopt;
  const Qt::CaseSensitivity cs = s.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const int len = int(s.text.size());
  // Out-of-range positions are pulled into the document, and the end is never before the start: in
  // a 10-character text, (-3, 50) becomes (0, 10).
  selStart = std::clamp(selStart, 0, int(doc.size()));
  selEnd = std::clamp(selEnd, selStart, int(doc.size()));
  if (s.forward) {
    // Searching from the selection's end skips the match that is already selected; after a match
    // is rejected as not a whole word, the next try starts one character later, not after it.
    for (qsizetype p = doc.indexOf(s.text, selEnd, cs); p >= 0; p = doc.indexOf(s.text, p + 1, cs))
      if (!s.wholeWord || WholeWordAt(doc, int(p), len)) return std::make_pair(int(p), len);
  } else {
    // A match must end at or before the selection's start.
    qsizetype from = selStart - len;
    while (from >= 0) {
      const qsizetype p = doc.lastIndexOf(s.text, from, cs);
      if (p < 0) break;
      if (!s.wholeWord || WholeWordAt(doc, int(p), len)) return std::make_pair(int(p), len);
      // Steps one character left of the rejected start so the next lastIndexOf finds an earlier
      // match.
      from = p - 1;
    }
  }
  return std::nullopt;
}

std::vector<std::pair<int, int>> FindAllInScript(const QString& doc, const TScriptSearch& s) {
  std::vector<std::pair<int, int>> out;
  TScriptSearch f = s;
  f.forward = true;
  int at = 0;
  while (auto m = FindInScript(doc, at, at, f)) {
    out.push_back(*m);
    // Restarting at the end of the match keeps matches from overlapping: "aaaa" searched for "aa"
    // gives (0,2) and (2,2), not also (1,2).
    at = m->first + m->second;
  }
  return out;
}

QStringList WrapPrintLine(const QString& line, const TFitsWidth& fits) {
  QString expanded;
  for (QChar c : line) {
    if (c == u'\t')
      expanded += QString(8 - expanded.size() % 8, u' ');
    else
      expanded += c;
  }
  QStringList out;
  QString rest = expanded;
  while (!rest.isEmpty() && !fits(rest)) {
    // The longest head that fits, at least one character.
    int n = 1;
    while (n < rest.size() && fits(rest.left(n + 1))) ++n;
    const qsizetype blank = rest.lastIndexOf(u' ', n - 1);
    // Breaks after the last blank inside the head, leaving the blank on the first piece: with ten
    // characters fitting, "hello world foo" gives "hello " and then "world foo". A blank at
    // position 0 is not used.
    if (blank > 0 && blank < n) n = int(blank) + 1;
    out << rest.left(n);
    rest = rest.mid(n);
  }
  // An empty line still yields one empty piece, so blank lines keep their place on the page.
  if (!rest.isEmpty() || out.isEmpty()) out << rest;
  return out;
}

std::vector<QStringList> LayoutPrintPages(const QString& text, const TFitsWidth& fits, int linesPerPage) {
  linesPerPage = std::max(1, linesPerPage);
  std::vector<QStringList> pages(1);
  for (const QString& l : SplitLines(text))
    for (const QString& piece : WrapPrintLine(l, fits)) {
      // A new page starts only when a piece has to go on it, so no empty page is left at the end.
      if (pages.back().size() >= linesPerPage) pages.emplace_back();
      pages.back() << piece;
    }
  return pages;
}

void TRecentScripts::Load(const TRegSettings& reg) {
  entries_.clear();
  const QString sec = QString::fromLatin1(kQSAMRUSection);
  for (int i = 0; i < kMaxEntries; ++i) {
    const QString file = reg.ReadString(sec, QStringLiteral("Item_%1").arg(i), QString());
    // The first missing or empty Item ends the list; later numbered values are not read.
    if (file.isEmpty()) break;
    entries_.push_back({file, reg.ReadInteger(sec, QStringLiteral("User_%1").arg(i), 0)});
  }
}

void TRecentScripts::Save(TRegSettings& reg) const {
  const QString sec = QString::fromLatin1(kQSAMRUSection);
  // Clearing the section first removes items beyond the current count that an earlier, longer list
  // left behind.
  reg.EraseSection(sec);
  for (size_t i = 0; i < entries_.size(); ++i) {
    reg.WriteString(sec, QStringLiteral("Item_%1").arg(i), entries_[i].file);
    reg.WriteInteger(sec, QStringLiteral("User_%1").arg(i), entries_[i].tag);
  }
}

void TRecentScripts::Add(const QString& given, int tag) {
  if (given.isEmpty()) return;
  // Names are stored as absolute paths, so the same file reached by different relative names
  // collapses into one entry.
  const QString file = AbsoluteFilePath(given);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.file == file; }),
                 entries_.end());
  entries_.insert(entries_.begin(), Entry{file, tag});
  // Only the entries past kMaxEntries at the end, the least recent ones, are dropped.
  if (entries_.size() > size_t(kMaxEntries)) entries_.resize(kMaxEntries);
}

void TRecentScripts::Remove(int index) {
  // An index outside the list is ignored.
  if (index >= 0 && size_t(index) < entries_.size()) entries_.erase(entries_.begin() + index);
}

// For example, index 0 and "C:\s.qsa" give "0 C:\s.qsa"; the number is used exactly as passed.
QString TRecentScripts::Caption(int index, const QString& file) { return QString::number(index) + u' ' + file; }

}  // namespace mq
