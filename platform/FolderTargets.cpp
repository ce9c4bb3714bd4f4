#include "platform/FolderTargets.h"

#include <QDir>
#include <QFileInfo>

#include "platform/Dialogs.h"
#include "platform/DistinctNames.h"
#include "platform/Paths.h"

namespace mq {

TReplaceAnswer AskReplace(QWidget* parent, const QString& existing, const QString& replacement,
                          const QString& noDoes) {
  const MsgResult a = MessageDlg(QStringLiteral("%1 already exists.\nReplace it with %2?\n\nNo keeps your file and %3 "
                                                "beside it under a numbered name.")
                                     .arg(VisibleControls(existing), replacement, noDoes),
                                 MsgType::Confirmation, mbYes | mbYesToAll | mbNo | mbNoToAll | mbCancel, parent);
  switch (a) {
    case MsgResult::Yes: return TReplaceAnswer::Yes;
    case MsgResult::YesToAll: return TReplaceAnswer::YesToAll;
    case MsgResult::No: return TReplaceAnswer::No;
    case MsgResult::NoToAll: return TReplaceAnswer::NoToAll;
    default: return TReplaceAnswer::Cancel;  // Cancel, or the box closed without an answer
  }
}

TAskReplaceFn ReplaceQuestion(QWidget* parent, const QString& replacement, const QString& noDoes) {
  return [parent, replacement, noDoes](const QString& existing) {
    return AskReplace(parent, existing, replacement, noDoes);
  };
}

TFolderTargets::TFolderTargets(const QString& folder, TAskReplaceFn ask, TFolderWriteNotes& notes,
                               const QString& keptNote, const QString& replacedNote)
    : ask_(std::move(ask)), r_(notes), keptNote_(keptNote), replacedNote_(replacedNote) {
  if (!folder.isEmpty()) StateOf(QDir::cleanPath(folder));
}

TFolderTargets::FolderState& TFolderTargets::StateOf(const QString& folder) {
  auto it = folders_.find(folder);
  if (it != folders_.end()) return *it;
  // Each folder is read once: many files of one name cost no more than one
  // look at it.
  FolderState s;
  const QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& n : names) {
    s.taken.insert(LowerAscii(n));
    s.before.insert(n);
    s.asFound.insert(LowerAscii(n), n);
  }
  return *folders_.insert(folder, std::move(s));
}

void TFolderTargets::note(QStringList& list, const QString& line) {
  list << line;
  lastNote_ = &list;
}

std::optional<bool> TFolderTargets::Ask(const QString& target, bool& ours, bool& clash) {
  const QFileInfo fi(target);
  const QString bare = BareName(target);
  FolderState& st = StateOf(QDir::cleanPath(fi.absolutePath()));
  bool exists = fi.exists() || fi.isSymLink();
  // On a disc that ignores capitals the folder's "A.JPG" is the target
  // "a.jpg": the program's own older file goes, the user's stays and the
  // newcomer takes a numbered name.
  if (caseBlind_ && !exists && st.before.contains(st.asFound.value(LowerAscii(bare))) &&
      !IsOwn(QDir(fi.absolutePath()).filePath(st.asFound.value(LowerAscii(bare))))) {
    ours = false;
    clash = true;
    return false;
  }
  // A file this run wrote; on a folder that does not tell capitals apart
  // it answers to its name in other capitals as well, while a file of that
  // name that was there before is the user's.
  const bool sameAsOurs = st.writtenCI.contains(LowerAscii(bare));
  ours = restored_.contains(target) || (sameAsOurs && !st.before.contains(bare));
  // A name this run wrote in other capitals gets a name of its own as well:
  // a disc or another system would make the two files one.
  clash = exists || sameAsOurs;
  if (!clash) return true;
  // A file of this run, a link or a folder is never replaced; a file of the
  // user's only after a yes.
  if (ours || !fi.isFile() || fi.isSymLink()) return false;
  // The program's own earlier output is replaced without a question.
  if (IsOwn(target)) return true;
  // A file the user kept once stays kept for every later newcomer of its name.
  if (keptFiles_.contains(target)) return false;
  TReplaceAnswer a = all_ ? *all_ : (ask_ ? ask_(target) : TReplaceAnswer::No);
  if (a == TReplaceAnswer::YesToAll || a == TReplaceAnswer::NoToAll) all_ = a;
  if (a == TReplaceAnswer::Cancel) {
    r_.cancelled = true;
    r_.skipped << bare;
    return std::nullopt;
  }
  const bool replace = a == TReplaceAnswer::Yes || a == TReplaceAnswer::YesToAll;
  if (!replace) keptFiles_.insert(target);
  return replace;
}

void TFolderTargets::Decide(QString& target, bool& doWrite) {
  const QString asked = target;
  lastNote_ = nullptr;
  last_.reset();
  if (r_.cancelled) {
    doWrite = false;
    r_.skipped << BareName(target);
    return;
  }
  bool ours = false, clash = false;
  const std::optional<bool> replace = Ask(target, ours, clash);
  if (!replace) {
    doWrite = false;
    return;
  }
  const QString folder = QDir::cleanPath(QFileInfo(target).absolutePath());
  FolderState& st = StateOf(folder);
  const QString bare = BareName(target);
  if (clash && *replace) {
    if (!IsOwn(target)) note(r_.replaced, replacedNote_.arg(target));
  } else if (clash) {
    int& from = st.next[LowerAscii(bare)];
    const QString name = NumberedName(bare, [&st](const QString& n) { return st.taken.contains(LowerAscii(n)); }, from);
    target = QDir(folder).filePath(name);
    if (!ours) note(r_.kept, keptNote_.arg(asked, name));
  }
  st.taken.insert(LowerAscii(BareName(target)));
  st.writtenCI.insert(LowerAscii(BareName(target)));
  restored_.insert(target);
  written_ << target;
  went_[LowerAscii(BareName(asked))].append(target);
  last_ = {asked, target};
  doWrite = true;
}

bool TFolderTargets::MayWrite(const QString& target) {
  lastNote_ = nullptr;
  last_.reset();
  if (r_.cancelled) return false;
  bool ours = false, clash = false;
  const std::optional<bool> replace = Ask(target, ours, clash);
  if (!replace) return false;
  if (clash && !*replace) {
    if (!ours) note(r_.kept, keptNote_.arg(target, QString()));
    return false;
  }
  if (clash && !IsOwn(target)) note(r_.replaced, replacedNote_.arg(target));
  FolderState& st = StateOf(QDir::cleanPath(QFileInfo(target).absolutePath()));
  st.taken.insert(LowerAscii(BareName(target)));
  st.writtenCI.insert(LowerAscii(BareName(target)));
  restored_.insert(target);
  written_ << target;
  last_ = {target, target};
  return true;
}

void TFolderTargets::Unwritten() {
  if (lastNote_ && !lastNote_->isEmpty()) lastNote_->removeLast();
  lastNote_ = nullptr;
  if (!last_) return;
  const auto [asked, target] = *last_;
  last_.reset();
  restored_.remove(target);
  written_.removeOne(target);
  went_[LowerAscii(BareName(asked))].removeOne(target);
}

void TFolderTargets::Own(const QString& file) { own_.insert(QDir::cleanPath(file)); }

QString TFolderTargets::Take(const QString& name) {
  auto it = went_.find(LowerAscii(name));
  if (it == went_.end() || it->isEmpty()) return QString();
  return it->takeFirst();
}

}  // namespace mq
