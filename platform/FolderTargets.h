#pragma once
// The one place that decides where a file written into a folder the user
// chose goes, and asks before it replaces a file the user already has. Every
// road that writes into such a folder (a restored archive or library, a
// copied or exported file, a thumbnail, a web page) takes its targets from
// a TFolderTargets, so none can replace without a yes or make two different
// files one.
//
//   TFolderTargets targets(folder, ReplaceQuestion(parent, "the library's file", "extracts the library's file"),
//                          notes, "%1: kept; the library's file was extracted as %2", "%1: replaced");
//   QString target = folder + "/holiday.jpg";
//   bool write = true;
//   targets.Decide(target, write);   // target may now be ".../holiday (2).jpg"
//   if (write && !Copy(src, target)) targets.Unwritten();
//
// A file of the user's is replaced only after Yes (or Yes to All); No keeps it
// and the newcomer is written beside it as "name (2).ext"; Cancel writes
// nothing more. A file this run wrote already, in any capitals, is never
// replaced: the second file gets a numbered name of its own. Links and
// folders are never replaced. The question itself goes through the dialogs
// layer (platform/Dialogs.h), whose Qt implementation is the forms' own.
#include <QDir>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace mq {

// The answer to "the folder already holds this file: replace it?".
enum class TReplaceAnswer { Yes, YesToAll, No, NoToAll, Cancel };
using TAskReplaceFn = std::function<TReplaceAnswer(const QString& existingFile)>;

// The question every road asks: "<file> already exists. Replace it with
// <replacement>? No keeps your file and <noDoes> beside it under a numbered
// name." with Yes, Yes to All, No, No to All and Cancel; a closed box is
// Cancel.
TReplaceAnswer AskReplace(QWidget* parent, const QString& existing, const QString& replacement,
                          const QString& noDoes);
// The same question as a callback for TFolderTargets.
TAskReplaceFn ReplaceQuestion(QWidget* parent, const QString& replacement, const QString& noDoes);

// What became of the files a folder already held when a command wrote into
// it, one line each: kept (the new file written beside it under a numbered
// name) or replaced (after the user's yes); and what Cancel left out.
struct TFolderWriteNotes {
  QStringList kept;
  QStringList replaced;
  QStringList skipped;
  bool cancelled = false;
};

class TFolderTargets {
 public:
  // keptNote: the line for a file of the user's that stays, "%1" the file,
  // "%2" the name the new file got; replacedNote: for one replaced after a
  // yes, "%1" the file. Without ask nothing of the user's is replaced.
  TFolderTargets(const QString& folder, TAskReplaceFn ask, TFolderWriteNotes& notes,
                 const QString& keptNote = QStringLiteral("%1: kept; the new file was written as %2"),
                 const QString& replacedNote = QStringLiteral("%1: replaced"));

  // target is a path in the folder (or a subfolder of it); it becomes the
  // file to write. doWrite false: nothing is to be written (after Cancel).
  void Decide(QString& target, bool& doWrite);
  // Decide for a run that cannot rename its file (the name is referred to
  // elsewhere): true when target may be written as it is, false when the
  // user keeps the file there (No) or cancelled.
  bool MayWrite(const QString& target);

  // The last decision's file could not be written after all: its line goes,
  // and the file is not the run's (a file of the user's there stays theirs).
  void Unwritten();

  // Every file the run meant to write, in order.
  const QStringList& Written() const { return written_; }

  // The file the next entry of this bare name (in any capitals) went to; ""
  // when none was written.
  QString Take(const QString& name);

  bool Cancelled() const { return r_.cancelled; }

  // A file of the program's own earlier output in the folder (what an older
  // compile wrote there): it is replaced without a question, and is no
  // file of the user's to keep.
  void Own(const QString& file);
  // The folder is bound for media that do not tell capitals apart (a disc):
  // a file there whose name differs from a target's only in capitals would
  // be one with it. The newcomer takes a numbered name instead, without a
  // question (nothing of the user's is replaced), unless that file is the
  // program's own (Own), which it replaces.
  void CaseBlind() { caseBlind_ = true; }

 private:
  struct FolderState {
    QSet<QString> taken;       // lower-cased names of the folder
    QSet<QString> before;      // the folder's names before the run, as they are
    QSet<QString> writtenCI;   // lower-cased names this run wrote
    QHash<QString, QString> asFound;  // lower-cased name -> a name of the folder before the run
    QHash<QString, int> next;  // the number to try next, per lower-cased name
  };
  FolderState& StateOf(const QString& folder);
  void note(QStringList& list, const QString& line);
  // nullopt: cancelled; true: replace (or nothing there); false: keep.
  std::optional<bool> Ask(const QString& target, bool& ours, bool& clash);
  bool IsOwn(const QString& file) const { return own_.contains(QDir::cleanPath(file)); }

  TAskReplaceFn ask_;
  TFolderWriteNotes& r_;
  QString keptNote_;
  QString replacedNote_;
  QStringList* lastNote_ = nullptr;
  std::optional<std::pair<QString, QString>> last_;  // the last decision: the name asked for, the file
  std::optional<TReplaceAnswer> all_;
  QHash<QString, FolderState> folders_;  // by folder path
  QSet<QString> restored_;               // files this run wrote
  QSet<QString> keptFiles_;              // files of the user's that the user kept
  QSet<QString> own_;                    // the program's own earlier files (clean paths)
  bool caseBlind_ = false;
  QStringList written_;
  QHash<QString, QStringList> went_;  // lower-cased bare name -> the files its entries went to, in order
};

}  // namespace mq
