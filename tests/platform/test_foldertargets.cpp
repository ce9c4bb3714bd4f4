// Where a file written into a folder of the user's goes: the program's own
// earlier files and, for a folder bound for a disc, names in other capitals.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/FolderTargets.h"
#include "support/TestSupport.h"

using namespace mq;
using mqtest::ReadFile;
using mqtest::WriteFile;

TEST(FolderTargets, TheProgramsOwnFilesAndNamesInOtherCapitals) {
  const struct {
    const char* there;  // the file the folder holds
    bool own;           // an earlier output of the program
    bool caseBlind;
    const char* target;  // the name asked for
    const char* goesTo;  // where it is written
    int questions;
  } cases[] = {
      {"a.jpg", false, false, "a.jpg", "a (2).jpg", 1},  // the user's: asked, kept (No)
      {"a.jpg", true, false, "a.jpg", "a.jpg", 0},       // the program's own: replaced, not asked
      {"a.jpg", true, true, "a.jpg", "a.jpg", 0},
      {"A.JPG", false, false, "a.jpg", "a.jpg", 0},      // a disk that tells capitals apart: two files
      {"A.JPG", false, true, "a.jpg", "a (2).jpg", 0},   // a disc would make them one: the newcomer moves aside
      {"A.JPG", true, true, "a.jpg", "a.jpg", 0},        // the program's own older file of that name goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.there) + (c.own ? ", own" : ", the user's") + (c.caseBlind ? ", case-blind" : ""));
    mqtest::TempFolder t;
    const QString folder = t.file("out");
    WriteFile(folder + "/" + c.there, "there before");
    int questions = 0;
    TFolderWriteNotes notes;
    TFolderTargets targets(folder, [&](const QString&) { ++questions; return TReplaceAnswer::No; }, notes);
    if (c.own) targets.Own(folder + "/" + c.there);
    if (c.caseBlind) targets.CaseBlind();
    QString target = folder + "/" + c.target;
    bool write = false;
    targets.Decide(target, write);
    EXPECT_TRUE(write);
    EXPECT_EQ(target, folder + "/" + c.goesTo);
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(notes.replaced.isEmpty(), true);  // nothing of the user's was replaced
    // MayWrite, for a name that cannot move: the same decision.
    TFolderWriteNotes notes2;
    TFolderTargets again(folder, [](const QString&) { return TReplaceAnswer::No; }, notes2);
    if (c.own) again.Own(folder + "/" + c.there);
    if (c.caseBlind) again.CaseBlind();
    EXPECT_EQ(again.MayWrite(folder + "/" + c.target), QString(c.goesTo) == c.target);
    EXPECT_EQ(ReadFile(folder + "/" + c.there), "there before");
  }
}
