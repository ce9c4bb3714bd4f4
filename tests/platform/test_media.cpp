// The media layer with the real Qt Multimedia back end (FFmpeg), on the
// offscreen platform: the files it is given open whatever their names, and
// the back end's own chatter stays off standard error.
#include "platform/Media.h"
#include "platform/VideoPlayback.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>


namespace {
// As the programs do first in main: the media back-end and its messages are
// chosen before any thread runs (here, before main), never inside a test.
[[maybe_unused]] const bool kMediaChosen = (mq::ChooseMediaBackend(), true);

// A short mono wave file, written byte by byte.
QByteArray Wave() {
  const int rate = 8000, samples = 800;
  QByteArray data(samples * 2, '\0');
  for (int i = 0; i < samples; ++i) data[2 * i + 1] = char((i / 20) % 2 ? 0x20 : 0xE0);
  auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate * 2) +
         le16(2) + le16(16) + "data" + le32(data.size()) + data;
}

// An uncompressed video, written by the system tests' helper.
bool WriteVideo(const QString& path) {
  const auto r = mqtest::RunPython(
      "import sys; sys.path.insert(0, sys.argv[1]); import mqsys; mqsys.raw_avi(sys.argv[2], (32, 24), (0, 200, 0))",
      {QStringLiteral(MQ_SOURCE_DIR "/tests/system"), path});
  return r.exitCode == 0;
}

}  // namespace

// A file URL reached FFmpeg percent-encoded, so a name beyond plain ASCII (or
// one holding a "%") named no file there: "Could not open file".
TEST(MediaLayer, FilesOpenWhateverTheirNames) {
  mqtest::TempFolder dir;
  QWidget display;
  display.resize(64, 48);
  const char* names[] = {"song", "t\u00fcne", "Caf\u00e9", "100% pure", "#1 hit", "\u97f3\u697d"};
  for (const char* n : names) {
    const QString name = QString::fromUtf8(n);
    SCOPED_TRACE(name.toStdString());
    const QString sound = dir.file(name + ".wav"), film = dir.file(name + ".avi");
    ASSERT_TRUE(mqtest::WriteFile(sound, Wave()));
    ASSERT_TRUE(WriteVideo(film));
    QString error;
    auto music = mq::CreateMediaPlayer();
    EXPECT_TRUE(music->Open(sound, &error)) << error.toStdString();
    EXPECT_EQ(music->FileName(), sound);
    music->Close();
    auto video = mq::CreateVideoPlayer();
    error.clear();
    EXPECT_TRUE(video->Open(film, &display, false, &error)) << error.toStdString();
    video->Close();
  }
}

// Qt Multimedia's start-up chatter ("listing codecs", the sound server it
// could not reach, the hardware decoders it looked for) stays off standard
// error; the rest of Qt's messages still reach it.
TEST(MediaLayer, QtMultimediaKeepsQuiet) {
  mqtest::TempFolder dir;
  ASSERT_TRUE(WriteVideo(dir.file("clip.avi")));
  QWidget display;
  display.resize(64, 48);
  mqtest::StandardErrorCapture capture;
  {
    auto music = mq::CreateMediaPlayer();
    auto video = mq::CreateVideoPlayer();
    EXPECT_TRUE(video->Open(dir.file("clip.avi"), &display, true));
    video->Play();
    QTest::qWait(200);
    video->Close();
  }
  qWarning("a message of the rest of Qt");
  const QString err = capture.Text();
  EXPECT_EQ(err.trimmed(), "a message of the rest of Qt") << err.toStdString();
}

namespace {

// Files that only look like media: what a damaged disc or a wrong name gives.
struct Damaged {
  const char* name;
  QByteArray bytes;
};
std::vector<Damaged> DamagedMedia() {
  return {{"empty", QByteArray()},
          {"text", QByteArray("just some words, no medium at all\n").repeated(20)},
          {"header only", QByteArray("RIFF\x04\x00\x00\x00" "AVI ", 12)}};
}

// Runs the event loop until done() or a generous deadline.
template <typename F>
bool Until(F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 20000) QTest::qWait(10);
  return done();
}

}  // namespace

// The back end reported a medium it could not read while it was still
// opening it, and a handler that closed the medium then (as a player does
// when a video fails) pulled the decoder away under that call: SIGSEGV. Every
// player of the media layer now opens such a file, or refuses it with a
// reason naming it, and tells its end only after the call has returned;
// FFmpeg's own log stays off standard error meanwhile.
TEST(MediaLayer, DamagedMediaAreRefusedOrEndWithoutHarm) {
  mqtest::TempFolder dir;
  QWidget display;
  display.resize(64, 48);
  for (const auto& d : DamagedMedia()) {
    for (const char* ext : {".avi", ".wav", ".mp3"}) {
      const QString file = dir.file(QString::fromLatin1(d.name) + QString::fromLatin1(ext));
      SCOPED_TRACE(file.toStdString());
      ASSERT_TRUE(mqtest::WriteFile(file, d.bytes));
      mqtest::StandardErrorCapture capture;
      {
        auto video = mq::CreateVideoPlayer();
        bool ended = false;
        // A handler closes the video at once, as the players do on its end.
        video->OnNotify = [&] {
          ended = true;
          video->Close();
        };
        QString error;
        if (video->Open(file, &display, false, &error)) {
          video->Play();
          EXPECT_TRUE(Until([&] { return ended; })) << "the end of a damaged video is told";
          EXPECT_FALSE(video->Failure().isEmpty());
        } else {
          EXPECT_TRUE(error.contains(file)) << error.toStdString();
          QTest::qWait(50);
          EXPECT_FALSE(ended) << "a refused video tells no end besides";
        }
        auto music = mq::CreateMediaPlayer();
        music->OnEnded = [&] { music->Close(); };
        error.clear();
        if (music->Open(file, &error)) music->Play();
        else EXPECT_TRUE(error.contains(file)) << error.toStdString();
        QTest::qWait(50);
        (void)mq::PlayWaveSync(file);  // PLAYWAV: plays what it can, else refuses
      }
      EXPECT_EQ(capture.Text(), QString()) << "only the program's own lines reach standard error";
    }
  }
}

// What a player says of a file it cannot open names the file and tells one
// that is not there from one that is no file.
TEST(MediaLayer, RefusalsNameTheFileAndWhy) {
  mqtest::TempFolder dir;
  QDir().mkpath(dir.file("folder.avi"));
  auto video = mq::CreateVideoPlayer();
  auto music = mq::CreateMediaPlayer();
  const struct {
    QString file, want;
  } cases[] = {
      {dir.file("gone.avi"), "is not there"},
      {dir.file("folder.avi"), "is no file"},
  };
  for (const auto& c : cases) {
    QString a, b;
    EXPECT_FALSE(video->Open(c.file, nullptr, false, &a));
    EXPECT_FALSE(music->Open(c.file, &b));
    for (const QString& e : {a, b}) {
      EXPECT_TRUE(e.contains(c.file) && e.contains(c.want)) << e.toStdString();
    }
  }
}
