#pragma once
// Whether the programs have a display to show their windows on, asked in
// main before the application object exists: without one Qt's X platform
// aborts the process with its own advice, which names no cause.
#include <QString>

namespace mq {

// Why no window can be shown ("no display: ..."), or empty when there is a
// display to try (or a platform other than X11 was chosen).
// platform: QT_QPA_PLATFORM; display, wayland: DISPLAY and WAYLAND_DISPLAY;
// waylandPlatform: whether Qt has its Wayland platform plugin to use.
QString MissingDisplay(const QByteArray& platform, const QByteArray& display, const QByteArray& wayland,
                       bool waylandPlatform);

// Reads the environment once and, when there is no display, writes
// "<program>: no display: ..." to standard error and returns true: main
// then ends with status 1.
bool TellIfNoDisplay(const char* argv0);

}  // namespace mq
