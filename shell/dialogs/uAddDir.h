#pragma once
// TfrmAddDirectory: the modeless Add Directory window. It collects the media
// files below a folder (and files dropped on it) into a list, and hands them
// to the project's add routine on "&Add To Project". Cancel only hides it.
//
// The search runs on Enter in the folder edit, on "&Search" and after
// browsing, never on each keystroke, and cannot start again while it runs.
#include "platform/TreeScan.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace mq {

class TFileEdit;

// The files the window lists: the substring test of the slide list
// (ExtensionListed) on its own list, so ".JP", ".MI" and ".TIF" pass too.
extern const char* const kAddDirExtensions;
bool IsAddDirCandidate(const QString& path);

class TfrmAddDirectory : public QWidget {
  Q_OBJECT
 public:
  // addFile: the project's add routine, called once per listed file.
  explicit TfrmAddDirectory(std::function<void(const QString&)> addFile, QWidget* parent = nullptr);

  // Creates a window of its own (freed with owner, when one is given) and shows it; it stays on top.
  static TfrmAddDirectory* ShowNew(std::function<void(const QString&)> addFile, QWidget* owner = nullptr);

  // Centres the window on its owner's window, or on the screen without one.
  void CenterOn(const QWidget* owner);

  void SetAddFile(std::function<void(const QString&)> addFile) { addFile_ = std::move(addFile); }
  void AddCandidate(const QString& path);
  void Search();
  QStringList ListedFiles() const;
  bool Searching() const { return TreeScanner1.SearchInProgress(); }

  void Button1Click() { Search(); }  // "&Search"
  void Button2Click();               // "&Add To Project"
  void Button3Click();               // "&Cancel" and Escape: hide
  void btnHelpClick();

  QLabel* lblStart = nullptr;
  TFileEdit* deStart = nullptr;
  QTreeWidget* lvFiles = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  TTreeScanner TreeScanner1;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  std::function<void(const QString&)> addFile_;
};

}  // namespace mq
