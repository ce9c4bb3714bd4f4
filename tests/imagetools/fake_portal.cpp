// A stand-in for the desktop portal's wallpaper interface, for tests on a
// private session bus: fake_portal RECORD_FILE RESPONSE
// It owns org.freedesktop.portal.Desktop, answers SetWallpaperFile with the
// request path the caller's handle_token names, writes what it received to
// RECORD_FILE (one "key=value" a line, the file's bytes as hex) and then
// sends the request's Response signal with RESPONSE as its code.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QFile>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

namespace {

// Handles only Wallpaper.SetWallpaperFile; for any other call handleMessage returns false and the
// bus handles the message.
class FakeWallpaperPortal : public QDBusVirtualObject {
 public:
  FakeWallpaperPortal(QString record, uint response) : record_(std::move(record)), response_(response) {}

  QString introspect(const QString&) const override { return QString(); }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String("org.freedesktop.portal.Wallpaper") ||
        message.member() != QLatin1String("SetWallpaperFile"))
      return false;
    const QList<QVariant> args = message.arguments();
    QByteArray out;
    out += "signature=" + message.signature().toUtf8() + "\n";
    out += "parent=" + args.value(0).toString().toUtf8() + "\n";
    // Argument 1 is the file descriptor, 2 the options map.
    const QDBusUnixFileDescriptor fd = args.value(1).value<QDBusUnixFileDescriptor>();
    QByteArray content;
    if (fd.isValid()) {
      char buf[65536];
      ssize_t n;
      // Rewinds first, because the received descriptor may share an offset that is not at the
      // start; reads until EOF or an error.
      lseek(fd.fileDescriptor(), 0, SEEK_SET);
      while ((n = read(fd.fileDescriptor(), buf, sizeof buf)) > 0) content.append(buf, qsizetype(n));
    }
    out += "content=" + content.toHex() + "\n";
    QVariantMap options;
    // The a{sv} map arrives as a QDBusArgument and has to be streamed out.
    args.value(2).value<QDBusArgument>() >> options;
    for (auto it = options.begin(); it != options.end(); ++it)
      out += "option." + it.key().toUtf8() + "=" + it.value().toString().toUtf8() + "\n";
    // A unique name such as ":1.42" becomes "1_42" in the request path.
    QString sender = message.service().mid(1);
    sender.replace(u'.', u'_');
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    out += "request=" + path.toUtf8() + "\n";
    QFile f(record_);
    // Appends, so each call adds one record ending in "--".
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(out + "--\n");
    f.close();
    // The reply carrying the path is sent before the Response signal on that path.
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << response_ << QVariantMap();
    connection.send(signal);
    return true;
  }

 private:
  QString record_;
  uint response_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Exits with 2 unless both RECORD_FILE and RESPONSE are given.
  if (argc != 3) return 2;
  QDBusConnection bus = QDBusConnection::sessionBus();
  FakeWallpaperPortal portal(QString::fromLocal8Bit(argv[1]), uint(QByteArray(argv[2]).toUInt()));
  if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::fprintf(stderr, "fake_portal: cannot register on the bus\n");
    return 1;
  }
  // Flushed at once, so a process reading stdout knows the name is registered.
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
