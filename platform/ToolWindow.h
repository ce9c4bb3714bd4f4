#pragma once
// A tool window that the window manager shows with a title bar and no
// buttons on it: no minimise, no maximise, no close. Qt's flags alone reach
// no further than "a utility window that may move and resize", which window
// managers decorate with all three buttons; the window's own hints, written
// each time before it is mapped, say what it is.
class QWidget;

namespace mq {

// Keeps the widget (a top-level window) such a tool window on X11; on other
// platforms the widget's own flags stay as they are.
void MakeButtonlessToolWindow(QWidget* window);

}  // namespace mq
