#pragma once
// The show options file ("project.ini" in the working folder, "Options.ini" in
// compiled shows): its section and key names, the authoring program's
// defaults and the coding of transition numbers.
#include "showoptions/SlideRow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/BigIni.h"

namespace mq::options {

inline const QString kProjectIni = QStringLiteral("project.ini");
inline const QString kOptionsIni = QStringLiteral("Options.ini");

// Sections.
inline const QString kHeader = QStringLiteral("Header");
inline const QString kNumber = QStringLiteral("Number");
inline const QString kShow = QStringLiteral("O");
inline const QString kEvents = QStringLiteral("Events");
inline const QString kBGMusic = QStringLiteral("BGMusic");
inline const QString kHtml = QStringLiteral("H");

// The row sections in field order: file name, then the twelve fields.
const QStringList& RowSections();  // "F", "C", "T", "I", "B", "Stretch", ...
inline const QString kFileSection = QStringLiteral("F");

// The highest row number below which rows are read.
constexpr int kMaxRows = 1000000;

// The most slides a show may hold: far above any real show. A show options
// file that holds more slide rows is refused where rows are read (the
// authoring program's open, both players' gathering) with the text of
// TooManySlidesText, before a row is made.
constexpr int kMaxSlides = 100000;
// "holds N slides; at most 100000 are allowed"; "" when held is within kMaxSlides.
QString TooManySlidesText(qsizetype held);
// A look at the bytes of an options file before it is read: the most keys
// that are row numbers in any one row section (a lower bound of the rows it
// holds), so that a file of far too many rows is refused before a row or an
// entry is made. One pass over the bytes, nothing kept.
qsizetype RowKeysAtLeast(const QString& optionsFile);

// The row a key names: a decimal number as QString::number writes it (no
// sign, no leading zero); -1 for any other key.
int RowOfKey(QStringView key);

// The rows below number (and kMaxRows) that the file really holds: the
// indexes for which at least one row section has a key (written as
// QString::number writes it), in ascending order. However large "Number"
// is, a row is made only for what the file holds.
std::vector<int> HeldRows(const TBigIniFile& ini, int number);

// The rows 0 .. last of section "F" that name a file (a value that is not
// empty), in ascending order: the rows the players gather. The cost follows
// the keys the section holds, however large last is.
std::vector<int> FileRows(const TBigIniFile& ini, qint64 last);

// Reads an options file for an open in one pass: ini receives every section
// but the row sections, rows the rows HeldRows finds (in ascending order),
// each with the values its sections hold (the first of two equal keys), as
// reading the whole file into a TBigIniFile and the rows out of it would
// give, without an entry made for each value. False (and nothing read) when
// the file exists and cannot be read.
bool ReadOptionsAndRows(const QString& optionsFile, TBigIniFile& ini, std::vector<TSlideRec>& rows);

// Reads an INI file as TBigIniFile::Reload does, but the lines of the named
// sections make no entries: each is handed to onLine with the index of its
// section, the row its key names (RowOfKey, -1 for none) and its value, in
// file order. For a section of many numbered keys.
bool ReadIniWithRowSections(const QString& file, TBigIniFile& ini, const QStringList& sections,
                            const std::function<void(int section, int row, const QString& value)>& onLine);

// The "F" values of rows 0 .. "Header"/"Number" - 1 that are set but are not
// bare file names ("../x.jpg", "/etc/passwd", "C:\pics\a.jpg"), in row
// order. Such a row would name a file outside the working folder.
QStringList UnsafeRowNames(const TBigIniFile& ini);

// Puts the slide rows into the options file (not yet written to disk):
// "Header"/"Number", the row sections erased and written anew for every row,
// and the two Compile As keys of section "O". Every other section stays.
void WriteSlideRows(TBigIniFile& ini, const std::vector<TSlideRec>& rows, bool compileAsScreenSaver,
                    bool compileAsCDFrontEnd);

// The bytes of the options file optionsFile (which may be missing) with the
// slide rows: the same as reading it, WriteSlideRows() and writing it would
// give, but the old rows are not read and the new ones are made straight into
// text, never entries, so a list of many rows costs only its text. Nothing
// when the file is there but cannot be read: the show's other sections would
// be lost with it.
std::optional<QByteArray> SlideRowsFileText(const QString& optionsFile, const std::vector<TSlideRec>& rows,
                                            bool compileAsScreenSaver, bool compileAsCDFrontEnd);
// The same bytes with one line in place of the row sections: with the rows
// themselves, it tells SlideRowsFileText's bytes apart at the cost of the
// file's other sections alone.
std::optional<QByteArray> SlideRowsFileOutline(const QString& optionsFile, const std::vector<TSlideRec>& rows,
                                               bool compileAsScreenSaver, bool compileAsCDFrontEnd);
// The same from the options as ReadOptionsAndRows read them from the file,
// which is then not read again.
QByteArray SlideRowsOutlineOf(TBigIniFile options, const std::vector<TSlideRec>& rows, bool compileAsScreenSaver,
                              bool compileAsCDFrontEnd);

// The options file of a working folder: its "project.ini" found without
// regard to case, or the path where a new one is written.
QString ProjectIniIn(const QString& workingDir);

// The show events of section "Events", in the dialog's order.
const QStringList& ShowEventKeys();  // "OnBack", "OnForward", ...

// Section "O": the value the Show Properties dialog shows when a key is missing.
enum class Kind { Text, Integer, Boolean };
struct OptionKey {
  const char* key;
  Kind kind;
  const char* authoringDefault;  // text, or the number / "1" / "0"; nullptr = not read
};
const std::vector<OptionKey>& ShowOptionKeys();
// The default of a key of section "O" ("" for an unknown key).
QString ShowOptionDefault(const QString& key);

// Section "H" and its defaults.
const std::vector<OptionKey>& HtmlOptionKeys();

// Transition numbers: 0..127 a style, 128 random, 129 none. A number is the
// item index of every transition list; the labels are those lists' items.
constexpr int kTransitionCount = 130;
constexpr int kTransitionRandom = 128;
constexpr int kTransitionNone = 129;
QString TransitionLabel(int index);  // "" outside 0..129
const QStringList& TransitionLabels();

// The section that belongs to one slide file (its hot regions): the file's
// bare name. "" for a name that is one of the file's own sections ("O",
// "Header", "F", "Events" ...), which a slide's section must never replace.
QString SlideSection(const QString& fileName);

// A slide file renamed from oldName to newName takes its section along: the
// section of newName becomes what that of oldName held (a section left
// under newName by a file no longer there goes), and that of oldName goes.
// Names that differ only in capitals share one section: nothing moves. An
// old name that is one of the file's own sections moves nothing (it had no
// section of its own) but still clears what newName held. False, with
// nothing changed, when newName can have no section of its own.
bool MoveSlideSection(TBigIniFile& ini, const QString& oldName, const QString& newName);

// Options written where section names carry case may hold the sections of
// two slide files whose names differ only in capitals apart ("[A.jpg]" and
// "[a.jpg]"), which every reader takes for one. When such a file was renamed
// (renamed: old name -> new name), its section headed in exactly its old
// name's capitals takes the new name, so the file keeps its own hot regions
// and the other keeps only its own. A section headed in one set of capitals
// only stays with the name that kept it. False, with the reason in error,
// when the file could not be read or written.
bool GiveRenamedFilesTheirSections(const QString& optionsFile, const QList<QPair<QString, QString>>& renamed,
                                   QString* error = nullptr);

// Slide flag fields hold "Yes" or "No".
inline QString FlagText(bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); }

}  // namespace mq::options
