/*
 * Stands in for a player in tests. Each action method appends one formatted line to calls, updates
 * the plain public fields tests read, and then calls an optional hook so a test can answer or
 * re-enter the interpreter. File-based methods fall back to checking the disk when no hook is set.
 */
#include "player/actions/FakeActionHost.h"

#include <QFile>
#include <QFileInfo>

namespace mq {

namespace {
// Booleans are written as "1" and "0", so call lines read like "SetAutoPlay(0)".
QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }
bool readable(const QString& path) {
  QFile f(path);
  // A regular file is needed first, so a folder path counts as unreadable even when it opens.
  return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly);
}
}  // namespace

bool FakeActionHost::LoadSlidePicture(const QString& path, QString* error) {
  calls << QStringLiteral("LoadSlidePicture(%1)").arg(path);
  // QImage reads and decodes the file; a missing or undecodable file gives a null image and an
  // error text.
  const QImage img(path);
  if (img.isNull()) {
    if (error) *error = QStringLiteral("Cannot load picture \"%1\"").arg(path);
    return false;
  }
  picture = img;
  return true;
}

void FakeActionHost::SetSlidePicture(const QImage& p) {
  calls << QStringLiteral("SetSlidePicture(%1x%2)").arg(p.width()).arg(p.height());
  picture = p;
}

void FakeActionHost::ClearSlide() { calls << QStringLiteral("ClearSlide()"); }
void FakeActionHost::StopAndClearSlide() { calls << QStringLiteral("StopAndClearSlide()"); }

void FakeActionHost::ShowSlideAt(int index) {
  calls << QStringLiteral("ShowSlideAt(%1)").arg(index);
  slideIndex = index;
  // The hook runs after slideIndex is updated, so a callback that runs actions sees the new index.
  if (onShowSlideAt) onShowSlideAt(index);
}

void FakeActionHost::Forward() {
  calls << QStringLiteral("Forward()");
  if (onForward) onForward();
}

void FakeActionHost::Back() {
  calls << QStringLiteral("Back()");
  if (onBack) onBack();
}

void FakeActionHost::About() {
  calls << QStringLiteral("About()");
  if (onAbout) onAbout();
}

void FakeActionHost::SetTimerEnabled(bool on) {
  calls << QStringLiteral("SetTimerEnabled(%1)").arg(flag(on));
  timerEnabled = on;
}

void FakeActionHost::SetTimerInterval(int ms) {
  calls << QStringLiteral("SetTimerInterval(%1)").arg(ms);
  timerInterval = ms;
}

void FakeActionHost::SetAutoPlay(bool on) {
  calls << QStringLiteral("SetAutoPlay(%1)").arg(flag(on));
  autoPlay = on;
}

void FakeActionHost::SetPlayButtonImage(int image) { calls << QStringLiteral("SetPlayButtonImage(%1)").arg(image); }

void FakeActionHost::SetTitle(const QString& t) {
  calls << QStringLiteral("SetTitle(%1)").arg(t);
  title = t;
}

void FakeActionHost::SetCaptionText(const QString& t) {
  calls << QStringLiteral("SetCaptionText(%1)").arg(t);
  captionText = t;
}

void FakeActionHost::SetCaptionAtBottom(bool bottom) {
  calls << QStringLiteral("SetCaptionAtBottom(%1)").arg(flag(bottom));
  captionAtBottom = bottom;
}

bool FakeActionHost::ShowTextWindow(const QString& path, QString* error) {
  calls << QStringLiteral("ShowTextWindow(%1)").arg(path);
  // A hook replaces the disk check entirely, including its error text.
  if (onTextWindow) return onTextWindow(path, error);
  if (readable(path)) return true;
  if (error) *error = QStringLiteral("Cannot open file \"%1\".").arg(path);
  return false;
}

void FakeActionHost::ShowPopup(int top, int left, int width, int height, const QString& border, const QString& path) {
  calls << QStringLiteral("ShowPopup(%1,%2,%3,%4,%5,%6)").arg(top).arg(left).arg(width).arg(height).arg(border, path);
  if (onPopup) onPopup(path);
}

bool FakeActionHost::PlayWave(const QString& path) {
  calls << QStringLiteral("PlayWave(%1)").arg(path);
  // Both waveResult and a readable file are needed for playing to succeed.
  return waveResult && readable(path);
}

void FakeActionHost::MusicStop() { calls << QStringLiteral("MusicStop()"); }
void FakeActionHost::MusicPlay() { calls << QStringLiteral("MusicPlay()"); }
void FakeActionHost::MusicLoad(const QString& path) { calls << QStringLiteral("MusicLoad(%1)").arg(path); }

void FakeActionHost::Exit() {
  calls << QStringLiteral("Exit()");
  if (onExit) onExit();
}

}  // namespace mq
