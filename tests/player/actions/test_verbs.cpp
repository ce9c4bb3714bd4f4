// The verbs against the recording host, in both dialects, and the two
// failure classes.
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "player/actions/ActionInterpreter.h"
#include "player/actions/FakeActionHost.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace mq;
using mqtest::TempFolder;
using mqtest::WriteFile;

namespace {

constexpr auto P = TActionDialect::Player;
constexpr auto S = TActionDialect::ScreenSaver;

// The show folder holds a text file, a wave, an mp3 whose name has a blank, and an 8x6 navy PNG.
// The mixed-case names check that lookup ignores case and returns the file's real name.
class Verbs : public ::testing::Test {
 protected:
  void SetUp() override {
    img = tmp.path() + "/IMG/";
    QDir().mkpath(img);
    host.imgDir = img;
    host.slides = {img + "a.jpg", img + "b.jpg", img + "c.jpg"};
    WriteFile(img + "ReadMe.txt", "hello");
    WriteFile(img + "ding.wav", "RIFF");
    WriteFile(img + "my song.mp3", "ID3");
    QImage navy(8, 6, QImage::Format_RGB32);
    navy.fill(qRgb(0, 0, 128));
    navy.save(img + "Navy.png", "PNG");
  }
  // The host's calls with the IMG folder written as "$IMG/".
  QStringList calls() const {
    QStringList out;
    // Writing the temporary path as "$IMG/" keeps the expectations independent of where the folder
    // was made.
    for (const QString& c : host.calls) out << QString(c).replace(img, "$IMG/");
    return out;
  }
  TempFolder tmp;
  QString img;
  FakeActionHost host;
  ScopedFakeDialogs dlg;
};

}  // namespace

TEST_F(Verbs, EachVerbCallsItsHostInBothDialects) {
  // SET_TIMER turns seconds into milliseconds: a non-number gives 5000, negatives give 0, and
  // large values cap at 2147483000. Player-only verbs do nothing in the screen saver. JUMP shows a
  // slide only for index 0 to 2. A missing BGMUSIC file keeps the joiner's trailing blank
  // ("gone.mp3 "), and POPUP needs all six items.
  const struct { TActionDialect d; const char* text; QStringList calls; } cases[] = {
      {P, "SETTITLE(Hello World)", {"SetTitle(Hello World)"}},
      {S, "SETTITLE(Hello World)", {"SetTitle(Hello World)"}},
      {P, "setcaption( a, b  c )", {"SetCaptionText(a, b  c)"}},
      {S, "SETCAPTION(x)", {"SetCaptionText(x)"}},
      {P, "CAPTION_POS(Bottom)", {"SetCaptionAtBottom(1)"}},
      {P, "CAPTION_POS(top)", {"SetCaptionAtBottom(0)"}},
      {S, "CAPTION_POS(middle)", {"SetCaptionAtBottom(0)"}},
      {P, "SET_TIMER(7)", {"SetTimerInterval(7000)"}},
      {S, "SET_TIMER(3)", {"SetTimerInterval(3000)"}},
      {P, "SET_TIMER(abc)", {"SetTimerInterval(5000)"}},
      {P, "SET_TIMER(0)", {"SetTimerInterval(0)"}},
      {P, "SET_TIMER(-3)", {"SetTimerInterval(0)"}},
      {P, "SET_TIMER(99999999)", {"SetTimerInterval(2147483000)"}},
      {P, "NEXT()", {"Forward()"}},
      {P, "BACK()", {"Back()"}},
      {P, "ABOUT()", {"About()"}},
      {P, "STOP()", {"SetTimerEnabled(0)", "SetAutoPlay(0)", "SetPlayButtonImage(2)"}},
      {P, "PLAY()", {"SetTimerEnabled(1)", "SetAutoPlay(1)", "SetPlayButtonImage(3)"}},
      {S, "NEXT()", {}},
      {S, "BACK()", {}},
      {S, "ABOUT()", {}},
      {S, "STOP()", {}},
      {S, "PLAY()", {}},
      {P, "IMAGE_CLEAR()", {"ClearSlide()"}},
      {S, "IMAGE_CLEAR()", {"ClearSlide()"}},
      {P, "JUMP(0)", {"StopAndClearSlide()", "ShowSlideAt(0)"}},
      {S, "JUMP(2)", {"StopAndClearSlide()", "ShowSlideAt(2)"}},
      {P, "JUMP(3)", {"StopAndClearSlide()"}},
      {P, "JUMP(99)", {"StopAndClearSlide()"}},
      {P, "JUMP(-1)", {"StopAndClearSlide()"}},
      {P, "JUMP(abc)", {"StopAndClearSlide()"}},
      {P, "AUTORUN(on)", {"SetAutoPlay(1)"}},
      {P, "AUTORUN(ON)", {"SetAutoPlay(1)"}},
      {P, "AUTORUN(yes)", {"SetAutoPlay(1)"}},
      {P, "AUTORUN(OFF)", {"SetAutoPlay(0)"}},
      {P, "AUTORUN(NO)", {"SetAutoPlay(0)"}},
      {P, "AUTORUN()", {"SetAutoPlay(0)"}},
      {S, "AUTORUN(ON)", {}},
      {P, "BGMUSIC(Stop)", {"MusicStop()"}},
      {P, "BGMUSIC(play)", {"MusicPlay()"}},
      {P, "BGMUSIC(START)", {"MusicPlay()"}},
      {S, "BGMUSIC(stop)", {"MusicStop()"}},
      {P, "BGMUSIC(load)", {}},
      {P, "BGMUSIC()", {}},
      {P, "BGMUSIC(pause)", {}},
      {P, "BGMUSIC(load, my song.mp3)", {"MusicLoad($IMG/my song.mp3)"}},
      {P, "BGMUSIC(LOAD, MY SONG.MP3)", {"MusicLoad($IMG/my song.mp3)"}},
      {S, "BGMUSIC(load, \"my song.mp3\")", {"MusicLoad($IMG/my song.mp3)"}},
      {P, "BGMUSIC(load, gone.mp3)", {"MusicLoad($IMG/gone.mp3 )"}},
      {P, "POPUP(10,20,300,200,single,pic.png)", {"ShowPopup(10,20,300,200,single,$IMG/pic.png)"}},
      {P, "POPUP(-5 0 9999 9 Dialog my  pic.png)", {"ShowPopup(-5,0,9999,9,Dialog,$IMG/my pic.png)"}},
      {P, "POPUP(10,10,200)", {}},
      {S, "POPUP(10,20,300,200,single,pic.png)", {}},
      {P, "TEXT(readme.txt)", {"SetTimerEnabled(0)", "ShowTextWindow($IMG/ReadMe.txt)", "SetTimerEnabled(1)"}},
      {S, "TEXT(readme.txt)", {}},
      {S, "TEXT(missing.txt)", {}},
      {P, "PLAYWAV(DING.WAV)", {"PlayWave($IMG/ding.wav)"}},
      {S, "PLAYWAV(ding.wav)", {"PlayWave($IMG/ding.wav)"}},
      {P, "IMAGE_LOAD(navy.png)", {"LoadSlidePicture($IMG/Navy.png)"}},
      {S, "IMAGE_LOAD(C:\\Shows\\NAVY.PNG)", {"LoadSlidePicture($IMG/Navy.png)"}},
      {P, "EXIT()", {"Exit()"}},
      {S, "EXIT", {}},
      {S, "exit()", {"Exit()"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SCOPED_TRACE(c.d == P ? "player" : "screen saver");
    host.calls.clear();
    dlg.fake.calls.clear();
    TActionInterpreter ai(host, c.d);
    // Every verb in the table succeeds.
    EXPECT_TRUE(ai.RunActionReported(c.text));
    EXPECT_EQ(calls(), c.calls);
    // The streamed text is built only when the check fails, that is when calls[0] exists.
    EXPECT_TRUE(dlg.fake.calls.empty()) << qPrintable(dlg.fake.calls[0].kind + ": " + dlg.fake.calls[0].text);
  }
}

// In both dialects the box shows the parameters with their inner blanks, titled with the show
// caption and offering only OK.
TEST_F(Verbs, ShowMessageTitlesItsBoxWithTheShowCaption) {
  for (auto d : {P, S}) {
    dlg.fake.calls.clear();
    TActionInterpreter ai(host, d);
    ai.RunAction("SHOWMESSAGE(a, b  c)");
    ASSERT_EQ(dlg.fake.calls.size(), 1u);
    EXPECT_EQ(dlg.fake.calls[0].title, "My Show");
    EXPECT_EQ(dlg.fake.calls[0].text, "a, b  c");
    EXPECT_EQ(dlg.fake.calls[0].buttons, unsigned(mbOK));
  }
}

TEST_F(Verbs, FailuresThatStopTheHandlerReachTheErrorBox) {
  // Rows with ok false must show one error box and make RunAction throw EActionError. Rows with ok
  // true are swallowed failures: they return true and show no box.
  const struct { TActionDialect d; const char* text; bool ok; QStringList calls; const char* error; } cases[] = {
      {P, "TEXT(missing.txt)", false, {"SetTimerEnabled(0)", "ShowTextWindow($IMG/missing.txt)"}, "missing.txt"},
      {P, "IMAGE_LOAD(missing.png)", false, {"LoadSlidePicture($IMG/missing.png)"}, "missing.png"},
      {P, "IMAGE_PAINT(5, 5)", false, {}, "IMAGE_PAINT"},
      {S, "IMAGE_PAINT(a, 5, x.png)", false, {}, "\"a\" is not a valid integer value"},
      {P, "IMAGE_PAINT(5, 5, missing.png)", false, {}, "missing.png"},
      {P, "IMAGE_PAINT(5, 5, huge.bmp)", false, {},
       "The picture is too large (16000 x 16000 pixels need 977 MB, more than the 256 MB allowed)"},
      {P, "POPUP(10,10,200,200,single)", false, {}, "POPUP"},
      {P, "POPUP(10,x,200,200,single,a.png)", false, {}, "\"x\" is not a valid integer value"},
      {P, "RUNSCRIPT(missing.qsa)", false, {}, "missing.qsa"},
      {S, "RUNSCRIPT(missing.qsa)", false, {}, "missing.qsa"},
      // Swallowed: the handler goes on.
      {P, "IMAGE_PAINT(5)", true, {}, nullptr},
      {P, "POPUP(10,10,200,200)", true, {}, nullptr},
      {P, "XTRACT_IL(lib.qlx)", true, {}, nullptr},
      {P, "SAVE_FILE(missing.txt)", true, {}, nullptr},
      {S, "SAVE_FILE(missing.txt)", true, {}, nullptr},
      {P, "SHELL()", true, {}, nullptr},
  };
  // A bitmap header claiming 16000 x 16000 pixels of 24 bits, and nothing more.
  QByteArray huge("BM");
  for (const uint32_t v : {54u + 4u, 0u, 54u, 40u, 16000u, 16000u}) huge.append(reinterpret_cast<const char*>(&v), 4);
  for (const uint16_t v : {uint16_t(1), uint16_t(24)}) huge.append(reinterpret_cast<const char*>(&v), 2);
  huge.append(QByteArray(28, '\0'));
  // Written before the loop so the huge.bmp row can find it.
  WriteFile(img + "huge.bmp", huge);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    host.calls.clear();
    dlg.fake.calls.clear();
    TActionInterpreter ai(host, c.d);
    EXPECT_EQ(ai.RunActionReported(c.text), c.ok);
    EXPECT_EQ(calls(), c.calls);
    const QStringList msgs = dlg.fake.Messages();
    if (c.error) {
      ASSERT_EQ(msgs.size(), 1);
      EXPECT_EQ(dlg.fake.calls.back().type, MsgType::Error);
      EXPECT_TRUE(msgs[0].contains(c.error)) << qPrintable(msgs[0]);
      // RunAction raises the same failure that RunActionReported turns into the box.
      EXPECT_THROW(ai.RunAction(c.text), EActionError);
    } else {
      EXPECT_TRUE(msgs.isEmpty()) << qPrintable(msgs.value(0));
    }
  }
  EXPECT_FALSE(host.timerEnabled) << "TEXT leaves the timer off when its file fails";
}

// A missing wave, an empty argument, and a host that fails to play (waveResult false) each give
// exactly one beep, with no error.
TEST_F(Verbs, AWaveThatCannotBePlayedBeepsAndGoesOn) {
  TActionInterpreter ai(host, P);
  const char* cases[] = {"PLAYWAV(missing.wav)", "PLAYWAV()"};
  for (const char* t : cases) {
    dlg.fake.calls.clear();
    EXPECT_TRUE(ai.RunActionReported(t)) << t;
    ASSERT_EQ(dlg.fake.calls.size(), 1u) << t;
    EXPECT_EQ(dlg.fake.calls[0].kind, "beep");
  }
  host.waveResult = false;
  dlg.fake.calls.clear();
  ai.RunAction("PLAYWAV(ding.wav)");
  ASSERT_EQ(dlg.fake.calls.size(), 1u);
  EXPECT_EQ(dlg.fake.calls[0].kind, "beep");
}

// Painting the 10x10 blue square at (5,7) covers x 5 to 14 and y 7 to 16, so (4,7) and (15,16)
// stay red. near() allows for JPEG loss. The names are given with two blanks, without commas and
// quoted; the two blanks are joined to the one-blank "my pic.png".
TEST_F(Verbs, ImagePaintDrawsTheFileOntoTheSlidePicture) {
  QImage slide(40, 30, QImage::Format_RGB32);
  slide.fill(Qt::red);
  QImage over(10, 10, QImage::Format_RGB32);
  over.fill(Qt::blue);
  ASSERT_TRUE(over.save(img + "my pic.png"));
  ASSERT_TRUE(over.save(img + "Over.BMP", "BMP"));
  ASSERT_TRUE(over.save(img + "over.jpeg", "JPEG", 100));
  ASSERT_TRUE(over.save(img + "over.jpg", "JPEG", 100));
  const char* cases[] = {"IMAGE_PAINT(5, 7, my  pic.png)", "IMAGE_PAINT(5,7,over.bmp)", "IMAGE_PAINT(5 7 over.jpeg)",
                         "IMAGE_PAINT(5,7,\"over.jpg\")"};
  for (const char* t : cases) {
    SCOPED_TRACE(t);
    host.picture = slide;
    host.calls.clear();
    TActionInterpreter ai(host, P);
    ASSERT_TRUE(ai.RunActionReported(t));
    EXPECT_EQ(host.calls, QStringList{"SetSlidePicture(40x30)"});
    const QImage& r = host.picture;
    EXPECT_EQ(r.format(), QImage::Format_RGB32);
    auto near = [](QRgb a, QRgb b) {
      return std::abs(qRed(a) - qRed(b)) < 12 && std::abs(qGreen(a) - qGreen(b)) < 12 && std::abs(qBlue(a) - qBlue(b)) < 12;
    };
    EXPECT_TRUE(near(r.pixel(5, 7), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(r.pixel(14, 16), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(r.pixel(4, 7), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(r.pixel(15, 16), qRgb(255, 0, 0)));
  }
  // Another extension redraws the slide and paints nothing on it.
  ASSERT_TRUE(over.save(img + "logo.gif", "PNG"));
  host.picture = slide;
  host.calls.clear();
  TActionInterpreter ai(host, P);
  ai.RunAction("IMAGE_PAINT(5, 5, logo.gif)");
  EXPECT_EQ(host.calls, QStringList{"SetSlidePicture(40x30)"});
  EXPECT_EQ(host.picture.pixel(6, 6), qRgb(255, 0, 0));
}

TEST_F(Verbs, ShellVerbsGoThroughTheLauncherNeverAShellString) {
  WriteFile(img + "tool.sh", "#!/bin/sh\n");
  WriteFile(img + "x; rm -rf y.txt", "a document whose name looks like a command");
  QFile::setPermissions(img + "tool.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  host.programFolder = "/opt/show/";
  // An executable is run and anything else is opened. %Root% and %This% both open the program
  // folder, "/select," opens the folder that holds the named file, and an empty argument opens the
  // home folder.
  const struct { const char* text; const char* kind; QString target; QStringList args; } cases[] = {
      {"OPENURL(http://example.com/a b)", "open", "http://example.com/a b", {}},
      {"SHELL(%ThisTemp%tool.sh)", "run", img + "tool.sh", {}},
      {"SHELL(%ThisTemp%x; rm -rf y.txt)", "open", img + "x; rm -rf y.txt", {}},
      {"EXPLORER(%Root%)", "open", "/opt/show/", {}},
      {"EXPLORER(%This%)", "open", "/opt/show/", {}},
      {"EXPLORER(/select,/opt/show/a.txt)", "open", "/opt/show", {}},
      {"EXPLORER()", "open", QDir::homePath(), {}},
  };
  for (auto d : {P, S}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      ScopedRecordingLauncher rec;
      TActionInterpreter ai(host, d);
      ai.RunAction(c.text);
      ASSERT_EQ(rec.fake.calls.size(), 1u);
      EXPECT_EQ(rec.fake.calls[0].kind, c.kind);
      EXPECT_EQ(rec.fake.calls[0].target, c.target);
      EXPECT_EQ(rec.fake.calls[0].args, c.args);
    }
    // A target that is not there reaches neither the program starter nor
    // the document opener.
    for (const char* text : {"SHELL(x; rm -rf /tmp/y)", "OPENURL($(touch /tmp/z))"}) {
      SCOPED_TRACE(text);
      ScopedRecordingLauncher rec;
      TActionInterpreter ai(host, d);
      ai.RunAction(text);
      EXPECT_TRUE(rec.fake.calls.empty());
    }
  }
}

TEST_F(Verbs, SaveFileWritesOnlyItsBareNameIntoTheChosenFolder) {
  const QString out = tmp.path() + "/out";
  QDir().mkpath(out);
  WriteFile(tmp.path() + "/x", "outside");
  WriteFile(img + "sub/pic.jpg", "deep");
  // The written name follows the argument's case ("README.TXT") while the content comes from
  // ReadMe.txt. Names with a folder part, "..", or no name at all copy nothing.
  const struct { const char* text; const char* written; const char* content; } cases[] = {
      {"SAVE_FILE(readme.txt)", "readme.txt", "hello"},
      {"SAVE_FILE(C:\\Shows\\README.TXT)", "README.TXT", "hello"},
      // Only files of the show folder itself are copied.
      {"SAVE_FILE(../x)", nullptr, nullptr},
      {"SAVE_FILE(sub/pic.jpg)", nullptr, nullptr},
      {"SAVE_FILE(sub\\pic.jpg)", nullptr, nullptr},
      {"SAVE_FILE(..)", nullptr, nullptr},
      {"SAVE_FILE(sub/..)", nullptr, nullptr},
      {"SAVE_FILE()", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QDir(out).removeRecursively();
    QDir().mkpath(out + "/inner");
    // A snapshot of the temporary folder, so the run can be shown to add nothing outside out.
    const QStringList before = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    dlg.fake.folderAnswers = {out + "/inner"};
    TActionInterpreter ai(host, P);
    EXPECT_TRUE(ai.RunActionReported(c.text));
    const QStringList written = QDir(out + "/inner").entryList(QDir::Files);
    // out keeps only "inner", so nothing was written beside the chosen folder.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"inner"});
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    if (c.written) {
      EXPECT_EQ(written, QStringList{c.written});
      EXPECT_EQ(mqtest::ReadFile(out + "/inner/" + c.written), c.content);
    } else {
      EXPECT_TRUE(written.isEmpty());
    }
  }
  // A cancelled dialog copies nothing.
  QDir(out + "/inner").removeRecursively();
  QDir().mkpath(out + "/inner");
  TActionInterpreter ai(host, P);
  ai.RunAction("SAVE_FILE(readme.txt)");
  EXPECT_TRUE(QDir(out + "/inner").entryList(QDir::Files).isEmpty());
}

TEST_F(Verbs, ActionsThatRunThemselvesStopAtTheNestingBound) {
  TActionInterpreter ai(host, P);
  int abouts = 0;
  // The host's About callback runs ABOUT again, nesting until the bound. There are kMaxActionDepth
  // About calls, then one box mentioning "nested", and the outer call returns false.
  host.onAbout = [&] {
    ++abouts;
    ai.RunAction("ABOUT()");  // the show's OnAbout
  };
  EXPECT_FALSE(ai.RunActionReported("ABOUT()"));
  EXPECT_EQ(abouts, kMaxActionDepth);
  ASSERT_EQ(dlg.fake.Messages().size(), 1);
  EXPECT_TRUE(dlg.fake.Messages()[0].contains("nested"));
  // The bound counts nesting, not actions: the interpreter works on afterwards.
  host.onAbout = nullptr;
  host.calls.clear();
  // Afterwards, 3 * kMaxActionDepth runs in a row each record one About call, because the depth
  // unwinds after every run.
  for (int i = 0; i < 3 * kMaxActionDepth; ++i) ai.RunAction("ABOUT()");
  EXPECT_EQ(host.calls.size(), 3 * kMaxActionDepth);
}

TEST_F(Verbs, NextRunsTheShowsOwnActionAndPassesItsFailureOn) {
  TActionInterpreter ai(host, P);
  // The failure raised inside the host's Forward callback passes out through NEXT, after the calls
  // it already made.
  host.onForward = [&] { ai.RunAction("TEXT(missing.txt)"); };  // OnForward
  EXPECT_FALSE(ai.RunActionReported("NEXT()"));
  EXPECT_EQ(calls(), (QStringList{"Forward()", "SetTimerEnabled(0)", "ShowTextWindow($IMG/missing.txt)"}));
}

TEST_F(Verbs, JumpIgnoresAFailingShowSlideAndStaysBounded) {
  TActionInterpreter ai(host, P);
  // JUMP swallows a failure from the new slide's OnLoad: it returns true with no box and still
  // moves to slide 1.
  host.onShowSlideAt = [&](int) { ai.RunAction("TEXT(missing.txt)"); };  // the new slide's OnLoad
  EXPECT_TRUE(ai.RunActionReported("JUMP(1)"));
  EXPECT_TRUE(dlg.fake.Messages().isEmpty());
  EXPECT_EQ(host.slideIndex, 1);
  // A slide whose OnLoad jumps to itself.
  int shown = 0;
  // A slide whose OnLoad jumps to itself is shown kMaxActionDepth times, and ends without a box or
  // a failure.
  host.onShowSlideAt = [&](int) {
    ++shown;
    ai.RunAction("JUMP(2)");
  };
  EXPECT_TRUE(ai.RunActionReported("JUMP(2)"));
  EXPECT_EQ(shown, kMaxActionDepth);
  EXPECT_TRUE(dlg.fake.Messages().isEmpty());
}

// A name from the show's files reaches the error box with its control
// characters made visible, whether the folder could hold such a file or not;
// the same holds for any other text of the action the box quotes.
TEST_F(Verbs, NamesInFailureBoxesShowTheirControlCharacters) {
  // A newline, an escape sequence, a tab, a next-line character and a right-to-left override.
  const QString names[] = {"a\nb", "red\x1b[31mred", "a\tb", QString::fromUtf8("a\u0085b"),
                           QString::fromUtf8("a\u202eb")};
  const struct {
    TActionDialect d;
    const char* action;  // %1: the name
    const char* shown;   // in the box; %1: the name as shown
  } places[] = {
      {P, "RUNSCRIPT(%1.qsa)", "%1.qsa\""},
      {S, "RUNSCRIPT(%1.qsa)", "%1.qsa\""},
      {P, "TEXT(%1.txt)", "%1.txt\""},
      {P, "IMAGE_LOAD(%1.png)", "%1.png\""},
      // Items split at blanks and control characters: they hold them quoted.
      {S, "IMAGE_PAINT(1, 1, \"%1.png\")", "%1.png\""},
      {P, "IMAGE_PAINT(\"%1\", 1, x.png)", "\"%1\" is not a valid integer value"},
      {P, "POPUP(1,\"%1\",2,2,single,a.png)", "\"%1\" is not a valid integer value"},
  };
  for (const QString& name : names) {
    for (const auto& p : places) {
      const QString action = QString::fromLatin1(p.action).arg(name);
      SCOPED_TRACE(VisibleControls(action).toStdString());
      dlg.fake.calls.clear();
      TActionInterpreter ai(host, p.d);
      EXPECT_FALSE(ai.RunActionReported(action));
      const QStringList msgs = dlg.fake.Messages();
      ASSERT_EQ(msgs.size(), 1);
      // Equality with VisibleControls holds only when the box text carries no raw control
      // character.
      EXPECT_EQ(VisibleControls(msgs[0]), msgs[0]) << "a control character reached the box";
      // The box quotes the name in its visible form at the spot the row gives.
      EXPECT_TRUE(msgs[0].contains(QString::fromLatin1(p.shown).arg(VisibleControls(name))))
          << msgs[0].toStdString();
    }
  }
}
