// File names by their bytes: the reversible text of any name a folder can
// hold, and the file operations that reach it.
#include "platform/BytePath.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/TreeScan.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mq;

namespace {

// The text the rule gives: each byte that is not part of valid UTF-8 is
// U+F780 + (byte - 0x80).
QString esc(unsigned b) { return QString(QChar(char16_t(0xF780 + (b - 0x80)))); }

// Creates the file with POSIX calls so the name reaches the folder as exactly these bytes, with no
// text conversion on the way. O_EXCL makes it fail if the name already exists. It returns true
// only when the whole buffer was written and close succeeded; close runs even after a short write.
bool makeRaw(const QByteArray& path, const QByteArray& data) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, data.constData(), size_t(data.size())) == data.size();
  return ::close(fd) == 0 && ok;
}

// Qt's own removal of a temporary folder cannot name these files.
struct Cleanup {
  // The folder to empty, as a decoded path that DeleteTree accepts.
  QString path;
  // Declared after the TempFolder in each test, so this destructor runs first and the byte-named
  // files are gone before the folder's own removal.
  ~Cleanup() { DeleteTree(path); }
};

// lstat does not follow links, so a dangling link still counts; the path is checked as raw bytes,
// not through any decoding.
bool rawExists(const QByteArray& path) {
  struct stat st{};
  return ::lstat(path.constData(), &st) == 0;
}

}  // namespace

// No byte from 0x80 to 0xFF is valid UTF-8 on its own, so each maps into U+F780..U+F7FF; for
// example 0xE9 gives 0xF780 + 0x69 = U+F7E9.
TEST(BytePath, EveryByteAboveAsciiAloneIsItsReservedCodePointAndComesBack) {
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    const QByteArray raw(1, char(b));
    SCOPED_TRACE(b);
    EXPECT_EQ(DecodeFileName(raw), esc(b));
    EXPECT_EQ(EncodeFileName(DecodeFileName(raw)), raw);
    // Between ASCII letters, too.
    const QByteArray mid = "a" + raw + "b";
    EXPECT_EQ(DecodeFileName(mid), u'a' + esc(b) + u'b');
    EXPECT_EQ(EncodeFileName(DecodeFileName(mid)), mid);
  }
}

// Each case gives the exact decoded text, and every case must encode back to the same bytes.
TEST(BytePath, MixesDecodeByTheRuleAndEncodeBack) {
  struct Case {
    const char* what;
    QByteArray raw;
    QString text;
  };
  const Case cases[] = {
      {"plain ASCII", "a.jpg", QStringLiteral("a.jpg")},
      {"Windows-1252 e acute", "caf\xe9.bmp", "caf" + esc(0xE9) + ".bmp"},
      {"two such bytes", "d\xe9j\xe0", "d" + esc(0xE9) + "j" + esc(0xE0)},
      {"valid two-byte UTF-8 kept", "caf\xc3\xa9.bmp", QString::fromUtf8("caf\xc3\xa9.bmp")},
      {"valid three-byte UTF-8 kept", "\xe2\x82\xac", QString(QChar(0x20AC))},
      {"valid four-byte UTF-8 kept", "\xf0\x9f\x98\x80.png", QString::fromUcs4(U"\U0001F600.png")},
      {"valid and invalid side by side", "\xc3\xa9\xe9", QString(QChar(0xE9)) + esc(0xE9)},
      {"a lead byte cut short", "x\xc3", "x" + esc(0xC3)},
      {"a lead byte before ASCII", "\xc3" "a", esc(0xC3) + "a"},
      {"a lone continuation byte", "\xa9", esc(0xA9)},
      {"an overlong slash", "\xc0\xaf", esc(0xC0) + esc(0xAF)},
      {"an overlong three-byte form", "\xe0\x80\xaf", esc(0xE0) + esc(0x80) + esc(0xAF)},
      {"a UTF-16 surrogate spelt in UTF-8", "\xed\xa0\x80", esc(0xED) + esc(0xA0) + esc(0x80)},
      {"past U+10FFFF", "\xf4\x90\x80\x80", esc(0xF4) + esc(0x90) + esc(0x80) + esc(0x80)},
      {"a reserved code point spelt in UTF-8 is held as its bytes", "\xef\x9e\xa9",
       esc(0xEF) + esc(0x9E) + esc(0xA9)},
      {"a three-byte sequence cut by ASCII", "\xef\x9e\x7f" "", esc(0xEF) + esc(0x9E) + "\x7f"},
      {"a leading byte-order mark is kept", "\xef\xbb\xbf" "a.jpg", QString(QChar(0xFEFF)) + "a.jpg"},
      {"U+F77F, just below, is kept", "\xef\x9d\xbf", QString(QChar(0xF77F))},
      {"U+F800, just above, is kept", "\xef\xa0\x80", QString(QChar(0xF800))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeFileName(c.raw), c.text);
    EXPECT_EQ(EncodeFileName(DecodeFileName(c.raw)), c.raw);
    // HoldsRawBytes must be true exactly when the name is not valid UTF-8, or when it spells
    // U+F7A9. That code point lies in the reserved range, so even as valid UTF-8 it is held as
    // three escaped bytes.
    EXPECT_EQ(HoldsRawBytes(c.text), !IsValidUtf8(c.raw) || c.raw.contains("\xef\x9e\xa9"));
  }
}

// Zero is skipped because a file name cannot hold a NUL byte; this leaves 255 × 255 = 65025 names.
// ASSERT ends the test at the first pair that fails, so one fault gives one message.
TEST(BytePath, EveryPairOfBytesComesBack) {
  for (unsigned a = 1; a < 256; ++a)
    for (unsigned b = 1; b < 256; ++b) {
      QByteArray raw;
      raw += char(a);
      raw += char(b);
      ASSERT_EQ(EncodeFileName(DecodeFileName(raw)), raw) << a << " " << b;
    }
}

TEST(BytePath, NamesAreShownReadably) {
  // For display, the escaped bytes are read as Windows-1252, so 0xE9 is shown as é instead of a
  // replacement character.
  EXPECT_EQ(DisplayFileName(DecodeFileName("caf\xe9.bmp")), QString::fromUtf8("caf\xc3\xa9.bmp"));
  EXPECT_EQ(DisplayFileName(DecodeFileName("d\xe9j\xe0")), QString::fromUtf8("d\xc3\xa9j\xc3\xa0"));
  EXPECT_EQ(DisplayFileName(DecodeFileName("\x80")), QString(QChar(0x20AC)));  // Windows-1252's euro sign
  EXPECT_FALSE(DisplayFileName(DecodeFileName("caf\xe9")).contains(QChar::ReplacementCharacter));
  EXPECT_EQ(DisplayFileName(QStringLiteral("plain.jpg")), QStringLiteral("plain.jpg"));
}

TEST(BytePath, Windows1252EncodingOfAText) {
  EXPECT_EQ(EncodeWindows1252(QString::fromUtf8("caf\xc3\xa9.wav")), QByteArray("caf\xe9.wav"));
  EXPECT_EQ(EncodeWindows1252(QString(QChar(0x20AC))), QByteArray("\x80"));
  EXPECT_EQ(EncodeWindows1252(QStringLiteral("a.jpg")), QByteArray("a.jpg"));
  // A character with no Windows-1252 byte gives an empty optional instead of a lossy byte.
  EXPECT_FALSE(EncodeWindows1252(QString(QChar(0x65E5))).has_value());
}

// The file is made under its raw byte name, then reached only through the decoded QString path by
// each shared operation.
TEST(BytePath, FileOperationsReachTheExactBytes) {
  mqtest::TempFolder t;
  const Cleanup cleanup{t.path()};
  const QByteArray dir = t.path().toUtf8() + '/';
  const QByteArray rawName = "caf\xe9.bmp";
  ASSERT_TRUE(makeRaw(dir + rawName, "abc"));
  const QString path = t.path() + u'/' + DecodeFileName(rawName);

  const auto st = StatPath(path);
  ASSERT_TRUE(st.has_value());
  EXPECT_TRUE(st->isFile);
  EXPECT_EQ(st->size, 3);
  EXPECT_TRUE(IsFileAt(path));
  // value_or turns a failed read into an empty array, so a failure shows up as a mismatch instead
  // of a crash.
  EXPECT_EQ(ReadWholeFile(path).value_or(QByteArray()), QByteArray("abc"));
  EXPECT_EQ(FileSizeOf(path), 3);

  const auto names = ListFolder(t.path());
  ASSERT_TRUE(names.has_value());
  // The listing must give the same decoded text that DecodeFileName gives, so a listed name can be
  // passed straight back to the other operations.
  EXPECT_EQ(*names, QStringList{DecodeFileName(rawName)});

  // Found without regard to case, and copied, by the shared helpers.
  EXPECT_EQ(FindFileCI(t.path(), DecodeFileName("CAF\xe9.BMP")), path);
  const QString copy = t.path() + u'/' + DecodeFileName("d\xe9j\xe0.bmp");
  ASSERT_TRUE(CopyFileAtomic(path, copy));
  // The copy is checked under its raw bytes, so this shows the copy's decoded name was encoded
  // back exactly.
  EXPECT_TRUE(rawExists(dir + "d\xe9j\xe0.bmp"));

  // Written through the byte layer.
  {
    // Scoped so the QFile is closed when it is destroyed, before the file is read back below.
    QFile f;
    ASSERT_TRUE(OpenFile(f, copy, QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_EQ(f.write("def"), 3);
  }
  EXPECT_EQ(ReadWholeFile(copy).value_or(QByteArray()), QByteArray("abcdef"));

  // 0xFF is never valid in UTF-8, so the rename has to encode an escaped byte for the new name.
  const QString moved = t.path() + u'/' + DecodeFileName("\xff.bmp");
  ASSERT_TRUE(RenamePath(copy, moved));
  EXPECT_FALSE(rawExists(dir + "d\xe9j\xe0.bmp"));
  EXPECT_TRUE(rawExists(dir + "\xff.bmp"));
  ASSERT_TRUE(RemovePath(moved));
  EXPECT_FALSE(rawExists(dir + "\xff.bmp"));

  const QString folder = t.path() + u'/' + DecodeFileName("d\xe9j\xe0");
  ASSERT_TRUE(MakeFolder(folder));
  EXPECT_TRUE(IsFolderAt(folder));
  EXPECT_TRUE(rawExists(dir + "d\xe9j\xe0"));
  EXPECT_TRUE(DeleteTree(folder));
  EXPECT_FALSE(rawExists(dir + "d\xe9j\xe0"));

  QString why;
  QFile none;
  EXPECT_FALSE(OpenFile(none, t.path() + QStringLiteral("/missing"), QIODevice::ReadOnly, &why));
  // The reason must carry the system's text for a missing file, not just report a failure.
  EXPECT_TRUE(why.contains(QStringLiteral("No such file"))) << why.toStdString();
}

TEST(BytePath, TheWalkerListsNamesThatAreNotUtf8) {
  mqtest::TempFolder t;
  const Cleanup cleanup{t.path()};
  const QByteArray dir = t.path().toUtf8() + '/';
  // The folder and its file are made with raw bytes, so the walker must descend through a name
  // that is not UTF-8.
  ASSERT_EQ(::mkdir((dir + "d\xe9j\xe0").constData(), 0755), 0);
  ASSERT_TRUE(makeRaw(dir + "d\xe9j\xe0/p.jpg", "jpg"));
  ASSERT_TRUE(makeRaw(dir + "caf\xe9.bmp", "bmp!"));
  TTreeScanner s;
  s.InitialDirectory = t.path();
  s.FileMask = QStringLiteral("*.jpg;*.bmp");
  QList<QByteArray> found;
  s.OnFileFound = [&](TTreeScanner& w) {
    // Every reported path reaches its file.
    EXPECT_EQ(StatPath(w.FileFound()).value_or(TPathStat{}).size, w.FileSize());
    // Drops the folder prefix and its '/', then encodes back to bytes so the result can be
    // compared with the raw names made above.
    found << EncodeFileName(w.FileFound().mid(t.path().size() + 1));
  };
  ASSERT_TRUE(s.Scan());
  EXPECT_EQ(found, (QList<QByteArray>{"caf\xe9.bmp", "d\xe9j\xe0/p.jpg"}));
  // NotListed holds what the scan could not list; for names that are only non-UTF-8 it must stay
  // empty.
  EXPECT_TRUE(s.NotListed().isEmpty()) << s.NotListed().join(u'\n').toStdString();
}
