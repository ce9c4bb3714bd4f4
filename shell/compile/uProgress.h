#pragma once
// The compile's progress window: log, gradient bar and the three buttons that
// test, configure or install the output. Created once and hidden on close.
#include "shell/compile/Compiler.h"

#include <QDialog>
#include <QFont>
#include <QLabel>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace mq {

class TGradProgress;

// The window's heading: drawn in its designed font, made smaller only as far
// as needed for the whole text to fit the room the buttons beside it leave.
class TFitHeading : public QLabel {
  Q_OBJECT
 public:
  TFitHeading(const QString& text, QWidget* parent = nullptr);
  void SetFullFont(const QFont& f);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fit();
  QFont full_;
};

class TfrmProgress : public QDialog, public ICompileView {
  Q_OBJECT
 public:
  explicit TfrmProgress(QWidget* parent = nullptr);

  QString OutputFile;
  TFitHeading* Label1 = nullptr;  // "Compiling File"
  QPlainTextEdit* lb = nullptr;
  TGradProgress* pbar = nullptr;
  QPushButton* btnInstall = nullptr;
  QPushButton* btnTest = nullptr;
  QPushButton* btnConfigure = nullptr;

  // ICompileView
  void Open() override;
  void Log(const QString& line) override;
  void SetBar(int maxValue, int position) override;
  void OfferOutput(const QString& outputFile, bool screenSaver) override;
  void SetStatus(const QString& text) override;
  void PumpEvents() override;
  QWidget* Owner() override { return this; }

  // The status text the main window shows in its status bar.
  std::function<void(const QString&)> OnStatus;

 public slots:
  void btnTestClick();
  void btnConfigureClick();
  void btnInstallClick();
  void lbChange();
};

}  // namespace mq
