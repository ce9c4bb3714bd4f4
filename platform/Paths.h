#pragma once
// File names and folders: the one place where names from files and shows are
// turned into paths on disk.
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace mq {

// The part after the last "/" or "\" ("C:\pics\a.jpg" -> "a.jpg").
QString BareName(const QString& path);

// The folder part including its trailing separator ("" when there is none).
QString ExtractFilePath(const QString& path);

// The extension of the bare name with its dot (".jpg"), "" when there is none.
QString ExtractFileExt(const QString& path);

// The path with its extension replaced (ext includes the dot, or is "").
QString ChangeFileExt(const QString& path, const QString& ext);

// Appends "/" unless the text already ends with one. "" stays "".
QString IncludeTrailingSlash(const QString& folder);

// A single file name that may be created inside a folder: not empty, not "."
// or "..", no "/", "\", NUL or other control characters.
bool IsPlainFileName(const QString& name);
// Why a name is not such a file name ("" when it is one), as a clause that
// follows the name: "it ends with "\", so it names no file".
QString PlainFileNameFault(const QString& name);

// True when the text holds a control character (below 32, or DEL), which no
// name that is restored, joined or looked up may hold.
bool HasControlCharacter(const QString& text);

// A name as a message, a log line or a terminal may show it: every character
// that would break a line, move the text or steer a terminal (the C0 and C1
// controls, DEL, the line and paragraph separators, the direction marks and
// overrides) is shown as "<U+XXXX>", so a line feed reads "<U+000A>" in any
// font. Every other character stays.
QString VisibleControls(const QString& text);

// Joins a relative name below a folder. Refuses "", ".", "..", absolute parts
// ("/x", "C:\x", "\\srv\x"), any ".." part and control characters, so the
// result never leaves the folder. Both "/" and "\" separate parts.
std::optional<QString> ConfinedJoin(const QString& folder, const QString& relative);

// Looks a file up in a folder without regard to case (ASCII letters). Returns
// the real path on disk, or "" when no entry of that name exists. An exact
// match wins over a case-folded one; of several case-folded matches the
// first in code-unit order wins. One look-up; a loop of look-ups in one
// folder uses a TFolderIndex.
QString FindFileCI(const QString& folder, const QString& name);

// The names of a folder's entries, read once (every kind of entry, hidden
// ones too, links not followed), for many look-ups without regard to case:
// Find gives what FindFileCI would give for the folder as it was read, at
// the cost of a hash look-up, so a loop over a show's rows never rescans the
// folder.
class TFolderIndex {
 public:
  TFolderIndex() = default;
  explicit TFolderIndex(const QString& folder);
  // The folder with its trailing "/" ("./" for "").
  const QString& Folder() const { return dir_; }
  // The real path of the entry of that name, "" when the folder held none.
  QString Find(const QString& name) const;
  qsizetype Count() const { return names_.size(); }

 private:
  QString dir_;
  QSet<QString> names_;               // as on disk
  QHash<QString, QString> byFolded_;  // lower-cased -> the first such name in code-unit order
};

// The file that a show names (an options entry, an action's argument) in the
// show's own folder: only the bare name counts, so "C:\Shows\RED.TGA" and
// "../../red.tga" both name "red.tga", looked up without regard to case.
// A name that is not on disk as UTF-8 is also looked for by its Windows-1252
// bytes, the form a show made on Windows gave its files ("café.wav" in an
// options file finds "caf\xE9.wav").
// Returns the real path on disk; when the folder holds no such file, the path
// it would have (folder + bare name), so that loading it fails naming it;
// "" when the bare name is no plain file name ("", "..").
QString ShowFilePath(const QString& folder, const QString& name);
// The same through an index of the show's folder read before.
QString ShowFilePath(const TFolderIndex& folder, const QString& name);

// A path written on Windows that is absolute there ("C:\pics\a.jpg",
// "C:pics\a.jpg", "\\server\x", "\pics\a.jpg"): it names no file here; only
// its bare name can count.
bool IsWindowsAbsolutePath(const QString& path);

// Like FindFileCI for a relative path of several parts ("IMG/options.ini").
QString FindPathCI(const QString& base, const QString& relative);

// ASCII-only case changes: other letters stay as they are.
QString LowerAscii(const QString& s);
QString UpperAscii(const QString& s);
bool SameTextAscii(const QString& a, const QString& b);

// path is folder itself or lies below it (texts compared as they stand).
bool PathBelow(const QString& path, const QString& folder);

enum class FolderMade { Made, Outside, Failed };

// Creates folder, which lies below dest, with its missing parents. Every part
// that exists is checked on the real disk first: a part that is a link
// leading out of dest ends the walk with Outside before anything is created
// beyond it. dest itself is created when missing and makeDest is true; a
// caller that has made it already passes false, so that a destination taken
// away meanwhile (a process removing its folder on the way out) stays away.
FolderMade MakeFolderInside(const QString& folder, const QString& dest, bool makeDest = true);

// Opens a file for writing without following a link at its place. Returns
// -1 with errno set.
int OpenTarget(const QString& path, bool append);

}  // namespace mq
