/*
 * Turns file-name bytes into QStrings and back without loss, carrying each byte that is not part
 * of valid UTF-8 as one of 128 reserved code points. It wraps the POSIX calls (stat, open, rename,
 * unlink, rmdir, mkdir, readdir, realpath) so that they get the exact bytes of a name. Names from
 * the system pass through DecodeFileName and names sent to it through EncodeFileName, each with a
 * fast path when no reserved code point is involved. Failures report the system's reason, naming
 * the file as DisplayFileName shows it.
 */
#include "platform/BytePath.h"

#include "platform/FileOps.h"
#include "platform/System.h"
#include "platform/TextFile.h"

#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mq {

namespace {

// The reserved range is U+F780..U+F7FF, one code point for each byte 0x80..0xFF.
constexpr char32_t kLastByteCodePoint = kFirstByteCodePoint + 0x7F;

bool reserved(char32_t cp) { return cp >= kFirstByteCodePoint && cp <= kLastByteCodePoint; }

// The length of the valid UTF-8 sequence at i and its code point, or 0.
int validSequence(const QByteArray& b, qsizetype i, char32_t* cp) {
  const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
  const unsigned char c = at(i);
  int len = 0;
  char32_t v = 0;
  // C0 and C1 can only begin overlong forms and F5 up only code points past U+10FFFF, so they give
  // 0. For "C3 A9": len 2, v = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    v = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    v = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the name is invalid, so its bytes are held one by one.
  if (i + len > b.size()) return 0;
  for (int k = 1; k < len; ++k) {
    const unsigned char t = at(i + k);
    if ((t & 0xC0) != 0x80) return 0;
    v = (v << 6) | (t & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  *cp = v;
  return len;
}

void appendUtf8(QByteArray& out, char32_t v) {
  if (v < 0x80) {
    out += char(v);
  } else if (v < 0x800) {
    out += char(0xC0 | (v >> 6));
    out += char(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    out += char(0xE0 | (v >> 12));
    out += char(0x80 | ((v >> 6) & 0x3F));
    out += char(0x80 | (v & 0x3F));
  } else {
    out += char(0xF0 | (v >> 18));
    out += char(0x80 | ((v >> 12) & 0x3F));
    out += char(0x80 | ((v >> 6) & 0x3F));
    out += char(0x80 | (v & 0x3F));
  }
}

bool fail(QString* error, const QString& path, int err) {
  if (error) *error = QStringLiteral("%1: %2").arg(DisplayFileName(path), SystemErrorText(err));
  // errno is set again so the caller reads the failed call's code after the message is built.
  errno = err;
  return false;
}

}  // namespace

QString DecodeFileName(const QByteArray& bytes) {
  // The common names first, through Qt's own decoder: ASCII, and valid UTF-8
  // that cannot spell a reserved code point (those begin EF 9E or EF 9F).
  if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return QString::fromLatin1(bytes);
  if (!bytes.contains("\xEF\x9E") && !bytes.contains("\xEF\x9F")) {
    // ConvertInitialBom keeps a leading EF BB BF as U+FEFF instead of dropping it, so encoding
    // gives those bytes back; any decoding error falls to the byte loop.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString s = dec.decode(bytes);
    if (!dec.hasError()) return s;
  }
  QString out;
  out.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += QChar(char16_t(c));
      ++i;
      continue;
    }
    char32_t cp = 0;
    const int len = validSequence(bytes, i, &cp);
    if (len > 0 && !reserved(cp)) {
      out += QString::fromUcs4(&cp, 1);
      i += len;
    } else {
      // A stray byte, or any byte of a sequence spelling a reserved code point, becomes its own
      // reserved code point: lone 0xE9 gives U+F7E9, EF 9E 80 gives U+F7EF U+F79E U+F780.
      out += QChar(char16_t(kFirstByteCodePoint + (c - 0x80)));
      ++i;
    }
  }
  return out;
}

QByteArray EncodeFileName(const QString& path) {
  if (!HoldsRawBytes(path)) return path.toUtf8();  // what Qt's own encoding gives
  QByteArray out;
  out.reserve(path.size());
  for (qsizetype i = 0; i < path.size(); ++i) {
    char32_t v = path[i].unicode();
    if (QChar::isHighSurrogate(v) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
      v = QChar::surrogateToUcs4(char16_t(v), path[i + 1].unicode());
      ++i;
    } else if (QChar::isSurrogate(v)) {
      v = 0xFFFD;  // a lone half names nothing: as Qt writes it
    }
    // A reserved code point goes back to its byte (U+F7E9 writes 0xE9); every other code point is
    // written as UTF-8.
    if (reserved(v))
      out += char(0x80 + (v - kFirstByteCodePoint));
    else
      appendUtf8(out, v);
  }
  return out;
}

bool HoldsRawBytes(const QString& path) {
  for (QChar c : path)
    if (reserved(c.unicode())) return true;
  return false;
}

QString DisplayFileName(const QString& path) {
  if (!HoldsRawBytes(path)) return path;
  // Each held byte becomes its Windows-1252 character (U+F7E9 shows as é); the result is for
  // display and may not name the file again.
  QString out = path;
  for (QChar& c : out)
    if (reserved(c.unicode())) c = DecodeWindows1252(QByteArray(1, char(0x80 + (c.unicode() - kFirstByteCodePoint)))).at(0);
  return out;
}

std::optional<TPathStat> StatPath(const QString& path, bool followLinks) {
  const QByteArray p = EncodeFileName(path);
  struct stat lst{};
  if (::lstat(p.constData(), &lst) != 0) return std::nullopt;
  // st starts as the lstat result, so a non-link, or a link not followed, reports the entry
  // itself; a followed link with a missing target gives nullopt.
  struct stat st = lst;
  TPathStat r;
  r.isLink = S_ISLNK(lst.st_mode);
  if (r.isLink && followLinks && ::stat(p.constData(), &st) != 0) return std::nullopt;
  r.isFile = S_ISREG(st.st_mode);
  r.isDir = S_ISDIR(st.st_mode);
  r.size = qint64(st.st_size);
  // Seconds and nanoseconds are joined into one count: 2 s and 500 ns give 2000000500.
  r.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return r;
}

bool PathExists(const QString& path) { return StatPath(path, false).has_value(); }

QString CanonicalPath(const QString& path) {
  if (path.isEmpty()) return QString();
  // realpath with a null buffer returns malloc'd memory, freed below after decoding.
  char* real = ::realpath(EncodeFileName(path).constData(), nullptr);
  if (!real) return QString();
  const QString r = DecodeFileName(QByteArray(real));
  std::free(real);
  return r;
}

bool IsFileAt(const QString& path) {
  const auto st = StatPath(path);
  return st && st->isFile;
}

bool IsFolderAt(const QString& path) {
  const auto st = StatPath(path);
  return st && st->isDir;
}

bool OpenFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error) {
  int flags = O_CLOEXEC;
  const bool reads = mode & QIODevice::ReadOnly, writes = mode & QIODevice::WriteOnly;
  if (reads && writes)
    flags |= O_RDWR | O_CREAT;
  else if (writes)
    flags |= O_WRONLY | O_CREAT;
  else
    flags |= O_RDONLY;
  if (writes && (mode & QIODevice::Append)) flags |= O_APPEND;
  // Write-only opens truncate unless Append is asked for; ReadWrite truncates only with Truncate.
  // WriteOnly gives O_WRONLY|O_CREAT|O_TRUNC, ReadWrite O_RDWR|O_CREAT.
  if (writes && ((mode & QIODevice::Truncate) || !(mode & (QIODevice::Append | QIODevice::ReadOnly)))) flags |= O_TRUNC;
  if (mode & QIODevice::NewOnly) flags |= O_EXCL;
  // A file opened for writing may be made: through the entry maker, which
  // holds the signal lock.
  const int fd = writes ? OpenNewEntry(path, flags, 0666) : ::open(EncodeFileName(path).constData(), flags);
  const int err = errno;
  const auto refused = [&](int e) {
    if (error) *error = SystemErrorText(e);
    errno = e;
    return false;
  };
  if (fd < 0) return refused(err);
  struct stat st{};
  // open(2) succeeds on a folder opened read-only, so that case is refused here with EISDIR.
  if (reads && !writes && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return refused(EISDIR);
  }
  // The QFile owns and closes the descriptor from here on; if it refuses it, the descriptor is
  // closed here instead.
  if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

std::optional<QByteArray> ReadWholeFile(const QString& path, QString* error) {
  QFile f;
  QString why;
  if (!OpenFile(f, path, QIODevice::ReadOnly, &why)) {
    if (error) *error = QStringLiteral("%1: %2").arg(DisplayFileName(path), why);
    return std::nullopt;
  }
  QByteArray all = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    if (error) *error = QStringLiteral("%1: %2").arg(DisplayFileName(path), f.errorString());
    return std::nullopt;
  }
  return all;
}

bool RenamePath(const QString& from, const QString& to, QString* error) {
  return RenameEntry(from, to) || fail(error, from, errno);
}

bool RemovePath(const QString& path, QString* error) {
  const QByteArray p = EncodeFileName(path);
  struct stat st{};
  const bool dir = ::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode);
  // lstat is used so that a link to a folder is unlinked, not the folder behind it removed.
  if ((dir ? ::rmdir(p.constData()) : ::unlink(p.constData())) == 0) return true;
  return fail(error, path, errno);
}

bool MakeFolder(const QString& path, QString* error) {
  return MakeOneFolder(path, 0777) || fail(error, path, errno);
}

std::optional<QStringList> ListFolder(const QString& folder, QString* error) {
  DIR* d = ::opendir(EncodeFileName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
  if (!d) {
    fail(error, folder, errno);
    return std::nullopt;
  }
  QStringList names;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const QByteArray nm(e->d_name);
    // Each name is decoded so that EncodeFileName gives its bytes back when the entry is opened.
    if (nm != "." && nm != "..") names << DecodeFileName(nm);
  }
  ::closedir(d);
  return names;
}

std::optional<QByteArray> EncodeWindows1252(const QString& text) {
  // Built once: the characters Windows-1252 decodes the bytes 0..255 to, so a character's position
  // in it is its byte.
  static const QString table = [] {
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b) all[b] = char(b);
    return DecodeWindows1252(all);
  }();
  QByteArray out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c.unicode() < 0x80) {
      out += char(c.unicode());
      continue;
    }
    // The search starts at 0x80 because lower characters were handled above; a character not
    // found, such as any CJK one, has no byte and gives nullopt.
    const qsizetype b = table.indexOf(c, 0x80);
    if (b < 0) return std::nullopt;
    out += char(b);
  }
  return out;
}

}  // namespace mq
