#pragma once
// Script files (".qsa") and the rules of the script editor that need no
// widgets: reading and writing, the status text, searching, the print layout
// and the recent-files list in the registry.
#include "platform/Registry.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace mq {

// The failure of a file operation, with the text the user is shown.
class TFileError : public std::runtime_error {
 public:
  explicit TFileError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& Text() const { return text_; }

 private:
  QString text_;
};

// Reads a script as text (UTF-8 when valid, Windows-1252 otherwise); throws
// TFileError when the file cannot be read.
QString ReadScriptFile(const QString& path);
// The bytes of a script: every line ended by CR LF, as UTF-8.
QByteArray ScriptFileBytes(const QString& text);
// Replaces the file through a temporary file; throws TFileError on failure
// and leaves an existing file as it was.
void WriteScriptFile(const QString& path, const QString& text);

// Panel 0 of the status line: "Line: %3d  Col: %3d", both counted from 1.
QString CaretStatusText(int line, int column);

// A search of the find and replace dialogs.
struct TScriptSearch {
  QString text;
  bool forward = true;
  bool matchCase = false;
  bool wholeWord = false;
};

// The next match after the selection (forward) or before it (backward):
// start and length, or nothing.
std::optional<std::pair<int, int>> FindInScript(const QString& doc, int selStart, int selEnd,
                                                const TScriptSearch& s);
// Every match, left to right, none overlapping.
std::vector<std::pair<int, int>> FindAllInScript(const QString& doc, const TScriptSearch& s);
// True when the text equals the searched text (by the search's case rule).
bool MatchesSearch(const QString& selected, const TScriptSearch& s);

// Print layout: tabs expanded to 8 columns, each line broken so that every
// piece fits (at the last blank that still fits, else at the last character
// that does), then cut into pages of linesPerPage lines (at least one).
// An empty text gives one empty page.
using TFitsWidth = std::function<bool(const QString&)>;
QStringList WrapPrintLine(const QString& line, const TFitsWidth& fits);
std::vector<QStringList> LayoutPrintPages(const QString& text, const TFitsWidth& fits, int linesPerPage);

// The registry place of the script editor's settings, shared by the
// authoring program's editor and the standalone one.
extern const char* const kQSAKey;        // "Software\Orbenware\QSA"
extern const char* const kQSASection;    // "QSAEditor"
extern const char* const kQSAMRUSection; // "QSAEditor\TfrmQSAEditor.MRU"

// The recent-files list: values "Item_%d" (file name) and "User_%d" (tag),
// n from 0, at most 10 entries.
class TRecentScripts {
 public:
  static constexpr int kMaxEntries = 10;
  struct Entry {
    QString file;
    int tag = 0;
  };
  void Load(const TRegSettings& reg);
  void Save(TRegSettings& reg) const;
  // Puts the file first (an entry of the same name moves up); the oldest
  // entries beyond the maximum go.
  void Add(const QString& file, int tag = 0);
  void Remove(int index);
  const std::vector<Entry>& Entries() const { return entries_; }
  // The caption of entry n: its number, a blank and the file name.
  static QString Caption(int index, const QString& file);

 private:
  std::vector<Entry> entries_;
};

}  // namespace mq
