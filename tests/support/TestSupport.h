#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace mqtest {

// A private temporary folder for a whole test program, for tests that look
// at what lies in the temporary folder: while the tests run, TMPDIR names it
// (for this process and every program it starts), and it goes at the end, so
// the program passes run directly as well as under tests/run_isolated.sh.
// TMPDIR is set once, before the first test (no test's thread runs yet), and
// never given back. Register it once in the test file:
//   const auto* const kOwnTemp = ::testing::AddGlobalTestEnvironment(new mqtest::OwnTemporaryFolder);
class OwnTemporaryFolder : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
  QString path() const { return path_; }

 private:
  QString path_;
};

// A fresh folder below $TMPDIR, removed at the end of the test. path() has no trailing "/".
class TempFolder {
 public:
  TempFolder();
  QString path() const { return dir_.path(); }
  QString file(const QString& rel) const { return dir_.path() + u'/' + rel; }
 private:
  QTemporaryDir dir_;
};

bool WriteFile(const QString& path, const QByteArray& data);  // makes the folders on the way

// The threads this process has now (/proc/self/task). A test that must
// change its own environment checks first that it is the only one, so that
// no thread reads the environment while it changes.
int ThreadsOfThisProcess();
QByteArray ReadFile(const QString& path);

struct ProcessResult {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};
// Runs a program with arguments (no shell), optional standard input, with a
// time limit. env ("NAME=value") is added to the child's environment only: a
// test never changes its own environment while threads may run.
ProcessResult Run(const QString& program, const QStringList& args, const QByteArray& input = QByteArray(),
                  int timeoutMs = 60000, const QStringList& env = {});
// Runs Debian's python3 with a script given as text.
ProcessResult RunPython(const QString& script, const QStringList& args = {}, const QByteArray& input = QByteArray());

// Pictures every reader refuses for their size, written by Pillow into
// folder: "huge.jpg", "huge.png" and "huge.tif" of 10000 x 10000 pixels and
// "panorama.bmp" of 30000 x 4000 (a header alone: what the size is read
// from). The names, or empty when Pillow could not write them.
QStringList WriteTooLargePictures(const QString& folder);
// Whether text, what a dialog told of the picture name of those, gives the
// reason it was refused: its size (TIFF, no picture format of the authoring
// program's dialogs, is told as such).
::testing::AssertionResult TellsWhyThePictureWasRefused(const QString& name, const QString& text);

// A picture of pseudo-random pixels: it compresses badly, so its files are
// about as large as its pixels.
QImage NoisePicture(int width, int height, quint32 seed = 7);

// Runs body with the file-size limit lowered: a write past limit bytes fails
// with EFBIG, as on a disk that fills up part-way (the test process takes
// SIGXFSZ as the programs do). Returns what body returns.
template <class F>
auto WithFileSizeLimit(rlim_t limit, F body) {
  rlimit was{};
  ::getrlimit(RLIMIT_FSIZE, &was);
  rlimit low = was;
  low.rlim_cur = limit;
  ::setrlimit(RLIMIT_FSIZE, &low);
  struct Restore {
    rlimit r;
    ~Restore() { ::setrlimit(RLIMIT_FSIZE, &r); }
  } restore{was};
  return body();
}

// Takes what the test process writes to standard error (its file
// descriptor 2, so what Qt and the programs' own lines write too) while it
// lives, into a pipe, which a file-size limit does not cut short. Text()
// ends the capture and returns what came.
class StandardErrorCapture {
 public:
  StandardErrorCapture();
  ~StandardErrorCapture();
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
  QString Text();

 private:
  int saved_ = -1;
  int pipe_[2] = {-1, -1};
  QString text_;
};

// Deterministic pseudo-random bytes.
QByteArray RandomBytes(qsizetype n, quint32 seed);

}  // namespace mqtest
