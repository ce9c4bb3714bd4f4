#include "platform/Display.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace mq {

namespace {

// Whether a local X server listens on the socket of display number n (the
// file in /tmp/.X11-unix, or the abstract socket of the same name).
bool LocalServerAnswers(const QByteArray& n) {
  const QByteArray path = "/tmp/.X11-unix/X" + n;
  for (bool abstract : {true, false}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;  // nothing can be told: let Qt try
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (size_t(path.size()) + offset >= sizeof(addr.sun_path)) {
      ::close(fd);
      return true;
    }
    std::memcpy(addr.sun_path + offset, path.constData(), size_t(path.size()));
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + offset + size_t(path.size()) + (abstract ? 0 : 1));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
    ::close(fd);
    if (ok) return true;
  }
  return false;
}

// Whether Qt can find a Wayland platform plugin (the package qt6-wayland):
// in its own plugin folder or in one that QT_PLUGIN_PATH names.
bool HasWaylandPlatform() {
  QStringList folders = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
  for (const QString& folder : folders)
    if (!QDir(folder + QStringLiteral("/platforms")).entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty())
      return true;
  return false;
}

}  // namespace

QString MissingDisplay(const QByteArray& platform, const QByteArray& display, const QByteArray& wayland,
                       bool waylandPlatform) {
  if (!platform.isEmpty() && !platform.startsWith("xcb")) return QString();  // offscreen, wayland, ...
  if (display.isEmpty()) {
    if (platform.isEmpty() && !wayland.isEmpty()) {
      if (waylandPlatform) return QString();  // a Wayland session may serve
      // Qt then falls back to X11, which has no server to ask.
      return QStringLiteral("no display: DISPLAY is not set, and this Qt cannot show windows on the Wayland "
                            "session (WAYLAND_DISPLAY=%1) without its Wayland platform (the package qt6-wayland). "
                            "Install it, or set DISPLAY to a running X server.")
          .arg(QString::fromLocal8Bit(wayland));
    }
    return QStringLiteral("no display: DISPLAY is not set, so no window can be shown. Start the program in a "
                          "desktop session (or set DISPLAY to a running X server).");
  }
  // ":N", ":N.S" or "unix:N": a local server, whose socket can be asked.
  QByteArray n = display;
  if (n.startsWith("unix:")) n = n.mid(4);
  if (!n.startsWith(':')) return QString();  // a server on another host: Qt asks it
  n = n.mid(1);
  if (const qsizetype dot = n.indexOf('.'); dot >= 0) n.truncate(dot);
  if (n.isEmpty()) return QString();
  for (char c : n)
    if (c < '0' || c > '9') return QString();
  if (LocalServerAnswers(n)) return QString();
  return QStringLiteral("no display: no X server answers on DISPLAY=%1, so no window can be shown.")
      .arg(QString::fromLocal8Bit(display));
}

bool TellIfNoDisplay(const char* argv0) {
  const QString why = MissingDisplay(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                                     HasWaylandPlatform());
  if (why.isEmpty()) return false;
  const char* slash = argv0 ? std::strrchr(argv0, '/') : nullptr;
  std::fprintf(stderr, "%s: %s\n", slash ? slash + 1 : (argv0 ? argv0 : "program"), qPrintable(why));
  std::fflush(stderr);
  return true;
}

}  // namespace mq
