/*
 * Builds the HTML export wizard: a stack of seven pages (introduction, type, locations,
 * thumbnails, options, HTML, finish) that Back and Next walk through by index. The constructor
 * creates every control, sets the form's own defaults and then calls FormCreate, which overlays
 * the project's saved settings; FormClose, run on the dialog's finished signal, writes them back,
 * so Settings and ApplySettings must stay each other's inverse. Generate and Generate Thumbs Only
 * run under busy_, and a close asked for meanwhile only sets cancel_. The ProcessMessages hook
 * turns cancel_ into TGenerationCancelled, and endBusy performs the delayed close.
 */
#include "htmlexport/uWzExportToHTML.h"
#include "platform/FileOps.h"
#include "platform/System.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>

#include "htmlexport/ThumbStep.h"
#include "platform/BigIni.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/GradProgress.h"

namespace mq {

// Set only by cboTypeChange, and only for a real choice (index 0 or more); btnGenerateClick reads
// this, not the combo, so with no choice made the last chosen type, or 0, is generated.
int ExportType = 0;

namespace {

// Eleven captions whose index is both the radio button's id and the ThumbStyle setting; the loop
// count 11 and the clamp to 10 in SetThumbStyleIndex depend on this length, and index 10 is the
// constructor's default.
const char* kStyles[] = {"Add Drop Highlight",
                         "Buttonise (Soft)",
                         "Buttonise (Hard)",
                         "Frame",
                         "Trace",
                         "Mandleframe",
                         "Invert",
                         "Oval Buttonise (Rimmed)",
                         "Oval Buttonise (Round)",
                         "Oval Buttonise (Double Round)",
                         "Plain (No Effect)"};

// The bold, wrapping heading placed at the top of every page.
QLabel* Heading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setWordWrap(true);
  return l;
}

// The full int range keeps a stored value as it is; with QSpinBox's default range of 0 to 99, the
// default width of 150 would show and be saved as 99.
QSpinBox* Spin(const char* name, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(INT_MIN, INT_MAX);
  return s;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

// Tab is typed into the text instead of moving focus, as the HTML fragments may use it. The editor
// has no parent here; addTab gives it one.
QPlainTextEdit* Editor(const char* name) {
  auto* e = new QPlainTextEdit;
  e->setObjectName(QString::fromLatin1(name));
  e->setLineWrapMode(QPlainTextEdit::NoWrap);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  e->setTabChangesFocus(false);
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::Monospace);
  e->setFont(f);
  return e;
}

// The editor's lines; a line break at the very end ends the last line and
// starts no new one.
QStringList EditorLines(const QPlainTextEdit* e) {
  // Example: "a\nb\n" chops to "a\nb" and gives ["a","b"]; "a\n\n" gives ["a",""].
  QString t = e->toPlainText();
  if (t.endsWith(u'\n')) t.chop(1);
  // An empty editor gives no lines, but a text of only "\n" chops to "" and still falls through to
  // split, giving one empty line [""].
  if (t.isEmpty() && e->toPlainText().isEmpty()) return {};
  return t.split(u'\n');
}

// The editor text of some lines: EditorLines gives them back, an empty last
// line included.
QString EditorText(const QStringList& lines) {
  // Example: ["a",""] joins to "a\n" and gains one more "\n", so EditorLines chops back to "a\n"
  // and returns ["a",""]; [""] becomes "\n" and returns [""].
  QString t = lines.join(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) t += u'\n';
  return t;
}

// A small picture of a page type for the type page.
QPixmap TypePicture(int type) {
  // A frame and title bar, then type+1 squares three to a row; type 6 gives seven squares, the
  // last at (10,108), ending at y 138 inside the 150 high picture.
  QPixmap pm(120, 150);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setPen(QColor(0, 0, 128));
  p.drawRect(0, 0, 119, 149);
  p.fillRect(8, 8, 104, 14, QColor(0, 0, 128));
  for (int i = 0; i <= type; ++i) p.fillRect(10 + (i % 3) * 35, 32 + (i / 3) * 38, 30, 30, QColor(70, 130, 180));
  return pm;
}

}  // namespace

// Pages are added in the order their blocks run, so each block's comment number is its index in
// nbWizard.
TfrmWzExportToHTML::TfrmWzExportToHTML(const TWizardProject& project, QWidget* parent)
    : QDialog(parent), project_(project) {
  setObjectName(QStringLiteral("frmWzExportToHTML"));
  setWindowTitle(QStringLiteral("Export To HTML"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(525, 329);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  root->addLayout(top, 1);
  imgLeft = new QLabel(this);
  imgLeft->setObjectName(QStringLiteral("imgLeft"));
  imgLeft->setFixedWidth(110);
  {
    // The navy to light blue strip is painted once into a pixmap and never redrawn.
    QPixmap strip(110, 290);
    QPainter p(&strip);
    QLinearGradient g(0, 0, 0, 290);
    g.setColorAt(0, QColor(0, 0, 128));
    g.setColorAt(1, QColor(173, 216, 230));
    p.fillRect(strip.rect(), g);
    imgLeft->setPixmap(strip);
  }
  top->addWidget(imgLeft);
  nbWizard = new QStackedWidget(this);
  nbWizard->setObjectName(QStringLiteral("nbWizard"));
  top->addWidget(nbWizard, 1);

  // Each page's object name and window title are its caption; the returned layout is where the
  // page's own controls go below the heading.
  auto page = [this](const char* caption, const char* heading) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(caption));
    w->setWindowTitle(QString::fromLatin1(caption));
    auto* v = new QVBoxLayout(w);
    v->addWidget(Heading(QString::fromLatin1(heading), w));
    nbWizard->addWidget(w);
    return std::pair{w, v};
  };

  // 0 Introduction
  {
    auto [w, v] = page("Introduction", "Welcome To Movra Quindle HTML Export");
    auto* t = new QLabel(QStringLiteral("Press Next to continue. On the next page choose the type of export you "
                                        "wish to generate, then set the thumbnail sizes and the interface settings "
                                        "on the pages that follow."),
                         w);
    t->setWordWrap(true);
    v->addWidget(t);
    v->addStretch();
  }
  // 1 Select Type
  {
    auto [w, v] = page("Select Type", "Please Select The Type Of HTML Export You Wish To Generate");
    cboType = new QComboBox(w);
    cboType->setObjectName(QStringLiteral("cboType"));
    cboType->addItems(ExportTypeTexts());
    // No type is chosen until settings or the user pick one; cboTypeChange ignores index -1.
    cboType->setCurrentIndex(-1);
    v->addWidget(cboType);
    imgType = new QLabel(w);
    imgType->setObjectName(QStringLiteral("imgType"));
    imgType->setFixedSize(120, 150);
    v->addWidget(imgType);
    v->addStretch();
    // Seven pictures, one per type 0 to 6; cboTypeChange shows a blank picture for any index past
    // them.
    for (int i = 0; i < 7; ++i) ilType << TypePicture(i);
    // Connected before ApplySettings runs, which is why ApplySettings blocks this signal while it
    // sets the index.
    connect(cboType, &QComboBox::currentIndexChanged, this, &TfrmWzExportToHTML::cboTypeChange);
  }
  // 2 Locations
  {
    auto [w, v] = page("Locations", "Please enter the locations of your output files");
    auto* g = new QGridLayout;
    v->addLayout(g);
    deOutput = Edit("deOutput", w);
    btnBrowseOutput = new QPushButton(QStringLiteral("..."), w);
    btnBrowseOutput->setObjectName(QStringLiteral("btnBrowseOutput"));
    txtSub = Edit("txtSub", w);
    feOutput = Edit("feOutput", w);
    btnBrowsePage = new QPushButton(QStringLiteral("..."), w);
    btnBrowsePage->setObjectName(QStringLiteral("btnBrowsePage"));
    txtSubThumbs = Edit("txtSubThumbs", w);
    g->addWidget(new QLabel(QStringLiteral("Output Directory"), w), 0, 0);
    g->addWidget(deOutput, 0, 1);
    g->addWidget(btnBrowseOutput, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Subdirectory For Images"), w), 1, 0);
    g->addWidget(txtSub, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Filename Of Index Page"), w), 2, 0);
    g->addWidget(feOutput, 2, 1);
    g->addWidget(btnBrowsePage, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Subdirectory For Thumbnails"), w), 3, 0);
    g->addWidget(txtSubThumbs, 3, 1);
    v->addStretch();
    // Typing gives textEdited then textChanged, so txtSubChange keeps a trailing "/" while typing;
    // editingFinished calls it again with typingSub_ cleared, which strips it when the field is
    // left. A setText from code fires only textChanged and is normalised in full.
    for (QLineEdit* e : {txtSub, txtSubThumbs}) {
      // A key typed comes as textEdited just before its textChanged.
      connect(e, &QLineEdit::textEdited, this, [this] { typingSub_ = true; });
      connect(e, &QLineEdit::textChanged, this, &TfrmWzExportToHTML::txtSubChange);
      connect(e, &QLineEdit::editingFinished, this, &TfrmWzExportToHTML::txtSubChange);
    }
    // The picker opens at the typed folder as resolved against the project, and an empty answer
    // leaves the field as it was.
    connect(btnBrowseOutput, &QPushButton::clicked, this, [this] {
      const QString d =
          Dialogs().BrowseFolder(this, QStringLiteral("Please Select Output Directory"), projectPath(deOutput->text()));
      deOutputAfterDialog(!d.isEmpty(), d);
    });
    connect(btnBrowsePage, &QPushButton::clicked, this, [this] {
      QString f = Dialogs().SaveFile(this, QString(), feOutput->text(), QStringLiteral("HTML Files (*.htm *.html)"),
                                     QStringLiteral("html"));
      if (f.isEmpty()) return;
      // Example: "index" becomes "index.html"; "page.htm" keeps its suffix.
      if (QFileInfo(f).suffix().isEmpty()) f += QStringLiteral(".html");
      feOutput->setText(f);
    });
  }
  // 3 Thumbnails: the styles in two columns across the page and the options
  // in two rows below them, so that every caption reads whole in the
  // window's fixed size.
  {
    auto [w, v] = page("Thumbnails", "Please select your Thumb Nail preferences");
    v->setContentsMargins(9, 6, 9, 6);
    v->setSpacing(4);
    rdoThumbStyle = new QGroupBox(QStringLiteral("Thumbnail Style"), w);
    rdoThumbStyle->setObjectName(QStringLiteral("rdoThumbStyle"));
    rdoThumbStyleGroup = new QButtonGroup(rdoThumbStyle);
    auto* rv = new QGridLayout(rdoThumbStyle);
    rv->setContentsMargins(8, 4, 8, 4);
    rv->setVerticalSpacing(0);
    // Ids 0 to 10; i % 6 and i / 6 put styles 0 to 5 down the first column and 6 to 10 down rows 0
    // to 4 of the second.
    for (int i = 0; i < 11; ++i) {
      auto* r = new QRadioButton(QString::fromLatin1(kStyles[i]), rdoThumbStyle);
      rdoThumbStyleGroup->addButton(r, i);
      rv->addWidget(r, i % 6, i / 6);
    }
    v->addWidget(rdoThumbStyle);
    auto* opt = new QGroupBox(QStringLiteral("Options"), w);
    opt->setObjectName(QStringLiteral("grpOptions"));
    auto* og = new QVBoxLayout(opt);
    og->setContentsMargins(8, 4, 8, 4);
    og->setSpacing(4);
    seWidth = Spin("seWidth", opt);
    seHeight = Spin("seHeight", opt);
    // The spin boxes take any number, but need only the room of a few digits.
    for (QSpinBox* sp : {seWidth, seHeight}) sp->setFixedWidth(sp->fontMetrics().horizontalAdvance(u'0') * 5 + 28);
    chkScale = new QCheckBox(QStringLiteral("Resize Propotional"), opt);
    chkScale->setObjectName(QStringLiteral("chkScale"));
    chkScale->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    txtThumbPrefix = Edit("txtThumbPrefix", opt);
    btnColor = new QPushButton(QStringLiteral("Effect Color"), opt);
    btnColor->setObjectName(QStringLiteral("btnColor"));
    auto label = [opt](const char* text, QWidget* buddy) {
      auto* l = new QLabel(QString::fromLatin1(text), opt);
      l->setBuddy(buddy);
      return l;
    };
    auto* sizes = new QHBoxLayout;
    sizes->setSpacing(4);
    sizes->addWidget(label("Width", seWidth));
    sizes->addWidget(seWidth);
    sizes->addWidget(label("Height", seHeight));
    sizes->addWidget(seHeight);
    sizes->addStretch();
    sizes->addWidget(chkScale);
    og->addLayout(sizes);
    auto* names = new QHBoxLayout;
    names->setSpacing(4);
    names->addWidget(label("Filename Prefix", txtThumbPrefix));
    names->addWidget(txtThumbPrefix, 1);
    names->addWidget(btnColor);
    og->addLayout(names);
    v->addWidget(opt);
    v->addStretch();
    connect(btnColor, &QPushButton::clicked, this, &TfrmWzExportToHTML::btnColorClick);
  }
  // 4 Options
  {
    auto [w, v] = page("Options", "Please Select The View Options");
    auto* g = new QGridLayout;
    v->addLayout(g);
    feCSS = Edit("feCSS", w);
    btnBrowseCSS = new QPushButton(QStringLiteral("..."), w);
    btnBrowseCSS->setObjectName(QStringLiteral("btnBrowseCSS"));
    cboBGColor = new QComboBox(w);
    cboBGColor->setObjectName(QStringLiteral("cboBGColor"));
    cboForeColor = new QComboBox(w);
    cboForeColor->setObjectName(QStringLiteral("cboForeColor"));
    // Typed colours are accepted but never added to the list, and an empty edit text is kept as
    // "no colour" in the settings.
    for (QComboBox* c : {cboBGColor, cboForeColor}) {
      c->setEditable(true);
      c->setInsertPolicy(QComboBox::NoInsert);
      c->addItems(HtmlColorKeywords());
      c->setCurrentIndex(-1);
      c->setEditText(QString());
    }
    txtHeading = Edit("txtHeading", w);
    seColCount = Spin("seColCount", w);
    chkIgnoreBody = new QCheckBox(QStringLiteral("Leave Out Body Tag"), w);
    chkIgnoreBody->setObjectName(QStringLiteral("chkIgnoreBody"));
    g->addWidget(new QLabel(QStringLiteral("CSS Style Sheet"), w), 0, 0);
    g->addWidget(feCSS, 0, 1);
    g->addWidget(btnBrowseCSS, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("BG Color"), w), 1, 0);
    g->addWidget(cboBGColor, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Fore Color"), w), 2, 0);
    g->addWidget(cboForeColor, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Heading"), w), 3, 0);
    g->addWidget(txtHeading, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Column Count"), w), 4, 0);
    g->addWidget(seColCount, 4, 1);
    g->addWidget(chkIgnoreBody, 5, 0, 1, 2);
    v->addStretch();
    connect(btnBrowseCSS, &QPushButton::clicked, this, [this] {
      const QStringList f =
          Dialogs().OpenFiles(this, QString(), feCSS->text(), QStringLiteral("Cascading Style Sheet (*.css)"), false);
      if (!f.isEmpty()) feCSS->setText(f.first());
    });
  }
  // 5 HTML
  {
    auto [w, v] = page("HTML", "Extra HTML Information");
    tabHTML = new QTabWidget(w);
    tabHTML->setObjectName(QStringLiteral("tabHTML"));
    reHead = Editor("reHead");
    reBefore = Editor("reBefore");
    reAfter = Editor("reAfter");
    tabHTML->addTab(reHead, QStringLiteral("<HEAD>"));
    tabHTML->addTab(reBefore, QStringLiteral("Before Show"));
    tabHTML->addTab(reAfter, QStringLiteral("After Show"));
    v->addWidget(tabHTML, 1);
  }
  // 6 Finish
  {
    auto [w, v] = page("Finish", "You are nearly finished, press the Generate button to create your HTML export");
    auto* h = new QHBoxLayout;
    v->addLayout(h);
    btnGenerate = new QPushButton(QStringLiteral("&Generate"), w);
    btnGenerate->setObjectName(QStringLiteral("btnGenerate"));
    btnPreview = new QPushButton(QStringLiteral("&Preview"), w);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    // Enabled only after a Generate whose run returned without throwing.
    btnPreview->setEnabled(false);
    Button1 = new QPushButton(QStringLiteral("&Generate Thumbs Only"), w);
    Button1->setObjectName(QStringLiteral("Button1"));
    h->addWidget(btnGenerate);
    h->addWidget(btnPreview);
    h->addWidget(Button1);
    lbStatus = new QListWidget(w);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    v->addWidget(lbStatus, 1);
    pbar = new TGradProgress(w);
    pbar->setObjectName(QStringLiteral("pbar"));
    pbar->SetStartColor(clNavy);
    pbar->SetEndColor(0xE6D8AD);  // light blue
    pbar->SetShowPercent(true);
    pbar->setFixedHeight(16);
    v->addWidget(pbar);
    connect(btnGenerate, &QPushButton::clicked, this, &TfrmWzExportToHTML::btnGenerateClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmWzExportToHTML::btnPreviewClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmWzExportToHTML::Button1Click);
  }

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(6, 4, 6, 6);
  root->addLayout(bottom);
  Button6 = new QPushButton(QStringLiteral("&Help"), this);
  Button3 = new QPushButton(QStringLiteral("&<< Back"), this);
  Button4 = new QPushButton(QStringLiteral("Next &>> "), this);
  Button5 = new QPushButton(QStringLiteral("&Cancel"), this);
  Button6->setObjectName(QStringLiteral("Button6"));
  Button3->setObjectName(QStringLiteral("Button3"));
  Button4->setObjectName(QStringLiteral("Button4"));
  Button5->setObjectName(QStringLiteral("Button5"));
  // No button answers Enter: a folder or name typed and confirmed with Enter
  // must not open a picker or start a generation.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  bottom->addWidget(Button6);
  bottom->addStretch();
  bottom->addWidget(Button3);
  bottom->addWidget(Button4);
  bottom->addWidget(Button5);
  connect(Button6, &QPushButton::clicked, this, &TfrmWzExportToHTML::Button6Click);
  connect(Button3, &QPushButton::clicked, this, &TfrmWzExportToHTML::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TfrmWzExportToHTML::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TfrmWzExportToHTML::Button5Click);
  // finished comes on accept and reject alike, so the settings are saved however the wizard
  // closes, the delayed close of endBusy included.
  connect(this, &QDialog::finished, this, &TfrmWzExportToHTML::FormClose);

  // The form's own values, before any settings are read.
  seWidth->setValue(150);
  seHeight->setValue(150);
  chkScale->setChecked(true);
  txtThumbPrefix->setText(QStringLiteral("tn_"));
  SetThumbStyleIndex(10);
  seColCount->setValue(0);
  SetEffectColor(clBlack);

  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
  // Last, because ApplySettings touches every control built above.
  FormCreate();
}

// The colour is held in effectColor_, which Settings and the thumbnail request read; the button
// shows it only as a 12 by 12 swatch.
void TfrmWzExportToHTML::SetEffectColor(TColor c) {
  effectColor_ = c;
  btnColor->setIcon(QIcon());
  QPixmap pm(12, 12);
  pm.fill(ToQColor(c));
  btnColor->setIcon(QIcon(pm));
}

// -1 when no style is checked, as after SetThumbStyleIndex(-1).
int TfrmWzExportToHTML::ThumbStyleIndex() const { return rdoThumbStyleGroup->checkedId(); }

void TfrmWzExportToHTML::SetThumbStyleIndex(int index) {
  // Example: 15 becomes 10 and -5 becomes -1.
  index = std::clamp(index, -1, 10);
  if (index < 0) {
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while all are cleared.
    rdoThumbStyleGroup->setExclusive(false);
    for (QAbstractButton* b : rdoThumbStyleGroup->buttons()) b->setChecked(false);
    rdoThumbStyleGroup->setExclusive(true);
  } else {
    rdoThumbStyleGroup->button(index)->setChecked(true);
  }
}

// Texts are taken as typed; only Job resolves the CSS path and only run resolves the output
// folder. Type may be -1 when no type is chosen.
THtmlExportSettings TfrmWzExportToHTML::Settings() const {
  THtmlExportSettings s;
  s.ImageSub = txtSub->text();
  s.ThumbSub = txtSubThumbs->text();
  s.OutputFilename = feOutput->text();
  s.OutputDir = deOutput->text();
  s.ThumbPrefix = txtThumbPrefix->text();
  s.TWidth = seWidth->value();
  s.THeight = seHeight->value();
  s.Scale = chkScale->isChecked();
  s.TBorder = effectColor_;
  s.ThumbStyle = ThumbStyleIndex();
  s.CSS = feCSS->text();
  s.BGColor = cboBGColor->currentText();
  s.ForeColor = cboForeColor->currentText();
  s.Heading = txtHeading->text();
  s.IgnoreBody = chkIgnoreBody->isChecked();
  s.Type = cboType->currentIndex();
  s.ColCount = seColCount->value();
  s.Head = EditorLines(reHead);
  s.Before = EditorLines(reBefore);
  s.After = EditorLines(reAfter);
  return s;
}

void TfrmWzExportToHTML::ApplySettings(const THtmlExportSettings& s) {
  // The two subfolder texts go through txtSubChange with typingSub_ false, so stored values come
  // back normalised, trailing "/" removed.
  txtSub->setText(s.ImageSub);
  txtSubThumbs->setText(s.ThumbSub);
  feOutput->setText(s.OutputFilename);
  deOutput->setText(s.OutputDir);
  txtThumbPrefix->setText(s.ThumbPrefix);
  seWidth->setValue(s.TWidth);
  seHeight->setValue(s.THeight);
  chkScale->setChecked(s.Scale);
  SetEffectColor(s.TBorder);
  SetThumbStyleIndex(s.ThumbStyle);
  feCSS->setText(s.CSS);
  cboBGColor->setEditText(s.BGColor);
  cboForeColor->setEditText(s.ForeColor);
  txtHeading->setText(s.Heading);
  chkIgnoreBody->setChecked(s.IgnoreBody);
  {
    const QSignalBlocker block(cboType);  // the type choice runs below, as on opening
    // Example: a stored Type of 9 becomes -1, for which cboTypeChange returns early and ExportType
    // keeps its previous value.
    cboType->setCurrentIndex(s.Type >= 0 && s.Type <= 6 ? s.Type : -1);
  }
  seColCount->setValue(s.ColCount);
  // Called once here rather than through the blocked signal, so ExportType and the picture follow
  // the stored type.
  cboTypeChange();
  reHead->setPlainText(EditorText(s.Head));
  reBefore->setPlainText(EditorText(s.Before));
  reAfter->setPlainText(EditorText(s.After));
}

// The settings file as the project holds it, whatever the case of its name
// (a project written elsewhere may spell it otherwise); a new one is written
// under the program's own spelling.
QString TfrmWzExportToHTML::settingsFile() const {
  const QString name = QStringLiteral("HTMLExport.ini");
  const QString found = FindFileCI(project_.WorkingDir, name);
  // A found file is used under its own spelling; otherwise the new name is appended to WorkingDir,
  // which ends in "/".
  return found.isEmpty() ? project_.WorkingDir + name : found;
}

// Only a project that has a file keeps settings; either way the wizard opens on the introduction
// page.
void TfrmWzExportToHTML::FormCreate() {
  if (!project_.ProjectFileName.isEmpty()) {
    TBigIniFile ini(settingsFile());
    ini.Reload();
    ApplySettings(ReadHtmlExportSettings(ini));
  }
  nbWizard->setCurrentIndex(0);
}

// Nothing is saved for a project without a file. Failures are shown, not thrown, so the close
// still goes through.
void TfrmWzExportToHTML::FormClose() {
  if (project_.ProjectFileName.isEmpty()) return;
  try {
    TBigIniFile ini(settingsFile());
    // The file is read again first, so the write starts from what is on disk at closing time.
    ini.Reload();
    WriteHtmlExportSettings(ini, Settings());
    QString error;
    if (!ini.UpdateFile(&error)) ShowErrorBox(error, this);
  } catch (const std::exception& e) {
    ShowErrorBox(QString::fromStdString(e.what()), this);
  }
}

// Back stops at page 0 and Next at the last page; neither button is disabled at the ends.
void TfrmWzExportToHTML::Button3Click() {
  if (nbWizard->currentIndex() > 0) nbWizard->setCurrentIndex(nbWizard->currentIndex() - 1);
}

void TfrmWzExportToHTML::Button4Click() {
  if (nbWizard->currentIndex() < nbWizard->count() - 1) nbWizard->setCurrentIndex(nbWizard->currentIndex() + 1);
}

// Goes through the reject override, so Cancel during a generation only asks it to stop.
void TfrmWzExportToHTML::Button5Click() { reject(); }

namespace {
// Thrown where a generation lets window messages run once the wizard was
// asked to close; no catch of a failure (std::exception) stops it.
struct TGenerationCancelled {};
}  // namespace

// Escape and the close box arrive here as well; while busy only the flag is set, so the dialog
// stays until the run unwinds.
void TfrmWzExportToHTML::reject() {
  if (busy_) {
    cancel_ = true;  // the generation stops at its next step; endBusy closes
    return;
  }
  QDialog::reject();
}

// busy_ is cleared before the delayed close, and the base reject is called directly, so the close
// is never deferred a second time.
void TfrmWzExportToHTML::endBusy() {
  btnGenerate->setEnabled(true);
  Button1->setEnabled(true);
  busy_ = false;
  if (cancel_) {
    cancel_ = false;
    QDialog::reject();
  }
}

void TfrmWzExportToHTML::Button6Click() { ShowHelp(ProgramHelpFile(), QStringLiteral("IDH_1910"), objectName()); }

// A new pixmap each time, so a type with no picture shows white and not the previous type's
// picture.
void TfrmWzExportToHTML::cboTypeChange() {
  const int i = cboType->currentIndex();
  if (i < 0) return;
  ExportType = i;
  QPixmap fresh(120, 150);
  fresh.fill(Qt::white);
  if (i < ilType.size()) {
    QPainter p(&fresh);
    p.drawPixmap(0, 0, ilType[i]);
  }
  imgType->setPixmap(fresh);
}

void TfrmWzExportToHTML::txtSubChange() {
  // setText below fires textChanged again; this guard keeps that from re-entering.
  if (normalizingSub_) return;  // the change made below
  normalizingSub_ = true;
  for (QLineEdit* e : {txtSub, txtSubThumbs}) {
    const QString t = e->text();
    // A "\" becomes "/" at once, so the edit shows the name that the folders
    // and the pages use. A trailing separator goes as well, but not while it
    // is being typed: it may be the start of the next folder's name.
    QString n = SubfolderSetting(t);
    // Example: "pics/" is kept while the "/" was just typed and becomes "pics" when the field is
    // left.
    if (!typingSub_)
      while (n.endsWith(u'/')) n.chop(1);
    if (n == t) continue;
    const int cursor = e->cursorPosition();
    e->setText(n);
    // The cursor keeps its place, moved back to the end if the text got shorter.
    e->setCursorPosition(std::min(cursor, int(n.size())));
  }
  // Reset so the next change that does not come from a key, editingFinished included, strips
  // trailing separators.
  typingSub_ = false;
  normalizingSub_ = false;
}

void TfrmWzExportToHTML::deOutputAfterDialog(bool accepted, const QString& folder) {
  if (accepted) deOutput->setText(folder);
}

// The picker edits c in place; only a true answer changes the colour.
void TfrmWzExportToHTML::btnColorClick() {
  QColor c = ToQColor(effectColor_);
  if (Dialogs().PickColor(this, c)) SetEffectColor(FromQColor(c));
}

// asked is false, so the thumbnail form itself asks before replacing each thumbnail; the failures
// are gathered and shown together in one box. A THtmlExportError from the overload passes on to
// the caller.
void TfrmWzExportToHTML::GenerateThumbnails(const QString& folder) {
  // The names a generation with the wizard's settings would give.
  QStringList failures;
  GenerateThumbnails(folder, ExportSlides(Job(), feOutput->text()), false,
                     [&failures](const QString& why) { failures << why; });
  if (!failures.isEmpty()) ShowErrorBox(failures.join(u'\n'), this);
}

void TfrmWzExportToHTML::GenerateThumbnails(const QString& folder, const std::vector<TExportSlide>& slides,
                                            bool asked, const std::function<void(const QString&)>& failed) {
  // An empty result means the subfolder does not lie below the folder, so nothing is made or
  // written.
  const QString thumbs = ThumbnailFolder(folder, txtSubThumbs->text());
  if (thumbs.isEmpty())
    throw THtmlExportError(
        QStringLiteral("The subdirectory \"%1\" does not lie below the output directory").arg(txtSubThumbs->text()));
  MakeFolderPath(thumbs);
  // The staged copy lives until RunThumbnailForm returns, which waits for the form; r.Project
  // points at it only for that call, and the folder is removed when staged goes out of scope.
  const TStagedSlides staged(slides);
  TThumbRequest r;
  r.Asked = asked;
  r.Project = &staged;
  r.Folder = thumbs;
  r.Style = ThumbStyleIndex();
  r.Color = effectColor_;
  r.Prefix = txtThumbPrefix->text();
  r.Width = seWidth->value();
  r.Height = seHeight->value();
  r.Prop = chkScale->isChecked();
  r.Failed = failed;
  RunThumbnailForm(this, r);
}

// Only the CSS path is resolved here; the output folder and page stay as typed, and run and the
// callers resolve those.
THtmlExportJob TfrmWzExportToHTML::Job() const {
  THtmlExportJob job;
  job.S = Settings();
  job.S.CSS = projectPath(job.S.CSS);
  job.WorkingDir = project_.WorkingDir;
  job.ProjectFileName = project_.ProjectFileName;
  job.Slides = project_.Slides;
  return job;
}

// Example: "out" with a project file "/p/show.mqp" gives "/p/out"; an absolute path or an empty
// text comes back unchanged.
QString TfrmWzExportToHTML::projectPath(const QString& typed) const {
  if (typed.isEmpty() || QDir::isAbsolutePath(typed)) return typed;
  const QString base = project_.ProjectFileName.isEmpty() ? CurrentFolder()
                                                          : QFileInfo(project_.ProjectFileName).absolutePath();
  return QDir(base).filePath(typed);
}

// An empty output folder does nothing. Unlike Generate, the buttons stay enabled here, and endBusy
// runs whether or not a failure was caught.
void TfrmWzExportToHTML::Button1Click() {
  if (deOutput->text().isEmpty() || busy_) return;
  busy_ = true;
  try {
    GenerateThumbnails(projectPath(deOutput->text()));
  } catch (const std::exception& e) {
    ShowErrorBox(QString::fromStdString(e.what()), this);
  }
  endBusy();
}

bool TfrmWzExportToHTML::run(int type, const QString& page, const QString& typedOutDir) {
  // The hooks below capture this and h by reference; both outlive every call, since RunExport
  // returns before run does.
  const QString outDir = projectPath(typedOutDir);
  const THtmlExportJob job = Job();
  THtmlExportHooks h;
  h.Log = [this](const QString& s) {
    lbStatus->addItem(s);
    lbStatus->scrollToBottom();  // the newest line, at last the completion message, is the one in view
  };
  h.SetMax = [this](int v) { pbar->SetMaxValue(v); };
  h.SetPosition = [this](int v) { pbar->SetPosition(v); };
  // Letting messages run is what lets Cancel reach reject; the throw then unwinds out of the
  // generator to btnGenerateClick.
  h.ProcessMessages = [this] {
    QCoreApplication::processEvents();
    if (cancel_) throw TGenerationCancelled{};
  };
  h.AskReplace = ReplaceQuestion(this, QStringLiteral("the exported file"), QStringLiteral("exports the slide"));
  // The overload reads chkScale, so the export's scale choice is put there for the call and the
  // user's choice is restored on return and on any exception. asked is true because the export
  // already asked about replacing.
  h.MakeThumbnails = [this, &h](const QString& folder, bool scale, const std::vector<TExportSlide>& slides) {
    const bool was = chkScale->isChecked();
    chkScale->setChecked(scale);
    try {
      GenerateThumbnails(folder, slides, true, [&h](const QString& why) { ReportExportFailure(h, why); });
    } catch (...) {
      chkScale->setChecked(was);
      throw;
    }
    chkScale->setChecked(was);
  };
  // A page name without a folder lies in the output folder.
  QString target = OutputPagePath(page, outDir);
  if (target.isEmpty() && !page.isEmpty()) {
    if (!outDir.isEmpty())
      throw THtmlExportError(QStringLiteral("Cannot create file \"%1\" below the output directory").arg(page));
    target = page;  // every generator refuses a missing output folder before it writes
  }
  // Cleared first, so a run that throws leaves no stale page to preview.
  writtenPage_.clear();
  const bool ok = RunExport(type, job, target, outDir, h);
  writtenPage_ = h.WrittenPage;
  // Kept to be compared in btnPreviewClick with the path worked out from the texts then typed.
  writtenFor_ = target;
  return ok;
}

// The numbers 0 to 6 are the type index used by cboType, ilType and ExportType.
bool TfrmWzExportToHTML::ExportThumbnailGallery(const QString& p, const QString& o) { return run(0, p, o); }
bool TfrmWzExportToHTML::ExportLinkedGallery(const QString& p, const QString& o) { return run(1, p, o); }
bool TfrmWzExportToHTML::ExportConveyorBelt(const QString& p, const QString& o) { return run(2, p, o); }
bool TfrmWzExportToHTML::ExportDropIn(const QString& p, const QString& o) { return run(3, p, o); }
bool TfrmWzExportToHTML::ExportFadingThumbnails(const QString& p, const QString& o) { return run(4, p, o); }
bool TfrmWzExportToHTML::ExportPopupGallery(const QString& p, const QString& o) { return run(5, p, o); }
bool TfrmWzExportToHTML::ExportRandomTransition(const QString& p, const QString& o) { return run(6, p, o); }

void TfrmWzExportToHTML::btnGenerateClick() {
  if (busy_) return;  // a generation lets window messages run; never start a second one
  busy_ = true;
  btnGenerate->setEnabled(false);
  Button1->setEnabled(false);
  // Each Generate starts with an empty status list.
  lbStatus->clear();
  try {
    run(ExportType, feOutput->text(), deOutput->text());
    // Reached after any run that returns, successful or not, so Preview may still find no page;
    // btnPreviewClick checks for the file.
    btnPreview->setEnabled(true);
  } catch (const THtmlExportCancelled& e) {
    // A cancel reported by the export is a status line, not an error.
    lbStatus->addItem(QString::fromStdString(e.what()));
  } catch (const std::exception& e) {
    // While a close is pending the error box is skipped, since endBusy is about to close the
    // wizard.
    if (!cancel_) ShowErrorBox(QString::fromStdString(e.what()), this);
  } catch (const TGenerationCancelled&) {
  }
  // Runs after every outcome, re-enabling the buttons and performing any close asked for during
  // the run.
  endBusy();
}

void TfrmWzExportToHTML::btnPreviewClick() {
  // Worked out as run works out its target from the same texts, so it matches writtenFor_ only
  // while the page and folder are unchanged since Generate.
  QString f = OutputPagePath(feOutput->text(), projectPath(deOutput->text()));
  // The page Generate wrote for what is typed, under the name it was written.
  if (!writtenPage_.isEmpty() && f == writtenFor_) f = writtenPage_;
  // Nothing happens when no page name resolves or no file exists there yet.
  if (f.isEmpty() || !QFileInfo(f).isFile()) return;
  ShellOpen(f);
}

}  // namespace mq
