#include "platform/QtDialogs.h"

#include "platform/Dialogs.h"
#include "platform/System.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>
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

// A dialog of ours opens above every window of ours that stays on top (the
// compile's progress window, Add Directory, a player's popup): a modal box
// hidden below one of them would leave the program looking frozen.
bool OtherStayOnTopShown(const QWidget& dialog) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &dialog && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) return true;
  return false;
}

void KeepAboveStayOnTop(QWidget& dialog) {
  if (OtherStayOnTopShown(dialog)) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// The same for every other modal window (the slide and show dialogs, the
// editors): it is raised into the stay-on-top layer as it appears. Only its
// native window changes, so the widget is not hidden and shown again.
class ModalsAbove : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (!w->isWindow() || !w->isModal() || (w->windowFlags() & Qt::WindowStaysOnTopHint)) return false;
    QWindow* handle = w->windowHandle();
    if (handle && !(handle->flags() & Qt::WindowStaysOnTopHint) && OtherStayOnTopShown(*w))
      handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
    return false;
  }
};

// The window a dialog without an owner belongs to: the active one.
QWidget* OwnerOr(QWidget* parent) {
  if (parent) return parent;
  if (QWidget* m = QApplication::activeModalWidget()) return m;
  return QApplication::activeWindow();
}

class QtDialogs : public IDialogs {
 public:
  MsgResult Message(QWidget* parent, const QString& title, const QString& text, MsgType type,
                    unsigned buttons) override {
    QMessageBox box(OwnerOr(parent));
    KeepAboveStayOnTop(box);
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
    // Texts are plain: a name in them that looks like markup ("<b>x.jpg")
    // is shown as it is and cannot join the message's lines into one.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    struct Map { unsigned bit; QMessageBox::StandardButton sb; MsgResult r; };
    static const Map maps[] = {{mbYes, QMessageBox::Yes, MsgResult::Yes},       {mbNo, QMessageBox::No, MsgResult::No},
                               {mbOK, QMessageBox::Ok, MsgResult::OK},          {mbCancel, QMessageBox::Cancel, MsgResult::Cancel},
                               {mbAbort, QMessageBox::Abort, MsgResult::Abort}, {mbRetry, QMessageBox::Retry, MsgResult::Retry},
                               {mbIgnore, QMessageBox::Ignore, MsgResult::Ignore},
                               {mbYesToAll, QMessageBox::YesToAll, MsgResult::YesToAll},
                               {mbNoToAll, QMessageBox::NoToAll, MsgResult::NoToAll}};
    QMessageBox::StandardButtons sbs;
    for (const Map& m : maps)
      if (buttons & m.bit) sbs |= m.sb;
    if (!sbs) sbs = QMessageBox::Ok;
    box.setStandardButtons(sbs);
    // Not the busy cursor of a command over a question.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int res = box.exec();
    QApplication::restoreOverrideCursor();
    for (const Map& m : maps)
      if (res == m.sb) return m.r;
    return (buttons & mbCancel) ? MsgResult::Cancel : MsgResult::None;
  }
  bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) override {
    QInputDialog box(OwnerOr(parent));
    SetUpInputBox(box, caption, prompt, value);
    KeepAboveStayOnTop(box);
    if (box.exec() != QDialog::Accepted) return false;
    value = box.textValue();
    return true;
  }
  // A dialog given no folder, or a relative name, starts in the program's
  // current folder (the project's, once one is open).
  static QString startIn(const QString& given) {
    return given.isEmpty() ? CurrentFolder() : AbsoluteToCurrentFolder(given);
  }
  QString BrowseFolder(QWidget* parent, const QString& caption, const QString& start) override {
    QFileDialog dlg(OwnerOr(parent), caption, startIn(start));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    KeepAboveStayOnTop(dlg);
    if (dlg.exec() != QDialog::Accepted) return QString();
    return dlg.selectedFiles().value(0);
  }
  QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        bool multi, const QString& defaultSuffix) override {
    QFileDialog dlg(OwnerOr(parent), caption, startIn(dir), filter);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(defaultSuffix);
    KeepAboveStayOnTop(dlg);
    if (dlg.exec() != QDialog::Accepted) return {};
    QStringList files = dlg.selectedFiles();
    // Names typed as a list ("a.tif" "b.jpg") count only where the view
    // shows them, so a kind the filter hides would drop out without a word:
    // every typed name that is there is handed on, in the typed order, for
    // the caller to take or refuse with its reason.
    if (multi) {
      if (const auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        const QString text = edit->text();
        QStringList typed;
        for (qsizetype i = text.indexOf(u'"'); i >= 0;) {
          const qsizetype end = text.indexOf(u'"', i + 1);
          if (end < 0) break;
          const QString name = text.mid(i + 1, end - i - 1);
          if (!name.isEmpty()) typed << QFileInfo(dlg.directory(), name).absoluteFilePath();
          i = text.indexOf(u'"', end + 1);
        }
        if (typed.size() > 1) {
          QStringList all;
          for (const QString& t : typed)
            if (QFileInfo::exists(t) && !all.contains(t)) all << t;
          for (const QString& f : files)
            if (!all.contains(f)) all << f;
          files = all;
        }
      }
    }
    return files;
  }
  QString SaveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                   const QString& defaultSuffix) override {
    // The dialog itself adds the suffix, so its overwrite question covers the final name.
    QFileDialog dlg(OwnerOr(parent), caption, startIn(dir), filter);
    dlg.setObjectName(QStringLiteral("SaveDialog"));
    KeepAboveStayOnTop(dlg);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted) return QString();
    return dlg.selectedFiles().value(0);
  }
  bool PickColor(QWidget* parent, QColor& color) override {
    QColorDialog dlg(color, OwnerOr(parent));
    KeepAboveStayOnTop(dlg);
    if (dlg.exec() != QDialog::Accepted) return false;
    const QColor c = dlg.selectedColor();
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
  if (QCoreApplication* app = QCoreApplication::instance()) {
    static ModalsAbove* filter = nullptr;
    if (!filter) {
      filter = new ModalsAbove(app);
      app->installEventFilter(filter);
    }
  }
}

}  // namespace mq
