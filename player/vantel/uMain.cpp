/*
 * Builds the main window of the CD front-end player and passes events between its widgets and
 * core_, which holds the show logic. The constructor lays out a two-row tool bar, a hidden caption
 * strip and a scroll box that holds the wallpaper and the slide control. It then wires each
 * button, the slider, the slide, the video and the music events to calls on core_. The other
 * methods are what the window offers back to core_ and interpreter_, both built with a reference
 * to it: sizing and styling, placing slides, the slide timer, media, and the about, text and popup
 * windows. The destructor and closeEvent cut the callbacks so that nothing reaches core_ as it
 * goes away.
 */
#include "player/vantel/uMain.h"

#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "player/vantel/uAbout.h"
#include "player/vantel/uPopup.h"
#include "player/common/uSplash.h"
#include "player/vantel/uText.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/System.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace mq::vantel {

namespace {

// The button images of `ilPreview` (20 x 20): 0 back, 1 forward, 2 play,
// 3 pause, 4 stop, 5 about.
QIcon PreviewImage(int index) {
  // Each icon is drawn in code on a transparent 20 x 20 pixmap. Any index other than 0 to 4 gets
  // the filled circle, and only index 5 adds the white i.
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x20, 0x20, 0x60));
  QPainterPath path;
  switch (index) {
    case 0: path.addPolygon(QPolygonF({{15, 3}, {15, 17}, {4, 10}})); break;
    case 1: path.addPolygon(QPolygonF({{5, 3}, {5, 17}, {16, 10}})); break;
    case 2: path.addPolygon(QPolygonF({{6, 3}, {6, 17}, {17, 10}})); break;
    case 3:
      path.addRect(5, 4, 4, 12);
      path.addRect(11, 4, 4, 12);
      break;
    case 4: path.addRect(5, 5, 10, 10); break;
    default:
      path.addEllipse(3, 3, 14, 14);
      break;
  }
  p.drawPath(path);
  if (index == 5) {
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(3, 3, 14, 14), Qt::AlignCenter, QStringLiteral("i"));
  }
  return QIcon(pm);
}

QToolButton* ToolButton(QToolBar* bar, const char* name, int image) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QLatin1String(name));
  b->setAutoRaise(true);
  b->setFixedSize(30, 26);
  b->setIconSize(QSize(20, 20));
  b->setIcon(PreviewImage(image));
  // SetPlayImage updates this property together with the icon, so it always names the image that
  // ToolButton1 shows.
  b->setProperty("imageIndex", image);
  bar->addWidget(b);
  return b;
}

void Separator(QToolBar* bar, const char* name) {
  QAction* a = bar->addSeparator();
  a->setObjectName(QLatin1String(name));
}

void Paint(QWidget* w, const QColor& c) {
  // Without auto-fill the palette's window colour is not painted. The button colour is set as well
  // so that tool bars and their buttons match.
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, c);
  pal.setColor(QPalette::Button, c);
  w->setPalette(pal);
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent),
      core_(*this, mq::ReadSlidePicture),
      interpreter_(*this, TActionDialect::Player) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Untitled Slideshow"));
  resize(525, 381);
  Paint(this, ToQColor(color_));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);

  // The tool bar in two rows: the buttons, then after the wrapping
  // separator the speed bar.
  ToolBar1 = new QWidget(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  // The tool bar keeps this colour for good: SetColor repaints the window, the scroll box, the
  // caption, the wallpaper and the slide, but not ToolBar1.
  Paint(ToolBar1, ToQColor(0xFF7575));
  auto* rows = new QVBoxLayout(ToolBar1);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto row = [&] {
    auto* bar = new QToolBar(ToolBar1);
    bar->setMovable(false);
    bar->setIconSize(QSize(20, 20));
    Paint(bar, ToQColor(0xFF7575));
    rows->addWidget(bar);
    return bar;
  };
  QToolBar* buttons = row();
  btnBack = ToolButton(buttons, "btnBack", 0);
  btnForward = ToolButton(buttons, "btnForward", 1);
  Separator(buttons, "ToolButton2");
  ToolButton1 = ToolButton(buttons, "ToolButton1", 3);
  Separator(buttons, "ToolButton5");
  ToolButton3 = ToolButton(buttons, "ToolButton3", 5);
  Separator(buttons, "ToolButton4");
  QToolBar* speed = row();
  ShowSpeedBar = new QSlider(Qt::Horizontal, speed);
  ShowSpeedBar->setObjectName(QStringLiteral("ShowSpeed"));
  // The slider runs from 0 to 240 and starts at 5. A user move reaches core_.SpeedChange;
  // SetSpeedBar sets it without that call.
  ShowSpeedBar->setRange(0, 240);
  ShowSpeedBar->setValue(5);
  ShowSpeedBar->setSingleStep(1);
  ShowSpeedBar->setTickInterval(1);
  ShowSpeedBar->setTickPosition(QSlider::TicksBelow);
  ShowSpeedBar->setMinimumWidth(150);
  speed->addWidget(ShowSpeedBar);
  layout_->addWidget(ToolBar1);

  txtCaption = new TTextAnimator(this);
  txtCaption->setObjectName(QStringLiteral("txtCaption"));
  txtCaption->setFixedHeight(44);
  txtCaption->SetColor(ToQColor(0xFF7575));
  // The caption stays hidden and idle until SetCaption or SetCaptionText turns it on.
  txtCaption->SetActive(false);
  txtCaption->hide();
  layout_->addWidget(txtCaption);

  sbImage = new TScrollBox(this);
  sbImage->setObjectName(QStringLiteral("sbImage"));
  sbImage->SetColor(ToQColor(0xFF7575));
  layout_->addWidget(sbImage, 1);

  // The wallpaper and the slide are children of the scroll box's client area, not of the layout.
  // The raise below keeps the slide above the wallpaper.
  wall = new TMDIWallpaper(sbImage->Client());
  wall->setObjectName(QStringLiteral("wall"));
  wall->SetColor(ToQColor(0xFF7575));

  imgSlide = new TPicReveal(sbImage->Client());
  imgSlide->setObjectName(QStringLiteral("imgSlide"));
  imgSlide->setGeometry(0, 0, 100, 100);
  imgSlide->SetStep(10);
  imgSlide->SetThreadPriority(TThreadPriority::tpHigher);
  imgSlide->setCursor(Qt::ArrowCursor);
  imgSlide->raise();

  // The video area is a child of the window, outside the layout. The event filter on sbImage keeps
  // its geometry equal to the slide area's.
  mpvArea = new QWidget(this);
  mpvArea->setObjectName(QStringLiteral("mpvArea"));
  mpvArea->hide();
  sbImage->installEventFilter(this);

  tmrSlide = new QTimer(this);
  tmrSlide->setObjectName(QStringLiteral("tmrSlide"));
  mapWatch_ = new TMapWatch(this);
  // When the window is mapped, the timer starts with the interval ApplyTimer kept, so a wait set
  // during start-up begins only once the window is visible.
  mapWatch_->OnMapped = [this] {
    if (timerEnabled_ && timerMs_ > 0) tmrSlide->start(timerMs_);
  };

  MediaPlayer1 = CreateMediaPlayer();
  mpv = CreateVideoPlayer();

  connect(tmrSlide, &QTimer::timeout, this, [this] { tmrSlideTimer(); });
  connect(btnBack, &QToolButton::clicked, this, [this] { core_.Back(); });
  connect(btnForward, &QToolButton::clicked, this, [this] { core_.Forward(); });
  connect(ToolButton1, &QToolButton::clicked, this, [this] { core_.PlayPause(); });
  connect(ToolButton3, &QToolButton::clicked, this, [this] { core_.About(); });
  connect(ShowSpeedBar, &QSlider::valueChanged, this, [this](int v) { core_.SpeedChange(v); });
  imgSlide->OnProgress = [this](TCustomPicReveal& s) { core_.SlideProgress(s.Progress()); };
  imgSlide->OnComplete = [this](TCustomPicReveal&) { core_.SlideComplete(); };
  imgSlide->OnMouseDown = [this](TCustomPicReveal&, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    core_.MouseDown(x, y);
  };
  imgSlide->OnMouseMove = [this](TCustomPicReveal&, Qt::KeyboardModifiers, int x, int y) { core_.MouseMove(x, y); };
  imgSlide->OnClick = [this](TCustomPicReveal&) { core_.Click(); };
  imgSlide->OnMouseEnter = [this](TCustomPicReveal&) { core_.MouseEnter(); };
  imgSlide->OnMouseLeave = [this](TCustomPicReveal&) { core_.MouseLeave(); };
  mpv->OnNotify = [this] { core_.VideoNotify(); };
  mpv->OnClick = [this] { core_.VideoClick(); };
  MediaPlayer1->OnEnded = [this] {
    // musicEnded_ is true only while core_.MusicNotify handles this end-of-track event.
    musicEnded_ = true;
    core_.MusicNotify();
    musicEnded_ = false;
  };
  core_.SetActionRunner([this](const QString& text) { interpreter_.RunAction(text); });
  core_.SetPictureKinds([](const QString& path) { return mq::IsSlidePictureKind(path); });
}

TfrmMain::~TfrmMain() {
  // The children outlive the members; nothing of theirs may reach the logic.
  tmrSlide->stop();
  // Popups are deleted while core_ still exists. The QPointer skips any popup already destroyed.
  for (const auto& p : popups_)
    if (p) delete p.data();
  // Every slide callback is cleared before imgSlide is deleted, so nothing it does while it is
  // destroyed reaches core_.
  imgSlide->OnProgress = nullptr;
  imgSlide->OnComplete = nullptr;
  imgSlide->OnMouseDown = nullptr;
  imgSlide->OnMouseMove = nullptr;
  imgSlide->OnClick = nullptr;
  imgSlide->OnMouseEnter = nullptr;
  imgSlide->OnMouseLeave = nullptr;
  delete imgSlide;
  mpv->OnNotify = nullptr;
  mpv->OnClick = nullptr;
  MediaPlayer1->OnEnded = nullptr;
  // Cut so that a value change during the slider's teardown does not call core_.SpeedChange.
  disconnect(ShowSpeedBar, nullptr, this, nullptr);
  // The splash has no parent, so it must be deleted by hand; the pointer is null once FreeSplash
  // has run.
  delete StartSplash.data();
}

void TfrmMain::FormCreate(const QString& programDir) { core_.Start(programDir); }
void TfrmMain::FormCreateWithImgDir(const QString& imgDir) { core_.StartWithImgDir(imgDir); }

// ---- window set-up --------------------------------------------------------------

void TfrmMain::ShowSplash() {
  // Made without a parent, so it is a top-level window of its own that FreeSplash or the
  // destructor deletes.
  StartSplash = new TfrmSplash();
  StartSplash->show();
}

void TfrmMain::FreeSplash() {
  delete StartSplash.data();
  StartSplash = nullptr;
}

void TfrmMain::bucabProgress(const QString&, int percent) {
  // After FreeSplash the splash pointer is null and any further progress is ignored. The first
  // argument is not used.
  if (StartSplash) StartSplash->Progress(percent);
}

// Each side is at least one pixel: SetWindowSize(0, -5) gives 1 x 1.
void TfrmMain::SetWindowSize(int width, int height) { resize(std::max(1, width), std::max(1, height)); }

void TfrmMain::SetSpeedBar(int position) {
  // Blocking valueChanged keeps a position set by the show from coming back to core_.SpeedChange.
  const QSignalBlocker block(ShowSpeedBar);
  ShowSpeedBar->setValue(position);
}

void TfrmMain::SetStayOnTop(bool on) { setWindowFlag(Qt::WindowStaysOnTopHint, on); }

void TfrmMain::SetWindowState(TWindowState state) {
  switch (state) {
    case TWindowState::Minimized: setWindowState(Qt::WindowMinimized); break;
    case TWindowState::Maximized: setWindowState(Qt::WindowMaximized); break;
    case TWindowState::Normal: setWindowState(Qt::WindowNoState); break;
  }
}

void TfrmMain::SetTitles(const QString& application, const QString& window) {
  // The application title is the default caption of message boxes. It is kept
  // as the application name: a display name would be appended to every window
  // title on X11.
  QCoreApplication::setApplicationName(application);
  setWindowTitle(window);
}

void TfrmMain::SetToolBarVisible(bool visible) { ToolBar1->setVisible(visible); }

void TfrmMain::placeCaption(bool bottom) {
  layout_->removeWidget(txtCaption);
  // After the removal the layout holds the tool bar and the scroll box, so index 1 puts the
  // caption between them and count (2) puts it below the scroll box.
  layout_->insertWidget(bottom ? layout_->count() : 1, txtCaption);
  txtCaption->setProperty("alignBottom", bottom);
}

void TfrmMain::SetCaptionStrip(bool bottom, TCaptionStyle style, const QString& font) {
  placeCaption(bottom);
  static const TTextAnimStyle styles[] = {TTextAnimStyle::taAll, TTextAnimStyle::taWind, TTextAnimStyle::taRandom,
                                          TTextAnimStyle::taWave};
  // The table maps TCaptionStyle to the animator's styles by position, so both enums must keep the
  // same order.
  txtCaption->SetStyle(styles[int(style)]);
  QFont f = txtCaption->font();
  // An empty font name keeps the current family.
  if (!font.isEmpty()) f.setFamily(font);
  txtCaption->setFont(f);
}

void TfrmMain::SetBorder(TBorder border) {
  switch (border) {
    case TBorder::Keep:
    // Keep and Sizeable change no flags, but the property below still records the choice.
    case TBorder::Sizeable: break;
    // A single or dialog border cannot be dragged: the fixed size tells the
    // window manager so on every platform (a maximized window keeps the
    // screen's size instead).
    case TBorder::Single:
      setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
      if (!(windowState() & Qt::WindowMaximized)) setFixedSize(size());
      break;
    case TBorder::Dialog:
      setWindowFlag(Qt::Dialog, true);
      if (!(windowState() & Qt::WindowMaximized)) setFixedSize(size());
      break;
    case TBorder::None: setWindowFlag(Qt::FramelessWindowHint, true); break;
  }
  setProperty("border", int(border));
}

void TfrmMain::SetWindowFont(const QString& font) {
  if (font.isEmpty()) return;
  QFont f = this->font();
  f.setFamily(font);
  setFont(f);
}

void TfrmMain::SetColor(TColor color) {
  color_ = color;
  const QColor c = ToQColor(color);
  Paint(this, c);
  sbImage->SetColor(c);
  txtCaption->SetColor(c);
  wall->SetColor(c);
  imgSlide->SetColor(c);
}

void TfrmMain::SetFullScreen() {
  // Clears any fixed size from SetBorder so that the maximized, frameless window can take the
  // whole screen.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setWindowFlag(Qt::FramelessWindowHint, true);
  setWindowState(Qt::WindowMaximized);
}

// ---- the slide control ------------------------------------------------------------

void TfrmMain::ResetSlideLayout() {
  // Back to an auto-sized slide at the origin. PlaceSlide and FillSlide each switch auto-size off
  // again.
  imgSlide->SetAlign(TAlign::alNone);
  imgSlide->SetStretch(false);
  imgSlide->SetAutoSize(true);
  imgSlide->move(0, 0);
}

void TfrmMain::SetSlideVisible(bool visible) {
  imgSlide->setVisible(visible);
  // The picture is back: the stopped video no longer covers it.
  if (visible) mpvArea->hide();
}

void TfrmMain::StopAndClearSlide() { ClearAndRepaint(*imgSlide, true); }

QSize TfrmMain::AreaSize() const {
  // Before the window first shows (the first slide is placed during
  // start-up) its layout has not yet given the slide area its size.
  if (!isVisible()) {
    layout_->invalidate();
    layout_->activate();
  }
  return sbImage->VisibleSize();
}

void TfrmMain::PlaceSlide(int left, int top, int width, int height) {
  // Auto-size goes off first, so that the picture's own size does not replace the given geometry.
  imgSlide->SetAutoSize(false);
  imgSlide->setGeometry(left, top, width, height);
  imgSlide->update();
}

void TfrmMain::FillSlide() {
  imgSlide->SetAutoSize(false);
  imgSlide->SetAlign(TAlign::alClient);
  imgSlide->SetStretch(true);
}

void TfrmMain::SetBackdrop(const QImage& picture) {
  wall->SetPicture(picture);
  imgSlide->SetBgPicture(picture);
}

void TfrmMain::SetSlideCursor(bool hand) { imgSlide->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor); }

void TfrmMain::SetCaption(const QString& text, bool visible) {
  txtCaption->SetText(text);
  // One flag drives both the strip's visibility and its animation.
  txtCaption->setVisible(visible);
  txtCaption->SetActive(visible);
}

void TfrmMain::SetNavEnabled(bool enabled) {
  btnBack->setEnabled(enabled);
  btnForward->setEnabled(enabled);
}

void TfrmMain::SetPlayImage(int image) {
  ToolButton1->setIcon(PreviewImage(image));
  ToolButton1->setProperty("imageIndex", image);
}

void TfrmMain::ApplyTimer(bool enabled, int intervalMs) {
  timerEnabled_ = enabled;
  timerMs_ = intervalMs;
  // Before the window is on the screen the timer only keeps its interval:
  // the first slide's wait begins when the user can see it.
  if (enabled && intervalMs > 0 && mapWatch_->Mapped()) {
    tmrSlide->start(intervalMs);
  } else {
    // A timer that is off or has no interval stops. An interval of zero or less leaves the last
    // one set.
    tmrSlide->stop();
    if (intervalMs > 0) tmrSlide->setInterval(intervalMs);
  }
}

// ---- media ----------------------------------------------------------------------------

void TfrmMain::VideoStopClose() {
  mpv->Stop();
  mpv->Close();
  mpvArea->hide();
}

void TfrmMain::VideoPlay(const QString& path, bool fillArea) {
  // Any earlier video is closed first. The area is then placed over the slide area and raised
  // before Open, so the video draws there. If Open fails, the area is hidden again and the
  // player's message is thrown as PlayerError.
  mpv->Close();
  sbImage->Client()->update();
  mpvArea->setGeometry(sbImage->geometry());
  mpvArea->show();
  mpvArea->raise();
  QString error;
  if (!mpv->Open(path, mpvArea, fillArea, &error)) {
    mpvArea->hide();
    throw PlayerError(error);
  }
  mpv->Play();
}

void TfrmMain::MusicPlay(const QString& path) {
  MediaPlayer1->Close();
  QString error;
  if (!MediaPlayer1->Open(path, &error)) throw PlayerError(error);
  MediaPlayer1->Play();
}

void TfrmMain::MusicStopClose() {
  MediaPlayer1->Stop();
  MediaPlayer1->Close();
}

void TfrmMain::MusicLoad(const QString& path) {
  try {
    // Unlike MusicPlay, a track that cannot be opened is passed over in silence and the show goes
    // on.
    MusicPlay(path);
  } catch (...) {
  }
}

bool TfrmMain::PlayWave(const QString& path) {
  QString error;
  // A wave that fails is reported through skipped_ and gives false instead of throwing.
  if (PlayWaveSync(path, &error)) return true;
  skipped_.Tell(path, error);
  return false;
}

// ---- windows ------------------------------------------------------------------------------

void TfrmMain::ShowAbout(const AboutTexts& texts) {
  // A modal dialog on the stack. SetComments fits the window to the texts, and the show fits it
  // again.
  TfrmAbout about(this);
  about.setWindowTitle(texts.caption);
  about.ProductName->setText(texts.productName);
  about.Version->setText(texts.version);
  about.Copyright->setText(texts.copyright);
  about.SetComments(texts.comments);
  about.exec();
}

void TfrmMain::ReportError(const QString& text) { ShowErrorBox(text, this); }

void TfrmMain::Terminate() {
  // Runs only once. The quit is queued, so it takes place after the current event, such as
  // closeEvent, has returned.
  if (terminate_) return;
  terminate_ = true;
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

QString TfrmMain::TempFolder() const { return TempDir(); }
QString TfrmMain::ProgramFolder() const { return ProgramDir(); }

QString TfrmMain::SlidePath(int index) const {
  const auto& list = core_.SlideList();
  // An index outside the slide list gives an empty path.
  return index >= 0 && index < int(list.size()) ? list[size_t(index)].path : QString();
}

QSize TfrmMain::ScreenSize() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  // The window's own screen comes first, then the primary one, then 800 x 600 when neither is
  // known.
  return s ? s->size() : QSize(800, 600);
}

bool TfrmMain::LoadSlidePicture(const QString& path, QString* error) {
  const QImage img = mq::LoadSlidePicture(path, error);
  // A failed load returns false with whatever error the loader filled in, and the slide control is
  // left unchanged.
  if (img.isNull()) return false;
  RevealAtOnce(*imgSlide, img);
  return true;
}

void TfrmMain::SetSlidePicture(const QImage& picture) { RevealAtOnce(*imgSlide, picture); }

void TfrmMain::ClearSlide() { ClearAndRepaint(*imgSlide, false); }

void TfrmMain::ShowSlideAt(int index) {
  core_.SetSlideIndex(index);
  core_.ShowSlide();
}

void TfrmMain::SetCaptionText(const QString& text) {
  // The animation is stopped while the text changes, then started again on the new text.
  txtCaption->SetActive(false);
  txtCaption->SetText(text);
  txtCaption->SetActive(true);
}

void TfrmMain::SetCaptionAtBottom(bool bottom) { placeCaption(bottom); }

bool TfrmMain::ShowTextWindow(const QString& path, QString* error) {
  TfrmText text(this);
  // A file that cannot be loaded returns false without the window ever showing.
  if (!text.edText->LoadFromFile(path, error)) return false;
  text.exec();
  return true;
}

void TfrmMain::ShowPopup(int top, int left, int width, int height, const QString& border, const QString& path) {
  // Held in a QPointer so that a popup deleted elsewhere reads as null in popups_ and in Popups.
  QPointer<TfrmPopup> popup = new TfrmPopup(core_);
  try {
    popup->move(std::max(0, left), std::max(0, top));
    const QSize screenSize = ScreenSize();
    // The size is clamped between 1 and the screen: a width of 2000 on a 1920-wide screen gives
    // 1920, and a negative left gives 0.
    popup->resize(std::max(1, std::min(width, screenSize.width())), std::max(1, std::min(height, screenSize.height())));
    const QString b = LowerAscii(border);
    if (b == u"dialog")
      popup->setWindowFlag(Qt::Dialog, true);
    else if (b == u"normal")
      popup->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    else if (b == u"none")
      popup->setWindowFlag(Qt::FramelessWindowHint, true);
    // Any border text other than dialog, normal or none is recorded as single.
    popup->setProperty("border", b == u"dialog" || b == u"normal" || b == u"none" ? b : QStringLiteral("single"));
    if (b != u"normal") popup->setFixedSize(popup->size());  // only a sizeable border can be dragged
    popup->imgSlide->SetStyle(0);
    popup->setWindowTitle(core_.ShowOptions().Caption);
    popup->show();
    popups_ << popup;
    popup->LoadPopupPicture(path);
  } catch (...) {
    // Any failure while setting up or loading deletes the popup and is swallowed. Its entry in
    // popups_ then reads as null.
    if (popup) delete popup.data();
  }
}

QList<TfrmPopup*> TfrmMain::Popups() const {
  QList<TfrmPopup*> list;
  for (const auto& p : popups_)
    if (p) list << p.data();
  return list;
}

void TfrmMain::Exit() {
  core_.SetRunning(false);
  // Even when the close is refused, the program still ends.
  if (!close()) Terminate();
}

// ---- events -----------------------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Only the mouse callbacks are cut here; progress and completion keep reaching core_ until the
  // destructor.
  imgSlide->OnMouseDown = nullptr;
  imgSlide->OnMouseMove = nullptr;
  imgSlide->OnMouseEnter = nullptr;
  imgSlide->OnMouseLeave = nullptr;
  core_.Close();
  tmrSlide->stop();
  for (const auto& p : popups_)
    if (p) p->close();
  event->accept();
  // As the main window, its closing ends the program.
  Terminate();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Runs after the base handler so that core_ sees the new size.
  core_.Resize();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  // The video area follows the slide area as the strips above or below it
  // come and go and the window changes size.
  if (watched == sbImage && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    mpvArea->setGeometry(sbImage->geometry());
  return QWidget::eventFilter(watched, event);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Centred on the first show only; later shows keep wherever the window has been moved.
  if (screenCenter_ && !centred_) {
    centred_ = true;
    if (const QScreen* s = screen()) move(s->geometry().center() - QPoint(width() / 2, height() / 2));
  }
}

}  // namespace mq::vantel
