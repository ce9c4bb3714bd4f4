// XTRACT_IL: an image library restored into the folder the user picks,
// every entry under its bare name.
#include "platform/Dialogs.h"
#include "player/actions/ActionInterpreter.h"
#include "player/actions/FakeActionHost.h"

#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace mq;

namespace {

// Writes a show archive with the entry names and contents given, by hand, so
// that names our own writer would never produce can be stored.
const char* kWriter = R"(
import struct, sys, zlib
out = sys.argv[1]
pairs = sys.argv[2:]
entries = [(pairs[i].encode('cp1252'), pairs[i + 1].encode()) for i in range(0, len(pairs), 2)]
title = b'Image Library'
b = struct.pack('<i', len(title)) + title
b += struct.pack('<ii', sum(len(d) for _, d in entries), len(entries))
for name, data in entries:
    b += struct.pack('<i', len(name)) + name + struct.pack('<i', 0x5A2E6000) + b'EC2\0'
    if data:
        z = zlib.compress(data, 9)
        b += struct.pack('<i', len(z)) + z
    b += struct.pack('<i', 0)
b += struct.pack('<i', 0)
open(out, 'wb').write(b)
)";

}  // namespace

// The stored names are a Windows path, a backslash climb, an absolute path and a slash climb, and
// each must be restored under its last name component only.
TEST(ExtractLibrary, RestoresBareNamesIntoTheChosenFolderOnly) {
  mqtest::TempFolder tmp;
  const QString img = tmp.path() + "/IMG/";
  const QString out = tmp.path() + "/out/in";
  QDir().mkpath(img);
  QDir().mkpath(out);
  // After the archive path the arguments go in name/content pairs, e.g. "sub/../../z" is stored
  // holding "dots".
  const auto r = mqtest::RunPython(kWriter, {img + "lib.qlx", "c:\\pics\\a.jpg", "picture", "..\\..\\x", "escaped",
                                             "/etc/y.txt", "absolute", "sub/../../z", "dots"});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();

  FakeActionHost host;
  host.imgDir = img;
  TActionInterpreter ai(host, TActionDialect::Player);
  ScopedFakeDialogs dlg;
  // Cancelled: nothing.
  EXPECT_TRUE(ai.RunActionReported("XTRACT_IL(LIB.QLX)"));
  EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());

  dlg.fake.folderAnswers = {out};
  EXPECT_TRUE(ai.RunActionReported("XTRACT_IL(LIB.QLX)"));
  // Sorted by name: "c:\pics\a.jpg" gives "a.jpg", "..\..\x" gives "x", "/etc/y.txt" gives "y.txt"
  // and "sub/../../z" gives "z".
  EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), (QStringList{"a.jpg", "x", "y.txt", "z"}));
  EXPECT_EQ(mqtest::ReadFile(out + "/a.jpg"), "picture");
  EXPECT_EQ(mqtest::ReadFile(out + "/x"), "escaped");
  // Neither out nor the temporary folder gained any entry beside the chosen folder and the show
  // folder, so no climbing name got out of "in".
  EXPECT_EQ(QDir(tmp.path() + "/out").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"in"});
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"IMG", "out"}));
  EXPECT_TRUE(dlg.fake.Messages().isEmpty()) << qPrintable(dlg.fake.Messages().value(0));
}

TEST(ExtractLibrary, FailuresShowOnlyWhatTheArchiveReportsAndTheHandlerGoesOn) {
  mqtest::TempFolder tmp;
  const QString img = tmp.path() + "/IMG/";
  QDir().mkpath(img);
  ASSERT_EQ(mqtest::RunPython(kWriter, {img + "good.qlx", "a.jpg", "picture"}).exitCode, 0);
  // The entry's type tag is overwritten, so the library can no longer be read and the archive's
  // own message is expected.
  QByteArray wrongType = mqtest::ReadFile(img + "good.qlx");
  wrongType.replace("EC2", "XX9");
  mqtest::WriteFile(img + "type.qlx", wrongType);
  // One byte, too short to hold a header.
  mqtest::WriteFile(img + "short.qlx", "\x01");
  FakeActionHost host;
  host.imgDir = img;
  TActionInterpreter ai(host, TActionDialect::ScreenSaver);
  const QString out = tmp.path() + "/out";
  // The system's text for EFBIG, the error a write past the file size limit gives.
  const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
  const struct {
    const char* text;
    rlim_t sizeLimit;  // 0: none
    QString told;      // the start of the one box; "" for none
  } cases[] = {
      {"XTRACT_IL(type.qlx)", 0, "The image library cannot be read: "},
      // A file it cannot write (a full disk) is named with the reason.
      {"XTRACT_IL(good.qlx)", 3, "Cannot write the image library's files: " + out + "/a.jpg: " + tooLarge},
      {"XTRACT_IL(short.qlx)", 0, ""},    // no header: ignored
      {"XTRACT_IL(missing.qlx)", 0, ""},  // no archive: nothing to restore
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh set of dialogs per case, so boxes from earlier cases are not counted.
    ScopedFakeDialogs dlg;
    dlg.fake.folderAnswers = {out};
    const auto run = [&] { return ai.RunActionReported(c.text); };
    // With a 3-byte limit, writing the 7-byte "picture" to a.jpg fails with EFBIG. Every case
    // still returns true, because none of these failures stops the handler.
    EXPECT_TRUE(c.sizeLimit ? mqtest::WithFileSizeLimit(c.sizeLimit, run) : run());
    const QStringList boxes = dlg.fake.Messages();
    if (c.told.isEmpty()) {
      EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(" | "));
      continue;
    }
    // There is exactly one box; it starts with the expected text and does not add the generic
    // "Cannot read file" text.
    ASSERT_EQ(boxes.size(), 1) << qPrintable(boxes.join(" | "));
    EXPECT_TRUE(boxes[0].startsWith(c.told)) << qPrintable(boxes[0]);
    EXPECT_FALSE(boxes[0].contains("Cannot read file")) << qPrintable(boxes[0]);
  }
}

// XTRACT_IL and SAVE_FILE into a folder holding the user's file of the name:
// the question comes first; only Yes replaces, No writes the show's file as
// "holiday (2).jpg", Cancel writes nothing.
TEST(ExtractLibrary, TheUsersFileIsReplacedOnlyAfterYesOnBothRoads) {
  // The answer queued for the overwrite question, the files expected afterwards in out sorted by
  // name, and whether holiday.jpg ends up holding the show's bytes.
  struct Case {
    MsgResult answer;
    QStringList files;
    bool replaced;
  };
  const Case cases[] = {{MsgResult::Yes, {"holiday.jpg"}, true},
                        {MsgResult::No, {"holiday (2).jpg", "holiday.jpg"}, false},
                        {MsgResult::Cancel, {"holiday.jpg"}, false}};
  // Both roads write a file named holiday.jpg: the library entry "c:\pics\holiday.jpg" and the
  // copy of the show's holiday.jpg. Each starts from an out folder that already holds the user's
  // holiday.jpg.
  for (const char* action : {"XTRACT_IL(lib.qlx)", "SAVE_FILE(holiday.jpg)"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(action) + " " + std::to_string(int(c.answer)));
      // Each run gets a new temporary folder, so a "holiday (2).jpg" left by the No case never
      // meets the next case.
      mqtest::TempFolder tmp;
      const QString img = tmp.path() + "/IMG/";
      const QString out = tmp.path() + "/out";
      QDir().mkpath(img);
      ASSERT_TRUE(mqtest::WriteFile(img + "holiday.jpg", "the show's picture"));
      ASSERT_EQ(mqtest::RunPython(kWriter, {img + "lib.qlx", "c:\\pics\\holiday.jpg", "the show's picture"}).exitCode, 0);
      ASSERT_TRUE(mqtest::WriteFile(out + "/holiday.jpg", "the user's own"));
      FakeActionHost host;
      host.imgDir = img;
      TActionInterpreter ai(host, TActionDialect::Player);
      ScopedFakeDialogs dlg;
      dlg.fake.folderAnswers = {out};
      dlg.fake.messageAnswers = {c.answer};
      EXPECT_TRUE(ai.RunActionReported(action));
      ASSERT_EQ(dlg.fake.Messages().size(), 1);
      // Exactly one box, the overwrite question, is asked before anything is written.
      EXPECT_TRUE(dlg.fake.Messages()[0].startsWith(out + "/holiday.jpg already exists.")) << qPrintable(dlg.fake.Messages()[0]);
      EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), c.files);
      EXPECT_EQ(mqtest::ReadFile(out + "/holiday.jpg"), c.replaced ? "the show's picture" : "the user's own");
      // Only the No case has a second file, which holds the show's bytes under the numbered name.
      if (c.files.size() == 2) EXPECT_EQ(mqtest::ReadFile(out + "/holiday (2).jpg"), "the show's picture");
    }
  }
}
