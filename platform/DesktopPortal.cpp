/*
 * Sets the desktop wallpaper through the freedesktop portal's Wallpaper interface and blocks until
 * the portal's Response signal arrives or the timeout ends. The bitmap is passed as an open file
 * descriptor, not as a path. Before calling, the code subscribes to Response on the request path
 * the portal derives from the bus name and a handle token. A PortalRequest collects the answer and
 * owns the local event loop used for the wait.
 */
#include "platform/DesktopPortal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>

namespace mq {

namespace {

// Waits for the Response signal of one portal request.
class PortalRequest : public QObject {
  Q_OBJECT
 public:
  // Set only by the Response slot; it stays false when the wait times out.
  bool answered = false;
  // Holds neither 0 (taken) nor 1 (cancelled) until the portal answers.
  uint response = 2;
  QEventLoop loop;
 public slots:
  // Records the code and quits the wait loop; the results map is ignored.
  void Response(uint code, const QVariantMap&) {
    answered = true;
    response = code;
    loop.quit();
  }
};

}  // namespace

QString SetWallpaperThroughPortal(const QString& bitmapPath, int timeoutMs) {
  static const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
  static const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return QStringLiteral("there is no session bus");
  QFile bitmap(bitmapPath);
  if (!bitmap.open(QIODevice::ReadOnly)) return QStringLiteral("the wallpaper bitmap cannot be read");
  // The portal names the request after our bus name and a token of ours, so
  // its answer can be awaited before the call returns.
  static int serial = 0;
  // The process id and an increasing counter keep the tokens of successive calls apart.
  const QString token = QStringLiteral("movra%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
  // The unique bus name ":1.42" becomes "1_42" for the request path: the leading colon is dropped
  // and dots become underscores.
  QString sender = bus.baseService().mid(1);
  sender.replace(u'.', u'_');
  const QString expected = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  PortalRequest request;
  bus.connect(kService, expected, kRequest, QStringLiteral("Response"), &request, SLOT(Response(uint, QVariantMap)));

  QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Wallpaper"),
                                                     QStringLiteral("SetWallpaperFile"));
  QVariantMap options;
  options.insert(QStringLiteral("handle_token"), token);
  options.insert(QStringLiteral("show-preview"), false);
  options.insert(QStringLiteral("set-on"), QStringLiteral("background"));
  // The empty string is the parent-window argument. The descriptor is taken while the file is
  // open, and the file is closed only after the call returns.
  call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(bitmap.handle())) << options;
  // The method call itself waits at most 10 seconds even when timeoutMs is longer; the full
  // timeout applies to the Response wait below.
  const QDBusMessage reply = bus.call(call, QDBus::Block, std::min(timeoutMs, 10000));
  bitmap.close();
  if (reply.type() != QDBusMessage::ReplyMessage) {
    bus.disconnect(kService, expected, kRequest, QStringLiteral("Response"), &request, SLOT(Response(uint, QVariantMap)));
    return QStringLiteral("no desktop portal answered (%1)").arg(reply.errorMessage());
  }
  // The reply's first argument is the request object path the portal actually used.
  const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
  if (!handle.isEmpty() && handle != expected)  // an older portal names the request itself
    bus.connect(kService, handle, kRequest, QStringLiteral("Response"), &request, SLOT(Response(uint, QVariantMap)));
  // Skipped when Response has already set answered; otherwise the loop runs until Response or the
  // single-shot timer quits it.
  if (!request.answered) {
    QTimer::singleShot(timeoutMs, &request.loop, &QEventLoop::quit);
    request.loop.exec();
  }
  // Both subscriptions are dropped before returning, because request is a local object that ends
  // with this call.
  bus.disconnect(kService, expected, kRequest, QStringLiteral("Response"), &request, SLOT(Response(uint, QVariantMap)));
  if (!handle.isEmpty() && handle != expected)
    bus.disconnect(kService, handle, kRequest, QStringLiteral("Response"), &request, SLOT(Response(uint, QVariantMap)));
  if (!request.answered) return QStringLiteral("the desktop portal did not answer in time");
  // Response code 0 means taken (empty result), 1 means cancelled, and any other code means
  // refused.
  if (request.response == 1) return QStringLiteral("the request was cancelled");
  if (request.response != 0) return QStringLiteral("the desktop refused the picture");
  return QString();
}

}  // namespace mq

#include "DesktopPortal.moc"
