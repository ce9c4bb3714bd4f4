// Help shown through the desktop's opener (xdg-open) as the programs start it:
// an opener that cannot be started, or that ends at once with a failure (a
// browser that refuses to run, none at all), gives a message naming the page;
// one that opens the page says nothing. The opener here is a script of the
// test's own, first on PATH.
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace mq;
using mqtest::ReadFile;
using mqtest::TempFolder;
using mqtest::WriteFile;

namespace {

int ScaledMs(int ms) {
  bool ok = false;
  const double scale = qEnvironmentVariable("MQ_TIMEOUT_SCALE").toDouble(&ok);
  return int(ms * (ok && scale > 0 ? scale : 3));
}

class ScopedPath {
 public:
  // Only while no other thread runs that could read the environment.
  explicit ScopedPath(const QString& path) : old_(qgetenv("PATH")) {
    EXPECT_EQ(mqtest::ThreadsOfThisProcess(), 1);
    qputenv("PATH", QFile::encodeName(path));
  }
  ~ScopedPath() {
    EXPECT_EQ(mqtest::ThreadsOfThisProcess(), 1);
    qputenv("PATH", old_);
  }

 private:
  QByteArray old_;
};

}  // namespace

TEST(HelpOpening, APageThatCannotBeShownIsNamedInAMessage) {
  struct Case {
    const char* name;
    const char* opener;  // the script, after its recording line; nullptr: no opener on PATH
    const char* said;    // what the message holds besides the page; nullptr: no message
  } cases[] = {
      {"browser refuses to run", "echo 'Running as root without --no-sandbox is not supported' >&2; exit 4",
       "ended with status 4"},
      {"ended by a signal", "kill -TERM $$", "signal 15"},
      {"opener cannot start", nullptr, "could not be started"},
      {"no opener at all", nullptr, "xdg-open is missing"},
      {"page shown", "exit 0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    const QString hlp = t.file("prog/Movra_Quindle.hlp");
    ASSERT_TRUE(WriteFile(t.file("prog/Movra_Quindle.html"), "<html></html>"));
    ASSERT_TRUE(WriteFile(t.file("bin/.keep"), ""));
    const QString script = t.file("bin/xdg-open");
    if (c.opener)
      ASSERT_TRUE(WriteFile(script, QByteArray("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n") + c.opener + "\n"));
    else if (QByteArray(c.said) == "could not be started")
      ASSERT_TRUE(WriteFile(script, "#!/no/such/shell\n"));  // there, but its interpreter is not
    if (QFile::exists(script)) QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    ScopedFakeDialogs d;
    {
      ScopedPath path(t.file("bin"));
      ShowHelp(hlp, QString());
    }
    if (c.said) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !d.fake.Messages().isEmpty(); }, ScaledMs(10000)));
      ASSERT_EQ(d.fake.Messages().size(), 1) << d.fake.Messages().join('\n').toStdString();
      const QString m = d.fake.Messages()[0];
      EXPECT_TRUE(m.contains(t.file("prog/Movra_Quindle.html"))) << m.toStdString();
      EXPECT_TRUE(m.contains(QLatin1String(c.said))) << m.toStdString();
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(t.file("bin/xdg-open.args")); }, ScaledMs(10000)));
      // The opener ends well: a few polls later still no message.
      QTest::qWait(500);
      EXPECT_TRUE(d.fake.Messages().isEmpty()) << d.fake.Messages().join('\n').toStdString();
    }
    if (c.opener)
      EXPECT_EQ(ReadFile(t.file("bin/xdg-open.args")), QFile::encodeName(t.file("prog/Movra_Quindle.html")) + "\n");
  }
}

// The test double says what a watched opening reports, as the desktop's
// opener would.
TEST(HelpOpening, TheRecordingLauncherReportsItsFailure) {
  TempFolder t;
  ASSERT_TRUE(WriteFile(t.file("p.html"), "<html></html>"));
  ScopedFakeDialogs d;
  ScopedRecordingLauncher rec;
  rec.fake.watchedFailure = QStringLiteral("no browser");
  ShowHelp(t.file("p.hlp"), QString());
  ASSERT_EQ(rec.fake.calls.size(), 1u);
  EXPECT_EQ(rec.fake.calls[0].target, t.file("p.html"));
  ASSERT_EQ(d.fake.Messages().size(), 1);
  EXPECT_EQ(d.fake.Messages()[0], QStringLiteral("The help page %1 could not be shown: no browser.").arg(t.file("p.html")));
}
