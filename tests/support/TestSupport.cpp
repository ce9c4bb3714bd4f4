/*
 * Test-program helpers: one private temporary folder per program, named through TMPDIR; child
 * programs and Python scripts run with a time limit; file writing and reading; deterministic noise
 * pictures and byte runs; oversized pictures written with Pillow, with a check of the text a
 * dialog gave for refusing them; and capture of standard error through a pipe. Two namespace-scope
 * initialisers, this file's flag and GuiTestMain's main, make each process ignore the
 * file-size-limit signal, so a lowered limit makes writes fail rather than kill the test.
 * OwnTemporaryFolder must set TMPDIR before TempFolder and child programs use the temporary path.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/System.h"

namespace mqtest {

namespace {
// Test processes take a file-size limit as the programs do (their signal
// set-up ignores SIGXFSZ): a write past it fails with EFBIG and is reported.
[[maybe_unused]] const bool kProgramSignals = (mq::IgnoreFileSizeLimitSignal(), true);
}  // namespace

void OwnTemporaryFolder::SetUp() {
  QByteArray tmpl = QFile::encodeName(QDir::tempPath()) + "/mqtmp-XXXXXX";
  // mkdtemp replaces the six X's of tmpl in place, so afterwards tmpl holds the created path. A
  // failed ASSERT returns from SetUp and leaves path_ empty.
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << "no private temporary folder below " << QDir::tempPath().toStdString();
  path_ = QFile::decodeName(tmpl);
  // On Unix QDir::tempPath reads TMPDIR, and started programs inherit the environment, so from
  // here both this process and its children put temporary files into the new folder.
  qputenv("TMPDIR", tmpl);
}

void OwnTemporaryFolder::TearDown() {
  // An empty path_ means SetUp failed or TearDown already ran, so nothing is removed twice.
  if (path_.isEmpty()) return;
  // TMPDIR is left naming the folder: the process ends next, and worker
  // threads may still be there, so the environment is not changed again.
  QDir(path_).removeRecursively();
  path_.clear();
}

int ThreadsOfThisProcess() {
  // Linux lists one directory per thread of the process under /proc/self/task. NoDotAndDotDot
  // keeps "." and ".." out of the count.
  return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// QTemporaryDir fills in the X's and creates the folder below the temporary path, which is the
// OwnTemporaryFolder once that has set TMPDIR. The folder is removed when the object goes.
TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/mqt-XXXXXX")) {}

bool WriteFile(const QString& path, const QByteArray& data) {
  // The result of mkpath is not checked: a folder that could not be made shows up as the open
  // below failing.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // A short write counts as failure, and the file keeps the bytes that did get written.
  return f.write(data) == data.size();
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  // A missing or unreadable file gives an empty array, the same as an empty file.
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

ProcessResult Run(const QString& program, const QStringList& args, const QByteArray& input, int timeoutMs,
                  const QStringList& env) {
  ProcessResult r;
  QProcess p;
  if (!env.isEmpty()) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The name is the text before the first '=' and the value all of the rest, so "A=b=c" sets A
    // to "b=c". An entry without '=' gets an empty value, and a name already inherited is
    // overridden.
    for (const QString& v : env) e.insert(v.section(u'=', 0, 0), v.section(u'=', 1));
    p.setProcessEnvironment(e);
  }
  p.start(program, args);
  if (!p.waitForStarted(10000)) {
    r.err = "cannot start " + program.toUtf8();
    return r;
  }
  if (!input.isEmpty()) p.write(input);
  // Closing the write channel, even when nothing was written, gives the child end-of-file on its
  // standard input, so a child that reads to the end can finish.
  p.closeWriteChannel();
  if (!p.waitForFinished(timeoutMs)) {
    // kill is followed by a wait so the child is reaped. The output is dropped and exitCode stays
    // -1, so err is what tells a timeout from a crash.
    p.kill();
    p.waitForFinished();
    r.err = "timed out";
    return r;
  }
  // A crash also gives -1, like a failed start or a timeout.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

ProcessResult RunPython(const QString& script, const QStringList& args, const QByteArray& input) {
  // With -c, Python puts the arguments after the script from sys.argv[1] on, which is where the
  // script below takes its folder.
  return Run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args, input);
}

QStringList WriteTooLargePictures(const QString& folder) {
  const ProcessResult r = RunPython(
      "import struct, sys\n"
      "from PIL import Image\n"
      "d = sys.argv[1]\n"
      "im = Image.new('L', (10000, 10000), 90)\n"
      "im.save(d + '/huge.jpg', quality=50)\n"
      "im.save(d + '/huge.png', compress_level=1)\n"
      "im.save(d + '/huge.tif', compression='tiff_adobe_deflate')\n"
      "with open(d + '/panorama.bmp', 'wb') as f:\n"
      "    f.write(b'BM' + struct.pack('<IIIIiiHHIIiiII', 54, 0, 54, 40, 30000, 4000, 1, 24, 0, 0, 0, 0, 0, 0))\n",
      {folder});
  // Any Python failure, such as Pillow being missing, gives the empty list callers test for.
  if (r.exitCode != 0) return {};
  return {QStringLiteral("huge.jpg"), QStringLiteral("huge.png"), QStringLiteral("huge.tif"),
          QStringLiteral("panorama.bmp")};
}

::testing::AssertionResult TellsWhyThePictureWasRefused(const QString& name, const QString& text) {
  // TIFF must be refused by its extension with exactly this text; every other name needs "too
  // large" together with its own size, 30000 x 4000 for the panorama and 10000 x 10000 for the
  // rest.
  if (name.endsWith(QLatin1String(".tif"))) {
    if (text == QLatin1String("Unknown picture file extension (.tif)")) return ::testing::AssertionSuccess();
  } else if (text.contains(QLatin1String("too large")) &&
             text.contains(name.startsWith(QLatin1String("panorama")) ? QLatin1String("30000 x 4000")
                                                                       : QLatin1String("10000 x 10000"))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << name.toStdString() << " was told as: " << text.toStdString();
}

QImage NoisePicture(int width, int height, quint32 seed) {
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A linear congruential step per pixel, carried across rows. The shift by 8 leaves 24 bits,
      // one byte for each colour channel.
      seed = seed * 1103515245u + 12345u;
      img.setPixel(x, y, seed >> 8);
    }
  return img;
}

StandardErrorCapture::StandardErrorCapture() {
  // Flushing first sends what was buffered before the capture to the real standard error, not into
  // the pipe.
  std::fflush(stderr);
  saved_ = ::dup(2);
  // From here file descriptor 2 is the pipe's write end. Nothing reads the pipe until Text is
  // called.
  if (::pipe(pipe_) == 0) ::dup2(pipe_[1], 2);
}

// Ends the capture if Text was never called, so file descriptor 2 is back on the real standard
// error.
StandardErrorCapture::~StandardErrorCapture() { Text(); }

QString StandardErrorCapture::Text() {
  // Later calls return the text kept from the first.
  if (saved_ < 0) return text_;
  // File descriptor 2 must point back at the saved one, and pipe_[1] must be closed, before
  // reading. Otherwise a write end stays open and read never reaches end-of-file.
  std::fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
  saved_ = -1;
  ::close(pipe_[1]);
  QByteArray all;
  char buf[4096];
  // Reads until read returns 0 (end-of-file) or -1.
  for (ssize_t n; (n = ::read(pipe_[0], buf, sizeof buf)) > 0;) all.append(buf, n);
  ::close(pipe_[0]);
  return text_ = QString::fromUtf8(all);
}

QByteArray RandomBytes(qsizetype n, quint32 seed) {
  QByteArray b(n, Qt::Uninitialized);
  // A xorshift state of 0 stays 0 and would give only zero bytes, so a seed of 0 is replaced by 1.
  quint32 x = seed ? seed : 1;
  for (qsizetype i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Each byte is the top byte of the state after one xorshift round.
    b[i] = char(x >> 24);
  }
  return b;
}

}  // namespace mqtest
