/*
 * Covers the building and reading of image packages and the copying of slide files to a folder.
 * PackageFileList picks the picture rows of a working folder. ExportImagePackage writes an archive
 * whose first entry, "FILE:LIST", lists the packed files; an independent Python reader then checks
 * it. ImportImagePackage restores every entry into a chosen folder, hands the importable kinds to
 * a callback and asks through a TAskReplaceFn before it replaces a file the folder already holds.
 * ExportImages copies slide files to a folder under the same question rules, and NumberedName
 * makes the " (n)" names both use when they avoid a clash.
 */
#include "shell/packages/ImagePackage.h"

#include "archive/backup.h"

#include "platform/DistinctNames.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <functional>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using namespace mq;
using mqtest::ReadFile;
using mqtest::TempFolder;
using mqtest::WithFileSizeLimit;
using mqtest::WriteFile;

namespace {

// Parses an archive with the independent reader; entry i's data lands in out/i.
QJsonObject Parse(const QString& archive, const QString& out) {
  // The reader writes entry i's data into this folder, so the folder must exist before the reader
  // runs.
  QDir().mkpath(out);
  // MQ_SOURCE_DIR is joined to the literal at compile time. The reader prints JSON on standard
  // output. When it fails, its error text is shown, and an output that is not JSON parses to an
  // empty object, so the later checks fail instead of crashing.
  const auto r = mqtest::Run("/usr/bin/python3", {MQ_SOURCE_DIR "/tests/archive/archive_tool.py", "parse", archive, out});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QJsonDocument::fromJson(r.out).object();
}

// A package of the files (relative name, bytes), written below t's "src/".
QString MakePackage(const TempFolder& t, const std::vector<std::pair<QString, QByteArray>>& files) {
  // Names may hold subfolders, such as "one/x.jpg", so packed files can share a bare name. The
  // full paths are passed in the order given.
  QStringList paths;
  for (const auto& [name, bytes] : files) {
    WriteFile(t.file("src/" + name), bytes);
    paths << t.file("src/" + name);
  }
  // The package name is fixed, so each TempFolder holds at most one package made here.
  const QString package = t.file("p.qlx");
  // EXPECT, not ASSERT, so the path is still returned on failure, and the caller's later reads
  // report it.
  EXPECT_TRUE(ExportImagePackage(paths, package));
  return package;
}

}  // namespace

// The extension is matched without regard to capitals. Non-picture kinds and names without an
// extension are dropped, and the kept names come back prefixed by the working folder in row order.
TEST(ImagePackage, FileListTakesPictureKindsInRowOrder) {
  struct Case {
    QStringList names;
    QStringList expected;
  } cases[] = {
      {{"x.jpg", "y.wav", "z.png"}, {"x.jpg", "z.png"}},
      {{"A.JPEG", "b.Gif", "c.bmp", "d.wmf", "e.ico", "f.emf", "g.clp", "h.tga", "i.pcx", "j.dib", "k.eps"},
       {"A.JPEG", "b.Gif", "c.bmp", "d.wmf", "e.ico", "f.emf", "g.clp", "h.tga", "i.pcx", "j.dib", "k.eps"}},
      {{"movie.avi", "text.rtf", "script.qsa", "noext", "lib.qlx"}, {}},
      // The substring test: ".JP" occurs in ".JPG", so it passes.
      {{"odd.jp", "z.png", "a.jpg"}, {"odd.jp", "z.png", "a.jpg"}},
  };
  for (const Case& c : cases) {
    QStringList want;
    // The result is the working folder followed by the bare name, with no separator added, so the
    // folder must end in "/".
    for (const QString& n : c.expected) want << "/work/dir/" + n;
    EXPECT_EQ(PackageFileList("/work/dir/", c.names), want) << c.names.join(' ').toStdString();
  }
}

TEST(ImagePackage, ExportWritesTitleFileListFirstAndTheFilesInOrder) {
  TempFolder t;
  const QString wd = t.file("work/");
  WriteFile(wd + "x.jpg", QByteArray(40000, 'x'));  // more than one piece
  WriteFile(wd + "y.wav", "sound");
  WriteFile(wd + "z.png", "zzz");
  // y.wav is not a picture kind, so the package holds only the list, x.jpg and z.png, which makes
  // three entries.
  const QStringList files = PackageFileList(wd, {"x.jpg", "y.wav", "z.png"});
  QStringList errors;
  ASSERT_TRUE(ExportImagePackage(files, t.file("pics.qlx"),
                                 [&](int32_t, const QString& text) { errors << text; }));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

  const QJsonObject j = Parse(t.file("pics.qlx"), t.file("parsed"));
  EXPECT_EQ(j["title"].toString(), "Movra Quindle Slide Show");
  EXPECT_TRUE(j["end"].toBool());
  const QJsonArray entries = j["entries"].toArray();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].toObject()["name"].toString(), "FILE:LIST");
  // Entry names are the full source paths passed through LowerAscii, in the order of the file
  // list.
  EXPECT_EQ(entries[1].toObject()["name"].toString(), LowerAscii(wd + "x.jpg"));
  EXPECT_EQ(entries[2].toObject()["name"].toString(), LowerAscii(wd + "z.png"));
  // Compressible data is stored compressed.
  EXPECT_EQ(entries[1].toObject()["blocks"].toArray()[0].toArray()[0].toString(), "z");
  // Entry 1's data, read back by the independent reader, must equal the whole 40000-byte file
  // across all its pieces.
  EXPECT_EQ(ReadFile(t.file("parsed/1")), QByteArray(40000, 'x'));

  // Each line: path (stored lower-cased, like the entry names), tab, date and time, "=", size.
  const QStringList lines = QString::fromUtf8(ReadFile(t.file("parsed/0"))).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(LowerAscii(wd) + "x.jpg\t")) << lines[0].toStdString();
  // The number after "=" is the file's size in bytes: 40000 for x.jpg and 3 for z.png.
  EXPECT_TRUE(lines[0].endsWith("=40000")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(LowerAscii(wd) + "z.png\t")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith("=3")) << lines[1].toStdString();
}

// A file the archive leaves out (a name no import would restore as it is)
// reaches the caller's log with its reason; the export still succeeds.
TEST(ImagePackage, ExportTellsTheFilesItLeavesOut) {
  TempFolder t;
  const QString wd = t.file("work/");
  WriteFile(wd + "x.jpg", "x");
  // One name holds a line feed and one holds a backslash. Both are written to disk, but the
  // archive must skip them.
  WriteFile(wd + "line\nfeed.jpg", "odd");
  WriteFile(wd + "a\\b.jpg", "odd");
  QStringList errors, logged;
  ASSERT_TRUE(ExportImagePackage({wd + "x.jpg", wd + "line\nfeed.jpg", wd + "a\\b.jpg"}, t.file("pics.qlx"),
                                 [&](int32_t, const QString& text) { errors << text; },
                                 [&](const QString& line) { logged << line; }));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // The log holds one line per skipped file, in input order. The newline name is shown through
  // VisibleControls, while the backslash name stands as written.
  ASSERT_EQ(logged.size(), 2);
  EXPECT_TRUE(logged[0].startsWith(VisibleControls(wd + "line\nfeed.jpg") + ": left out")) << logged[0].toStdString();
  EXPECT_TRUE(logged[1].startsWith(wd + "a\\b.jpg: left out")) << logged[1].toStdString();
  // Only x.jpg is packed, so the entries are the file list and x.jpg.
  const QJsonArray entries = Parse(t.file("pics.qlx"), t.file("parsed"))["entries"].toArray();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[1].toObject()["name"].toString(), LowerAscii(wd + "x.jpg"));
}

// Slides whose names differ only in capitals are two files in the package
// (the second under a numbered name) and two files again on import; a row
// whose file is missing is told, not left out without a word. Read back with
// the independent reader.
TEST(ImagePackage, ExportKeepsFilesOfOneNameInOtherCapitalsApartAndTellsAMissingOne) {
  TempFolder t;
  const QString wd = t.file("work/");
  WriteFile(wd + "IMG_0001.JPG", "red");
  WriteFile(wd + "img_0001.jpg", "blue");
  QStringList errors, logged;
  // gone.jpg is a row with no file behind it. It sits between the two files that differ only in
  // capitals, to check that order and numbering survive a gap.
  EXPECT_TRUE(ExportImagePackage(PackageFileList(wd, {"IMG_0001.JPG", "gone.jpg", "img_0001.jpg"}),
                                 t.file("pics.qlx"), [&](int32_t, const QString& text) { errors << text; },
                                 [&](const QString& line) { logged << line; }));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(logged, QStringList{wd + "gone.jpg: left out of the archive: there is no such file"});
  const QJsonObject p = Parse(t.file("pics.qlx"), t.file("parsed"));
  const QJsonArray entries = p["entries"].toArray();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].toObject()["name"].toString(), "FILE:LIST");
  // Both entry names are lower-cased, so the second would clash with the first. NumberedName gives
  // it " (2)", and the data check below proves which file is which.
  EXPECT_EQ(BareName(entries[1].toObject()["name"].toString()), "img_0001.jpg");
  EXPECT_EQ(BareName(entries[2].toObject()["name"].toString()), "img_0001 (2).jpg");
  EXPECT_EQ(ReadFile(t.file("parsed/1")), "red");
  EXPECT_EQ(ReadFile(t.file("parsed/2")), "blue");
  // no private folder is left behind
  EXPECT_EQ(QDir(QDir::tempPath()).entryList({"PKG*"}, QDir::AllEntries | QDir::Hidden), QStringList());

  QDir().mkpath(t.file("into"));
  QStringList added;
  // Import into a folder that does not yet hold either name, so no question arises and both files
  // are handed on in entry order.
  const TPackageImport r = ImportImagePackage(t.file("pics.qlx"), t.file("into"), [&](const QString& f) { added << f; });
  EXPECT_TRUE(r.restored);
  EXPECT_EQ(added, (QStringList{t.file("into/img_0001.jpg"), t.file("into/img_0001 (2).jpg")}));
  EXPECT_EQ(ReadFile(t.file("into/img_0001.jpg")), "red");
  EXPECT_EQ(ReadFile(t.file("into/img_0001 (2).jpg")), "blue");
}

TEST(ImagePackage, ImportRestoresEveryEntryAndHandsOnTheImportableKinds) {
  TempFolder t;
  const QString src = t.file("src/");
  WriteFile(src + "a.jpg", "picture a");
  WriteFile(src + "b.wmf", "metafile b");
  WriteFile(src + "c.rtf", "{\\rtf1 c}");
  // d.wav is restored, but it is not an importable kind, so it is absent from the handed list
  // below.
  WriteFile(src + "d.wav", "not packed by an export, but by a library");
  ASSERT_TRUE(ExportImagePackage({src + "a.jpg", src + "b.wmf", src + "c.rtf", src + "d.wav"}, t.file("p.qlx")));

  // The folder is given once without and once with a trailing "/". The expected paths strip that
  // slash, so the handed paths must hold exactly one separator either way.
  for (const QString& chosen : {t.file("into"), t.file("into2/")}) {
    QDir().mkpath(chosen);
    const QString folder = chosen.endsWith('/') ? chosen.chopped(1) : chosen;
    QStringList added;
    QStringList errors;
    const TPackageImport r = ImportImagePackage(t.file("p.qlx"), chosen, [&](const QString& p) { added << p; },
                                                [&](int32_t, const QString& e) { errors << e; });
    EXPECT_TRUE(r.restored);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(ReadFile(folder + "/a.jpg"), "picture a");
    EXPECT_EQ(ReadFile(folder + "/b.wmf"), "metafile b");
    EXPECT_EQ(ReadFile(folder + "/c.rtf"), "{\\rtf1 c}");
    EXPECT_TRUE(QFileInfo::exists(folder + "/d.wav"));
    // The file list entry is read, not restored as a file.
    EXPECT_FALSE(QFileInfo::exists(folder + "/FILE:LIST"));
    const QStringList want = {folder + "/a.jpg", folder + "/b.wmf", folder + "/c.rtf"};
    EXPECT_EQ(added, want);
    // r.handed holds exactly what the callback received.
    EXPECT_EQ(r.handed, want);
  }
}

TEST(ImagePackage, ImportOfAnUnreadableOrMissingPackageHandsNothing) {
  TempFolder t;
  WriteFile(t.file("bad.qlx"), "this is no archive at all");
  QDir().mkpath(t.file("into"));
  // An archive that cannot be parsed and a package that does not exist both give restored == false
  // and hand on nothing. An error text is required only for the damaged one.
  for (const QString& pkg : {t.file("bad.qlx"), t.file("missing.qlx")}) {
    QStringList added, errors;
    const TPackageImport r = ImportImagePackage(pkg, t.file("into"), [&](const QString& p) { added << p; },
                                                [&](int32_t, const QString& e) { errors << e; });
    EXPECT_FALSE(r.restored);
    EXPECT_TRUE(added.isEmpty());
    if (pkg.endsWith("bad.qlx")) {
      EXPECT_FALSE(errors.isEmpty());
    }
  }
}

TEST(ImagePackage, ExportImagesCopiesEveryKindAndNamesWhatItCannot) {
  TempFolder t;
  const QString wd = t.file("work/");
  WriteFile(wd + "a.jpg", "new a");
  WriteFile(wd + "song.wav", "any kind is copied");
  // This file lies outside the working folder, so "../secret" must be refused rather than copied.
  WriteFile(t.file("secret"), "outside");
  QDir().mkpath(t.file("out"));
  // Every kind is copied, not just pictures. The empty name appears in neither copied nor
  // failures, so it is passed over without a word.
  const TImageExport r = ExportImages(wd, {"a.jpg", "missing.png", "song.wav", "../secret", ""}, t.file("out"));
  EXPECT_EQ(r.copied, QStringList({"a.jpg", "song.wav"}));
  EXPECT_EQ(r.failures, QStringList({"missing.png: not found in the project", "../secret: not a file name"}));
  EXPECT_EQ(ReadFile(t.file("out/a.jpg")), "new a");
  EXPECT_EQ(ReadFile(t.file("out/song.wav")), "any kind is copied");
  // Only the two copied files reach the folder; the outside file and the missing one leave no
  // trace.
  EXPECT_EQ(QDir(t.file("out")).entryList(QDir::Files), QStringList({"a.jpg", "song.wav"}));
  // An empty list copies nothing and needs no question.
  EXPECT_TRUE(ExportImages(wd, {}, t.file("out")).copied.isEmpty());
}

// The user's files in the chosen folder are replaced only after a yes; No
// (and no question at all) keeps them and puts the slide's file beside them
// under a numbered name; Cancel copies nothing more.
TEST(ImagePackage, ExportImagesReplacesAUsersFileOnlyAfterYes) {
  using A = TReplaceAnswer;
  struct Case {
    const char* what;
    bool ask;
    std::vector<A> answers;
    int asked;
    QStringList files;      // the folder afterwards: name=bytes
    int kept, replaced;
    QStringList skipped;
  } cases[] = {
      {"no question", false, {}, 0,
       {"a (2).jpg=new a", "a.jpg=old a", "b (2).jpg=new b", "b.jpg=old b", "c.jpg=new c"}, 2, 0, {}},
      {"no, no", true, {A::No, A::No}, 2,
       {"a (2).jpg=new a", "a.jpg=old a", "b (2).jpg=new b", "b.jpg=old b", "c.jpg=new c"}, 2, 0, {}},
      {"yes, no", true, {A::Yes, A::No}, 2, {"a.jpg=new a", "b (2).jpg=new b", "b.jpg=old b", "c.jpg=new c"}, 1, 1, {}},
      {"yes to all", true, {A::YesToAll}, 1, {"a.jpg=new a", "b.jpg=new b", "c.jpg=new c"}, 0, 2, {}},
      {"no to all", true, {A::NoToAll}, 1,
       {"a (2).jpg=new a", "a.jpg=old a", "b (2).jpg=new b", "b.jpg=old b", "c.jpg=new c"}, 2, 0, {}},
      {"cancel", true, {A::Cancel}, 1, {"a.jpg=old a", "b.jpg=old b"}, 0, 0, {"a.jpg", "b.jpg", "c.jpg"}},
      {"no, then cancel", true, {A::No, A::Cancel}, 2, {"a (2).jpg=new a", "a.jpg=old a", "b.jpg=old b"}, 1, 0,
       {"b.jpg", "c.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    const QString wd = t.file("work/");
    for (const char* n : {"a", "b", "c"}) WriteFile(wd + n + ".jpg", QByteArray("new ") + n);
    WriteFile(t.file("out/a.jpg"), "old a");
    WriteFile(t.file("out/b.jpg"), "old b");
    std::vector<A> answers = c.answers;
    QStringList asked;
    // Answers are taken from the front, one per question. Once they run out, the answer is Cancel,
    // so an unexpected extra question changes the asked count and the skipped list, and the case
    // fails.
    const TAskReplaceFn ask = [&](const QString& existing) {
      asked << existing;
      if (answers.empty()) return A::Cancel;
      const A a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    const TImageExport r =
        ExportImages(wd, {"a.jpg", "b.jpg", "c.jpg"}, t.file("out/"), c.ask ? ask : TAskReplaceFn());
    EXPECT_EQ(asked.size(), c.asked);
    if (!asked.isEmpty()) {
      // Rows are handled in order, so the first question is always about the folder's a.jpg.
      EXPECT_EQ(asked[0].toStdString(), t.file("out/a.jpg").toStdString());
    }
    QStringList files;
    for (const QString& n : QDir(t.file("out")).entryList(QDir::Files, QDir::Name))
      files << n + "=" + QString::fromUtf8(ReadFile(t.file("out/" + n)));
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(r.kept.size(), c.kept) << r.kept.join('|').toStdString();
    EXPECT_EQ(r.replaced.size(), c.replaced);
    EXPECT_EQ(r.skipped, c.skipped);
    // In these cases the export counts as cancelled exactly when some row was skipped.
    EXPECT_EQ(r.cancelled, !c.skipped.isEmpty());
    EXPECT_TRUE(r.failures.isEmpty());
    for (const QString& line : r.kept) {
      // The character right after the "out/" prefix is the clashing file's letter, which the kept
      // line must name twice.
      const QString n = line.mid(t.file("out/").size(), 1);  // "a" or "b"
      EXPECT_EQ(line.toStdString(),
                (t.file("out/" + n + ".jpg") + ": kept; the slide's file was copied as " + n + " (2).jpg").toStdString());
    }
  }
}

// Neither a link nor a folder of the slide's name is replaced or written
// through, and none is asked about; one file of two rows is copied once; names
// that differ only in capitals stay two files; the working folder itself
// needs no copy and no question.
TEST(ImagePackage, ExportImagesNeverWritesThroughLinksOrFolders) {
  TempFolder t;
  const QString wd = t.file("work/");
  WriteFile(wd + "a.jpg", "new a");
  WriteFile(wd + "b.jpg", "new b");
  WriteFile(wd + "IMG.JPG", "red");
  WriteFile(wd + "img.jpg", "blue");
  WriteFile(t.file("elsewhere.jpg"), "the link's target");
  // out/b.jpg is a folder and out/a.jpg is a link to a file outside. Neither counts as a user's
  // file to ask about, so both slides take numbered names.
  QDir().mkpath(t.file("out/b.jpg"));
  ASSERT_TRUE(QFile::link(t.file("elsewhere.jpg"), t.file("out/a.jpg")));
  int asked = 0;
  const TAskReplaceFn ask = [&](const QString&) {
    ++asked;
    return TReplaceAnswer::YesToAll;
  };
  // a.jpg appears twice but is copied once. IMG.JPG keeps its name, while img.jpg, which differs
  // only in capitals, becomes "img (2).jpg".
  const TImageExport r = ExportImages(wd, {"a.jpg", "b.jpg", "a.jpg", "IMG.JPG", "img.jpg"}, t.file("out"), ask);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(r.copied, QStringList({"a (2).jpg", "b (2).jpg", "IMG.JPG", "img (2).jpg"}));
  // The link's target keeps its bytes, so nothing was written through the link.
  EXPECT_EQ(ReadFile(t.file("elsewhere.jpg")), "the link's target");
  EXPECT_TRUE(QFileInfo(t.file("out/a.jpg")).isSymLink());
  EXPECT_TRUE(QFileInfo(t.file("out/b.jpg")).isDir());
  EXPECT_EQ(ReadFile(t.file("out/a (2).jpg")), "new a");
  EXPECT_EQ(ReadFile(t.file("out/IMG.JPG")), "red");
  EXPECT_EQ(ReadFile(t.file("out/img (2).jpg")), "blue");

  // Exporting into the working folder itself reports a.jpg as copied without a question. The
  // folder still holds only its four files: a, b, IMG and img.
  const TImageExport self = ExportImages(wd, {"a.jpg"}, wd, ask);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(self.copied, QStringList({"a.jpg"}));
  EXPECT_EQ(QDir(wd).entryList(QDir::Files).size(), 4);
}

// The export clears the archive flag of every file it packed.
TEST(ImagePackage, ExportClearsTheArchiveFlag) {
  TempFolder t;
  const QString wd = t.file("work/");
  WriteFile(wd + "probe.jpg", "p");
  // A probe file is cleared and checked first; if the flag stays set, the file system keeps no
  // extended attributes, and the test is skipped.
  ClearArchiveFlag(wd + "probe.jpg");
  if (ArchiveFlagSet(wd + "probe.jpg")) GTEST_SKIP() << "no extended attributes on " << wd.toStdString();
  WriteFile(wd + "x.jpg", "x");
  WriteFile(wd + "z.png", "z");
  // A newly written file starts with the flag set, so its being cleared afterwards is the export's
  // doing.
  ASSERT_TRUE(ArchiveFlagSet(wd + "x.jpg"));
  ASSERT_TRUE(ExportImagePackage(PackageFileList(wd, {"x.jpg", "z.png"}), t.file("pics.qlx"), nullptr));
  EXPECT_FALSE(ArchiveFlagSet(wd + "x.jpg"));
  EXPECT_FALSE(ArchiveFlagSet(wd + "z.png"));
}

TEST(ImagePackage, FailuresOnAFullDiskCarryTheSystemsReason) {
  TempFolder t;
  // Random bytes do not compress, so the package stays well above the 100000-byte limit used
  // below. The seed 7 makes the bytes repeatable.
  ASSERT_TRUE(WriteFile(t.file("src/a.bmp"), mqtest::RandomBytes(400000, 7)));
  // good.qlx is built before any limit, so the import case has a whole package to read.
  ASSERT_TRUE(ExportImagePackage({t.file("src/a.bmp")}, t.file("good.qlx")));
  const QByteArray older = "an older package of that name";
  // An existing pics.qlx that the failing export must leave untouched.
  ASSERT_TRUE(WriteFile(t.file("pics.qlx"), older));
  struct Case {
    const char* what;
    std::function<bool(const TPackageErrorFn&)> run;
    QString prefix;  // the message, then the place and the system's words
  } cases[] = {
      {"export", [&](const TPackageErrorFn& e) { return ExportImagePackage({t.file("src/a.bmp")}, t.file("pics.qlx"), e); },
       "Cannot write to archive: " + t.file("pics.qlx") + ": "},
      {"import", [&](const TPackageErrorFn& e) {
         return ImportImagePackage(t.file("good.qlx"), t.file("into"), {}, e).restored;
       }, "Cannot write file: " + t.file("into/a.bmp") + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir().mkpath(t.file("into"));
    QStringList texts;
    bool ok = true;
    // Writes past 100000 bytes fail with EFBIG while the limit holds. The error callback collects
    // the texts, and ok is set only after run returns, so it starts as true.
    WithFileSizeLimit(100000, [&] { ok = c.run([&](int32_t, const QString& text) { texts << text; }); });
    EXPECT_FALSE(ok);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts[0].startsWith(c.prefix)) << texts[0].toStdString();
    // The first text starts with the message and the path, then ends in the system's wording for
    // EFBIG.
    EXPECT_TRUE(texts[0].endsWith(mq::SystemErrorText(EFBIG))) << texts[0].toStdString();
  }
  // The failed export left the package that was there as it was, and nothing beside it.
  EXPECT_EQ(ReadFile(t.file("pics.qlx")), older);
  // Only files in t's top folder are listed, hidden ones included, so a partly written or
  // temporary file beside pics.qlx would show here. The src and into folders are not listed.
  EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"good.qlx", "pics.qlx"}));
}

// A file the chosen folder already holds is replaced only after a yes; the
// package's file otherwise lands beside it under a numbered name that no file
// of the folder has in any capitals, and that is the file handed on.
// A replacement the disk cannot take (a size limit, a full disk) leaves the
// user's file as it was, and it is neither told as replaced nor handed on as
// the package's.
TEST(ImagePackage, AReplacementThatCannotBeWrittenLeavesTheUsersFileTheirs) {
  TempFolder t;
  // 200000 random bytes, so restoring holiday.jpg passes the 65536-byte limit below.
  const QString package = MakePackage(t, {{"holiday.jpg", mqtest::RandomBytes(200000, 5)}});
  TempFolder into;
  const QByteArray mine = "my own holiday";
  WriteFile(into.file("holiday.jpg"), mine);
  QStringList added, errors;
  const TPackageImport r = mqtest::WithFileSizeLimit(65536, [&] {
    return ImportImagePackage(
        package, into.path(), [&](const QString& p) { added << p; },
        [&](int, const QString& text) { errors << text; }, [](const QString&) { return TReplaceAnswer::Yes; });
  });
  // The failed write leaves the original bytes, no replaced entry and nothing handed on.
  EXPECT_FALSE(r.restored);
  EXPECT_EQ(ReadFile(into.file("holiday.jpg")), mine);
  EXPECT_TRUE(r.replaced.isEmpty()) << r.replaced.join('|').toStdString();
  EXPECT_TRUE(added.isEmpty()) << added.join('|').toStdString();
  EXPECT_FALSE(errors.isEmpty());
}

TEST(ImagePackage, ImportReplacesAFileOfTheFolderOnlyAfterAYes) {
  TempFolder t;
  const QString src = t.file("src/");
  // The folder below holds holiday.jpg, "HOLIDAY (2).JPG" and c.jpg, so holiday and c clash and
  // new.jpg does not. Since " (2)" is taken in other capitals, the kept holiday's copy becomes
  // "holiday (3).jpg", while c's becomes "c (2).jpg".
  const QString package = MakePackage(
      t, {{"holiday.jpg", "the package's holiday"}, {"new.jpg", "the package's new"}, {"c.jpg", "the package's c"}});
  using A = TReplaceAnswer;
  const QByteArray mine = "my own holiday", myC = "my own c";
  struct Case {
    const char* what;
    bool ask;
    std::vector<A> answers;
    int questions;
    bool holidayReplaced, cReplaced, cancelled;
    QStringList handed;  // names in the folder
  } cases[] = {
      {"no question can be asked", false, {}, 0, false, false, false, {"holiday (3).jpg", "new.jpg", "c (2).jpg"}},
      {"No, No", true, {A::No, A::No}, 2, false, false, false, {"holiday (3).jpg", "new.jpg", "c (2).jpg"}},
      {"Yes, No", true, {A::Yes, A::No}, 2, true, false, false, {"holiday.jpg", "new.jpg", "c (2).jpg"}},
      {"No, Yes", true, {A::No, A::Yes}, 2, false, true, false, {"holiday (3).jpg", "new.jpg", "c.jpg"}},
      {"Yes to All", true, {A::YesToAll}, 1, true, true, false, {"holiday.jpg", "new.jpg", "c.jpg"}},
      {"No to All", true, {A::NoToAll}, 1, false, false, false, {"holiday (3).jpg", "new.jpg", "c (2).jpg"}},
      {"Cancel", true, {A::Cancel}, 1, false, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder into;
    WriteFile(into.file("holiday.jpg"), mine);
    WriteFile(into.file("HOLIDAY (2).JPG"), "taken in other capitals");
    WriteFile(into.file("c.jpg"), myC);
    std::vector<A> answers = c.answers;
    QStringList asked;
    // Same answer queue as in the export test: running out gives Cancel.
    const TAskReplaceFn ask = [&](const QString& existing) {
      asked << existing;
      if (answers.empty()) return A::Cancel;
      const A a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    QStringList added;
    const TPackageImport r =
        ImportImagePackage(package, into.path(), [&](const QString& p) { added << p; }, {},
                           c.ask ? ask : TAskReplaceFn());
    EXPECT_EQ(asked.size(), c.questions) << asked.join('|').toStdString();
    // Entries come in package order, so the first question is about holiday.jpg.
    if (!asked.isEmpty()) EXPECT_EQ(asked[0], into.file("holiday.jpg"));
    EXPECT_EQ(ReadFile(into.file("holiday.jpg")), c.holidayReplaced ? "the package's holiday" : mine);
    EXPECT_EQ(ReadFile(into.file("c.jpg")), c.cReplaced ? "the package's c" : myC);
    EXPECT_EQ(ReadFile(into.file("HOLIDAY (2).JPG")), "taken in other capitals");
    EXPECT_EQ(r.cancelled, c.cancelled);
    QStringList want;
    for (const QString& n : c.handed) want << into.file(n);
    EXPECT_EQ(added, want);
    for (const QString& n : c.handed) {
      // Each handed name is traced back to its source by its stem, and its bytes must equal that
      // source file.
      const QString from = n.startsWith("holiday") ? "holiday.jpg" : n.startsWith("c") ? "c.jpg" : "new.jpg";
      EXPECT_EQ(ReadFile(into.file(n)), ReadFile(src + from)) << n.toStdString();
    }
    // The log names every file kept and every one replaced.
    EXPECT_EQ(r.kept.size() + r.replaced.size(), c.cancelled ? 0 : 2) << (r.kept + r.replaced).join('|').toStdString();
    // A kept line names the numbered file the package's copy went to, so it contains " (".
    for (const QString& line : r.kept) EXPECT_TRUE(line.contains(" (")) << line.toStdString();
    if (c.cancelled) {
      // Cancel skips every entry in package order, new.jpg included.
      EXPECT_EQ(r.skipped, (QStringList{"holiday.jpg", "new.jpg", "c.jpg"}));
      EXPECT_FALSE(QFileInfo::exists(into.file("new.jpg")));
    }
  }
}

// Two entries of one bare name from different folders stay two files; the
// second is no question, since the folder did not hold it before.
TEST(ImagePackage, EntriesOfOneNameInAPackageStayTwoFiles) {
  TempFolder t;
  // Two entries whose bare name is x.jpg. The second would land on the first, which the import
  // itself just wrote, so it takes "x (2).jpg" without a question.
  const QString package = MakePackage(t, {{"one/x.jpg", "first x"}, {"two/x.jpg", "second x"}});
  QDir().mkpath(t.file("into"));
  int questions = 0;
  QStringList added;
  const TPackageImport r = ImportImagePackage(
      package, t.file("into"), [&](const QString& p) { added << p; }, {},
      [&](const QString&) {
        ++questions;
        return TReplaceAnswer::Yes;
      });
  EXPECT_TRUE(r.restored);
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(added, (QStringList{t.file("into/x.jpg"), t.file("into/x (2).jpg")}));
  EXPECT_EQ(ReadFile(t.file("into/x.jpg")), "first x");
  EXPECT_EQ(ReadFile(t.file("into/x (2).jpg")), "second x");
}

TEST(ImagePackage, NumberedNamesStayWithin255Bytes) {
  int from = 2;
  // 300 characters of two UTF-8 bytes each make a 600-byte stem, far more than a name may hold.
  const QString longStem(300, u'\u00e9');  // two bytes each
  // No name is taken, so the number is 2. The stem is shortened until the name with " (2).jpg"
  // fits 255 bytes, and from moves on to 3, the next number to try.
  const QString name = NumberedName(longStem + ".jpg", [](const QString&) { return false; }, from);
  EXPECT_TRUE(name.endsWith(" (2).jpg"));
  EXPECT_LE(name.toUtf8().size(), 255);
  EXPECT_EQ(from, 3);
  // Starting from 3, "a (3).jpg" is taken, so the result is "a (4).jpg".
  const QString taken = NumberedName("a.jpg", [](const QString& l) { return l == "a (3).jpg"; }, from);
  EXPECT_EQ(taken, "a (4).jpg");  // from 3 on, the taken one passed over
}

// A package with no file list (an archive written elsewhere) restores its
// pictures; none is added, and each is told.
TEST(ImagePackage, PicturesTheFileListDoesNotNameAreTold) {
  TempFolder t;
  WriteFile(t.file("src/a.jpg"), "picture a");
  WriteFile(t.file("src/b.png"), "picture b");
  const QString package = t.file("bare.qlx");
  // An archive with the package's title, written straight by TBackupFile, holds no "FILE:LIST"
  // entry.
  TBackupFile cab;
  cab.BackupTitle = QStringLiteral("Movra Quindle Slide Show");
  ASSERT_TRUE(cab.Backup({t.file("src/a.jpg"), t.file("src/b.png")}, package));
  const QString into = t.file("into");
  QDir().mkpath(into);
  QStringList added;
  const TPackageImport r = ImportImagePackage(package, into, [&](const QString& p) { added << p; }, {});
  EXPECT_TRUE(r.restored);
  EXPECT_EQ(ReadFile(into + "/a.jpg"), "picture a");
  EXPECT_EQ(ReadFile(into + "/b.png"), "picture b");
  // Without a list, no picture is handed on. Each restored path is reported in unlisted, sorted
  // here because its order is not checked.
  EXPECT_TRUE(added.isEmpty());
  QStringList unlisted = r.unlisted;
  unlisted.sort();
  EXPECT_EQ(unlisted, (QStringList{into + "/a.jpg", into + "/b.png"}));
}
