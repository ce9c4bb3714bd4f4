#include "archive/backup.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "shell/compile/Compiler.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <cerrno>
#include <functional>
#include <map>
#include <ostream>
#include <sys/stat.h>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace mq;
using mqtest::ReadFile;
using mqtest::WriteFile;

namespace {

struct FakeView : ICompileView {
  QStringList log;
  int opens = 0;
  QString offered;
  bool offeredScreenSaver = false;
  QString status;
  void Open() override { ++opens; log.clear(); }
  void Log(const QString& l) override { log << l; }
  void SetBar(int, int) override {}
  void OfferOutput(const QString& f, bool s) override { offered = f; offeredScreenSaver = s; }
  void SetStatus(const QString& t) override { status = t; }
  void PumpEvents() override {}
};

// A project saved as <root>/shows/trip.mqp with its working folder and the stubs.
// A front end's options as the project holds them: without the record of
// what the compile wrote.
QString OptionsBesideTheRecord(const QString& file) {
  TBigIniFile ini(file);
  EXPECT_TRUE(ini.SectionExists(kWrittenSection)) << file.toStdString();
  ini.EraseSection(kWrittenSection);
  return ini.ToText();
}

struct Fixture {
  mqtest::TempFolder t;
  CompileState state;
  FakeView view;
  QStringList archived;
  int levelSeen = -1;
  QStringList tmpDuringBackup;
  bool backupResult = true;
  QString shows() const { return t.file("shows"); }

  Fixture() {
    state.ProjectFileName = t.file("shows/trip.mqp");
    state.WorkingDir = t.file("session/work/");
    state.SessionDir = t.file("session/");
    state.ProgramDir = t.file("prog/");
    WriteFile(state.ProjectFileName, "project");
    WriteFile(t.file("prog/stub.bin"), "STUB-BYTES");
    WriteFile(t.file("prog/dozeshow.bin"), "SAVER-BYTES");
    WriteFile(t.file("prog/vantel.bin"), "VANTEL-BYTES");
    WriteFile(t.file("pics/bg.png"), "background");
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) {
      WriteFile(state.WorkingDir + n, QByteArray("slide ") + n);
      TSlideRec r;
      r.FileName = n;
      r.Fields[sfBackground] = t.file("pics/bg.png");
      state.Rows.push_back(r);
    }
  }
  // The background the window shows for row i.
  void background(size_t i, const QString& path) { state.Rows[i].Fields[sfBackground] = path; }
  void options(const std::vector<std::array<QString, 3>>& values) {
    TBigIniFile ini(state.WorkingDir + "project.ini");
    for (const auto& v : values) ini.WriteString(v[0], v[1], v[2]);
    ini.UpdateFile();
  }
  ArchiveBackupFn backup() {
    return [this](const QStringList& files, QIODevice& out, int level, const auto& progress, const auto&,
                  const auto&) {
      archived = files;
      levelSeen = level;
      tmpDuringBackup = QDir(shows() + "/trip.tmp").entryList(QDir::Files, QDir::Name);
      progress("x", 50);
      if (!backupResult) return false;
      const QByteArray bytes = "ARCHIVE:" + files.join('|').toUtf8();
      return out.write(bytes) == bytes.size();
    };
  }
  CompileResult compile() {
    TShowCompiler c(state, view, backup());
    return c.CompileProject();
  }
  // A compile with the real archive: the standalone show, or with cd the CD
  // front end "Start" in <root>/cd.
  bool compileWithArchive(bool cd) {
    if (cd) {
      state.CompileAsCDFrontEnd = true;
      options({{"O", "VantelOutDir", t.file("cd")}, {"O", "VantelName", "Start"}});
    }
    TShowCompiler c(state, view, ShowArchiveBackup());
    return c.CompileProject().ok;
  }
  QStringList showsFolder() const { return QDir(shows()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name); }
};

}  // namespace

TEST(Compile, StandaloneIsStubThenArchiveAndLeavesOnlyTheOutput) {
  Fixture f;
  ScopedFakeDialogs d;
  const CompileResult r = f.compile();
  ASSERT_TRUE(r.ok);
  const QString exe = f.shows() + "/trip.exe";
  EXPECT_EQ(r.outputFile, exe);
  EXPECT_EQ(f.showsFolder(), (QStringList{"trip.exe", "trip.mqp"}));
  const QByteArray bytes = ReadFile(exe);
  EXPECT_TRUE(bytes.startsWith("STUB-BYTESARCHIVE:"));
  EXPECT_EQ(bytes, "STUB-BYTES" + ("ARCHIVE:" + f.archived.join('|').toUtf8()));
  EXPECT_TRUE(QFileInfo(exe).isExecutable());
  EXPECT_FALSE(QFileInfo::exists(f.t.file("session/temp.cab")));
  // Options first (no music), the shared background copied three times and archived once.
  const QString tmp = f.shows() + "/trip.tmp/";
  EXPECT_EQ(f.archived, (QStringList{tmp + "Options.ini", tmp + "a.jpg", tmp + "bg.png", tmp + "b.jpg", tmp + "c.jpg"}));
  EXPECT_EQ(f.tmpDuringBackup, (QStringList{"Options.ini", "a.jpg", "b.jpg", "bg.png", "c.jpg"}));
  EXPECT_EQ(f.view.log.count("Copying File bg.png To Temporary Directory"), 3);
  EXPECT_EQ(f.view.log.first(), "Compiling To " + exe);
  EXPECT_EQ(f.view.log.count("Taken from outside the project's folder: " + f.t.file("pics/bg.png")), 1);
  EXPECT_EQ(f.view.log.last(), "Temporary Files Deleted");
  EXPECT_EQ(f.view.status, "trip.exe File Created " + QString::number(bytes.size()) + " bytes output");
  EXPECT_EQ(f.view.offered, exe);
  EXPECT_FALSE(f.view.offeredScreenSaver);
  EXPECT_TRUE(d.fake.Messages().isEmpty());
}

TEST(Compile, ScreenSaverUsesTheSaverStubAndOffersAllButtons) {
  Fixture f;
  f.state.CompileAsScreenSaver = true;
  f.options({{"BGMusic", "Count", "1"}, {"BGMusic", "1", f.t.file("pics/song.mid")}});
  WriteFile(f.t.file("pics/song.mid"), "music");
  ASSERT_TRUE(f.compile().ok);
  EXPECT_TRUE(ReadFile(f.shows() + "/trip.scr").startsWith("SAVER-BYTESARCHIVE:"));
  EXPECT_TRUE(f.view.offeredScreenSaver);
  EXPECT_EQ(f.archived.first(), f.shows() + "/trip.tmp/song.mid");  // music comes first
}

TEST(Compile, CompressionChoiceTable) {
  const struct { int choice, level, after; } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {7, 2, 2}, {-1, 2, 2}};
  for (const auto& c : cases) {
    Fixture f;
    f.state.CompressionChoice = c.choice;
    f.compile();
    EXPECT_EQ(f.levelSeen, c.level) << c.choice;
    EXPECT_EQ(f.state.CompressionChoice, c.after) << c.choice;
  }
}

TEST(Compile, OptimizeDropsDuplicatesAndSortsBySourcePath) {
  Fixture f;
  f.state.OptimizeFiles = true;
  ASSERT_TRUE(f.compile().ok);
  EXPECT_EQ(f.view.log.count("Copying File bg.png To Temporary Directory"), 1);
  EXPECT_EQ(f.view.log[1], "Compiler Optimized To Remove Duplicate Files");
  const QString tmp = f.shows() + "/trip.tmp/";
  // Sorted by source path: pics/bg.png, session/work/a.jpg ... project.ini.
  EXPECT_EQ(f.archived, (QStringList{tmp + "bg.png", tmp + "a.jpg", tmp + "b.jpg", tmp + "c.jpg", tmp + "Options.ini"}));
}

TEST(Compile, EmptySlideListWritesNothingAndKeepsTheOlderOutput) {
  Fixture f;
  f.state.Rows.clear();
  f.state.OptimizeFiles = true;
  WriteFile(f.shows() + "/trip.exe", "older");
  EXPECT_FALSE(f.compile().ok);
  EXPECT_EQ(f.view.log, (QStringList{"Compiling To " + f.shows() + "/trip.exe",
                                     "Compiler Optimized To Remove Duplicate Files", "Adding background files"}));
  EXPECT_EQ(f.showsFolder(), (QStringList{"trip.exe", "trip.mqp"}));
  EXPECT_EQ(ReadFile(f.shows() + "/trip.exe"), "older");
}

TEST(Compile, FailuresLeaveNoPartialOutputAndNothingBesideTheProject) {
  {  // missing stub: found before the older output is touched
    Fixture f;
    ScopedFakeDialogs d;
    QFile::remove(f.t.file("prog/stub.bin"));
    WriteFile(f.shows() + "/trip.exe", "older");
    EXPECT_FALSE(f.compile().ok);
    EXPECT_EQ(ReadFile(f.shows() + "/trip.exe"), "older");
    ASSERT_EQ(d.fake.Messages().size(), 1);
    EXPECT_TRUE(d.fake.Messages()[0].contains("stub.bin"));
  }
  {  // backup fails
    Fixture f;
    f.backupResult = false;
    EXPECT_FALSE(f.compile().ok);
    EXPECT_EQ(f.view.log.last(), "Unable to create archive file");
    EXPECT_EQ(f.showsFolder(), QStringList{"trip.mqp"});
  }
  {  // a folder stands in the output's place: it stays, and the show goes beside it
    Fixture f;
    ScopedFakeDialogs d;
    QDir().mkpath(f.shows() + "/trip.exe/inside");
    const CompileResult r = f.compile();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.outputFile, f.shows() + "/trip (2).exe");
    EXPECT_EQ(f.showsFolder(), (QStringList{"trip (2).exe", "trip.exe", "trip.mqp"}));
    EXPECT_TRUE(QFileInfo(f.shows() + "/trip.exe/inside").isDir());
    EXPECT_FALSE(QFileInfo::exists(f.t.file("session/temp.cab")));
  }
  {  // a foreign trip.tmp folder is neither filled nor deleted
    Fixture f;
    ScopedFakeDialogs d;
    WriteFile(f.shows() + "/trip.tmp/mine.txt", "user data");
    EXPECT_FALSE(f.compile().ok);
    EXPECT_EQ(ReadFile(f.shows() + "/trip.tmp/mine.txt"), "user data");
    EXPECT_EQ(QDir(f.shows() + "/trip.tmp").entryList(QDir::Files), QStringList{"mine.txt"});
  }
  {  // the user's own Options.ini beside the project is left alone
    Fixture f;
    WriteFile(f.shows() + "/Options.ini", "mine");
    ASSERT_TRUE(f.compile().ok);
    EXPECT_EQ(ReadFile(f.shows() + "/Options.ini"), "mine");
  }
  {  // never saved
    Fixture f;
    ScopedFakeDialogs d;
    f.state.ProjectFileName.clear();
    EXPECT_FALSE(f.compile().ok);
    EXPECT_EQ(d.fake.Messages(), QStringList{"Please save file first"});
    EXPECT_EQ(f.view.opens, 0);
  }
}

TEST(Compile, CdFrontEndFolderAndNames) {
  const struct { const char* stored; const char* typed; const char* program; } cases[] = {
      {"Start", nullptr, "Start.exe"}, {"Show.scr", nullptr, "Show.exe"}, {"x.EXE", nullptr, "x.EXE"},
      {"../x", "Typed", "Typed.exe"},  {"", "Named", "Named.exe"}};
  for (const auto& c : cases) {
    Fixture f;
    ScopedFakeDialogs d;
    if (c.typed) d.fake.inputAnswers.push_back(c.typed);
    const QString out = f.t.file("cd");
    f.state.CompileAsCDFrontEnd = true;
    f.options({{"O", "VantelName", c.stored}, {"O", "VantelOutDir", out}, {"O", "Background", f.t.file("pics/back.gif")}});
    WriteFile(f.t.file("pics/back.gif"), "gif");
    const CompileResult r = f.compile();
    ASSERT_TRUE(r.ok) << c.stored;
    const QString exe = out + "/" + c.program;
    EXPECT_EQ(r.lastOutputFile, exe);
    EXPECT_EQ(ReadFile(exe), "VANTEL-BYTES");
    EXPECT_TRUE(QFileInfo(exe).isExecutable());
    EXPECT_EQ(QDir(out + "/img").entryList(QDir::Files, QDir::Name),
              (QStringList{"Options.ini", "a.jpg", "b.jpg", "back.gif", "bg.png", "c.jpg"}));
    EXPECT_EQ(ReadFile(out + "/AUTORUN.INF"),
              ("[AUTORUN]\r\nOPEN=" + exe + "\r\nICON=" + exe + ",0\r\nShell\\Run Slide Show = Run Slid&e Show\r\n"
               "Shell\\Run Slide\\Command = " + exe + "\r\n").toUtf8());
    EXPECT_FALSE(QFileInfo::exists(f.t.file("x.exe")));
  }
}

TEST(Compile, CdFrontEndKeepsAnOlderAutorunWhenTurnedOffAndStopsWithoutAFolder) {
  Fixture f;
  f.state.CompileAsCDFrontEnd = true;
  const QString out = f.t.file("cd");
  WriteFile(out + "/AUTORUN.INF", "older");
  f.options({{"O", "VantelOutDir", out}, {"O", "VantelName", "Start"}, {"O", "CreateAutorun", "0"}});
  ASSERT_TRUE(f.compile().ok);
  EXPECT_EQ(ReadFile(out + "/AUTORUN.INF"), "older");
  EXPECT_TRUE(QFileInfo::exists(out + "/Start.exe"));

  Fixture g;
  ScopedFakeDialogs d;  // the folder browser is cancelled
  g.state.CompileAsCDFrontEnd = true;
  EXPECT_FALSE(g.compile().ok);
  EXPECT_EQ(g.view.opens, 0);
}

TEST(Compile, CdFrontEndRelativeNamesLieBesideTheProject) {
  // Typed as "cd" or "pics/back.gif" in Show Properties; the current folder
  // is somewhere else, and the compile itself moves into the output folder.
  for (const char* typed : {"cd", "./cd/", "sub/../cd"}) {
    Fixture f;
    f.state.CompileAsCDFrontEnd = true;
    WriteFile(f.shows() + "/pics/back.gif", "gif");
    WriteFile(f.shows() + "/pics/song.mid", "MThd");
    WriteFile(f.shows() + "/pics/bg.png", "png");
    f.background(0, "./pics/bg.png");
    f.background(1, "");
    f.background(2, "");
    f.options({{"O", "VantelOutDir", typed}, {"O", "VantelName", "Start"}, {"O", "Background", "pics/back.gif"},
               {"BGMusic", "Count", "1"}, {"BGMusic", "1", "sub/../pics/song.mid"}});
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(f.t.file("prog/deep")));
    ASSERT_TRUE(QDir::setCurrent(f.t.file("prog/deep")));
    const CompileResult r = f.compile();
    QDir::setCurrent(before);
    ASSERT_TRUE(r.ok) << typed << " " << f.view.log.join('\n').toStdString();
    const QString out = f.shows() + "/cd/";
    EXPECT_EQ(r.lastOutputFile, out + "Start.exe") << typed;
    EXPECT_EQ(OptionsBesideTheRecord(out + "img/Options.ini"), TBigIniFile(f.state.WorkingDir + "project.ini").ToText());
    EXPECT_TRUE(ReadFile(out + "AUTORUN.INF").contains(("OPEN=" + out + "Start.exe\r\n").toUtf8()));
    EXPECT_FALSE(QFileInfo::exists(f.t.file("prog/deep/cd")));
    EXPECT_EQ(QDir(out + "img").entryList(QDir::Files, QDir::Name),
              (QStringList{"Options.ini", "a.jpg", "b.jpg", "back.gif", "bg.png", "c.jpg", "song.mid"}));
    EXPECT_EQ(ReadFile(out + "img/bg.png"), "png");
  }
}

TEST(Compile, StandaloneRelativeNamesLieBesideTheProject) {
  Fixture f;
  WriteFile(f.shows() + "/pics/back.gif", "gif");
  WriteFile(f.shows() + "/pics/bg.png", "png");
  f.options({{"O", "Background", "pics/back.gif"}});
  f.background(0, "pics/bg.png");
  f.background(1, "");
  f.background(2, "");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir().mkpath(f.t.file("prog/deep")));
  ASSERT_TRUE(QDir::setCurrent(f.t.file("prog/deep")));  // "../pics" from here is no folder
  const CompileResult r = f.compile();
  QDir::setCurrent(before);
  ASSERT_TRUE(r.ok);
  QStringList names;
  for (const QString& a : f.archived) names << BareName(a);
  EXPECT_EQ(names, (QStringList{"Options.ini", "back.gif", "a.jpg", "bg.png", "b.jpg", "c.jpg"}));
}

TEST(Compile, RowsNamingTheirFileInOtherCapitalsAreInEveryOutput) {
  // The rows say "A.JPG", "B.Jpg" and "c.jpg" of the folder's a.jpg, b.jpg, c.jpg.
  for (const bool cd : {false, true}) {
    Fixture f;
    f.state.Rows[0].FileName = "A.JPG";
    f.state.Rows[1].FileName = "C:\\Shows\\B.Jpg";
    const QString out = f.t.file("cd");
    if (cd) {
      f.state.CompileAsCDFrontEnd = true;
      f.options({{"O", "VantelOutDir", out}, {"O", "VantelName", "Start"}});
    }
    const CompileResult r = f.compile();
    ASSERT_TRUE(r.ok) << cd;
    QStringList names;
    if (cd) {
      names = QDir(out + "/img").entryList(QDir::Files, QDir::Name);
    } else {
      for (const QString& a : f.archived) names << BareName(a);
      names.sort();
    }
    EXPECT_EQ(names, (QStringList{"Options.ini", "a.jpg", "b.jpg", "bg.png", "c.jpg"})) << cd;
    if (cd) {
      EXPECT_EQ(ReadFile(out + "/img/a.jpg"), "slide a.jpg");
    }
  }
}

TEST(Compile, RealArchiveBehindTheStubReadsWithAnIndependentParser) {
  Fixture f;
  CompileState& s = f.state;
  s.CompressionChoice = 3;
  TShowCompiler c(s, f.view, ShowArchiveBackup());
  ASSERT_TRUE(c.CompileProject().ok);
  const QByteArray bytes = ReadFile(f.shows() + "/trip.exe");
  ASSERT_TRUE(bytes.startsWith("STUB-BYTES"));
  WriteFile(f.t.file("archive.bin"), bytes.mid(10));
  QDir().mkpath(f.t.file("parsed"));
  const auto r = mqtest::Run("/usr/bin/python3", {MQ_SOURCE_DIR "/tests/archive/archive_tool.py", "parse",
                                                  f.t.file("archive.bin"), f.t.file("parsed")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QString json = QString::fromUtf8(r.out);
  EXPECT_TRUE(json.contains("\"title\": \"Movra Quindle Slide Show\"")) << json.toStdString();
  EXPECT_TRUE(json.contains("\"end\": true"));
  EXPECT_TRUE(json.contains("\"trailing\": false"));
  // The file-ID list first, then the options and the files under their lower-cased temporary paths.
  const QString tmp = LowerAscii(f.shows() + "/trip.tmp/");
  const qsizetype ids = json.indexOf("\"FILE:LIST\""), opt = json.indexOf("\"" + tmp + "options.ini\""),
                  a = json.indexOf("\"" + tmp + "a.jpg\""), c2 = json.indexOf("\"" + tmp + "c.jpg\"");
  EXPECT_TRUE(ids >= 0 && ids < opt && opt < a && a < c2) << json.toStdString();
  EXPECT_EQ(ReadFile(f.t.file("parsed/2")), "slide a.jpg");
}

namespace {

// The entries of the show archive behind the stub, read with the tests'
// independent reader, in archive order: bare entry name (lower case, as
// stored) and bytes.
std::vector<std::pair<QString, QByteArray>> ArchiveEntries(const Fixture& f, const QString& output,
                                                           qsizetype stubSize) {
  std::vector<std::pair<QString, QByteArray>> m;
  const QByteArray bytes = ReadFile(output);
  WriteFile(f.t.file("archive.bin"), bytes.mid(stubSize));
  QDir(f.t.file("parsed")).removeRecursively();
  QDir().mkpath(f.t.file("parsed"));
  const auto r = mqtest::Run("/usr/bin/python3", {MQ_SOURCE_DIR "/tests/archive/archive_tool.py", "parse",
                                                  f.t.file("archive.bin"), f.t.file("parsed")});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonArray entries = QJsonDocument::fromJson(r.out).object().value("entries").toArray();
  for (qsizetype i = 0; i < entries.size(); ++i)
    m.push_back({BareName(entries[i].toObject().value("name").toString()),
                 ReadFile(f.t.file("parsed/" + QString::number(i)))});
  return m;
}

// The same by name.
std::map<QString, QByteArray> ArchiveBehindStub(const Fixture& f, const QString& output, qsizetype stubSize) {
  std::map<QString, QByteArray> m;
  for (const auto& [name, bytes] : ArchiveEntries(f, output, stubSize)) m[name] = bytes;
  return m;
}

QString IniValue(const QByteArray& text, const QString& section, const QString& key) {
  WriteFile(QDir::tempPath() + "/probe.ini", text);
  return TBigIniFile(QDir::tempPath() + "/probe.ini").ReadString(section, key, "<missing>");
}

}  // namespace

// The rows as the window shows them reach the show, unsaved as they are; the
// dialogs' sections of the options file stay, and the project file is not written.
// A file the show archive leaves out (a name the player would not restore
// as it is) is named in the compile log with the reason.
TEST(Compile, WhatTheArchiveLeavesOutIsLogged) {
  Fixture f;
  const QString odd = f.t.file("odd/a\\b.jpg");
  WriteFile(odd, "odd");
  const ArchiveBackupFn real = ShowArchiveBackup();
  const ArchiveBackupFn withOdd = [&](const QStringList& files, QIODevice& out, int level, const auto& progress,
                                      const auto& error, const auto& log) {
    return real(files + QStringList{odd}, out, level, progress, error, log);
  };
  TShowCompiler c(f.state, f.view, withOdd);
  ASSERT_TRUE(c.CompileProject().ok);
  const QStringList lines = f.view.log.filter("left out of the archive");
  ASSERT_EQ(lines.size(), 1) << f.view.log.join('\n').toStdString();
  EXPECT_TRUE(lines[0].startsWith(odd + ": ")) << lines[0].toStdString();
}

TEST(Compile, BuildsTheRowsTheWindowShows) {
  for (const bool cd : {false, true}) {
    Fixture f;
    f.options({{"Header", "Number", "1"}, {"F", "0", "a.jpg"}, {"C", "0", "saved caption"}, {"C", "1", "stale"},
               {"Events", "OnPlay", "TEXT hello"}, {"a.jpg", "Total", "1"}, {"O", "Caption", "Trip"}});
    f.state.Rows[0].Fields[sfCaption] = "changed, not saved";
    WriteFile(f.state.WorkingDir + "d.jpg", "slide d.jpg");
    TSlideRec added;
    added.FileName = "d.jpg";
    added.Fields[sfCaption] = "added, not saved";
    f.state.Rows.push_back(added);
    const QString out = f.t.file("cd");
    ASSERT_TRUE(f.compileWithArchive(cd)) << f.view.log.join('\n').toStdString();
    QByteArray options, slide;
    if (cd) {
      options = ReadFile(out + "/img/Options.ini");
      slide = ReadFile(out + "/img/d.jpg");
    } else {
      const auto entries = ArchiveBehindStub(f, f.shows() + "/trip.exe", 10);
      ASSERT_TRUE(entries.count("options.ini") && entries.count("d.jpg"));
      options = entries.at("options.ini");
      slide = entries.at("d.jpg");
    }
    EXPECT_EQ(slide, "slide d.jpg") << cd;
    EXPECT_EQ(IniValue(options, "Header", "Number"), "4") << cd;
    EXPECT_EQ(IniValue(options, "F", "3"), "d.jpg");
    EXPECT_EQ(IniValue(options, "C", "3"), "added, not saved");
    EXPECT_EQ(IniValue(options, "C", "0"), "changed, not saved");
    EXPECT_EQ(IniValue(options, "C", "1"), "");
    EXPECT_EQ(IniValue(options, "Events", "OnPlay"), "TEXT hello");
    EXPECT_EQ(IniValue(options, "a.jpg", "Total"), "1");
    EXPECT_EQ(IniValue(options, "O", "Caption"), "Trip");
    EXPECT_EQ(IniValue(options, "O", "CompileVantel"), cd ? "1" : "0");
    EXPECT_EQ(ReadFile(f.state.ProjectFileName), "project");
  }
}

TEST(Compile, MediaNamesTable) {
  mqtest::TempFolder t;
  const QString proj = t.file("shows/");
  WriteFile(proj + "pics/x.png", "png");
  WriteFile(proj + "pics/Song.MID", "MThd");
  WriteFile(t.file("outside/x.png"), "outside png");
  WriteFile(t.file("outside/notes.txt"), "text");
  WriteFile(t.file("outside/key"), "secret");
  WriteFile(t.file("outside/tune.wav"), "RIFF");
  QDir().mkpath(proj + "pics/dir.png");
  ASSERT_EQ(::mkfifo(QFile::encodeName(proj + "pics/pipe.wav").constData(), 0600), 0);
  QFile::link(t.file("outside/x.png"), proj + "out.png");
  QFile::link(proj + "pics/x.png", proj + "in.png");
  QFile::link(t.file("outside/key"), t.file("outside/key.png"));
  const QString leaves = "the name leaves the project's folder";
  const struct { QString stored; MediaKind kind; QString source; QString refusal; bool outside; } cases[] = {
      {"pics/x.png", MediaKind::Picture, proj + "pics/x.png", "", false},
      {"./pics/../pics/x.png", MediaKind::Picture, proj + "pics/x.png", "", false},
      {"pics\\x.png", MediaKind::Picture, proj + "pics/x.png", "", false},
      {"pics/Song.MID", MediaKind::Sound, proj + "pics/Song.MID", "", false},
      {proj + "pics/x.png", MediaKind::Picture, proj + "pics/x.png", "", false},
      {"in.png", MediaKind::Picture, proj + "pics/x.png", "", false},
      {t.file("outside/x.png"), MediaKind::Picture, t.file("outside/x.png"), "", true},
      {t.file("outside/tune.wav"), MediaKind::Sound, t.file("outside/tune.wav"), "", true},
      {"../outside/x.png", MediaKind::Picture, "", leaves, false},
      {"../../../../secret/x", MediaKind::Picture, "", leaves, false},
      {"pics/../../outside/x.png", MediaKind::Picture, "", leaves, false},
      {"Pics\\X.PNG", MediaKind::Picture, proj + "pics/x.png", "", false},  // written where names carry no case
      // A path of another system: its file is not here, and it leaves nothing.
      {"C:\\pics\\x.png", MediaKind::Picture, "", "no such file", false},
      {"C:pics\\x.png", MediaKind::Picture, "", "no such file", false},
      {"\\\\server\\pics\\x.png", MediaKind::Picture, "", "no such file", false},
      {"\\pics\\x.png", MediaKind::Picture, "", "no such file", false},
      {"out.png", MediaKind::Picture, "", leaves, false},  // a link that leads out
      {t.file("outside/notes.txt"), MediaKind::Sound, "", "not a sound file", false},
      {t.file("outside/key"), MediaKind::Picture, "", "not a picture file", false},
      {t.file("outside/key.png"), MediaKind::Picture, "", "not a picture file", false},  // counts by its target
      {t.file("outside/x.png"), MediaKind::Sound, "", "not a sound file", false},
      {"pics/x.png", MediaKind::Sound, "", "not a sound file", false},
      {"pics/dir.png", MediaKind::Picture, "", "not a regular file", false},
      {"pics/pipe.wav", MediaKind::Sound, "", "not a regular file", false},
      {"pics/gone.png", MediaKind::Picture, "", "no such file", false},
  };
  for (const auto& c : cases) {
    const MediaVerdict v = JudgeMediaName(proj, c.stored, c.kind);
    EXPECT_EQ(v.source, c.source) << c.stored.toStdString();
    EXPECT_EQ(v.refusal, c.refusal) << c.stored.toStdString();
    EXPECT_EQ(v.outside, c.outside) << c.stored.toStdString();
  }
}

// A received project naming files outside its folder: relative names that
// leave it and absolute names of other types are neither packed nor copied,
// and the log says what was left out and why, and what came from outside.
TEST(Compile, HostileMediaNamesAreLeftOutAndTheLogSaysWhy) {
  for (const bool cd : {false, true}) {
    Fixture f;
    WriteFile(f.t.file("outside/x.png"), "outside picture");
    WriteFile(f.t.file("secret/id_key"), "private key");
    WriteFile(f.t.file("pics/song.mp3"), "ID3");
    f.background(0, "../../outside/x.png");
    f.options({{"BGMusic", "Count", "3"}, {"BGMusic", "1", f.t.file("secret/id_key")},
               {"BGMusic", "2", "../../../../../../../../secret/id_key"}, {"BGMusic", "3", f.t.file("pics/song.mp3")},
               {"O", "Background", "/etc/passwd"}});
    const QString out = f.t.file("cd");
    ASSERT_TRUE(f.compileWithArchive(cd)) << f.view.log.join('\n').toStdString();
    QStringList names;
    if (cd) {
      names = QDir(out + "/img").entryList(QDir::Files, QDir::Name);
    } else {
      for (const auto& [name, bytes] : ArchiveBehindStub(f, f.shows() + "/trip.exe", 10)) {
        names << name;
        EXPECT_FALSE(bytes.contains("private key") || bytes.contains("outside picture") || bytes.contains("root:"));
      }
      names.removeIf([](const QString& n) { return n.contains(u':'); });  // the file-ID list
    }
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, (QStringList{"a.jpg", "b.jpg", "bg.png", "c.jpg", cd ? "Options.ini" : "options.ini", "song.mp3"}))
        << cd;
    const QStringList& log = f.view.log;
    EXPECT_EQ(log.count("Left out ../../outside/x.png: the name leaves the project's folder"), 1) << cd;
    EXPECT_EQ(log.count("Left out " + f.t.file("secret/id_key") + ": not a sound file"), 1);
    EXPECT_EQ(log.count("Left out ../../../../../../../../secret/id_key: the name leaves the project's folder"), 1);
    EXPECT_EQ(log.count("Left out /etc/passwd: not a picture file"), 1);
    EXPECT_EQ(log.count("Taken from outside the project's folder: " + f.t.file("pics/song.mp3")), 1);
    EXPECT_EQ(log.count("Taken from outside the project's folder: " + f.t.file("pics/bg.png")), 1);
  }
}

// Two slides whose files differ only in capitals (IMG_0001.JPG red,
// img_0001.jpg blue) stay two slides in the standalone show and in the CD
// front end: two entries, two pictures, under names that differ in any
// capitals, and the options the output carries name each one's own (the
// second slide keeps its hot regions, which live under its file name).
TEST(Compile, FilesWhoseNamesDifferOnlyInCapitalsStayTwoSlides) {
  const struct { const char* what; bool cd, optimize; } cases[] = {
      {"standalone", false, false}, {"standalone, optimized", false, true}, {"CD front end", true, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const bool cd = k.cd;
    Fixture f;
    f.state.OptimizeFiles = k.optimize;
    WriteFile(f.state.WorkingDir + "IMG_0001.JPG", "red picture");
    WriteFile(f.state.WorkingDir + "img_0001.jpg", "blue picture");
    f.state.Rows.resize(2);
    f.state.Rows[0].FileName = "IMG_0001.JPG";
    f.state.Rows[1].FileName = "img_0001.jpg";
    for (TSlideRec& r : f.state.Rows) r.Fields[sfBackground].clear();
    f.options({{"img_0001.jpg", "Total", "1"}, {"img_0001.jpg", "1", "0,0,10,10,TEXT hi"}});
    const QString out = f.t.file("cd");
    ASSERT_TRUE(f.compileWithArchive(cd)) << f.view.log.join('\n').toStdString();
    // The output's files by name: the archive through the tests' own reader,
    // the CD front end's img folder as it lies on disk.
    std::vector<std::pair<QString, QByteArray>> files;
    if (cd) {
      for (const QString& n : QDir(out + "/img").entryList(QDir::Files, QDir::Name))
        files.push_back({n, ReadFile(out + "/img/" + n)});
    } else {
      files = ArchiveEntries(f, f.shows() + "/trip.exe", 10);
      ASSERT_FALSE(files.empty());
      ASSERT_EQ(files.front().first, "FILE:LIST");
      files.erase(files.begin());
    }
    ASSERT_EQ(files.size(), 3u);  // the options and two pictures
    QSet<QString> lower;
    std::map<QString, QByteArray> byName;
    for (const auto& [n, bytes] : files) {
      lower.insert(LowerAscii(n));
      byName[LowerAscii(n)] = bytes;
    }
    EXPECT_EQ(lower.size(), 3);
    const QByteArray options = byName["options.ini"];
    const QString first = IniValue(options, "F", "0"), second = IniValue(options, "F", "1");
    EXPECT_EQ(byName[LowerAscii(BareName(first))], "red picture") << first.toStdString();
    EXPECT_EQ(byName[LowerAscii(BareName(second))], "blue picture") << second.toStdString();
    EXPECT_EQ(IniValue(options, second, "Total"), "1");
    EXPECT_EQ(f.view.log.count(f.state.WorkingDir + "img_0001.jpg goes into the output as " + second +
                               ": another of its files has that name, capitals aside"),
              1)
        << f.view.log.join('\n').toStdString();
  }
}

// The CD front end's img folder is replaced as a whole; what the user keeps
// there besides the compile's files stays: in the folder itself, and in the
// folder an "img" link leads to (where the files move in one by one). The
// earlier compile's files (what its Options.ini names) are replaced without
// a question.
TEST(Compile, CdFrontEndKeepsTheUsersOwnFilesOfItsImgFolder) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "img is a link" : "img is a folder");
    Fixture f;
    const QString out = f.t.file("cd");
    const QString img = link ? f.t.file("elsewhere") : out + "/img";
    WriteFile(img + "/readme.txt", "the user's notes");
    WriteFile(img + "/extras/more.txt", "more notes");
    WriteFile(img + "/a.jpg", "older a.jpg");
    WriteFile(img + "/OLD.JPG", "an older show's slide");
    WriteFile(img + "/Options.ini", "[Header]\nNumber=2\n[F]\n0=a.jpg\n1=OLD.JPG\n");
    ScopedFakeDialogs d;
    if (link) ASSERT_TRUE(QDir().mkpath(out) && QFile::link(img, out + "/img"));
    ASSERT_TRUE(f.compileWithArchive(true)) << f.view.log.join('\n').toStdString();
    EXPECT_EQ(ReadFile(out + "/img/readme.txt"), "the user's notes");
    EXPECT_EQ(ReadFile(out + "/img/extras/more.txt"), "more notes");
    EXPECT_EQ(ReadFile(out + "/img/OLD.JPG"), "an older show's slide");
    EXPECT_EQ(ReadFile(out + "/img/a.jpg"), "slide a.jpg");
    EXPECT_EQ(OptionsBesideTheRecord(out + "/img/Options.ini"), TBigIniFile(f.state.WorkingDir + "project.ini").ToText());
    EXPECT_EQ(QFileInfo(out + "/img").isSymLink(), link);
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"AUTORUN.INF", "Start.exe", "img"}));
    EXPECT_EQ(QDir(img).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"OLD.JPG", "Options.ini", "a.jpg", "b.jpg", "bg.png", "c.jpg", "extras", "readme.txt"}));
    EXPECT_EQ(d.fake.Messages(), QStringList{});
  }
}

// A CD front-end compile that fails part-way (the disk fills up while a large
// slide is copied) leaves the older front end's img folder as it was, with
// nothing of the failed compile beside it, and says which file failed.
TEST(Compile, AFailedCdFrontEndLeavesTheOlderImgFolderWhole) {
  Fixture f;
  ScopedFakeDialogs d;
  WriteFile(f.state.WorkingDir + "d.jpg", mqtest::RandomBytes(300000, 4));
  TSlideRec big;
  big.FileName = "d.jpg";
  f.state.Rows.push_back(big);
  const QString out = f.t.file("cd");
  WriteFile(out + "/img/Options.ini", "[Header]\nNumber=1\n[F]\n0=a.jpg\n");
  WriteFile(out + "/img/a.jpg", "older a.jpg");
  const auto before = QDir(out + "/img").entryList(QDir::Files, QDir::Name);
  EXPECT_FALSE(mqtest::WithFileSizeLimit(100000, [&] { return f.compileWithArchive(true); }));
  EXPECT_EQ(QDir(out + "/img").entryList(QDir::Files, QDir::Name), before);
  EXPECT_EQ(ReadFile(out + "/img/Options.ini"), "[Header]\nNumber=1\n[F]\n0=a.jpg\n");
  EXPECT_EQ(ReadFile(out + "/img/a.jpg"), "older a.jpg");
  for (const QString& n : QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
    EXPECT_FALSE(n.startsWith('.')) << n.toStdString();
  ASSERT_EQ(d.fake.Messages().size(), 1);
  EXPECT_TRUE(d.fake.Messages()[0].contains(f.state.WorkingDir + "d.jpg")) << d.fake.Messages()[0].toStdString();
}

// A folder the compile needs and cannot make is named with the system's
// reason, in the log and in the box.
TEST(Compile, AFolderItCannotMakeIsNamedWithTheReason) {
  struct Case {
    const char* what;
    bool cd;
    std::function<QString(Fixture&)> setUp;  // the expected message
  } cases[] = {
      {"the CD front end's folder below a file", true,
       [](Fixture& f) {
         WriteFile(f.t.file("plain"), "no folder can be made below a file");
         f.options({{"O", "VantelOutDir", f.t.file("plain/cd")}, {"O", "VantelName", "Start"}});
         return "Cannot create the folder " + f.t.file("plain/cd/") + ": " + SystemErrorText(ENOTDIR);
       }},
      {"the CD front end's folder a plain file", true,
       [](Fixture& f) {
         WriteFile(f.t.file("plain"), "a file where the folder should be");
         f.options({{"O", "VantelOutDir", f.t.file("plain")}, {"O", "VantelName", "Start"}});
         return "Cannot create the folder " + f.t.file("plain/") + ": a file of that name is in the way";
       }},
      {"the standalone's temporary folder taken by a file", false,
       [](Fixture& f) {
         WriteFile(f.shows() + "/trip.tmp", "someone else's");
         return "The folder " + f.shows() + "/trip.tmp already exists; the compile needs it for its own temporary "
                "files. Move it away and compile again.";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    ScopedFakeDialogs d;
    const QString expected = c.setUp(f);
    TShowCompiler compiler(f.state, f.view, f.backup());
    const CompileResult r = c.cd ? compiler.CompileCDFrontEnd() : compiler.CompileProject();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(d.fake.Messages(), QStringList{expected});
    EXPECT_TRUE(f.view.log.contains(expected)) << f.view.log.join('|').toStdString();
    // Nothing is told as done, and the file in the way is left as it was.
    for (const QString& line : f.view.log)
      EXPECT_FALSE(line.contains("Complete", Qt::CaseInsensitive) || line.contains("Created", Qt::CaseInsensitive) ||
                   line.contains("Success", Qt::CaseInsensitive))
          << line.toStdString();
    if (QFileInfo::exists(f.t.file("plain")))
      EXPECT_TRUE(ReadFile(f.t.file("plain")).startsWith("a file where") ||
                  ReadFile(f.t.file("plain")).startsWith("no folder can be made"));
  }
}

namespace {

QByteArray Le16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); }
QByteArray Le32(quint32 v) { return Le16(int(v & 0xFFFF)) + Le16(int(v >> 16)); }

// Headers alone of pictures of the given size: what a reader learns the size from.
QByteArray BmpHeader(int w, int h) {
  return "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(quint32(w)) + Le32(quint32(h)) + Le16(1) + Le16(24) +
         QByteArray(24, '\0');
}
QByteArray TgaHeader(int w, int h) {
  return QByteArray(2, '\0') + QByteArray(1, char(2)) + QByteArray(9, '\0') + Le16(w) + Le16(h) + QByteArray(1, char(24)) +
         QByteArray(1, '\0');
}
QByteArray PcxHeader(int w, int h) {
  return QByteArray("\x0A\x05\x01\x08", 4) + Le16(0) + Le16(0) + Le16(w - 1) + Le16(h - 1) + QByteArray(116, '\0');
}

}  // namespace

// A slide picture that every reader refuses for its size still goes into
// the show, and the compile log names it with the reason, on both roads.
TEST(Compile, APictureRefusedForItsSizeIsNamedInTheLog) {
  struct Picture {
    const char* name;
    QByteArray bytes;
    const char* size;  // in the line; empty: no line
  };
  const Picture pictures[] = {
      {"panorama.bmp", BmpHeader(30000, 4000), "30000 x 4000"},
      {"huge.tga", TgaHeader(12000, 12000), "12000 x 12000"},
      {"huge.pcx", PcxHeader(9000, 9000), "9000 x 9000"},
      {"fine.bmp", BmpHeader(40, 30), nullptr},
  };
  for (const bool cd : {false, true}) {
    SCOPED_TRACE(cd ? "CD front end" : "standalone");
    Fixture f;
    ScopedFakeDialogs d;
    for (const Picture& p : pictures) {
      WriteFile(f.state.WorkingDir + p.name, p.bytes);
      TSlideRec r;
      r.FileName = p.name;
      f.state.Rows.push_back(r);
    }
    if (cd) {
      f.state.CompileAsCDFrontEnd = true;
      f.options({{"O", "VantelOutDir", f.t.file("cd")}, {"O", "VantelName", "Start"}});
    }
    ASSERT_TRUE(f.compile().ok);
    for (const Picture& p : pictures) {
      const QStringList lines = f.view.log.filter(QString(p.name) + ": ");
      if (!p.size) {
        EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
        continue;
      }
      ASSERT_EQ(lines.size(), 1) << p.name << "\n" << f.view.log.join('\n').toStdString();
      EXPECT_TRUE(lines[0].startsWith(QString(p.name) + ": The picture is too large (" + p.size + " pixels"))
          << lines[0].toStdString();
      EXPECT_TRUE(lines[0].endsWith("the players cannot show it")) << lines[0].toStdString();
    }
  }
}

namespace {

// Every file below folder (links and folders too), with its bytes.
std::map<QString, QByteArray> TreeOf(const QString& folder) {
  std::map<QString, QByteArray> tree;
  std::function<void(const QString&)> walk = [&](const QString& rel) {
    const QString dir = rel.isEmpty() ? folder : folder + "/" + rel;
    for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      const QString name = rel.isEmpty() ? fi.fileName() : rel + "/" + fi.fileName();
      if (fi.isSymLink()) {
        tree[name] = "link to " + fi.symLinkTarget().toUtf8();
      } else if (fi.isDir()) {
        tree[name + "/"] = "folder";
        walk(name);
      } else {
        tree[name] = ReadFile(fi.filePath());
      }
    }
  };
  walk(QString());
  return tree;
}

QString OptionsValue(const QString& file, const char* section, const char* key) {
  return TBigIniFile(file).ReadString(section, key, QString());
}

}  // namespace

// A folder the user chose for a compile holds the user's own files of the
// names the compile writes: the CD front end's program, AUTORUN.INF and a
// slide in img, and a standalone show's or screen saver's program beside the
// project. Each is replaced only after Yes; No keeps it and the compile's
// file goes beside it under a numbered name that the output names; Cancel,
// at any question, leaves the folder as it was.
TEST(Compile, TheUsersFilesWhereTheOutputGoesKeepTheirBytesUnlessTheAnswerIsYes) {
  using A = MsgResult;
  enum Road { CD, Standalone, ScreenSaver };
  const struct {
    Road road;
    std::vector<A> answers;
    const char* what;
  } cases[] = {
      {CD, {A::Yes, A::Yes, A::Yes}, "yes"},
      {CD, {A::No, A::No, A::No}, "no"},
      {CD, {A::NoToAll}, "no to all"},
      {CD, {A::Cancel}, "cancel at the first"},
      {CD, {A::Yes, A::Yes, A::Cancel}, "cancel at the last"},
      {Standalone, {A::Yes}, "yes"},
      {Standalone, {A::No}, "no"},
      {Standalone, {A::Cancel}, "cancel"},
      {ScreenSaver, {A::Yes}, "yes"},
      {ScreenSaver, {A::No}, "no"},
      {ScreenSaver, {A::Cancel}, "cancel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.road == CD ? "CD front end, " : c.road == Standalone ? "standalone, " : "screen saver, ") +
                 c.what);
    Fixture f;
    ScopedFakeDialogs d;
    d.fake.messageAnswers.assign(c.answers.begin(), c.answers.end());
    const QString out = c.road == CD ? f.t.file("cd") : f.shows();
    const QString program = c.road == CD ? "Start.exe" : c.road == Standalone ? "trip.exe" : "trip.scr";
    WriteFile(out + "/" + program, "the user's program");
    if (c.road == CD) {
      WriteFile(out + "/AUTORUN.INF", "the user's autorun");
      WriteFile(out + "/img/a.jpg", "the user's a.jpg");
      WriteFile(out + "/img/notes.txt", "the user's notes");
      f.state.CompileAsCDFrontEnd = true;
      f.options({{"O", "VantelOutDir", out}, {"O", "VantelName", "Start"}});
    }
    f.state.CompileAsScreenSaver = c.road == ScreenSaver;
    const auto before = TreeOf(out);
    const CompileResult r = f.compile();
    const bool cancel = c.answers.back() == A::Cancel;
    EXPECT_EQ(int(d.fake.Messages().size()), int(c.answers.size())) << d.fake.Messages().join("\n").toStdString();
    for (const QString& m : d.fake.Messages()) EXPECT_TRUE(m.contains("already exists")) << m.toStdString();
    if (cancel) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(TreeOf(out), before);
      EXPECT_TRUE(f.view.log.contains("Compile cancelled: nothing was written")) << f.view.log.join('\n').toStdString();
      continue;
    }
    ASSERT_TRUE(r.ok) << f.view.log.join('\n').toStdString();
    const bool yes = c.answers[0] == A::Yes;
    const QString numbered = c.road == CD ? "Start (2).exe" : c.road == Standalone ? "trip (2).exe" : "trip (2).scr";
    const QString written = out + "/" + (yes ? program : numbered);
    EXPECT_EQ(r.outputFile, written);
    EXPECT_EQ(r.lastOutputFile, written);
    EXPECT_EQ(ReadFile(out + "/" + program) == "the user's program", !yes);
    EXPECT_TRUE(ReadFile(written).startsWith(c.road == CD ? "VANTEL-BYTES" : c.road == Standalone ? "STUB-BYTES"
                                                                                                  : "SAVER-BYTES"));
    if (c.road != CD) {
      EXPECT_EQ(QFileInfo::exists(out + "/" + numbered), !yes);
      continue;
    }
    const QString img = out + "/img";
    EXPECT_EQ(ReadFile(img + "/notes.txt"), "the user's notes");
    if (yes) {
      EXPECT_EQ(ReadFile(out + "/AUTORUN.INF"), AutorunText(written));
      EXPECT_EQ(ReadFile(img + "/a.jpg"), "slide a.jpg");
      EXPECT_EQ(OptionsValue(img + "/Options.ini", "F", "0"), "a.jpg");
      EXPECT_FALSE(QFileInfo::exists(img + "/a (2).jpg"));
    } else {
      EXPECT_EQ(ReadFile(out + "/AUTORUN.INF"), "the user's autorun");
      EXPECT_EQ(ReadFile(img + "/a.jpg"), "the user's a.jpg");
      EXPECT_EQ(ReadFile(img + "/a (2).jpg"), "slide a.jpg");
      // The front end plays its own slide, and a later compile knows its program.
      EXPECT_EQ(OptionsValue(img + "/Options.ini", "F", "0"), "a (2).jpg");
      EXPECT_EQ(OptionsValue(img + "/Options.ini", "O", "VantelName"), "Start (2).exe");
      EXPECT_EQ(ReadFile(img + "/b.jpg"), "slide b.jpg");
    }
  }
}

// A compile over the program's own earlier output replaces it without a
// question and loses nothing of the user's: the earlier front end's program,
// AUTORUN.INF and every file its options name, in any capitals; the earlier
// show or screen saver. A file of the user's beside them stays; on a disc
// that ignores capitals a user's "D.JPG" is the front end's "d.jpg", so the
// slide takes a name of its own.
TEST(Compile, ACompileOverItsOwnEarlierOutputAsksNothingAndKeepsTheUsersFiles) {
  for (const bool cd : {true, false}) {
    SCOPED_TRACE(cd ? "CD front end" : "standalone");
    Fixture f;
    ScopedFakeDialogs d;
    const QString out = cd ? f.t.file("cd") : f.shows();
    ASSERT_TRUE(f.compileWithArchive(cd)) << f.view.log.join('\n').toStdString();
    const QString program = out + (cd ? "/Start.exe" : "/trip.exe");
    const QByteArray first = ReadFile(program);
    if (cd) {
      // What a compile of an older project left: a slide since dropped, in
      // other capitals than the new one, and the user's own files.
      WriteFile(out + "/img/A.JPG", "the older show's A.JPG");
      QFile::remove(out + "/img/a.jpg");
      TBigIniFile older(out + "/img/Options.ini");
      older.WriteString("F", "0", "A.JPG");
      older.EraseSection(kWrittenSection);  // as a compile that kept no record left it
      older.UpdateFile();
      WriteFile(out + "/img/D.JPG", "the user's D.JPG");
      WriteFile(out + "/img/notes.txt", "the user's notes");
      WriteFile(out + "/readme.txt", "the user's readme");
      WriteFile(program, "an older front end's program");
    }
    WriteFile(f.state.WorkingDir + "a.jpg", "slide a.jpg, changed");
    WriteFile(f.state.WorkingDir + "d.jpg", "slide d.jpg");
    TSlideRec d4;
    d4.FileName = "d.jpg";
    f.state.Rows.push_back(d4);
    ASSERT_TRUE(f.compileWithArchive(cd)) << f.view.log.join('\n').toStdString();
    EXPECT_EQ(d.fake.Messages(), QStringList{});
    if (!cd) {
      EXPECT_NE(ReadFile(program), first);  // the new show
      EXPECT_EQ(f.showsFolder(), (QStringList{"trip.exe", "trip.mqp"}));
      continue;
    }
    const QString img = out + "/img";
    EXPECT_EQ(ReadFile(program), "VANTEL-BYTES");
    EXPECT_EQ(ReadFile(out + "/AUTORUN.INF"), AutorunText(program));
    EXPECT_EQ(ReadFile(out + "/readme.txt"), "the user's readme");
    EXPECT_EQ(ReadFile(img + "/notes.txt"), "the user's notes");
    EXPECT_EQ(ReadFile(img + "/D.JPG"), "the user's D.JPG");
    EXPECT_EQ(ReadFile(img + "/a.jpg"), "slide a.jpg, changed");
    EXPECT_FALSE(QFileInfo::exists(img + "/A.JPG"));
    EXPECT_EQ(ReadFile(img + "/d (2).jpg"), "slide d.jpg");
    EXPECT_EQ(OptionsValue(img + "/Options.ini", "F", "3"), "d (2).jpg");
    EXPECT_EQ(QDir(img).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"D.JPG", "Options.ini", "a.jpg", "b.jpg", "bg.png", "c.jpg", "d (2).jpg", "notes.txt"}));
  }
}

// A file of the name the older front end gave one of its files, that holds
// something else now, is the user's: a slide the older compile could not
// copy (the user put a file of that name there since), a photo, a program
// or an autorun file the user put over the front end's own. It is asked
// about, and No keeps its bytes.
TEST(Compile, AFileOfTheOlderFrontEndsNameThatHoldsTheUsersBytesIsAsked) {
  const struct {
    const char* what;
    const char* file;  // in the front end's folder
    bool missingSource;  // the older compile found no source for it
    const char* numbered;  // nullptr: kept, nothing is written in its place
    QByteArray bytes;  // the program an autorun file in the compile's own words names; "": other bytes
  } cases[] = {
      {"a slide the older compile could not copy", "img/c.jpg", true, "img/c (2).jpg", ""},
      {"the user's photo over the older front end's slide", "img/a.jpg", false, "img/a (2).jpg", ""},
      {"the user's program over the older front end's program", "Start.exe", false, "Start (2).exe", ""},
      {"the user's autorun file in the compile's own words, for the user's program", "AUTORUN.INF", false, nullptr,
       "mygame.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    ScopedFakeDialogs d;
    const QString out = f.t.file("cd") + "/";
    const QByteArray mine = c.bytes.isEmpty() ? QByteArray("the user's bytes") : AutorunText(out + c.bytes);
    const QString source = f.state.WorkingDir + "c.jpg";
    if (c.missingSource) QFile::remove(source);
    ASSERT_TRUE(f.compileWithArchive(true)) << f.view.log.join('\n').toStdString();
    ASSERT_EQ(d.fake.Messages(), QStringList{});
    if (c.missingSource) WriteFile(source, "slide c.jpg");
    WriteFile(out + c.file, mine);
    d.fake.messageAnswers = {MsgResult::No};
    ASSERT_TRUE(f.compileWithArchive(true)) << f.view.log.join('\n').toStdString();
    EXPECT_EQ(d.fake.Messages().size(), 1) << d.fake.Messages().join('\n').toStdString();
    for (const QString& m : d.fake.Messages()) EXPECT_TRUE(m.contains(out + c.file)) << m.toStdString();
    EXPECT_EQ(ReadFile(out + c.file), mine);
    if (c.numbered) EXPECT_TRUE(QFileInfo::exists(out + c.numbered));
  }
}

// A compiled show is told from any other file of its name: one that begins
// with the stub's bytes, or a program with a show archive of this program
// behind its image.
TEST(Compile, ACompiledShowIsToldFromTheUsersProgram) {
  mqtest::TempFolder t;
  const QByteArray self = ReadFile(QFileInfo("/proc/self/exe").canonicalFilePath());
  ASSERT_FALSE(self.isEmpty());
  WriteFile(t.file("stub.bin"), "STUB-BYTES");
  WriteFile(t.file("a.jpg"), "a slide");
  auto archive = [&](const QString& title) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    TBackupFile cab;
    cab.BackupTitle = title;
    cab.OutputStream = &b;
    EXPECT_TRUE(cab.Backup({t.file("a.jpg")}, QString::fromLatin1(kStreamName)));
    return b.data();
  };
  const struct {
    const char* name;
    QByteArray bytes;
    bool compiled;
  } cases[] = {
      {"stub then anything", "STUB-BYTES and more", true},
      {"the stub alone", "STUB-BYTES", true},
      {"a program with our show behind it", self + archive("Movra Quindle Slide Show"), true},
      {"a program alone", self, false},
      {"a program with another archive behind it", self + archive("Backup"), false},
      {"a program with bytes behind it", self + "EC2 but no archive", false},
      {"text", "the user's program", false},
      {"shorter than the stub", "STUB", false},
  };
  for (const auto& c : cases) {
    WriteFile(t.file("out.exe"), c.bytes);
    EXPECT_EQ(IsCompiledShow(t.file("out.exe"), t.file("stub.bin")), c.compiled) << c.name;
  }
  EXPECT_FALSE(IsCompiledShow(t.file("missing.exe"), t.file("stub.bin")));
}
