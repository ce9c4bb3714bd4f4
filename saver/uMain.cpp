#include "saver/uMain.h"

#include "archive/backup.h"
#include "imaging/Graphic.h"
#include "imaging/uPictureConvert.h"
#include "imaging/Pcx_unit.h"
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
#include "player/common/uSplash.h"
#include "transitions/PicReveal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScreen>
#include <QVBoxLayout>

namespace mq::saver {

namespace {

int randomBelow(int n) { return n <= 0 ? 0 : int(QRandomGenerator::global()->bounded(n)); }

// Seconds of an interval as timer milliseconds, clamped to what a timer takes.
int secondsToMs(int seconds) { return int(std::clamp<qint64>(qint64(seconds) * 1000, 0, 0x7FFFFFFF)); }

}  // namespace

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

namespace {

// A slide picture as the screen saver reads it: ".pcx" through the PCX
// reader, everything else through the picture registry.
QImage ReadSlidePicture(const QString& file) {
  QString error;
  QImage picture;
  if (LowerAscii(ExtractFileExt(file)) == u".pcx") LoadPcxFile(file, picture, &error);
  else picture = LoadPicture(file, &error);
  if (picture.isNull())
    throw std::runtime_error((error.isEmpty() ? QStringLiteral("Cannot load ") + file : error).toStdString());
  return picture;
}

}  // namespace

TfrmMain::TfrmMain(const QString& programFile, QWidget* parent)
    : QWidget(parent), programFile_(programFile), ahead_(ReadSlidePicture) {
  setObjectName("frmMain");
  setWindowTitle("Untitled Slideshow");
  // A normal top-level window: the window manager gives it the keyboard, and
  // its closing is the last window closing.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_DeleteOnClose, false);
  color_ = ToQColor(clBtnFace);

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
  imgSlide->OnComplete = [this](TCustomPicReveal&) { imgSlideComplete(); };
  imgSlide->OnClick = [this](TCustomPicReveal&) { endShow(); };
  imgSlide->OnDblClick = [this](TCustomPicReveal&) { endShow(); };

  tmrSlide.setObjectName("tmrSlide");
  mapWatch_ = new TMapWatch(this);
  mapWatch_->OnMapped = [this] {
    if (timerOn_ && timerMs_ > 0 && !ending_) tmrSlide.start(timerMs_);
  };
  connect(&tmrSlide, &QTimer::timeout, this, [this] {
    try {
      tmrSlideTimer();
    } catch (const std::exception& e) {
      ShowErrorBox(VisibleControls(QString::fromStdString(e.what())), this);
    }
  });
  actions_ = std::make_unique<TActionInterpreter>(*this, TActionDialect::ScreenSaver);
}

TfrmMain::~TfrmMain() {
  tmrSlide.stop();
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

QString TfrmMain::TempFolder() const { return TempDir(); }
QString TfrmMain::ProgramFolder() const { return ProgramDir(); }

QString TfrmMain::SlidePath(int index) const {
  return index >= 0 && index < int(slides_.size()) ? slides_[size_t(index)].path : QString();
}

QSize TfrmMain::ScreenSize() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->size() : QSize(1024, 768);
}

QImage TfrmMain::SlidePicture() const { return imgSlide->Picture(); }

void TfrmMain::setTimerMs(int ms) {
  timerMs_ = ms;
  if (ms <= 0) tmrSlide.stop();
  else tmrSlide.setInterval(ms);
}

void TfrmMain::SetTimerEnabled(bool on) {
  timerOn_ = on;
  // Before the window is on the screen the timer waits: the first slide's
  // interval begins when the user can see it.
  if (on && timerMs_ > 0 && mapWatch_->Mapped()) tmrSlide.start(timerMs_);
  else tmrSlide.stop();
}

void TfrmMain::SetTimerInterval(int ms) {
  const bool on = tmrSlide.isActive() || (timerOn_ && !mapWatch_->Mapped());
  setTimerMs(ms);
  if (on && ms > 0 && mapWatch_->Mapped()) tmrSlide.start(ms);
}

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

void TfrmMain::StopAndClearSlide() { ClearAndRepaint(*imgSlide, true); }

void TfrmMain::ShowSlideAt(int index) {
  if (index < 0 || index >= int(slides_.size())) return;
  slideIndex_ = index;
  ShowSlide(index);
  lookAhead();
}

void TfrmMain::lookAhead() {
  if (transitionRuns_ || ending_ || slideIndex_ < 0 || slideIndex_ >= int(slides_.size())) return;
  const SaverSlide& s = slides_[size_t(slideIndex_)];
  if (LowerAscii(ExtractFileExt(s.path)) == u".avi") return;
  ahead_.Prefetch(ShowFilePath(extractDir_, s.path));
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
  music_->Close();
  QString error;
  if (music_->Open(path, &error)) music_->Play();
  else skipped_.Tell(path, error);
}

void TfrmMain::RunAction(const QString& text) {
  if (text.isEmpty()) return;
  actions_->RunActionReported(text);
}

void TfrmMain::startMusic(int track) {
  if (!music_ || !options_) return;
  const QString entry = options_->ReadString("BGMusic", QString::number(track), QString());
  if (entry.isEmpty()) return;
  const QString file = ShowFilePath(extractDir_, entry);
  if (file.isEmpty()) return;
  music_->Close();
  QString error;
  if (music_->Open(file, &error)) music_->Play();
  else skipped_.Tell(file, error);  // a track that fails is left out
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

  // 8: the options, with the user's settings in place of four of them.
  const QString optionsFile = FindFileCI(extractDir_, QStringLiteral("options.ini"));
  options_ = std::make_unique<TBigIniFile>(optionsFile.isEmpty() ? extractDir_ + "options.ini" : optionsFile);
  settings_ = ReadSaverShowSettings(*options_, LoadSaverOptions(programFile_));

  // 9-16: the window.
  QFont f = font();
  f.setFamily(settings_.Font);
  txtCaption->setFont(f);
  setFont(f);
  resize(ScreenSize());
  randomTransition_ = settings_.Transition == 128;
  imgSlide->SetStyle(StyleForTransition(settings_.Transition, randomBelow));
  imgSlide->SetStep(settings_.TransitionSpeed);
  SetTitle(settings_.Caption);
  QCoreApplication::setApplicationName(settings_.BookTitle);
  SetCaptionAtBottom(settings_.CaptionPosition == u"cpbottom");
  txtCaption->SetStyle(TTextAnimStyle(int(CaptionStyleFromText(settings_.CaptionStyle))));
  color_ = ToQColor(SaverColorFromText(settings_.BGColor, clBtnFace));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, color_);
  setPalette(pal);
  setAutoFillBackground(true);
  wall->SetColor(color_);
  txtCaption->SetColor(color_);
  imgSlide->SetColor(color_);
  imgSlide->SetStretch(settings_.StretchToWindowSize);
  if (settings_.StretchToWindowSize) {
    imgSlide->SetAlign(TAlign::alClient);
    imgSlide->SetAutoSize(false);
  }
  if (settings_.CenterInWindow) {
    imgSlide->SetAlign(TAlign::alClient);
    imgSlide->SetCenter(true);
    imgSlide->SetStretch(false);
  }
  move(0, 0);

  // 17-19: speed, rows and the slide list.
  setTimerMs(secondsToMs(settings_.ShowSpeed));
  const int number = options_->ReadInteger("Header", "Number", 0);
  if (number <= 0) {
    nothingToPlay_ = QStringLiteral("Nothing to play: the show has no slides (its \"Number\" is 0).");
    endWithoutShow();
    return false;
  }
  QString tooMany;
  slides_ = GatherSaverSlides(*options_, extractDir_, number, &tooMany);
  if (!tooMany.isEmpty()) {
    ShowErrorBox(tooMany, this);
    NoteOnStandardError(tooMany);
    failed_ = true;
    endWithoutShow();
    return false;
  }
  if (!slides_.empty()) {
    QStringList paths;
    for (const SaverSlide& s : slides_) paths << s.path;
    const QString none = NothingShowable(paths, [](const QString& p) {
      return LowerAscii(ExtractFileExt(p)) == u".avi" || IsSlidePictureKind(p);
    });
    if (!none.isEmpty()) {
      nothingToPlay_ = QStringLiteral("Nothing to play: none of the show's slides can be shown: %1.").arg(none);
      endWithoutShow();
      return false;
    }
  }
  if (slides_.empty()) {
    // Rows, but every one of them a sound or a text: nothing would show.
    nothingToPlay_ = QStringLiteral("Nothing to play: none of the show's rows is a slide (sounds and texts are "
                                    "not shown).");
    endWithoutShow();
    return false;
  }

  // 20-22: music, background, the picture area.
  music_ = CreateMediaPlayer();
  music_->OnEnded = [this] { MediaPlayer1Notify(); };
  video_ = CreateVideoPlayer();
  video_->OnNotify = [this] { mpvNotify(); };
  video_->OnClick = [this] { endShow(); };
  musicTrack_ = 1;
  if (settings_.MusicAllowed) startMusic(1);
  slideIndex_ = 0;
  if (!settings_.Background.isEmpty()) {
    const QString path = ShowFilePath(extractDir_, settings_.Background);
    QString error;
    const QImage bg = LoadPicture(path, &error);
    if (!bg.isNull()) {
      wall->SetPicture(bg);
      imgSlide->SetBgPicture(bg);
    } else {
      skipped_.Tell(path, error);  // the show goes on without it
    }
  }
  txtCaption->setVisible(true);
  imgSlide->setGeometry(QRect(QPoint(0, 0), ScreenSize()));
  imgSlide->Clear();
  SetTimerEnabled(true);
  qApp->installEventFilter(this);
  started_ = true;

  // 23-25: the first tick, the show's start action, the splash gone.
  try {
    tmrSlideTimer();
  } catch (...) {
    close();
    return false;
  }
  RunAction(options_->ReadString("Events", "OnLoadShow", QString()));
  if (splash_) splash_->close();
  return !ending_;
}

void TfrmMain::tmrSlideTimer() {
  if (!slides_.empty()) {
    const SaverSlide& s = slides_[size_t(slideIndex_)];
    if (s.interval.isEmpty()) {
      setTimerMs(secondsToMs(settings_.ShowSpeed));
    } else if (auto secs = ParseInt(s.interval)) {
      setTimerMs(secondsToMs(*secs));
    }
    try {
      ShowSlide(slideIndex_);
    } catch (...) {
    }
  }
  RunAction(options_ ? options_->ReadString("Events", "OnTimer", QString()) : QString());
  if (!slides_.empty()) {
    ++slideIndex_;
    if (slideIndex_ >= int(slides_.size())) slideIndex_ = 0;
  }
  lookAhead();
}

void TfrmMain::ShowSlide(int p) {
  if (p < 0 || p >= int(slides_.size())) return;
  SetTimerEnabled(false);
  transitionRuns_ = false;
  video_->Stop();
  video_->Close();
  const SaverSlide& s = slides_[size_t(p)];
  shownRow_ = s.row;
  const QString row = QString::number(s.row);
  const bool center = options_->ReadString("Center", row, QString()) == u"Yes";
  const bool stretch = options_->ReadString("Stretch", row, QString()) == u"Yes";
  imgSlide->setVisible(true);
  imgSlide->SetAutoSize(true);
  imgSlide->Clear();
  imgSlide->update();
  if (settings_.CenterInWindow) {
    imgSlide->SetAlign(TAlign::alClient);
    imgSlide->SetCenter(true);
  } else if (settings_.StretchToWindowSize) {
    imgSlide->SetAlign(TAlign::alClient);
    imgSlide->SetStretch(false);
  } else {
    imgSlide->SetAlign(TAlign::alNone);
    imgSlide->SetCenter(false);
    imgSlide->SetStretch(false);
  }
  if (randomTransition_) imgSlide->SetStyle(randomBelow(127));
  const QString bgName = options_->ReadString("B", row, QString());
  const QString bgSource = !bgName.isEmpty() ? bgName : settings_.Background;
  if (!bgSource.isEmpty()) {
    const QString path = ShowFilePath(extractDir_, bgSource);
    QString error;
    const QImage bg = LoadPicture(path, &error);
    if (!bg.isNull()) {
      wall->SetPicture(bg);
      imgSlide->SetBgPicture(bg);
    } else {
      skipped_.Tell(path, error);
    }
  }
  if (center) {
    imgSlide->SetAlign(TAlign::alClient);
    imgSlide->SetCenter(true);
  }
  if (stretch) {
    imgSlide->SetAlign(TAlign::alClient);
    imgSlide->SetStretch(true);
  }
  txtCaption->SetText(s.caption);
  txtCaption->setVisible(settings_.CaptionsVisible);
  txtCaption->SetActive(settings_.CaptionsVisible);
  if (auto t = ParseInt(s.transition)) imgSlide->SetStyle(StyleForTransition(*t, randomBelow));
  sbImage->update();

  const QString file = ShowFilePath(extractDir_, s.path);
  const QString ext = LowerAscii(ExtractFileExt(s.path));
  if (ext == u".avi") {
    SetTimerEnabled(false);
    imgSlide->hide();
    QString error;
    if (file.isEmpty() || !video_->Open(file, sbImage, settings_.StretchToWindowSize, &error)) {
      skipped_.Tell(file, error);
      imgSlide->show();
      SetTimerEnabled(true);  // a video that cannot be opened is skipped
      return;
    }
    videoFile_ = file;
    video_->Play();
    return;
  }
  // A slide that cannot be loaded or started (damaged, or too large to
  // allocate) is skipped at the next tick.
  QImage picture;
  if (!file.isEmpty()) {
    try {
      picture = ahead_.Take(file);
    } catch (const std::exception& e) {
      skipped_.Tell(file, QString::fromUtf8(e.what()));
    } catch (...) {
    }
  }
  if (picture.isNull()) {
    SetTimerEnabled(true);
    return;
  }
  try {
    imgSlide->SetPicture(picture);
    transitionRuns_ = true;
    imgSlide->Execute();
  } catch (const std::exception&) {
    transitionRuns_ = false;
    imgSlide->Stop();
    SetTimerEnabled(true);
  }
}

void TfrmMain::imgSlideComplete() {
  if (ending_) return;
  transitionRuns_ = false;
  RunAction(options_->ReadString("OnComplete", QString::number(shownRow_), QString()));
  SetTimerEnabled(true);
  lookAhead();
}

void TfrmMain::mpvNotify() {
  if (video_->GoesOn()) return;
  if (const QString why = video_->Failure(); !why.isEmpty()) skipped_.Tell(videoFile_, why);
  video_->Stop();
  video_->Close();
  imgSlide->setVisible(true);
  SetTimerEnabled(true);
}

void TfrmMain::MediaPlayer1Notify() {
  if (!settings_.MusicAllowed || !options_) return;
  if (settings_.RandomPlay) {
    const int count = std::clamp(options_->ReadInteger("BGMusic", "Count", 1), 1, 100000);
    musicTrack_ = 1 + randomBelow(count);
  } else {
    ++musicTrack_;
  }
  if (options_->ReadString("BGMusic", QString::number(musicTrack_), QString()).isEmpty()) musicTrack_ = 1;
  startMusic(musicTrack_);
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
  ahead_.Drop();
  options_.reset();
  if (!extractDir_.isEmpty()) {
    DeleteTree(extractDir_);
    ForgetTemporary(extractDir_);
    SetFolderToRemoveOnSignal(QString());
  }
}

void TfrmMain::endWithoutShow() {
  ending_ = true;
  SetTimerEnabled(false);
  if (music_) music_->Close();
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
  SetTimerEnabled(false);
  imgSlide->Stop();
  try {
    if (options_) actions_->RunActionReported(options_->ReadString("Events", "OnExitShow", QString()));
  } catch (...) {
  }
  if (music_) music_->Close();
  if (video_) video_->Close();
  cleanUpFiles();
  if (cursorHidden_) {
    QApplication::restoreOverrideCursor();
    cursorHidden_ = false;
  }
  e->accept();
  emit Ended();
}

}  // namespace mq::saver
