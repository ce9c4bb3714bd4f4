#pragma once
// The widget side of the platform layer.

class QInputDialog;
class QString;

namespace mq {

// The input box of InputQuery: caption, prompt and value, its edit wide
// enough to show the whole value.
void SetUpInputBox(QInputDialog& box, const QString& caption, const QString& prompt, const QString& value);

// Makes Dialogs() answer through real Qt message boxes and pickers.
void InstallQtDialogs();

}  // namespace mq
