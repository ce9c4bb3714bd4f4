#pragma once
// TTreeScanner: a sorted folder walk. Each folder is reported, then its files
// (matching FileMask), then its subfolders, each group sorted without regard
// to case in the user's locale order. A folder's lists are complete before its
// first file is reported, so a handler may delete the file it is told of.
// Symbolically linked folders are never entered; only regular files (or links
// to them) are reported. Pending events run at the start of each folder.
#include <QString>
#include <QStringList>
#include <functional>

namespace mq {

class TTreeScanner {
 public:
  using TNotifyEvent = std::function<void(TTreeScanner&)>;

  TNotifyEvent OnDirectoryFound;
  TNotifyEvent OnDirectoryDone;
  TNotifyEvent OnFileFound;

  const QString& FileFound() const { return fileFound_; }  // a file, or a folder ending with "/"
  qint64 FileSize() const { return fileSize_; }
  bool SearchInProgress() const { return inProgress_; }

  QString InitialDirectory;
  QString FileMask;  // "*.*", "*.jpg;*.png" ...; empty matches no file
  bool Recursive = true;

  // Walks InitialDirectory (the current folder when empty). Returns false at
  // once when a walk is already running.
  bool Scan();

  // What the last walk could not list, one "<path>: <why>" each, in walk
  // order: a folder it could not read (shown with DisplayFileName). A name
  // that is not valid UTF-8 is listed like any other, as the text that
  // names its bytes (platform/BytePath).
  const QStringList& NotListed() const { return notListed_; }

  // True when the name matches the mask (Windows rules: "*.*" is every name,
  // "*" and "?" wildcards, without regard to case, ";" separates patterns).
  static bool MatchesMask(const QString& name, const QString& mask);

 private:
  void scanDirectory(const QString& folder);
  QString fileFound_;
  QStringList notListed_;
  qint64 fileSize_ = 0;
  bool inProgress_ = false;
};

}  // namespace mq
