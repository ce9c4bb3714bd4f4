/*
 * Turns text from shows and option files into paths on disk. The text helpers split, join and
 * check names with "/" and "\" both as separators. The look-ups read folders byte by byte through
 * opendir and fold only ASCII case, always keeping the smallest match in code-unit order, so
 * FindFileCI and TFolderIndex agree. ShowFilePath builds on both and tries the Windows-1252 bytes
 * of a name as well. The writers create folders and files so that no link leads out of a
 * destination.
 */
#include "platform/BytePath.h"
#include "platform/Paths.h"
#include "platform/FileOps.h"
#include "platform/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mq {

static bool isSep(QChar c) { return c == u'/' || c == u'\\'; }

QString BareName(const QString& path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (isSep(path[i])) return path.mid(i + 1);
  return path;
}

// The separator is kept, so "C:\pics\a.jpg" gives "C:\pics\", and appending the bare name restores
// the path.
QString ExtractFilePath(const QString& path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (isSep(path[i])) return path.left(i + 1);
  return QString();
}

QString ExtractFileExt(const QString& path) {
  const QString bare = BareName(path);
  const qsizetype dot = bare.lastIndexOf(u'.');
  return dot < 0 ? QString() : bare.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext) {
  const QString bare = BareName(path);
  const qsizetype dot = bare.lastIndexOf(u'.');
  // The folder is cut off by the bare name's length, so a dot in a folder name is never taken:
  // "a.d/b" with ".txt" gives "a.d/b.txt".
  const QString folder = path.left(path.size() - bare.size());
  return folder + (dot < 0 ? bare : bare.left(dot)) + ext;
}

QString IncludeTrailingSlash(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
  return folder + u'/';
}

bool HasControlCharacter(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return false;
}

static bool hasControl(const QString& s) { return HasControlCharacter(s); }

QString VisibleControls(const QString& s) {
  const auto steering = [](char16_t u) {
    // Besides the C0 controls this covers DEL and C1 (0x7f to 0x9f), the line and paragraph
    // separators, the direction marks, and the embeddings, overrides and isolates.
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029 || u == 0x200e || u == 0x200f ||
           (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
  };
  QString r;
  r.reserve(s.size());
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (steering(u))
      r += QStringLiteral("<U+%1>").arg(QString::number(int(u), 16).toUpper().rightJustified(4, u'0'));
    else
      r += c;
  }
  return r;
}

bool IsPlainFileName(const QString& name) {
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  for (QChar c : name)
    if (isSep(c)) return false;
  return !hasControl(name);
}

QString PlainFileNameFault(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("the name is empty");
  // The checks run in this order, so a name gets the first fault that applies; a control character
  // is named before any question of separators.
  if (hasControl(name)) return QStringLiteral("it holds a control character");
  if (name == u"." || name == u"..") return QStringLiteral("it names a folder, not a file");
  if (isSep(name[0]) || (name.size() >= 2 && name[1] == u':'))
    return QStringLiteral("it is a path from the root of a disk, outside the folder");
  QString part;
  // The appended "/" closes the last part, so "a/.." is caught just like "../a".
  for (QChar c : name + u'/') {
    if (!isSep(c)) {
      part += c;
      continue;
    }
    if (part == u"..") return QStringLiteral("it leads out of the folder through \"..\"");
    part.clear();
  }
  // From here on no part is "..", so a separator that is left either ends the name or leads into a
  // subfolder.
  if (isSep(name.back())) return QStringLiteral("it ends with \"%1\", so it names no file").arg(name.back());
  for (QChar c : name)
    if (isSep(c)) return QStringLiteral("it holds a \"%1\", so it names a file in a subfolder").arg(c);
  return QString();
}

std::optional<QString> ConfinedJoin(const QString& folder, const QString& relative) {
  if (relative.isEmpty() || hasControl(relative)) return std::nullopt;
  if (isSep(relative[0])) return std::nullopt;  // "/x", "\x", "\\srv\x"
  if (relative.size() >= 2 && relative[1] == u':') return std::nullopt;  // "C:x", "C:\x"
  QStringList parts;
  QString cur;
  for (QChar c : relative) {
    if (isSep(c)) {
      parts << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts << cur;
  QStringList kept;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& p = parts[i];
    // An empty part comes from two separators in a row or from a trailing one; a leading one
    // cannot occur, since a first separator was refused above.
    if (p.isEmpty()) {
      // "a//b" is tolerated; a trailing separator names the folder itself.
      if (i == parts.size() - 1 && !kept.isEmpty()) continue;
      if (i > 0 && i < parts.size() - 1) continue;
      return std::nullopt;
    }
    if (p == u"." || p == u"..") return std::nullopt;
    kept << p;
  }
  if (kept.isEmpty()) return std::nullopt;
  return IncludeTrailingSlash(folder) + kept.join(u'/');
}

namespace {

QString FolderWithSlash(const QString& folder) {
  return IncludeTrailingSlash(folder.isEmpty() ? QStringLiteral(".") : folder);
}

// Every entry name of a folder but "." and "..", straight from the directory
// (no sorting, no stat); f is called with each.
template <class F>
void ForEachEntryName(const QString& dir, F&& f) {
  // A folder that cannot be opened yields no names, so an index of it is empty.
  DIR* d = ::opendir(EncodeFileName(dir).constData());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    f(DecodeFileName(e->d_name));
  }
  ::closedir(d);
}

}  // namespace

QString FindFileCI(const QString& folder, const QString& name) {
  if (!IsPlainFileName(name)) return QString();
  const QString dir = FolderWithSlash(folder);
  if (PathExists(dir + name)) return dir + name;
  // Compared as bytes: folding ASCII letters leaves every byte of a longer
  // UTF-8 sequence as it is, so only names of the same encoded length and
  // the same folded bytes are decoded.
  const QByteArray want = EncodeFileName(LowerAscii(name));
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
  QString best;
  DIR* d = ::opendir(EncodeFileName(dir).constData());
  if (!d) return QString();
  while (const dirent* e = ::readdir(d)) {
    // The byte count is compared first, so an entry of another length is ruled out before any
    // folding.
    if (std::strlen(e->d_name) != size_t(want.size())) continue;
    bool same = true;
    for (qsizetype i = 0; same && i < want.size(); ++i) same = fold(e->d_name[i]) == want[i];
    if (!same) continue;
    const QString found = DecodeFileName(e->d_name);
    // After decoding, the folded texts are compared once more; of several matches the smallest in
    // code-unit order is kept: with "RED.tga" and "Red.tga" on disk, "red.tga" finds "RED.tga",
    // since 'E' sorts before 'e'.
    if (LowerAscii(found) == LowerAscii(name) && (best.isEmpty() || found < best)) best = found;
  }
  ::closedir(d);
  return best.isEmpty() ? QString() : dir + best;
}

TFolderIndex::TFolderIndex(const QString& folder) : dir_(FolderWithSlash(folder)) {
  ForEachEntryName(dir_, [&](const QString& e) {
    // Each name goes in as it stands, for exact hits; the folded map keeps the smallest name for
    // each lower-cased key, the same choice FindFileCI makes.
    names_.insert(e);
    auto it = byFolded_.find(LowerAscii(e));
    if (it == byFolded_.end())
      byFolded_.insert(LowerAscii(e), e);
    else if (e < *it)
      *it = e;
  });
}

QString TFolderIndex::Find(const QString& name) const {
  if (!IsPlainFileName(name)) return QString();
  if (names_.contains(name)) return dir_ + name;
  const auto it = byFolded_.constFind(LowerAscii(name));
  return it == byFolded_.constEnd() ? QString() : dir_ + *it;
}

namespace {
// The name as a show made on Windows held it on its own disk: its
// Windows-1252 bytes ("caf\xE9.wav" for "café.wav"), as the text that names
// those bytes here (platform/BytePath). "" when that is the name itself or
// has no Windows-1252 form.
QString Windows1252Form(const QString& bare) {
  // An ASCII name has the same bytes in both: nothing more to look for.
  if (std::all_of(bare.cbegin(), bare.cend(), [](QChar c) { return c.unicode() < 0x80; })) return QString();
  const std::optional<QByteArray> bytes = EncodeWindows1252(bare);
  // Without a Windows-1252 form, or with one whose bytes equal the name's own encoding, there is
  // nothing else to look for.
  if (!bytes || *bytes == EncodeFileName(bare)) return QString();
  return DecodeFileName(*bytes);
}
}  // namespace

QString ShowFilePath(const QString& folder, const QString& name) {
  const QString bare = BareName(name);
  if (!IsPlainFileName(bare)) return QString();
  // The name is looked up as it stands first; only when that finds nothing is the Windows-1252
  // spelling tried.
  QString found = FindFileCI(folder, bare);
  if (found.isEmpty())
    if (const QString other = Windows1252Form(bare); !other.isEmpty()) found = FindFileCI(folder, other);
  return found.isEmpty() ? IncludeTrailingSlash(folder) + bare : found;
}

QString ShowFilePath(const TFolderIndex& folder, const QString& name) {
  const QString bare = BareName(name);
  if (!IsPlainFileName(bare)) return QString();
  QString found = folder.Find(bare);
  if (found.isEmpty())
    if (const QString other = Windows1252Form(bare); !other.isEmpty()) found = folder.Find(other);
  return found.isEmpty() ? folder.Folder() + bare : found;
}

bool IsWindowsAbsolutePath(const QString& path) {
  if (path.startsWith(u'\\')) return true;
  return path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128;
}

QString FindPathCI(const QString& base, const QString& relative) {
  QString cur = base;
  QString part;
  const QString rel = relative + u'/';
  bool any = false;
  for (QChar c : rel) {
    if (!isSep(c)) {
      part += c;
      continue;
    }
    // Empty parts from "a//b" or a trailing separator are skipped; each part found becomes the
    // folder for the next, with its casing on disk. A path with no real part leaves any false and
    // gives "".
    if (part.isEmpty()) continue;
    if (part == u"." || part == u"..") return QString();
    const QString found = FindFileCI(cur, part);
    if (found.isEmpty()) return QString();
    cur = found;
    part.clear();
    any = true;
  }
  return any ? cur : QString();
}

QString LowerAscii(const QString& s) {
  // A text without capitals is itself (shared, not copied).
  if (std::none_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; })) return s;
  QString r = s;
  for (QChar& c : r)
    if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
  return r;
}

QString UpperAscii(const QString& s) {
  QString r = s;
  for (QChar& c : r)
    if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
  return r;
}

bool SameTextAscii(const QString& a, const QString& b) {
  // Changing only ASCII letters keeps the length, so texts of unequal size can never match.
  if (a.size() != b.size()) return false;
  return LowerAscii(a) == LowerAscii(b);
}

bool PathBelow(const QString& path, const QString& folder) {
  const QString f = folder.endsWith(u'/') ? folder : folder + u'/';
  // Appending "/" to path keeps a sibling out: with folder "/a/b", "/a/bc" becomes "/a/bc/", which
  // does not start with "/a/b/".
  return path == folder || (path + u'/').startsWith(f);
}

FolderMade MakeFolderInside(const QString& folder, const QString& dest, bool makeDest) {
  const QString destClean = AbsoluteToCurrentFolder(dest);
  const QString folderClean = AbsoluteToCurrentFolder(folder);
  // Both paths go through AbsoluteToCurrentFolder before this text comparison, and the later
  // mid(destClean.size()) relies on that to cut off the part below dest.
  if (!PathBelow(folderClean, destClean)) return FolderMade::Outside;
  // Folders are made by the entry makers (FileOps), which hold the lock a
  // signal takes before it removes its folder.
  if (!QFileInfo(destClean).isDir()) {
    bool made = false;
    if (makeDest) made = MakeFolderPath(destClean);
    if (!made) return FolderMade::Failed;
  }
  // The walk starts from dest's real path, so a dest that is itself a link is followed once, and
  // each later part is checked against where it really leads.
  const QString realDest = QFileInfo(destClean).canonicalFilePath();
  if (realDest.isEmpty()) return FolderMade::Failed;
  QString cur = realDest;
  const QStringList parts = folderClean.mid(destClean.size()).split(u'/', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    const QString next = cur + u'/' + part;
    const QByteArray enc = EncodeFileName(next);
    struct stat st;
    if (::lstat(enc.constData(), &st) != 0) {
      if (errno != ENOENT) return FolderMade::Failed;
      // EEXIST is accepted, so a part that appeared between the lstat and the creation does not
      // fail the walk; the second lstat then sees what stands there now.
      if (!MakeOneFolder(next, 0777) && errno != EEXIST) return FolderMade::Failed;
      if (::lstat(enc.constData(), &st) != 0) return FolderMade::Failed;
    }
    if (S_ISLNK(st.st_mode)) {
      const QString real = QFileInfo(next).canonicalFilePath();
      // A part that is a link must resolve below realDest, and the walk goes on from its target,
      // so later parts are made there.
      if (real.isEmpty() || !PathBelow(real, realDest)) return FolderMade::Outside;
      if (!QFileInfo(real).isDir()) return FolderMade::Failed;
      cur = real;
    } else if (S_ISDIR(st.st_mode)) {
      cur = next;
    } else {
      return FolderMade::Failed;
    }
  }
  return FolderMade::Made;
}

int OpenTarget(const QString& path, bool append) {
  // O_NOFOLLOW makes the open fail when the last part of path is a link; O_TRUNC empties an
  // existing file unless append is asked for.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  flags |= append ? O_APPEND : O_TRUNC;
  return OpenNewEntry(path, flags, 0666);
}

}  // namespace mq
