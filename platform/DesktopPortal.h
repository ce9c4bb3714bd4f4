#pragma once
// The desktop portal (org.freedesktop.portal.Desktop on the session bus): what
// the system asked of its desktop settings that a Linux desktop offers
// through it.
#include <QString>

namespace mq {

// Asks the desktop, through the portal's wallpaper interface, to show the
// bitmap as its wallpaper, and waits up to timeoutMs for its answer. "" when
// the desktop took it, otherwise why not.
QString SetWallpaperThroughPortal(const QString& bitmapPath, int timeoutMs = 30000);

}  // namespace mq
