#include "platform/QtDialogs.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>
#include <QMessageBox>

namespace mq {

void SetUpInputBox(QInputDialog& box, const QString& caption, const QString& prompt, const QString& value) {
  box.setWindowTitle(caption);
  box.setLabelText(prompt);
  box.setInputMode(QInputDialog::TextInput);
  box.setTextValue(value);
  // The edit is wide enough for the whole value, up to most of the screen.
  if (auto* edit = box.findChild<QLineEdit*>()) {
    const QFontMetrics fm(edit->font());
    int want = fm.horizontalAdvance(value) + fm.averageCharWidth() * 4 + 16;
    if (const QScreen* screen = box.screen()) want = std::min(want, screen->availableGeometry().width() * 9 / 10);
    edit->setMinimumWidth(std::max(want, edit->minimumSizeHint().width()));
  }
}

namespace {

class QtDialogs : public IDialogs {
 public:
  MsgResult Message(QWidget* parent, const QString& title, const QString& text, MsgType type,
                    unsigned buttons) override {
    QMessageBox box(parent);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption = title;
    switch (type) {
      case MsgType::Warning: icon = QMessageBox::Warning; if (caption.isEmpty()) caption = "Warning"; break;
      case MsgType::Error: icon = QMessageBox::Critical; if (caption.isEmpty()) caption = "Error"; break;
      case MsgType::Information: icon = QMessageBox::Information; if (caption.isEmpty()) caption = "Information"; break;
      case MsgType::Confirmation: icon = QMessageBox::Question; if (caption.isEmpty()) caption = "Confirm"; break;
      case MsgType::Custom: break;
    }
    if (caption.isEmpty()) caption = QApplication::applicationName();
    box.setWindowTitle(caption);
    box.setIcon(icon);
    box.setText(text);
    struct Map { unsigned bit; QMessageBox::StandardButton sb; MsgResult r; };
    static const Map maps[] = {{mbYes, QMessageBox::Yes, MsgResult::Yes},       {mbNo, QMessageBox::No, MsgResult::No},
                               {mbOK, QMessageBox::Ok, MsgResult::OK},          {mbCancel, QMessageBox::Cancel, MsgResult::Cancel},
                               {mbAbort, QMessageBox::Abort, MsgResult::Abort}, {mbRetry, QMessageBox::Retry, MsgResult::Retry},
                               {mbIgnore, QMessageBox::Ignore, MsgResult::Ignore}};
    QMessageBox::StandardButtons sbs;
    for (const Map& m : maps)
      if (buttons & m.bit) sbs |= m.sb;
    if (!sbs) sbs = QMessageBox::Ok;
    box.setStandardButtons(sbs);
    const int res = box.exec();
    for (const Map& m : maps)
      if (res == m.sb) return m.r;
    return (buttons & mbCancel) ? MsgResult::Cancel : MsgResult::None;
  }
  bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) override {
    QInputDialog box(parent);
    SetUpInputBox(box, caption, prompt, value);
    if (box.exec() != QDialog::Accepted) return false;
    value = box.textValue();
    return true;
  }
  QString BrowseFolder(QWidget* parent, const QString& caption, const QString& start) override {
    return QFileDialog::getExistingDirectory(parent, caption, start);
  }
  QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        bool multi) override {
    if (multi) return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
    const QString f = QFileDialog::getOpenFileName(parent, caption, dir, filter);
    return f.isEmpty() ? QStringList() : QStringList{f};
  }
  QString SaveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                   const QString& defaultSuffix) override {
    // The dialog itself adds the suffix, so its overwrite question covers the final name.
    QFileDialog dlg(parent, caption, dir, filter);
    dlg.setObjectName(QStringLiteral("SaveDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted) return QString();
    return dlg.selectedFiles().value(0);
  }
  bool PickColor(QWidget* parent, QColor& color) override {
    const QColor c = QColorDialog::getColor(color, parent);
    if (!c.isValid()) return false;
    color = c;
    return true;
  }
  void Beep() override { QApplication::beep(); }
};

}  // namespace

void InstallQtDialogs() {
  static QtDialogs dialogs;
  SetDialogs(&dialogs);
}

}  // namespace mq
