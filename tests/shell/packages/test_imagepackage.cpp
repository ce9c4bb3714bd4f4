#include "shell/packages/ImagePackage.h"

#include "archive/backup.h"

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
  QDir().mkpath(out);
  const auto r = mqtest::Run("/usr/bin/python3", {MQ_SOURCE_DIR "/tests/archive/archive_tool.py", "parse", archive, out});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QJsonDocument::fromJson(r.out).object();
}

}  // namespace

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
  EXPECT_EQ(entries[1].toObject()["name"].toString(), LowerAscii(wd + "x.jpg"));
  EXPECT_EQ(entries[2].toObject()["name"].toString(), LowerAscii(wd + "z.png"));
  // Compressible data is stored compressed.
  EXPECT_EQ(entries[1].toObject()["blocks"].toArray()[0].toArray()[0].toString(), "z");
  EXPECT_EQ(ReadFile(t.file("parsed/1")), QByteArray(40000, 'x'));

  // Each line: path (stored lower-cased, like the entry names), tab, date and time, "=", size.
  const QStringList lines = QString::fromUtf8(ReadFile(t.file("parsed/0"))).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(LowerAscii(wd) + "x.jpg\t")) << lines[0].toStdString();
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
  WriteFile(wd + "line\nfeed.jpg", "odd");
  WriteFile(wd + "a\\b.jpg", "odd");
  QStringList errors, logged;
  ASSERT_TRUE(ExportImagePackage({wd + "x.jpg", wd + "line\nfeed.jpg", wd + "a\\b.jpg"}, t.file("pics.qlx"),
                                 [&](int32_t, const QString& text) { errors << text; },
                                 [&](const QString& line) { logged << line; }));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  ASSERT_EQ(logged.size(), 2);
  EXPECT_TRUE(logged[0].startsWith(VisibleControls(wd + "line\nfeed.jpg") + ": left out")) << logged[0].toStdString();
  EXPECT_TRUE(logged[1].startsWith(wd + "a\\b.jpg: left out")) << logged[1].toStdString();
  const QJsonArray entries = Parse(t.file("pics.qlx"), t.file("parsed"))["entries"].toArray();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[1].toObject()["name"].toString(), LowerAscii(wd + "x.jpg"));
}

TEST(ImagePackage, ImportRestoresEveryEntryAndHandsOnTheImportableKinds) {
  TempFolder t;
  const QString src = t.file("src/");
  WriteFile(src + "a.jpg", "picture a");
  WriteFile(src + "b.wmf", "metafile b");
  WriteFile(src + "c.rtf", "{\\rtf1 c}");
  WriteFile(src + "d.wav", "not packed by an export, but by a library");
  ASSERT_TRUE(ExportImagePackage({src + "a.jpg", src + "b.wmf", src + "c.rtf", src + "d.wav"}, t.file("p.qlx")));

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
    EXPECT_FALSE(QFileInfo::exists(folder + "/FILE:LIST"));
    const QStringList want = {folder + "/a.jpg", folder + "/b.wmf", folder + "/c.rtf"};
    EXPECT_EQ(added, want);
    EXPECT_EQ(r.handed, want);
  }
}

TEST(ImagePackage, ImportOfAnUnreadableOrMissingPackageHandsNothing) {
  TempFolder t;
  WriteFile(t.file("bad.qlx"), "this is no archive at all");
  QDir().mkpath(t.file("into"));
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

TEST(ImagePackage, ExportImagesCopiesReplacesAndSkipsSilently) {
  TempFolder t;
  const QString wd = t.file("work/");
  WriteFile(wd + "a.jpg", "new a");
  WriteFile(wd + "song.wav", "any kind is copied");
  WriteFile(t.file("secret"), "outside");
  WriteFile(t.file("out/a.jpg"), "old a");
  const QStringList copied =
      ExportImages(wd, {"a.jpg", "missing.png", "song.wav", "../secret", ""}, t.file("out"));
  EXPECT_EQ(copied, QStringList({"a.jpg", "song.wav"}));
  EXPECT_EQ(ReadFile(t.file("out/a.jpg")), "new a");
  EXPECT_EQ(ReadFile(t.file("out/song.wav")), "any kind is copied");
  EXPECT_FALSE(QFileInfo::exists(t.file("out/missing.png")));
  EXPECT_EQ(QDir(t.file("out")).entryList(QDir::Files).size(), 2);
  EXPECT_TRUE(ExportImages(wd, {}, t.file("out")).isEmpty());
}

// The export clears the archive flag of every file it packed.
TEST(ImagePackage, ExportClearsTheArchiveFlag) {
  TempFolder t;
  const QString wd = t.file("work/");
  WriteFile(wd + "probe.jpg", "p");
  ClearArchiveFlag(wd + "probe.jpg");
  if (ArchiveFlagSet(wd + "probe.jpg")) GTEST_SKIP() << "no extended attributes on " << wd.toStdString();
  WriteFile(wd + "x.jpg", "x");
  WriteFile(wd + "z.png", "z");
  ASSERT_TRUE(ArchiveFlagSet(wd + "x.jpg"));
  ASSERT_TRUE(ExportImagePackage(PackageFileList(wd, {"x.jpg", "z.png"}), t.file("pics.qlx"), nullptr));
  EXPECT_FALSE(ArchiveFlagSet(wd + "x.jpg"));
  EXPECT_FALSE(ArchiveFlagSet(wd + "z.png"));
}

TEST(ImagePackage, FailuresOnAFullDiskCarryTheSystemsReason) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("src/a.bmp"), mqtest::RandomBytes(400000, 7)));
  ASSERT_TRUE(ExportImagePackage({t.file("src/a.bmp")}, t.file("good.qlx")));
  const QByteArray older = "an older package of that name";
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
       }, "Cannot read file: " + t.file("into/a.bmp") + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir().mkpath(t.file("into"));
    QStringList texts;
    bool ok = true;
    WithFileSizeLimit(100000, [&] { ok = c.run([&](int32_t, const QString& text) { texts << text; }); });
    EXPECT_FALSE(ok);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts[0].startsWith(c.prefix)) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith(mq::SystemErrorText(EFBIG))) << texts[0].toStdString();
  }
  // The failed export left the package that was there as it was, and nothing beside it.
  EXPECT_EQ(ReadFile(t.file("pics.qlx")), older);
  EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"good.qlx", "pics.qlx"}));
}
