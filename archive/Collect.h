#pragma once
// Collecting the files a backup's file list names: one path or mask per line,
// a line ending in the separate token " /s" also takes the subfolders (depth
// first, before the folder's own files). Names are compared without case;
// links to folders are never followed.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

namespace mq {

struct TCollectedFile {
  QString real;    // the path opened
  QString stored;  // the entry name: the full path, lower-cased
  QString shown;   // the path progress reports
};

// A file the list names that is not archived, and why.
struct TLeftOutFile {
  QString real;
  QString reason;
};

class TFileCollector {
 public:
  // incremental: only files whose archive flag is set. The archive itself
  // (archiveName as given, or the file it names) is never collected.
  TFileCollector(bool incremental, const QString& archiveName, bool toStream);
  void AddLine(const QString& line);
  std::vector<TCollectedFile>& Items() { return items_; }
  // Files that match but are not archived, in the order met: those whose
  // entry would not restore under their own name (EntryNameFault).
  const std::vector<TLeftOutFile>& LeftOut() const { return leftOut_; }
  // Files that would be a second entry of a stored name already taken by
  // another file (names that differ only in capitals): the archive refuses
  // them rather than make two files one.
  const std::vector<TLeftOutFile>& Clashes() const { return clashes_; }

 private:
  void Add(const QString& real);
  void Collect(const QString& maskPath, bool recursive);

  bool incremental_;
  QString archiveLower_;
  QString archiveAbs_;
  QHash<QString, QString> seen_;  // stored name -> the file archived under it
  std::vector<TCollectedFile> items_;
  std::vector<TLeftOutFile> leftOut_;
  std::vector<TLeftOutFile> clashes_;
  qint64 found_ = 0;  // files the lines named that were found
};

}  // namespace mq
