#pragma once
// The INI file used by every program: show options, settings, page settings.
//
// - "[name]" opens a section; "key=value" lines belong to the section above;
//   lines before the first section and lines without "=" are ignored.
// - Section and key names compare without regard to case (ASCII letters).
// - The value is everything after the first "=", unchanged; values are never
//   cut, whatever their length. A line break in a written value becomes a
//   blank, so a value can never add a key or a section.
// - A key written again replaces its entry in place; a new key goes to the end
//   of its section, a new section to the end of the file. Sections without
//   keys are not written. CR LF and LF files both read; files are written as
//   UTF-8 with LF line ends.
// - Nothing reaches the disk until UpdateFile(), which replaces the file
//   through a temporary file and a rename.
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <vector>

namespace mq {

class TBigIniFile {
 public:
  explicit TBigIniFile(const QString& fileName = QString());

  const QString& FileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }

  // Reads the file again from disk (a missing file reads as empty).
  bool Reload();
  // The same, leaving out the named sections as if they were erased: what is
  // to be written anew costs nothing to read.
  bool Reload(const QStringList& leftOut);
  void LoadFromText(const QString& text, const QStringList& leftOut = QStringList());
  // The same for the text of the file just read: nothing is then left to write.
  void LoadFileText(const QString& text) {
    LoadFromText(text);
    modified_ = false;
  }
  QString ToText() const;
  // Writes the file; false with the reason in error when that fails.
  bool UpdateFile(QString* error = nullptr);
  bool Modified() const { return modified_; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  int ReadInteger(const QString& section, const QString& key, int def) const;
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  // A key that could not be read back as written (empty, holding "=" or a
  // line break, or beginning with "[") is refused: nothing is written and
  // false is returned.
  bool WriteString(const QString& section, const QString& key, const QString& value);
  bool WriteInteger(const QString& section, const QString& key, int value);
  bool WriteBool(const QString& section, const QString& key, bool value);
  static bool IsSafeKey(const QString& key);

  bool SectionExists(const QString& section) const;
  // Whether the section has a place in the file, with keys or without: keys
  // written to a section read without any take its place, those written to
  // a section not held go to the end of the file.
  bool SectionHeld(const QString& section) const { return find(section) != nullptr; }
  // A value as it is written: a line break becomes a blank.
  static QString WrittenValue(const QString& value);
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSection(const QString& section) const;  // the keys, in file order
  QStringList ReadSections() const;                       // non-empty sections, in file order
  QList<QPair<QString, QString>> ReadSectionValues(const QString& section) const;
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& key);

  // Numbered list: "Count" = n and keys "1" .. "n". Reading bounds n to
  // 0..maxCount; a missing numbered key gives "". Writing sets "Count",
  // removes the old numbered keys and writes the new ones in order.
  QStringList ReadNumberedList(const QString& section, int maxCount = 100000) const;
  void WriteNumberedList(const QString& section, const QStringList& items);

 private:
  struct Entry {
    QString key;
    QString value;
  };
  struct Section {
    QString name;
    std::vector<Entry> entries;
    // Lower-cased key -> entry, made only once the section holds many
    // entries: a small section is searched in place, so a file of many small
    // sections costs its text, not an empty hash table a section.
    QHash<QString, int> index;
    bool dead = false;
    int indexOf(const QString& lowerKey) const;  // -1 when absent
    void add(const QString& lowerKey, Entry entry);
    void reindex();
  };
  const Section* find(const QString& section) const;
  Section& findOrAdd(const QString& section);

  QString fileName_;
  std::vector<Section> sections_;
  QHash<QString, int> sectionIndex_;  // lower-cased name -> live section
  bool modified_ = false;
};

}  // namespace mq
