/*
 * Implements the Show Properties dialog, a tabbed editor for a show's options held in the working
 * folder's project ini: mostly the kO section, plus the events, HTML and background-music
 * sections. The constructor builds every page, wires the signals, then calls FormCreate, which
 * reads each key with a fallback from the option defaults into its widget. SaveShowProperties
 * writes everything back through one UpdateFile call and then copies the compile choices into
 * compile_. OK saves and closes only when the file is written, Apply saves and stays open, Cancel
 * writes nothing, and every way of closing stops the music preview player.
 */
#include "shell/dialogs/uShowProperties.h"

#include "editors/uAction.h"
#include "platform/BigIni.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Media.h"
#include "platform/Paths.h"
#include "showoptions/ShowOptions.h"
#include "shell/dialogs/DialogParts.h"
#include "shell/dialogs/uBGImage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

namespace mq {

using namespace options;

// The text before the bar is the caption and the part after it the semicolon-separated patterns,
// the same form as the other filters in this file.
QString MusicFilesFilter() { return QStringLiteral("Music Files|*.rmi;*.midi;*.mid;*.wav;*.mp3"); }

namespace {

// Name of the main options section; most keys below are read from and written to it.
const QString kO = QStringLiteral("O");

QWidget* NewPage(QTabWidget* tabs, const char* name, const char* caption) {
  auto* w = new QWidget;
  w->setObjectName(QString::fromLatin1(name));
  tabs->addTab(w, QString::fromLatin1(caption));
  return w;
}

// Adds a labelled line edit to the form, parented to the given page.
QLineEdit* NewEdit(QWidget* parent, QFormLayout* form, const char* name, const char* label) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  form->addRow(QString::fromLatin1(label), e);
  return e;
}

// The check box carries its own caption, so it takes a whole form row with no separate label.
QCheckBox* NewCheck(QWidget* parent, QFormLayout* form, const char* name, const char* caption) {
  auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
  c->setObjectName(QString::fromLatin1(name));
  form->addRow(c);
  return c;
}

// An editable combo box: a stored text that is not among the items is kept.
QComboBox* NewTextCombo(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  // NoInsert keeps typed texts out of the item list while the edit text still holds them.
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->addItems(items);
  // With no index and empty text the combo starts blank until FormCreate sets the stored value.
  c->setCurrentIndex(-1);
  c->setEditText(QString());
  return c;
}

// The full int range keeps form positions and sizes from being clamped, including negative
// positions.
QSpinBox* NewSpin(QWidget* parent, QFormLayout* form, const char* name, const char* label) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(INT_MIN, INT_MAX);
  form->addRow(QString::fromLatin1(label), s);
  return s;
}

// An exact match chooses the item; otherwise the index becomes -1 while setEditText still shows
// the text, so a value that is not an item survives and is written back by currentText.
void SetComboText(QComboBox* c, const QString& text) {
  const int i = c->findText(text, Qt::MatchExactly);
  c->setCurrentIndex(i);
  c->setEditText(text);
}

// A boolean default counts as true only when its text is exactly "1"; any other text, including
// empty, is false.
bool DefBool(const char* key) { return ShowOptionDefault(QString::fromLatin1(key)) == QLatin1String("1"); }
// A default that is not a number converts to 0.
int DefInt(const char* key) { return ShowOptionDefault(QString::fromLatin1(key)).toInt(); }
QString DefText(const char* key) { return ShowOptionDefault(QString::fromLatin1(key)); }

// Defaults for the HTML section come from HtmlOptionKeys rather than ShowOptionDefault; a key not
// in that table falls back to an empty string.
QString HtmlDefault(const char* key) {
  for (const OptionKey& k : HtmlOptionKeys())
    if (qstrcmp(k.key, key) == 0) return QString::fromLatin1(k.authoringDefault);
  return QString();
}

}  // namespace

TfrmShowProperties::TfrmShowProperties(const QString& workingDir, const TCompileSettings& compile, QWidget* owner,
                                       const QString& programDir)
    : QDialog(owner), workingDir_(workingDir), programDir_(programDir), compile_(compile) {
  setObjectName(QStringLiteral("frmShowProperties"));
  setWindowTitle(QStringLiteral("Show Properties"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The path is fixed at construction, so loading and saving use the same file even if the working
  // folder changes later.
  iniPath_ = options::ProjectIniIn(workingDir);

  pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("PageControl1"));

  // "&Show"
  {
    QWidget* p = NewPage(pages, "tsShow", "&Show");
    auto* f = new QFormLayout(p);
    txtCaption = NewEdit(p, f, "txtCaption", "Caption Bar Text");
    txtBookTitle = NewEdit(p, f, "txtBookTitle", "Show Title");
    txtBookAuthor = NewEdit(p, f, "txtBookAuthor", "Show Author");
    txtCopyrightOwner = NewEdit(p, f, "txtCopyrightOwner", "Copyright Owner");
    txtOwnerWebSite = NewEdit(p, f, "txtOwnerWebSite", "Owner Web Site");
    chkAutoRun = NewCheck(p, f, "chkAutoRun", "Automatic slide show");
  }
  // "&Multimedia"
  {
    QWidget* p = NewPage(pages, "tsMultimedia", "&Multimedia");
    auto* f = new QFormLayout(p);
    Label31 = new TLinkLabel(QStringLiteral("BG &Image"), p, true);
    Label31->setObjectName(QStringLiteral("Label31"));
    feBGImage = new TFileEdit(TFileEdit::Mode::File,
                              QStringLiteral("Supported Formats|*.bmp;*.jpg;*.jpeg;*.tga;*.png;*.gif;*.pcx;*.dib"), p);
    feBGImage->setObjectName(QStringLiteral("feBGImage"));
    Label31->setBuddy(feBGImage);
    f->addRow(Label31, feBGImage);
    cboCaptionStyle = NewTextCombo(p, "cboCaptionStyle", {"csAll", "csWave", "csRandom", "csWind"});
    f->addRow(QStringLiteral("Caption Style"), cboCaptionStyle);
    cboCaptionPosition = NewTextCombo(p, "cboCaptionPosition", {"cpTop", "cpBottom"});
    f->addRow(QStringLiteral("Caption Position"), cboCaptionPosition);
    chkCaptionsVisible = NewCheck(p, f, "chkCaptionsVisible", "Captions Visible");
    tbShowSpeed = new QSlider(Qt::Horizontal, p);
    tbShowSpeed->setObjectName(QStringLiteral("tbShowSpeed"));
    // Range 1 to 240 for the show speed; a stored value outside it is clamped by the slider when
    // FormCreate sets it.
    tbShowSpeed->setRange(1, 240);
    tbShowSpeed->setPageStep(10);
    lblSpeed = new QLabel(QStringLiteral("Show &Speed"), p);
    lblSpeed->setObjectName(QStringLiteral("lblSpeed"));
    lblSpeed->setBuddy(tbShowSpeed);
    f->addRow(lblSpeed, tbShowSpeed);
    // Only an item can be chosen: the stored number is the item index.
    cboTransition = new QComboBox(p);
    cboTransition->setObjectName(QStringLiteral("cboTransition"));
    // Being non-editable, this combo only yields item indexes, which is what the Transition key
    // stores.
    cboTransition->addItems(TransitionLabels());
    f->addRow(QStringLiteral("Image Transition"), cboTransition);
    tbTransitionSpeed = new QSlider(Qt::Horizontal, p);
    tbTransitionSpeed->setObjectName(QStringLiteral("tbTransitionSpeed"));
    // Transition speed is limited to 1..15; stored values outside are clamped on load and written
    // back clamped.
    tbTransitionSpeed->setRange(1, 15);
    f->addRow(QStringLiteral("Transition Sp&eed"), tbTransitionSpeed);
  }
  // "&BG Music"
  {
    QWidget* p = NewPage(pages, "tsBGMusic", "&BG Music");
    auto* v = new QVBoxLayout(p);
    rdoBGMusic = new QGroupBox(QStringLiteral("Play &Order"), p);
    rdoBGMusic->setObjectName(QStringLiteral("rdoBGMusic"));
    rbPlayInOrder = new QRadioButton(QStringLiteral("Play is specified order"), rdoBGMusic);
    rbRandomOrder = new QRadioButton(QStringLiteral("Randomize play order"), rdoBGMusic);
    auto* rl = new QVBoxLayout(rdoBGMusic);
    rl->addWidget(rbPlayInOrder);
    rl->addWidget(rbRandomOrder);
    lvBGMusic = new QTreeWidget(p);
    lvBGMusic->setObjectName(QStringLiteral("lvBGMusic"));
    lvBGMusic->setHeaderLabels({QStringLiteral("Filename")});
    lvBGMusic->setRootIsDecorated(false);
    // Extended selection lets Delete Files remove several entries at once.
    lvBGMusic->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvBGMusic->header()->setSectionsClickable(true);
    btnAdd = new QToolButton(p);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setText(QStringLiteral("&Add Files"));
    btnDelete = new QToolButton(p);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setText(QStringLiteral("&Delete Files"));
    auto* tools = new QHBoxLayout;
    tools->addWidget(btnAdd);
    tools->addWidget(btnDelete);
    tools->addStretch(1);
    v->addWidget(rdoBGMusic);
    v->addLayout(tools);
    v->addWidget(lvBGMusic, 1);
    // Each header click flips the sort direction and re-sorts, so the saved music order becomes
    // the sorted order.
    connect(lvBGMusic->header(), &QHeaderView::sectionClicked, this, [this](int) {
      musicOrder_ = musicOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
      lvBGMusic->sortItems(0, musicOrder_);
    });
  }
  // "&Visual"
  {
    QWidget* p = NewPage(pages, "tsVisual", "&Visual");
    auto* f = new QFormLayout(p);
    seFormTop = NewSpin(p, f, "seFormTop", "Form Top");
    seFormLeft = NewSpin(p, f, "seFormLeft", "Form Left");
    seFormHeight = NewSpin(p, f, "seFormHeight", "Form Height");
    seFormWidth = NewSpin(p, f, "seFormWidth", "Form Width");
    Label9 = new TLinkLabel(QStringLiteral("BG Color"), p, true);
    Label9->setObjectName(QStringLiteral("Label9"));
    cboColor = NewTextCombo(p, "cboColor", ColorNames());
    f->addRow(Label9, cboColor);
    // Every installed family is offered; a stored name that is not installed is kept as it stands.
    cboFont = NewTextCombo(p, "cboFont", QFontDatabase::families());
    f->addRow(QStringLiteral("Font"), cboFont);
    cboFormStyle = NewTextCombo(p, "cboFormStyle", {"Single", "Dialog", "None", "Normal", "Small Caption"});
    f->addRow(QStringLiteral("Form Style"), cboFormStyle);
    cboWindowState = NewTextCombo(p, "cboWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
    f->addRow(QStringLiteral("Window State"), cboWindowState);
    chkFullScreen = NewCheck(p, f, "chkFullScreen", "Full Screen Display");
    chkCenterInWindow = NewCheck(p, f, "chkCenterInWindow", "Center Images In Window");
    chkStretchToWindowSize = NewCheck(p, f, "chkStretchToWindowSize", "Stretch Images To Window Size");
    chkHideTools = NewCheck(p, f, "chkHideTools", "&Toolbar Visible");
    chkCenterForm = NewCheck(p, f, "chkCenterForm", "&Center Form In Window");
    chkStayOnTop = NewCheck(p, f, "chkStayOnTop", "&Stay On Top");
  }
  // "&Basic HTML Show": kept, never shown.
  {
    QWidget* p = NewPage(pages, "tsHTML", "&Basic HTML Show");
    auto* f = new QFormLayout(p);
    deDestination = new TFileEdit(TFileEdit::Mode::Folder, QString(), p);
    deDestination->setObjectName(QStringLiteral("deDestination"));
    f->addRow(QStringLiteral("Destination"), deDestination);
    chkCopyFiles = NewCheck(p, f, "chkCopyFiles", "Copy Files");
    cboBGColor = NewTextCombo(p, "cboBGColor", ColorNames());
    f->addRow(QStringLiteral("BG Color"), cboBGColor);
    cboForeColor = NewTextCombo(p, "cboForeColor", ColorNames());
    f->addRow(QStringLiteral("Fore Color"), cboForeColor);
    txtHeading = NewEdit(p, f, "txtHeading", "Heading");
    Label18 = new TLinkLabel(QStringLiteral("BGImage"), p, true);
    Label18->setObjectName(QStringLiteral("Label18"));
    cboBGImage2 = new TFileEdit(TFileEdit::Mode::File, QStringLiteral("BG Image Files|*.bmp;*.jpg;*.gif;*.png"), p);
    cboBGImage2->setObjectName(QStringLiteral("cboBGImage2"));
    f->addRow(Label18, cboBGImage2);
    // Hidden and disabled: Ctrl+Tab, which skips only disabled pages, passes over it too.
    pages->setTabVisible(pages->indexOf(p), false);
    pages->setTabEnabled(pages->indexOf(p), false);
  }
  // "&Compiler"
  {
    QWidget* p = NewPage(pages, "tsCompiler", "&Compiler");
    auto* f = new QFormLayout(p);
    cboCompressionLevel = new QComboBox(p);
    cboCompressionLevel->setObjectName(QStringLiteral("cboCompressionLevel"));
    cboCompressionLevel->addItems({"Default", "Fastest", "Maximum", "None"});
    f->addRow(QStringLiteral("Compress To"), cboCompressionLevel);
    rdoCompileAs = new QGroupBox(QStringLiteral("&Compile As"), p);
    rdoCompileAs->setObjectName(QStringLiteral("rdoCompileAs"));
    // The group is owned by the dialog, not the page; the ids 0, 1 and 2 follow the loop order and
    // are what CompileAsIndex and the save code compare against.
    compileAsGroup = new QButtonGroup(this);
    auto* cl = new QVBoxLayout(rdoCompileAs);
    int id = 0;
    for (const char* c : {"Stand Alone File", "CD Front End", "Screen Saver"}) {
      auto* rb = new QRadioButton(QString::fromLatin1(c), rdoCompileAs);
      compileAsGroup->addButton(rb, id++);
      cl->addWidget(rb);
    }
    f->addRow(rdoCompileAs);
    chkOptimize = NewCheck(p, f, "chkOptimize", "&Exclude Subsidiary Files");
    auto* cd = new QGroupBox(QStringLiteral("CD &Frontend Options"), p);
    cd->setObjectName(QStringLiteral("GroupBox1"));
    auto* cf = new QFormLayout(cd);
    txtVantelName = NewEdit(cd, cf, "txtVantelName", "Name");
    deVantelOutDir = new TFileEdit(TFileEdit::Mode::Folder, QString(), cd);
    deVantelOutDir->setObjectName(QStringLiteral("deVantelOutDir"));
    cf->addRow(QStringLiteral("&Output Directory"), deVantelOutDir);
    chkCreateAutoRunFile = NewCheck(cd, cf, "chkCreateAutoRunFile", "Create A&utorun File");
    f->addRow(cd);
  }
  // "&Global Events"
  {
    QWidget* p = NewPage(pages, "tsEvents", "&Global Events");
    auto* f = new QFormLayout(p);
    // One action field is made per event key; each field's button hands that field to
    // cboOnBackButtonClick, so all events share one handler.
    for (const QString& key : ShowEventKeys()) {
      auto* e = new TEditButton(p);
      e->setObjectName(QStringLiteral("cbo") + key);
      f->addRow(key, e);
      eventEdits << e;
      connect(e, &TEditButton::buttonClicked, this, [this, e] { cboOnBackButtonClick(e); });
    }
    // The named members are taken from positions 0 to 8 of eventEdits, so ShowEventKeys must yield
    // at least nine keys.
    cboOnBack = eventEdits[0];
    cboOnForward = eventEdits[1];
    cboOnPlay = eventEdits[2];
    cboOnStop = eventEdits[3];
    cboOnAbout = eventEdits[4];
    cboOnSpeedChange = eventEdits[5];
    cboOnLoadShow = eventEdits[6];
    cboOnExitShow = eventEdits[7];
    cboOnTimer = eventEdits[8];
  }

  // MakeButtonRow stores the new buttons through the given pointers, so Button1 to Button3 and
  // btnHelp are only valid after this call.
  QHBoxLayout* buttons = MakeButtonRow(
      this, btnHelp, {{&Button1, QStringLiteral("&OK")}, {&Button2, QStringLiteral("&Cancel")}, {&Button3, QStringLiteral("&Apply")}},
      true);
  auto* top = new QVBoxLayout(this);
  top->addWidget(pages, 1);
  top->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, &TfrmShowProperties::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TfrmShowProperties::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TfrmShowProperties::Button3Click);
  connect(btnHelp, &QPushButton::clicked, this, &TfrmShowProperties::btnHelpClick);
  connect(Label9, &TLinkLabel::clicked, this, &TfrmShowProperties::Label9Click);
  connect(Label31, &TLinkLabel::clicked, this, &TfrmShowProperties::Label31Click);
  connect(Label18, &TLinkLabel::clicked, this, &TfrmShowProperties::Label18Click);
  connect(btnAdd, &QToolButton::clicked, this, &TfrmShowProperties::btnAddClick);
  connect(btnDelete, &QToolButton::clicked, this, &TfrmShowProperties::btnDeleteClick);
  connect(lvBGMusic, &QTreeWidget::itemDoubleClicked, this, [this] { lvBGMusicDblClick(); });
  // Choosing an item copies its text into the edit field; cboFont and the non-editable combos are
  // not in this list.
  for (QComboBox* c : {cboCaptionStyle, cboCaptionPosition, cboColor, cboFormStyle, cboWindowState, cboBGColor,
                       cboForeColor})
    connect(c, &QComboBox::activated, c, [c](int i) {
      if (i >= 0) c->setEditText(c->itemText(i));
    });

  // FormCreate runs after every widget exists and every pointer above is set, because it fills
  // them all.
  FormCreate();
  // The label reads "Show &Speed" until the slider first moves.
  connect(tbShowSpeed, &QSlider::valueChanged, this, &TfrmShowProperties::tbShowSpeedChange);
  resize(520, 460);
}

TfrmShowProperties::~TfrmShowProperties() = default;

// Each value is read with its default as the fallback, so a new or partial project ini still fills
// every widget.
void TfrmShowProperties::FormCreate() {
  TBigIniFile ini(iniPath_);
  // 1. The music list.
  lvBGMusic->clear();
  // The music list is rebuilt from the numbered entries of the music section in stored order.
  for (const QString& f : ini.ReadNumberedList(kBGMusic)) new QTreeWidgetItem(lvBGMusic, QStringList{f});
  // 2.
  (ini.ReadBool(kO, "RandomPlay", DefBool("RandomPlay")) ? rbRandomOrder : rbPlayInOrder)->setChecked(true);
  // 3.
  const QStringList& keys = ShowEventKeys();
  // Event fields have no defaults: a missing key leaves the field empty.
  for (int i = 0; i < keys.size(); ++i) eventEdits[i]->setText(ini.ReadString(kEvents, keys[i], QString()));
  // 4.
  feBGImage->setText(ini.ReadString(kO, "Background", DefText("Background")));
  chkStayOnTop->setChecked(ini.ReadBool(kO, "AlwaysOnTop", DefBool("AlwaysOnTop")));
  // 5. Straight into the main window's flags, even when the dialog is cancelled.
  compile_.CompileAsScreenSaver = ini.ReadBool(kO, "CompileSS", DefBool("CompileSS"));
  compile_.CompileAsCDFrontEnd = ini.ReadBool(kO, "CompileVantel", DefBool("CompileVantel"));
  // 6.
  tbTransitionSpeed->setValue(ini.ReadInteger(kO, "TransitionSpeed", DefInt("TransitionSpeed")));
  // 7.
  int as = 0;
  // The radio choice follows the compile flags: screen saver wins over CD front end, and neither
  // gives 0 (stand alone). Example: both flags true checks button 2.
  if (compile_.CompileAsScreenSaver) as = 2;
  else if (compile_.CompileAsCDFrontEnd) as = 1;
  else if (compile_.CompileAsFlash) as = compileAsGroup->buttons().size() - 1;
  compileAsGroup->button(as)->setChecked(true);
  // 8.
  deVantelOutDir->setText(ini.ReadString(kO, "VantelOutDir", DefText("VantelOutDir")));
  txtVantelName->setText(ini.ReadString(kO, "VantelName", DefText("VantelName")));
  chkCreateAutoRunFile->setChecked(ini.ReadBool(kO, "CreateAutorun", DefBool("CreateAutorun")));
  chkOptimize->setChecked(ini.ReadBool(kO, "Optimize", DefBool("Optimize")));
  txtCaption->setText(ini.ReadString(kO, "Caption", DefText("Caption")));
  txtBookTitle->setText(ini.ReadString(kO, "BookTitle", DefText("BookTitle")));
  txtBookAuthor->setText(ini.ReadString(kO, "BookAuthor", DefText("BookAuthor")));
  txtCopyrightOwner->setText(ini.ReadString(kO, "CopyrightOwner", DefText("CopyrightOwner")));
  txtOwnerWebSite->setText(ini.ReadString(kO, "OwnerWebSite", DefText("OwnerWebSite")));
  tbShowSpeed->setValue(ini.ReadInteger(kO, "ShowSpeed", DefInt("ShowSpeed")));
  seFormWidth->setValue(ini.ReadInteger(kO, "FormWidth", DefInt("FormWidth")));
  seFormHeight->setValue(ini.ReadInteger(kO, "FormHeight", DefInt("FormHeight")));
  seFormTop->setValue(ini.ReadInteger(kO, "FormTop", DefInt("FormTop")));
  seFormLeft->setValue(ini.ReadInteger(kO, "FormLeft", DefInt("FormLeft")));
  // 9. An index outside the list leaves no item chosen.
  const int comp = ini.ReadInteger(kO, "Compression", DefInt("Compression"));
  // Example: a stored 2 chooses "Maximum", while 7 or -1 chooses nothing.
  cboCompressionLevel->setCurrentIndex(comp >= 0 && comp < cboCompressionLevel->count() ? comp : -1);
  // 10.
  chkStretchToWindowSize->setChecked(ini.ReadBool(kO, "StretchToWindowSize", DefBool("StretchToWindowSize")));
  chkCenterInWindow->setChecked(ini.ReadBool(kO, "CenterInWindow", DefBool("CenterInWindow")));
  // 11.
  const int tr = ini.ReadInteger(kO, "Transition", DefInt("Transition"));
  // Same rule as compression: the stored number is used as an item index only when it lies inside
  // the list.
  cboTransition->setCurrentIndex(tr >= 0 && tr < cboTransition->count() ? tr : -1);
  // 12. Texts are shown unchanged, whether or not they are items.
  SetComboText(cboCaptionPosition, ini.ReadString(kO, "CaptionPosition", DefText("CaptionPosition")));
  SetComboText(cboCaptionStyle, ini.ReadString(kO, "CaptionStyle", DefText("CaptionStyle")));
  chkCaptionsVisible->setChecked(ini.ReadBool(kO, "CaptionsVisible", DefBool("CaptionsVisible")));
  SetComboText(cboWindowState, ini.ReadString(kO, "WindowState", DefText("WindowState")));
  SetComboText(cboColor, ini.ReadString(kO, "BGColor", DefText("BGColor")));
  SetComboText(cboFont, ini.ReadString(kO, "Font", DefText("Font")));
  SetComboText(cboFormStyle, ini.ReadString(kO, "FormStyle", DefText("FormStyle")));
  chkFullScreen->setChecked(ini.ReadBool(kO, "FullScreen", DefBool("FullScreen")));
  chkHideTools->setChecked(ini.ReadBool(kO, "HideTools", DefBool("HideTools")));
  chkCenterForm->setChecked(ini.ReadBool(kO, "ScreenCenter", DefBool("ScreenCenter")));
  // 13.
  deDestination->setText(ini.ReadString(kHtml, "Destination", HtmlDefault("Destination")));
  chkCopyFiles->setChecked(ini.ReadBool(kHtml, "CopyFiles", HtmlDefault("CopyFiles") == QLatin1String("1")));
  SetComboText(cboBGColor, ini.ReadString(kHtml, "BGColor", HtmlDefault("BGColor")));
  SetComboText(cboForeColor, ini.ReadString(kHtml, "ForeColor", HtmlDefault("ForeColor")));
  txtHeading->setText(ini.ReadString(kHtml, "Heading", HtmlDefault("Heading")));
  cboBGImage2->setText(ini.ReadString(kHtml, "BGImage", HtmlDefault("BGImage")));
  // 14.
  chkAutoRun->setChecked(ini.ReadBool(kO, "AutoRun", DefBool("AutoRun")));
}

// Returns the id of the checked radio, or -1 when none is checked.
int TfrmShowProperties::CompileAsIndex() const { return compileAsGroup->checkedId(); }

// Collects the first column of every music row in the list's current order.
QStringList TfrmShowProperties::MusicFiles() const {
  QStringList l;
  for (int i = 0; i < lvBGMusic->topLevelItemCount(); ++i) l << lvBGMusic->topLevelItem(i)->text(0);
  return l;
}

bool TfrmShowProperties::SaveShowProperties() {
  TBigIniFile ini(iniPath_);
  const QStringList& keys = ShowEventKeys();
  // Each event key is written from the field at the same position, so keys and eventEdits must
  // stay in step.
  for (int i = 0; i < keys.size(); ++i) ini.WriteString(kEvents, keys[i], eventEdits[i]->text());

  ini.WriteString(kO, "Caption", txtCaption->text());
  ini.WriteString(kO, "WindowState", cboWindowState->currentText());
  ini.WriteString(kO, "BookTitle", txtBookTitle->text());
  ini.WriteString(kO, "BookAuthor", txtBookAuthor->text());
  ini.WriteString(kO, "CopyrightOwner", txtCopyrightOwner->text());
  ini.WriteString(kO, "OwnerWebSite", txtOwnerWebSite->text());
  ini.WriteString(kO, "VantelOutDir", deVantelOutDir->text());
  ini.WriteString(kO, "VantelName", txtVantelName->text());
  ini.WriteBool(kO, "CreateAutorun", chkCreateAutoRunFile->isChecked());

  ini.WriteInteger(kO, "ShowSpeed", tbShowSpeed->value());
  ini.WriteInteger(kO, "FormWidth", seFormWidth->value());
  ini.WriteInteger(kO, "FormHeight", seFormHeight->value());
  ini.WriteInteger(kO, "FormTop", seFormTop->value());
  ini.WriteInteger(kO, "TransitionSpeed", tbTransitionSpeed->value());
  ini.WriteInteger(kO, "FormLeft", seFormLeft->value());
  ini.WriteString(kO, "Background", feBGImage->text());

  ini.WriteBool(kO, "StretchToWindowSize", chkStretchToWindowSize->isChecked());
  ini.WriteBool(kO, "ScreenCenter", chkCenterForm->isChecked());
  ini.WriteBool(kO, "AlwaysOnTop", chkStayOnTop->isChecked());
  ini.WriteBool(kO, "CenterInWindow", chkCenterInWindow->isChecked());
  ini.WriteBool(kO, "AutoRun", chkAutoRun->isChecked());

  // A stored number outside the list leaves no item chosen; until the user
  // chooses one, the stored value stays as it is.
  if (cboTransition->currentIndex() >= 0) ini.WriteInteger(kO, "Transition", cboTransition->currentIndex());

  ini.WriteString(kO, "CaptionStyle", cboCaptionStyle->currentText());
  ini.WriteString(kO, "CaptionPosition", cboCaptionPosition->currentText());
  ini.WriteBool(kO, "CaptionsVisible", chkCaptionsVisible->isChecked());
  // Unlike Transition, compression is always written, so -1 is stored when no level is chosen.
  ini.WriteInteger(kO, "Compression", cboCompressionLevel->currentIndex());
  ini.WriteString(kO, "BGColor", cboColor->currentText());
  ini.WriteString(kO, "Font", cboFont->currentText());
  ini.WriteString(kO, "FormStyle", cboFormStyle->currentText());
  ini.WriteBool(kO, "FullScreen", chkFullScreen->isChecked());
  ini.WriteBool(kO, "HideTools", chkHideTools->isChecked());

  // Exactly one CompileSS, CompileVantel or CompileSA key is true for ids 0 to 2, and all are
  // false when no button is checked.
  const int as = CompileAsIndex();
  ini.WriteBool(kO, "CompileSS", as == 2);
  ini.WriteBool(kO, "CompileFlash", as == 3);
  ini.WriteBool(kO, "CompileVantel", as == 1);
  ini.WriteBool(kO, "CompileSA", as == 0);
  ini.WriteBool(kO, "Optimize", chkOptimize->isChecked());

  ini.WriteString(kHtml, "Destination", deDestination->text());
  ini.WriteBool(kHtml, "CopyFiles", chkCopyFiles->isChecked());
  ini.WriteString(kHtml, "BGColor", cboBGColor->currentText());
  ini.WriteString(kHtml, "ForeColor", cboForeColor->currentText());
  ini.WriteString(kHtml, "Heading", txtHeading->text());
  ini.WriteString(kHtml, "BGImage", cboBGImage2->text());

  ini.WriteBool(kO, "RandomPlay", rbRandomOrder->isChecked());
  // The section is erased before rewriting, so entries beyond the new list's length do not remain.
  ini.EraseSection(kBGMusic);
  ini.WriteNumberedList(kBGMusic, MusicFiles());

  QString error;
  const bool ok = ini.UpdateFile(&error);
  // The error is shown but the compile settings below are still updated; the return value tells
  // the caller whether the file was written.
  if (!ok) ShowErrorBox(QStringLiteral("Cannot write \"%1\": %2").arg(iniPath_, error), this);

  const int comp = cboCompressionLevel->currentIndex();
  // No chosen level maps to choice 2 in the compile settings.
  compile_.CompressionChoice = comp < 0 ? 2 : comp;
  compile_.OptimizeFiles = chkOptimize->isChecked();
  compile_.CompileAsCDFrontEnd = as == 1;
  compile_.CompileAsScreenSaver = as == 2;
  compile_.CompileAsFlash = as == 3;
  return ok;
}

void TfrmShowProperties::Button1Click() {
  bool saved = false;
  // saved is set only when SaveShowProperties returns, so a failed write or an exception leaves
  // the dialog open.
  Guarded(this, [this, &saved] { saved = SaveShowProperties(); });
  if (saved) accept();  // a file that could not be written keeps the dialog open
}

void TfrmShowProperties::Button2Click() { reject(); }

void TfrmShowProperties::Button3Click() {
  // Apply ignores the result; a write error has already been shown inside SaveShowProperties.
  Guarded(this, [this] { SaveShowProperties(); });
}

// Every close goes through done, so accept, reject and the window's close button all stop and
// close a running preview. Player errors are swallowed so the dialog still closes.
void TfrmShowProperties::done(int r) {
  if (player_) {
    try {
      player_->Stop();
      player_->Close();
    } catch (...) {
    }
  }
  QDialog::done(r);
}

void TfrmShowProperties::btnHelpClick() { Guarded(this, [this] { ShowDialogHelp(this); }); }

void TfrmShowProperties::tbShowSpeedChange() {
  // The label shows the slider value, e.g. 30 gives "Show Speed (30 seconds".
  lblSpeed->setText(QStringLiteral("Show Speed (") + QString::number(tbShowSpeed->value()) + QStringLiteral(" seconds"));
}

void TfrmShowProperties::Label9Click() {
  // A colour text that ColorFromText cannot read opens the picker on black.
  QColor c = ToQColor(ColorFromText(cboColor->currentText()).value_or(clBlack));
  if (!Dialogs().PickColor(this, c)) return;
  // The picked colour is written as its text form; a cancelled picker leaves the combo unchanged.
  cboColor->setEditText(ColorToText(FromQColor(c)));
}

void TfrmShowProperties::Label31Click() {
  Guarded(this, [this] {
    // A cancelled picker returns no value and the field is kept.
    if (const auto p = PickBackground(this, programDir_)) feBGImage->setText(*p);
  });
}

void TfrmShowProperties::Label18Click() {
  Guarded(this, [this] {
    if (const auto p = PickBackground(this, programDir_)) cboBGImage2->setText(*p);
  });
}

void TfrmShowProperties::cboOnBackButtonClick(TEditButton* edit) {
  Guarded(this, [this, edit] {
    // The action editor opens without the field's current text, and its result replaces the whole
    // field.
    if (const auto a = EditAction(this)) edit->setText(*a);
  });
}

void TfrmShowProperties::btnAddClick() {
  // Chosen files are appended to the end of the list; duplicates are not checked.
  const QStringList files = Dialogs().OpenFiles(this, QString(), QString(), MusicFilesFilter(), true);
  for (const QString& f : files) new QTreeWidgetItem(lvBGMusic, QStringList{f});
}

// Deleting the items also removes them from the list; with no selection nothing changes.
void TfrmShowProperties::btnDeleteClick() { qDeleteAll(lvBGMusic->selectedItems()); }

void TfrmShowProperties::lvBGMusicDblClick() {
  QTreeWidgetItem* item = lvBGMusic->currentItem();
  if (!item) return;
  try {  // a preview that fails is ignored
    // The player is created on the first preview and reused; Close before Open stops any track
    // that is still playing.
    if (!player_) player_ = CreateMediaPlayer();
    player_->Close();
    if (player_->Open(item->text(0))) player_->Play();
  } catch (...) {
  }
}

}  // namespace mq
