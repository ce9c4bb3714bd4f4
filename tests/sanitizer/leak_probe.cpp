// A program of the sanitizer build that leaks on purpose, to show that the
// suppressions of system libraries' leaks (tests/lsan.supp) hide none of ours.
//   leak_probe ours      leaks a block from a handler run by Qt's event loop
//   leak_probe callback  leaks a block from a callback that libdbus runs
//                        (a message's data is freed by libdbus through our
//                        free function), so libdbus is in the block's stack
//   leak_probe fonts     lays out text (fontconfig's caches) and leaks nothing
//   leak_probe bus       asks the session bus for its id as the desktop
//                        portal's callers do (libdbus's own set-up, whether a
//                        bus answers or not) and leaks nothing
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {
// Kept where the optimiser cannot see that the block is never read.
void* volatile g_lost = nullptr;

void LoseABlock() {
  g_lost = new char[4096];
  std::memset(g_lost, 1, 4096);
  g_lost = nullptr;
}

// The free function libdbus calls for a message's data when the message goes.
void ForgetData(void*) { LoseABlock(); }

// libdbus is loaded with Qt's D-Bus module; its C entry points are looked up
// by name, as that module does.
int LeakInADbusCallback() {
  void* lib = ::dlopen("libdbus-1.so.3", RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "leak_probe: %s\n", ::dlerror());
    return 2;
  }
  using AllocateSlot = std::uint32_t (*)(std::int32_t*);
  using NewSignal = void* (*)(const char*, const char*, const char*);
  using SetData = std::uint32_t (*)(void*, std::int32_t, void*, void (*)(void*));
  using Unref = void (*)(void*);
  auto allocateSlot = reinterpret_cast<AllocateSlot>(::dlsym(lib, "dbus_message_allocate_data_slot"));
  auto newSignal = reinterpret_cast<NewSignal>(::dlsym(lib, "dbus_message_new_signal"));
  auto setData = reinterpret_cast<SetData>(::dlsym(lib, "dbus_message_set_data"));
  auto unref = reinterpret_cast<Unref>(::dlsym(lib, "dbus_message_unref"));
  if (!allocateSlot || !newSignal || !setData || !unref) {
    std::fprintf(stderr, "leak_probe: libdbus lacks an entry point\n");
    return 2;
  }
  std::int32_t slot = -1;
  void* message = newSignal("/org/movraquindle/Probe", "org.movraquindle.Probe", "Gone");
  if (!allocateSlot(&slot) || !message || !setData(message, slot, &slot, ForgetData)) {
    std::fprintf(stderr, "leak_probe: libdbus refused the message\n");
    return 2;
  }
  unref(message);  // libdbus calls ForgetData
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (what == QLatin1String("ours")) {
    QTimer::singleShot(0, [] { LoseABlock(); QCoreApplication::quit(); });
  } else if (what == QLatin1String("callback")) {
    return LeakInADbusCallback();
  } else if (what == QLatin1String("fonts")) {
    QTimer::singleShot(0, [] {
      QImage img(200, 50, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      p.drawText(10, 30, QStringLiteral("Movra Quindle %1").arg(QFontDatabase::families().size()));
      QCoreApplication::quit();
    });
  } else if (what == QLatin1String("bus")) {
    QTimer::singleShot(0, [] {
      QDBusConnection bus = QDBusConnection::sessionBus();
      if (bus.isConnected()) {
        const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        std::printf("bus %s\n", qPrintable(reply.arguments().value(0).toString()));
      } else {
        std::printf("no bus: %s\n", qPrintable(bus.lastError().message()));
      }
      QCoreApplication::quit();
    });
  } else {
    std::fprintf(stderr, "usage: leak_probe ours|callback|fonts|bus\n");
    return 2;
  }
  return app.exec();
}
