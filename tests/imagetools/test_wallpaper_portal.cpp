// Set As Wallpaper reaches the desktop: the viewer's menu items call the
// desktop portal's wallpaper interface. The test starts a private session
// bus (Debian's dbus-daemon) and a fake portal of our own on it, and checks
// the call, its arguments and what the user is told.
#include "imagetools/uImageView.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace mq;

namespace {

class PrivateBus {
 public:
  explicit PrivateBus(const QString& dir) {
    daemon_.setProgram(QStringLiteral("/usr/bin/dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1"),
                          QStringLiteral("--address=unix:path=") + dir + QStringLiteral("/bus")});
    daemon_.start();
    if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
      address_ = QString::fromLatin1(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
  const QString& Address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

class FakePortal {
 public:
  FakePortal(const QString& address, const QString& record, int response) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    process_.setProcessEnvironment(env);
    process_.start(QStringLiteral(MQ_FAKE_PORTAL), {record, QString::number(response)});
    ready_ = process_.waitForReadyRead(5000) && process_.readLine().trimmed() == "ready";
  }
  ~FakePortal() { Stop(); }
  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
  }
  bool Ready() const { return ready_; }

 private:
  QProcess process_;
  bool ready_ = false;
};

// The fake portal's record of its calls: one map of "key=value" lines a call.
std::vector<QMap<QString, QString>> Calls(const QString& record) {
  std::vector<QMap<QString, QString>> calls(1);
  for (const QByteArray& line : mqtest::ReadFile(record).split('\n')) {
    if (line == "--") {
      calls.emplace_back();
      continue;
    }
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) calls.back().insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
  }
  calls.pop_back();
  return calls;
}

}  // namespace

TEST(WallpaperPortal, TheDesktopIsAskedForTheBitmapJustWrittenAndFailuresAreTold) {
  if (!QFile::exists(QStringLiteral("/usr/bin/dbus-daemon"))) GTEST_SKIP() << "dbus-daemon is not installed";
  mqtest::TempFolder dir;
  PrivateBus bus(dir.path());
  ASSERT_FALSE(bus.Address().isEmpty());
  // Before the program's first use of the session bus, while no other thread
  // runs that could read the environment.
  ASSERT_EQ(mqtest::ThreadsOfThisProcess(), 1);
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toLocal8Bit());
  const QString record = dir.file("calls.txt");

  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(qRgb(10, 200, 30));
  const QString png = dir.file("pic.png");
  ASSERT_TRUE(picture.save(png, "PNG"));
  ScopedFakeDialogs dialogs;
  TfrmImageView form;
  form.LoadImageFile(png);

  {
    FakePortal portal(bus.Address(), record, 0);
    ASSERT_TRUE(portal.Ready());
    form.mnuStretch->trigger();
    form.mnuTiled->trigger();
  }
  EXPECT_TRUE(dialogs.fake.Messages().isEmpty()) << dialogs.fake.Messages().join("; ").toStdString();
  const auto calls = Calls(record);
  ASSERT_EQ(calls.size(), 2u);
  const QByteArray bitmap = mqtest::ReadFile(WallpaperBitmapPath());
  ASSERT_TRUE(bitmap.startsWith("BM"));
  QString sender = QDBusConnection::sessionBus().baseService().mid(1).replace('.', '_');
  for (const auto& call : calls) {
    EXPECT_EQ(call.value("signature"), "sha{sv}");
    EXPECT_EQ(call.value("parent"), "");
    EXPECT_EQ(call.value("content"), QString::fromLatin1(bitmap.toHex()));  // the bitmap itself, by descriptor
    EXPECT_EQ(call.value("option.show-preview"), "false");
    EXPECT_EQ(call.value("option.set-on"), "background");
    EXPECT_FALSE(call.value("option.handle_token").isEmpty());
    EXPECT_EQ(call.value("request"),
              "/org/freedesktop/portal/desktop/request/" + sender + "/" + call.value("option.handle_token"));
  }
  EXPECT_NE(calls[0].value("option.handle_token"), calls[1].value("option.handle_token"));
  // The settings values are still written.
  EXPECT_EQ(TRegSettings("Control Panel\\Desktop").ReadString("Desktop", "TileWallpaper", ""), "1");
  EXPECT_EQ(TRegSettings("Control Panel\\Desktop").ReadString("Desktop", "Wallpaper", ""), WallpaperBitmapPath());

  // The desktop refuses: the user hears it.
  {
    FakePortal portal(bus.Address(), record, 2);
    ASSERT_TRUE(portal.Ready());
    form.mnuCenter->trigger();
  }
  ASSERT_EQ(dialogs.fake.Messages().size(), 1);
  EXPECT_EQ(dialogs.fake.Messages().last(), "The desktop wallpaper was not changed: the desktop refused the picture.");

  // No portal on the bus at all.
  form.mnuCenter->trigger();
  ASSERT_EQ(dialogs.fake.Messages().size(), 2);
  EXPECT_TRUE(dialogs.fake.Messages().last().startsWith("The desktop wallpaper was not changed: no desktop portal answered"))
      << dialogs.fake.Messages().last().toStdString();
  EXPECT_EQ(Calls(record).size(), 3u);
  EXPECT_TRUE(form.btnWallpaper->isEnabled());

  // The new bitmap cannot be written (the disk is full, as a file-size limit
  // makes it even for root): the older bitmap at its path is not sent, and
  // the user hears why.
  const QByteArray older = mqtest::ReadFile(WallpaperBitmapPath());
  ASSERT_GT(older.size(), 4096);
  {
    FakePortal portal(bus.Address(), record, 0);
    ASSERT_TRUE(portal.Ready());
    picture.fill(qRgb(200, 10, 10));
    ASSERT_TRUE(picture.scaled(320, 240).save(png, "PNG"));
    form.LoadImageFile(png);
    mqtest::WithFileSizeLimit(4096, [&] { form.mnuTiled->trigger(); });
    // A call that went out anyway is answered before the portal stops.
    QThread::msleep(300);
  }
  EXPECT_EQ(Calls(record).size(), 3u);
  EXPECT_EQ(mqtest::ReadFile(WallpaperBitmapPath()), older);
  ASSERT_EQ(dialogs.fake.calls.size(), 3u);
  EXPECT_EQ(dialogs.fake.calls.back().type, MsgType::Error);
  EXPECT_TRUE(dialogs.fake.Messages().last().startsWith("The desktop wallpaper was not changed: " +
                                                         WallpaperBitmapPath() + " could not be written ("))
      << dialogs.fake.Messages().last().toStdString();
  EXPECT_TRUE(form.btnWallpaper->isEnabled());
}
