/*
 * Tests how TTreeScanner walks a folder. A Recorder hooks the scanner's three callbacks and turns
 * each report into a line relative to the root, so a whole walk can be compared as one list. The
 * fixture tree has files of known sizes, a subfolder and a link to a folder outside the root. The
 * tests check the order of reports, mask filtering, recursive and flat walks, a handler that
 * deletes what it is told of, and names whose bytes are not UTF-8.
 */
#include "platform/TreeScan.h"
#include "platform/BytePath.h"
#include "platform/FileOps.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace mq;

namespace {

// Builds each event line at call time. The callbacks read root through this, so root must be set
// before Scan runs. rel cuts off root's length, so a root given without a trailing slash leaves a
// leading "/" on every name.
struct Recorder {
  QStringList events;
  QString root;
  void attach(TTreeScanner& s) {
    auto rel = [this](const QString& p) { return p.mid(root.size()); };
    s.OnDirectoryFound = [this, rel](TTreeScanner& t) { events << "dir " + rel(t.FileFound()); };
    s.OnFileFound = [this, rel](TTreeScanner& t) {
      events << "file " + rel(t.FileFound()) + " " + QString::number(t.FileSize());
    };
    s.OnDirectoryDone = [this](TTreeScanner&) { events << "done"; };
  }
};

// Each file's size in bytes is its content's length, so the events show sizes 1 to 4. The link
// points at a folder outside the root, which a walk must not enter.
void makeTree(const mqtest::TempFolder& t) {
  mqtest::WriteFile(t.file("root/b.txt"), "bb");
  mqtest::WriteFile(t.file("root/A.txt"), "a");
  mqtest::WriteFile(t.file("root/.hidden"), "hhh");
  mqtest::WriteFile(t.file("root/README"), "r");
  mqtest::WriteFile(t.file("root/c/d.txt"), "dddd");
  mqtest::WriteFile(t.file("outside/secret.txt"), "s");
  QFile::link(t.file("outside"), t.file("root/linked"));
}

}  // namespace

// Files come before the subfolder and sort without regard to case: .hidden, A, b, README. The
// "*.*" mask takes README, which has no dot. Neither linked nor secret.txt appears. The two "done"
// events close c first and then the root.
TEST(TreeScanner, RecursiveWalkIsSortedFilesFirstAndDoesNotFollowLinkedFolders) {
  mqtest::TempFolder t;
  makeTree(t);
  TTreeScanner s;
  Recorder r;
  r.root = t.file("root");
  r.attach(s);
  s.InitialDirectory = t.file("root");
  s.FileMask = "*.*";
  ASSERT_TRUE(s.Scan());
  EXPECT_EQ(r.events, (QStringList{"dir /", "file /.hidden 3", "file /A.txt 1", "file /b.txt 2", "file /README 1",
                                   "dir /c/", "file /c/d.txt 4", "done", "done"}));
  EXPECT_FALSE(s.SearchInProgress());
}

TEST(TreeScanner, FlatWalkReportsSubfoldersAndMaskFilters) {
  mqtest::TempFolder t;
  makeTree(t);
  TTreeScanner s;
  Recorder r;
  r.root = t.file("root");
  r.attach(s);
  s.InitialDirectory = t.file("root") + "/";
  s.FileMask = "*.TXT";
  s.Recursive = false;
  s.Scan();
  EXPECT_EQ(r.events, (QStringList{"dir /", "file /A.txt 1", "file /b.txt 2", "dir /c/", "done"}));
  r.events.clear();
  s.FileMask.clear();  // no mask: folders only
  s.Scan();
  EXPECT_EQ(r.events, (QStringList{"dir /", "dir /c/", "done"}));
}

TEST(TreeScanner, HandlerMayDeleteTheReportedFileAndReentryIsRefused) {
  mqtest::TempFolder t;
  makeTree(t);
  TTreeScanner s;
  s.InitialDirectory = t.file("root");
  s.FileMask = "*.*";
  bool reentered = true;
  s.OnFileFound = [&](TTreeScanner& sc) {
    QFile::remove(sc.FileFound());
    reentered = sc.Scan();
  };
  s.OnDirectoryDone = [](TTreeScanner& sc) { QDir().rmdir(sc.FileFound()); };
  s.Scan();
  EXPECT_FALSE(reentered);
  EXPECT_FALSE(QFileInfo::exists(t.file("root/c/d.txt")));
  EXPECT_FALSE(QFileInfo::exists(t.file("root/A.txt")));
  EXPECT_TRUE(QFileInfo::exists(t.file("outside/secret.txt")));
}

// A ";" separates masks, "?" stands for one character, "*.*" also matches a name with no dot, and
// an empty mask matches nothing.
TEST(TreeScanner, MaskRules) {
  const struct { const char* name; const char* mask; bool match; } cases[] = {
      {"noext", "*.*", true},     {"a.JPG", "*.jpg", true},  {"a.jpeg", "*.jpg", false},
      {"a.png", "*.jpg;*.png", true}, {"abc", "a?c", true},  {"abcd", "a?c", false},
      {"x", "", false},           {"photo.jpg", "p*o.*", true}};
  for (const auto& c : cases) EXPECT_EQ(TTreeScanner::MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

// A name in bytes that are not UTF-8 (a folder and a file) is listed like
// any other, as the text that names its bytes; a folder the walk may not
// read is named, never left out without a word.
TEST(TreeScanner, NamesNotUtf8AreListedAndAnUnreadableFolderIsNamed) {
  mqtest::TempFolder t;
  mqtest::WriteFile(t.file("root/ok.bmp"), "b");
  const QByteArray root = QFile::encodeName(t.file("root/"));
  // The folder is made with raw bytes through mkdir, because the name is not valid UTF-8.
  ASSERT_EQ(::mkdir((root + "d\xe9j\xe0").constData(), 0755), 0);
  struct Cleanup {  // Qt's own removal cannot name these files
    QString p;
    ~Cleanup() { DeleteTree(p); }
  } cleanup{t.file("root")};
  const QByteArray oddFile = root + "caf\xe9.bmp";
  FILE* f = std::fopen(oddFile.constData(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const bool root_user = ::geteuid() == 0;  // reads any folder
  // Mode 0 makes the folder unreadable to an ordinary user. Root reads it anyway, so for root the
  // step is skipped and nothing is expected in NotListed.
  if (!root_user) {
    QDir().mkpath(t.file("root/locked"));
    ASSERT_EQ(::chmod(QFile::encodeName(t.file("root/locked")).constData(), 0), 0);
  }
  TTreeScanner s;
  Recorder r;
  // The trailing slash here makes the recorded names carry no leading "/", unlike in the tests
  // above.
  r.root = t.file("root/");
  r.attach(s);
  s.InitialDirectory = t.file("root");
  s.FileMask = "*.bmp";
  ASSERT_TRUE(s.Scan());
  EXPECT_TRUE(r.events.contains("file ok.bmp 1")) << r.events.join(", ").toStdString();
  // The expected name comes from DecodeFileName rather than being written out, so it matches
  // however the scanner turns the bytes into text.
  EXPECT_TRUE(r.events.contains("file " + DecodeFileName("caf\xe9.bmp") + " 0")) << r.events.join(", ").toStdString();
  EXPECT_TRUE(r.events.contains("dir " + DecodeFileName("d\xe9j\xe0/"))) << r.events.join(", ").toStdString();
  QStringList expected;
  // An entry of NotListed is the folder's path with a trailing slash, followed by ": Permission
  // denied".
  if (!root_user) expected << t.file("root/locked/") + ": Permission denied";
  EXPECT_EQ(s.NotListed(), expected);
  // Gives the locked folder its mode back so that Cleanup's DeleteTree can remove it.
  if (!root_user) ::chmod(QFile::encodeName(t.file("root/locked")).constData(), 0755);
}
