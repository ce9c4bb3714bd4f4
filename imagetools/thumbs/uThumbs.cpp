/*
 * Builds the "Thumbnail Export" form and connects it to the widget-free run declared in
 * ThumbExport.h, together with two small helper controls: a radio group and a colour button.
 * Clicking Go calls btnGoClick, which refuses to start a second run, collects a TOptRec from the
 * controls and the slide source, and hands it to CreateThumbnails. CreateThumbnails turns the
 * progress bar, the preview, the replace question and the cancel flag into TThumbHooks, then calls
 * mq::CreateThumbnails. The flags running_ and cancel_ tie reject, btnGoClick and the Cancelled
 * hook together: Cancel pressed during a run only sets cancel_, and the form closes once the run
 * has returned.
 */
#include "imagetools/thumbs/uThumbs.h"

#include "imagetools/OrImage.h"
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "platform/Dialogs.h"
#include "platform/GradProgress.h"
#include "platform/Paths.h"
#include "showoptions/SlideSource.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>
#include <exception>
#include <stdexcept>

namespace mq {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  auto* lay = new QVBoxLayout(this);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    // Each button's id is its item index, so checkedId gives the index directly and gives -1 when
    // no button is checked.
    group_->addButton(b, i);
    lay->addWidget(b);
  }
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

int TRadioGroup::Count() const { return int(group_->buttons().size()); }

// An index that has a button checks it; any other index, such as -1, clears the selection.
void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* b = group_->button(index)) {
    b->setChecked(true);
  } else if (QAbstractButton* c = group_->checkedButton()) {
    // An exclusive QButtonGroup does not let its checked button be unchecked, so exclusivity is
    // switched off just for the uncheck and then restored.
    group_->setExclusive(false);
    c->setChecked(false);
    group_->setExclusive(true);
  }
}

TColorButton::TColorButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  SetColor(clBlack);
  connect(this, &QPushButton::clicked, this, [this] {
    QColor c = ToQColor(color_);
    // The colour changes only when the picker is accepted; a cancelled picker keeps the old
    // colour.
    if (Dialogs().PickColor(this, c)) SetColor(FromQColor(c));
  });
}

void TColorButton::SetColor(TColor c) {
  color_ = c;
  setIcon(QIcon());
  // A 16x16 pixmap filled with the colour becomes the button's icon.
  QPixmap swatch(16, 16);
  swatch.fill(ToQColor(c));
  setIcon(QIcon(swatch));
}

TfrmThumbs::TfrmThumbs(const TSlideSource* project, QWidget* parent) : QDialog(parent), project_(project) {
  setObjectName(QStringLiteral("frmThumbs"));
  setWindowTitle(QStringLiteral("Thumbnail Export"));

  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  root->addLayout(top, 1);
  auto* left = new QVBoxLayout;
  top->addLayout(left);

  auto* folderRow = new QHBoxLayout;
  txtFolder = new QLineEdit(this);
  txtFolder->setObjectName(QStringLiteral("txtFolder"));
  Button1 = new QPushButton(QStringLiteral("&Browse"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  folderRow->addWidget(txtFolder, 1);
  folderRow->addWidget(Button1);
  left->addLayout(folderRow);

  rdoStyle = new TRadioGroup(QStringLiteral("Thumbnail Style"), ThumbStyleCaptions(), this);
  rdoStyle->setObjectName(QStringLiteral("rdoStyle"));
  // Index 4 is the same style as TOptRec's default Style.
  rdoStyle->SetItemIndex(4);
  left->addWidget(rdoStyle);

  auto* form = new QFormLayout;
  left->addLayout(form);
  auto spin = [this](const char* name) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QString::fromLatin1(name));
    // The spin boxes accept any int; ThumbSize then keeps the thumbnail at least one pixel each
    // way.
    s->setRange(INT_MIN, INT_MAX);
    // 150 matches TOptRec's default Width and Height.
    s->setValue(150);
    return s;
  };
  seWidth = spin("seWidth");
  seHeight = spin("seHeight");
  form->addRow(QStringLiteral("Width"), seWidth);
  form->addRow(QStringLiteral("Height"), seHeight);
  txtPrefix = new QLineEdit(QStringLiteral("tn_"), this);
  txtPrefix->setObjectName(QStringLiteral("txtPrefix"));
  form->addRow(QStringLiteral("Filename Prefix"), txtPrefix);
  cboOutStyle = new QComboBox(this);
  cboOutStyle->setObjectName(QStringLiteral("cboOutStyle"));
  cboOutStyle->addItems(ThumbOutputCaptions());
  form->addRow(QStringLiteral("Output As"), cboOutStyle);
  btnColor = new TColorButton(QStringLiteral("Effect Color"), this);
  btnColor->setObjectName(QStringLiteral("btnColor"));
  form->addRow(btnColor);
  chkProp = new QCheckBox(QStringLiteral("Resize Propotional"), this);
  chkProp->setObjectName(QStringLiteral("chkProp"));
  chkProp->setChecked(true);
  form->addRow(chkProp);
  btnGo = new QPushButton(QStringLiteral("&Create thumbnails using options now"), this);
  btnGo->setObjectName(QStringLiteral("btnGo"));
  left->addWidget(btnGo);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // With autoDefault off, pressing Enter while Cancel has focus does not press Cancel.
  btnCancel->setAutoDefault(false);
  left->addWidget(btnCancel);

  imgThumbs = new TOrImage(this);
  imgThumbs->setObjectName(QStringLiteral("imgThumbs"));
  imgThumbs->SetCenter(true);
  imgThumbs->SetStretch(true);
  imgThumbs->setMinimumSize(200, 200);
  top->addWidget(imgThumbs, 1);

  pbar = new TGradProgress(this);
  pbar->setObjectName(QStringLiteral("pbar"));
  pbar->SetStartColor(clNavy);
  pbar->SetEndColor(clWhite);
  pbar->setMinimumHeight(16);
  root->addWidget(pbar);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(btnGo, &QPushButton::clicked, this, [this] {
    try {
      // EThumbsCancelled derives from std::runtime_error, so it must be caught before
      // std::exception. Otherwise a cancelled run would show the error box.
      btnGoClick();
    } catch (const EThumbsCancelled&) {
      // stopped by the user: nothing to tell
    } catch (const std::exception& e) {
      // The run ends at a thumbnail it cannot write: the ones after it are
      // not made.
      ShowErrorBox(QStringLiteral("The thumbnail export is incomplete: ") + QString::fromUtf8(e.what()), this);
    }
  });
  // Cancel goes through reject, so during a run it stops the run instead of closing the form.
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  // Runs after every control exists, because it sets cboOutStyle.
  FormCreate();
}

void TfrmThumbs::FormCreate() {
  RegisterPictureFormats();
  cboOutStyle->setCurrentIndex(0);
}

void TfrmThumbs::Button1Click() {
  const QString folder = Dialogs().BrowseFolder(this, QStringLiteral("Thumbnail Export"), txtFolder->text());
  // An empty answer, from a cancelled dialog, keeps the folder already typed.
  if (!folder.isEmpty()) txtFolder->setText(folder);
}

TOptRec TfrmThumbs::GatherOptions() const {
  TOptRec opt;
  opt.Folder = txtFolder->text();
  opt.Prefix = txtPrefix->text();
  opt.Proportional = chkProp->isChecked();
  opt.Style = uint8_t(rdoStyle->ItemIndex());  // none (-1) becomes 255: plain
  opt.OutputType = cboOutStyle->currentIndex();
  opt.Width = seWidth->value();
  opt.Height = seHeight->value();
  opt.EffectColor = btnColor->Color();
  // Without a project, opt.Files stays empty and the run has no pictures.
  if (project_) opt.Files = ThumbPictureFiles(project_->WorkingFolder(), project_->SlideRows());
  return opt;
}

void TfrmThumbs::reject() {
  // The close is deferred: finish in btnGoClick performs it once the run has returned.
  if (running_) {
    cancel_ = true;  // the run stops at its next window messages; the form closes after it
    return;
  }
  QDialog::reject();
}

void TfrmThumbs::btnGoClick() {
  // A click that arrives while a run lets window messages through is ignored.
  if (running_) return;
  // cancel_ is cleared so that a run starts uncancelled.
  running_ = true;
  cancel_ = false;
  // finish runs on both the normal and the failing path. It calls QDialog::reject directly to
  // perform a close that the form's own reject put off during the run.
  auto finish = [this] {
    running_ = false;
    if (cancel_) {
      cancel_ = false;
      QDialog::reject();
    }
  };
  // The failure is passed on to the click handler after finish, so Busy is cleared only after a
  // normal return.
  try {
    CreateThumbnails(GatherOptions());
  } catch (...) {
    finish();
    throw;
  }
  finish();
  Busy = false;
}

void TfrmThumbs::CreateThumbnails(const TOptRec& opt) {
  TThumbHooks hooks;
  hooks.SetMaxValue = [this](int v) { pbar->SetMaxValue(v); };
  hooks.SetPosition = [this](int v) { pbar->SetPosition(v); };
  hooks.Preview = [this](const QImage& picture) {
    imgThumbs->SetPicture(picture);
    imgThumbs->repaint();
  };
  hooks.ProcessMessages = [] { QCoreApplication::processEvents(); };
  // A caller's AskReplace takes precedence; otherwise the shared replace question is used, with
  // this form as parent.
  hooks.Ask = AskReplace ? AskReplace
                         : ReplaceQuestion(this, QStringLiteral("the new thumbnail"),
                                           QStringLiteral("writes the new thumbnail"));
  // reject sets cancel_ when ProcessMessages lets a Cancel click through, and the run reads it
  // here.
  hooks.Cancelled = [this] { return cancel_; };
  QStringList leftOut;
  // leftOut is captured by reference. This holds because the run returns before leftOut goes out
  // of scope, and the hooks are called only from this thread. Each line reads "<bare name>:
  // <reason>".
  hooks.Skipped = [this, &leftOut](const QString& file, const QString& reason) {
    const QString line = BareName(file) + QStringLiteral(": ") + reason;
    if (Report) Report(line);
    else leftOut << line;
  };
  // The pictures left out are told however the run ends.
  auto tell = [&] {
    if (!leftOut.isEmpty())
      ShowMessage(QStringLiteral("These pictures were left out of the thumbnail export:\n") + leftOut.join(u'\n'), this);
  };
  // tell also runs before a failure is rethrown, so the skipped pictures appear before the error
  // box.
  try {
    mq::CreateThumbnails(opt, hooks);
  } catch (...) {
    tell();
    throw;
  }
  tell();
}

}  // namespace mq
