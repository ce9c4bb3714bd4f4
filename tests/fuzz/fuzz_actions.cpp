// Random action texts and scripts through the interpreter, in both dialects,
// against the recording host. Nothing is launched and no dialog opens.
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "player/actions/ActionInterpreter.h"
#include "player/actions/CommaText.h"
#include "player/actions/FakeActionHost.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  static const QString img = dir.path() + "/IMG/";
  static const bool made = QDir().mkpath(img);
  (void)made;
  if (size == 0) return 0;

  const bool saver = data[0] & 1;
  const bool asScript = data[0] & 2;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

  mq::ScopedFakeDialogs dialogs;
  mq::ScopedRecordingLauncher launcher;
  mq::FakeActionHost host;
  host.imgDir = img;
  host.slides = {img + "a.jpg", img + "b.jpg"};
  if (data[0] & 4) host.picture = QImage(16, 8, QImage::Format_RGB32);
  mq::TActionInterpreter ai(host, saver ? mq::TActionDialect::ScreenSaver : mq::TActionDialect::Player);

  (void)mq::SplitParameterItems(text);
  (void)ai.ExpandMacros(text);
  if (asScript) {
    // The script may run itself: RUNSCRIPT(s.qsa) ends at the nesting bound.
    QFile f(img + "s.qsa");
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
      f.close();
    }
    ai.RunActionReported(QStringLiteral("RUNSCRIPT(s.qsa)"));
  } else {
    ai.RunActionReported(text);
  }
  return 0;
}
