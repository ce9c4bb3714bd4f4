#include "platform/ToolWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace mq {

namespace {

// The window manager hints the Motif window managers defined, which every
// X11 window manager reads: which functions the user has, which decorations.
constexpr uint32_t kHintFunctions = 1, kHintDecorations = 2;
constexpr uint32_t kFunctionMove = 4;
constexpr uint32_t kDecorationBorder = 2, kDecorationTitle = 8;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  if (!r) return XCB_ATOM_NONE;
  const xcb_atom_t a = r->atom;
  std::free(r);
  return a;
}

// Written on the native window before it is mapped: the window manager reads
// a window's type and hints when it takes the window in.
void WriteHints(QWidget* w) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* c = x11->connection();
  const auto win = xcb_window_t(w->winId());
  if (!win) return;
  const xcb_atom_t mwm = Atom(c, "_MOTIF_WM_HINTS");
  const xcb_atom_t type = Atom(c, "_NET_WM_WINDOW_TYPE");
  // A tool bar first (a window manager gives it neither minimise nor
  // maximise), a utility window for one that knows no tool bars.
  const xcb_atom_t types[] = {Atom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR"), Atom(c, "_NET_WM_WINDOW_TYPE_UTILITY")};
  if (mwm != XCB_ATOM_NONE) {
    const uint32_t hints[5] = {kHintFunctions | kHintDecorations, kFunctionMove, kDecorationBorder | kDecorationTitle,
                               0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, mwm, mwm, 32, 5, hints);
  }
  if (type != XCB_ATOM_NONE && types[0] != XCB_ATOM_NONE && types[1] != XCB_ATOM_NONE)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, type, XCB_ATOM_ATOM, 32, 2, types);
  xcb_flush(c);
}

// A widget's show event comes before its window is mapped, on every show.
class THintsBeforeMap : public QObject {
 public:
  explicit THintsBeforeMap(QWidget* w) : QObject(w) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o == parent()) WriteHints(static_cast<QWidget*>(o));
    return false;
  }
};

}  // namespace

void MakeButtonlessToolWindow(QWidget* window) {
  window->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  window->installEventFilter(new THintsBeforeMap(window));
}

}  // namespace mq
