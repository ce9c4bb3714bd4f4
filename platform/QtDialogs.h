#pragma once
// The widget side of the platform layer.

namespace mq {

// Makes Dialogs() answer through real Qt message boxes and pickers.
void InstallQtDialogs();

}  // namespace mq
