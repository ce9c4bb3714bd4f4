#include "saver/uMain.h"

#include "archive/backup.h"
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "platform/Dialogs.h"
#include "platform/ElfImage.h"
#include "platform/FileOps.h"
#include "platform/Media.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/Temporaries.h"
#include "platform/TextAnim.h"
#include "platform/VideoPlayback.h"
#include "platform/Wallpaper.h"
#include "player/common/NothingToPlay.h"
#include "archive/RestoreReport.h"
#include "player/common/ShowStyles.h"
#include "showoptions/ShowOptions.h"
#include "player/common/uSplash.h"
#include "transitions/PicReveal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace mq::saver {

// Message boxes and folder dialogs that actions open while the show runs:
// parented to the show window, with the pointer visible, and the pointer
// movements they cause do not end the show.
class SaverDialogs : public IDialogs {
 public:
  SaverDialogs(IDialogs& inner, std::function<void(bool)> up) : inner_(inner), up_(std::move(up)) {}
  MsgResult Message(QWidget* p, const QString& t, const QString& x, MsgType ty, unsigned b) override {
    Up u(this);
    return inner_.Message(p, t, x, ty, b);
  }
  bool InputQuery(QWidget* p, const QString& c, const QString& pr, QString& v) override {
    Up u(this);
    return inner_.InputQuery(p, c, pr, v);
  }
  QString BrowseFolder(QWidget* p, const QString& c, const QString& s) override {
    Up u(this);
    return inner_.BrowseFolder(p, c, s);
  }
  QStringList OpenFiles(QWidget* p, const QString& c, const QString& d, const QString& f, bool m,
                        const QString& x) override {
    Up u(this);
    return inner_.OpenFiles(p, c, d, f, m, x);
  }
  QString SaveFile(QWidget* p, const QString& c, const QString& d, const QString& f, const QString& x) override {
    Up u(this);
    return inner_.SaveFile(p, c, d, f, x);
  }
  bool PickColor(QWidget* p, QColor& c) override {
    Up u(this);
    return inner_.PickColor(p, c);
  }
  void Beep() override { inner_.Beep(); }
  IDialogs& inner() { return inner_; }

 private:
  struct Up {
    SaverDialogs* d;
    explicit Up(SaverDialogs* s) : d(s) { d->up_(true); }
    ~Up() { d->up_(false); }
  };
  IDialogs& inner_;
  std::function<void(bool)> up_;
};

TfrmMain::TfrmMain(const QString& programFile, QWidget* parent)
    : QWidget(parent),
      programFile_(programFile),
      core_(*this, ReadSlidePicture,
            player::TLoopRules::Saver([this](const TBigIniFile& ini) { return readOptions(ini); })),
      actions_(*this, core_.Rules().dialect) {
  setObjectName("frmMain");
  setWindowTitle("Untitled Slideshow");
  // A normal top-level window: the window manager gives it the keyboard, and
  // its closing is the last window closing.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  txtCaption = new TTextAnimator(this);
  txtCaption->setObjectName("txtCaption");
  txtCaption->setFixedHeight(44);
  txtCaption->hide();
  sbImage = new QWidget(this);
  sbImage->setObjectName("sbImage");
  sbImage->setMouseTracking(true);
  layout->addWidget(txtCaption);
  layout->addWidget(sbImage, 1);
  wall = new TMDIWallpaper(sbImage);
  wall->setObjectName("wall");
  imgSlide = new TPicReveal(sbImage);
  imgSlide->setObjectName("imgSlide");
  imgSlide->setCursor(Qt::PointingHandCursor);
  imgSlide->SetThreadPriority(TThreadPriority::tpHigher);
  imgSlide->OnProgress = [this](TCustomPicReveal& r) { core_.SlideProgress(r.Progress()); };
  imgSlide->OnComplete = [this](TCustomPicReveal&) {
    if (!ending_) core_.SlideComplete();
  };
  imgSlide->OnClick = [this](TCustomPicReveal&) { endShow(); };
  imgSlide->OnDblClick = [this](TCustomPicReveal&) { endShow(); };

  tmrSlide.setObjectName("tmrSlide");
  mapWatch_ = new TMapWatch(this);
  mapWatch_->OnMapped = [this] {
    if (timerEnabled_ && timerMs_ > 0 && !ending_) tmrSlide.start(timerMs_);
  };
  connect(&tmrSlide, &QTimer::timeout, this, [this] { tmrSlideTimer(); });
  core_.SetActionRunner([this](const QString& text) { actions_.RunActionReported(text); });
  core_.SetPictureKinds([](const QString& path) { return IsSlidePictureKind(path); });
}

TfrmMain::~TfrmMain() {
  tmrSlide.stop();
  imgSlide->OnProgress = nullptr;
  imgSlide->OnComplete = nullptr;
  imgSlide->OnClick = nullptr;
  imgSlide->OnDblClick = nullptr;
  if (video_) {
    video_->OnNotify = nullptr;
    video_->OnClick = nullptr;
  }
  if (music_) music_->OnEnded = nullptr;
  if (!ending_) cleanUpFiles();
  if (cursorHidden_) {
    QApplication::restoreOverrideCursor();
    cursorHidden_ = false;
  }
  if (dialogs_ && &Dialogs() == dialogs_.get()) {
    SetDialogs(&dialogs_->inner());
    dialogs_.reset();
  }
  qApp->removeEventFilter(this);
}

player::TOptionsRec TfrmMain::readOptions(const TBigIniFile& ini) {
  settings_ = ReadSaverShowSettings(ini, LoadSaverOptions(programFile_));
  player::TOptionsRec o;
  o.Caption = settings_.Caption;
  o.BookTitle = settings_.BookTitle;
  o.Font = settings_.Font;
  o.CaptionStyle = settings_.CaptionStyle;
  o.CaptionPosition = settings_.CaptionPosition;
  o.CaptionsVisible = settings_.CaptionsVisible;
  o.ShowSpeed = settings_.ShowSpeed;
  o.Transition = settings_.Transition;
  o.RandomTransition = settings_.Transition == options::kTransitionRandom;
  o.StretchToWindowSize = settings_.StretchToWindowSize;
  o.CenterInWindow = settings_.CenterInWindow;
  o.FullScreen = settings_.FullScreen;
  o.BGColor = settings_.BGColor;
  o.MusicAllowed = settings_.MusicAllowed;
  o.AutoRun = true;  // a screen saver always runs on
  return o;
}

QString TfrmMain::TempFolder() const { return TempDir(); }
QString TfrmMain::ProgramFolder() const { return ProgramDir(); }

QString TfrmMain::SlidePath(int index) const {
  const auto& list = core_.SlideList();
  return index >= 0 && index < int(list.size()) ? list[size_t(index)].path : QString();
}

QSize TfrmMain::ScreenSize() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->size() : QSize(1024, 768);
}

QImage TfrmMain::SlidePicture() const { return imgSlide->Picture(); }

// ---- the window, set up from the show's settings ------------------------------

void TfrmMain::SetUpOwnWindow(const player::TOptionsRec&) {
  QFont f = font();
  f.setFamily(settings_.Font);
  txtCaption->setFont(f);
  setFont(f);
  resize(ScreenSize());
  SetTitle(settings_.Caption);
  QCoreApplication::setApplicationName(settings_.BookTitle);
  SetCaptionAtBottom(settings_.CaptionPosition == u"cpbottom");
  txtCaption->SetStyle(TTextAnimStyle(int(CaptionStyleFromText(settings_.CaptionStyle))));
  const QColor color = ToQColor(SaverColorFromText(settings_.BGColor, clBtnFace));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, color);
  setPalette(pal);
  setAutoFillBackground(true);
  wall->SetColor(color);
  txtCaption->SetColor(color);
  imgSlide->SetColor(color);
  ResetSlideLayout();
  move(0, 0);
  txtCaption->setVisible(true);
  imgSlide->setGeometry(QRect(QPoint(0, 0), ScreenSize()));
  imgSlide->Clear();
  qApp->installEventFilter(this);
  started_ = true;
}

// ---- the slide control --------------------------------------------------------

void TfrmMain::SetSlideStep(int step) { imgSlide->SetStep(step); }
void TfrmMain::SetSlideStyle(int style) { imgSlide->SetStyle(style); }

void TfrmMain::ResetSlideLayout() {
  // The show's layout: centred in the window, or from its top left corner
  // over the whole area, or where the picture's own size puts it.
  imgSlide->SetAutoSize(true);
  if (settings_.CenterInWindow) {
    imgSlide->SetAlign(TAlign::alClient);
    imgSlide->SetCenter(true);
    imgSlide->SetStretch(false);
  } else if (settings_.StretchToWindowSize) {
    imgSlide->SetAlign(TAlign::alClient);
    imgSlide->SetCenter(false);
    imgSlide->SetStretch(false);
  } else {
    imgSlide->SetAlign(TAlign::alNone);
    imgSlide->SetCenter(false);
    imgSlide->SetStretch(false);
  }
}

void TfrmMain::SetSlideVisible(bool visible) { imgSlide->setVisible(visible); }

void TfrmMain::StopAndClearSlide() {
  ClearAndRepaint(*imgSlide, true);
  sbImage->update();
}

void TfrmMain::SetSlideImage(const QImage& picture) { imgSlide->SetPicture(picture); }

QSize TfrmMain::PictureSize() const { return imgSlide->Picture().size(); }

void TfrmMain::PlaceSlide(int, int, int, int) {
  // The picture centred in the slide area: the control centres it over the
  // whole area, so that it stays centred as the caption strip comes and goes.
  imgSlide->SetAlign(TAlign::alClient);
  imgSlide->SetCenter(true);
}

void TfrmMain::FillSlide() {
  imgSlide->SetAlign(TAlign::alClient);
  imgSlide->SetStretch(true);
}

void TfrmMain::ExecuteSlide() { imgSlide->Execute(); }

void TfrmMain::SetBackdrop(const QImage& picture) {
  wall->SetPicture(picture);
  imgSlide->SetBgPicture(picture);
}

void TfrmMain::SetCaption(const QString& text, bool visible) {
  txtCaption->SetText(text);
  txtCaption->setVisible(visible);
  txtCaption->SetActive(visible);
}

void TfrmMain::ApplyTimer(bool enabled, int intervalMs) {
  timerEnabled_ = enabled;
  timerMs_ = intervalMs;
  // Before the window is on the screen the timer only keeps its interval:
  // the first slide's wait begins when the user can see it.
  if (enabled && intervalMs > 0 && mapWatch_->Mapped() && !ending_) {
    tmrSlide.start(intervalMs);
  } else {
    tmrSlide.stop();
    if (intervalMs > 0) tmrSlide.setInterval(intervalMs);
  }
}

// ---- media ------------------------------------------------------------------

void TfrmMain::VideoStopClose() {
  if (!video_) return;
  video_->Stop();
  video_->Close();
}

void TfrmMain::VideoPlay(const QString& path, bool fillArea) {
  video_->Close();
  QString error;
  if (!video_->Open(path, sbImage, fillArea, &error)) throw player::PlayerError(error);
  video_->Play();
}

bool TfrmMain::VideoGoesOn() const { return video_ && video_->GoesOn(); }
QString TfrmMain::VideoFailure() const { return video_ ? video_->Failure() : QString(); }

void TfrmMain::MusicPlay(const QString& path) {
  music_->Close();
  QString error;
  if (!music_->Open(path, &error)) throw player::PlayerError(error);
  music_->Play();
}

void TfrmMain::MusicStopClose() {
  if (music_) music_->Close();
}

bool TfrmMain::PlayWave(const QString& path) {
  QString error;
  if (PlayWaveSync(path, &error)) return true;
  skipped_.Tell(path, error);
  return false;
}

void TfrmMain::MusicStop() {
  if (music_) music_->Stop();
}

void TfrmMain::MusicPlay() {
  if (music_) music_->Play();
}

void TfrmMain::MusicLoad(const QString& path) {
  if (!music_) return;
  try {
    MusicPlay(path);
  } catch (const std::exception& x) {
    skipped_.Tell(path, QString::fromUtf8(x.what()));
  }
}

// ---- the actions' slide ----------------------------------------------------------

void TfrmMain::SetTitle(const QString& title) {
  // Kept as the application name: a display name would be appended to every
  // window title on X11.
  QCoreApplication::setApplicationName(title);
  setWindowTitle(title);
}

void TfrmMain::SetCaptionText(const QString& text) { txtCaption->SetText(text); }

void TfrmMain::SetCaptionAtBottom(bool bottom) {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  layout->removeWidget(txtCaption);
  layout->insertWidget(bottom ? 1 : 0, txtCaption);
}

bool TfrmMain::LoadSlidePicture(const QString& path, QString* error) {
  QString err;
  const QImage img = LoadPicture(path, &err);
  if (img.isNull()) {
    if (error) *error = err;
    return false;
  }
  RevealAtOnce(*imgSlide, img);
  return true;
}

void TfrmMain::SetSlidePicture(const QImage& picture) { RevealAtOnce(*imgSlide, picture); }

void TfrmMain::ClearSlide() { ClearAndRepaint(*imgSlide, false); }

void TfrmMain::ShowSlideAt(int index) {
  if (index < 0 || index >= core_.SlideCount()) return;
  core_.SetSlideIndex(index);
  core_.ShowSlide();
}

void TfrmMain::ReportError(const QString& text) { ShowErrorBox(text, this); }

void TfrmMain::FreeSplash() {
  if (splash_) splash_->close();
}

void TfrmMain::Terminate() {
  // During start-up the caller reads why from the core; afterwards the show
  // ends as on the user's input.
  if (!startedUp_) return;
  if (nothingToPlay_.isEmpty()) nothingToPlay_ = core_.NothingToPlay();
  endShow();
}

bool TfrmMain::StartUp() {
  // 1-3: splash, the archive's place, the pointer hidden.
  auto* splash = new TfrmSplash;
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash_ = splash;
  splash->show();
  const qint64 offset = ExecutableImageEnd(programFile_);
  QApplication::setOverrideCursor(Qt::BlankCursor);
  cursorHidden_ = true;
  firstMove_ = true;
  dialogs_ = std::make_unique<SaverDialogs>(Dialogs(), [this](bool up) {
    dialogsUp_ += up ? 1 : -1;
    if (up) QApplication::setOverrideCursor(Qt::ArrowCursor);
    else {
      QApplication::restoreOverrideCursor();
      firstMove_ = true;  // the pointer moved to answer: judge movement afresh
    }
  });
  SetDialogs(dialogs_.get());

  // 4-7: formats, a private folder, the archive restored into it.
  RegisterPlayerFormats();
  QString base = ChangeFileExt(BareName(programFile_), QString());
  if (!IsPlainFileName(base)) base = QStringLiteral("dozeshow");
  // What a killed show left below the temporary folder goes first.
  SweepStaleTemporaries();
  const auto dir = MakeFolderRemovedOnSignal(TempDir(), base + QString::number(TickCount()) + u'-');
  if (!dir) {
    const int err = errno;
    const QString text =
        QStringLiteral("Cannot create a temporary folder in %1: %2").arg(TempDir(), SystemErrorText(err));
    ShowErrorBox(text, this);
    NoteOnStandardError(text);
    failed_ = true;
    endWithoutShow();
    return false;
  }
  extractDir_ = *dir;  // recorded as a temporary as it was made
  SetFolderToRemoveOnSignal(extractDir_);
  TBackupFile bucab;
  bucab.BackupTitle.clear();
  bucab.SetBackupMode(bmAll);
  bucab.CompressionLevel = clMax;
  bucab.RestoreMode = rmAll;
  bucab.MaxSize = 0;
  bucab.SetArchiveFlag = false;
  bucab.RestoreFullPath = false;
  bucab.SaveFileID = false;
  bucab.OnProgress = [this](TBackupFile&, const QString&, int pct, bool&) {
    if (splash_) splash_->Progress(pct);
  };
  bucab.ProcessMessages = [] { QCoreApplication::processEvents(); };
  if (!ShowFollows(programFile_)) {
    // The player itself, or a screen saver that lost its end.
    nothingToPlay_ = QStringLiteral("Nothing to play: no show follows the program %1; the screen savers that "
                                    "Movra Quindle compiles carry theirs.")
                         .arg(QDir::toNativeSeparators(programFile_));
    endWithoutShow();
    return false;
  }
  const QString failure = RestoreFollowingShow(bucab, programFile_, offset, extractDir_);
  if (!failure.isEmpty()) {
    ShowErrorBox(failure, this);
    NoteOnStandardError(failure);
    failed_ = true;
    endWithoutShow();
    return false;
  }

  // 8-25: the options with the user's settings in place of four of them,
  // the window, the slide list, music, background, the first slide and the
  // show's start action: the slide loop under the screen saver's rules.
  music_ = CreateMediaPlayer();
  music_->OnEnded = [this] {
    musicEnded_ = true;
    core_.MusicNotify();
    musicEnded_ = false;
  };
  video_ = CreateVideoPlayer();
  video_->OnNotify = [this] { core_.VideoNotify(); };
  video_->OnClick = [this] { endShow(); };
  core_.StartWithImgDir(extractDir_);
  startedUp_ = true;
  if (core_.Failed()) {
    NoteOnStandardError(core_.StartFailure());
    failed_ = true;
    endWithoutShow();
    return false;
  }
  if (!core_.NothingToPlay().isEmpty()) {
    nothingToPlay_ = core_.NothingToPlay();
    endWithoutShow();
    return false;
  }
  return !ending_;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (!started_ || ending_ || dialogsUp_ > 0) return QWidget::eventFilter(watched, event);
  // Only the user's own input ends the show: what the window system reports
  // to this window's widgets. Qt sends pointer moves of its own (when a
  // widget under the pointer appears or goes: the video picture, the slide
  // hidden for a video), placed where it asks the X server the pointer is,
  // which can lie a pixel beside the position the real events carry; and the
  // splash window is no part of the show.
  if (!event->spontaneous() || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this)
    return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QPoint g = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      if (firstMove_) {
        first_ = g;
        firstMove_ = false;
      } else if (g != first_) {
        endShow();
      }
      break;
    }
    case QEvent::KeyPress:
      if (!static_cast<QKeyEvent*>(event)->text().isEmpty()) endShow();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmMain::endShow() {
  // The end of the show runs once the event that asked for it has been
  // delivered: it closes the video, whose picture widget may be the very
  // one that gets the event.
  if (endQueued_ || ending_) return;
  endQueued_ = true;
  QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void TfrmMain::cleanUpFiles() {
  core_.LookAhead().Drop();
  if (!extractDir_.isEmpty()) {
    DeleteTree(extractDir_);
    ForgetTemporary(extractDir_);
    SetFolderToRemoveOnSignal(QString());
  }
}

void TfrmMain::endWithoutShow() {
  ending_ = true;
  tmrSlide.stop();
  // No show ran: no OnExitShow either.
  VideoStopClose();
  MusicStopClose();
  cleanUpFiles();
  if (splash_) splash_->close();
  if (cursorHidden_) {
    QApplication::restoreOverrideCursor();
    cursorHidden_ = false;
  }
}

void TfrmMain::closeEvent(QCloseEvent* e) {
  if (ending_) {
    e->accept();
    return;
  }
  ending_ = true;
  tmrSlide.stop();
  imgSlide->Stop();
  // OnExitShow, then the music and the video closed.
  core_.Close();
  cleanUpFiles();
  if (cursorHidden_) {
    QApplication::restoreOverrideCursor();
    cursorHidden_ = false;
  }
  e->accept();
  emit Ended();
}

}  // namespace mq::saver
