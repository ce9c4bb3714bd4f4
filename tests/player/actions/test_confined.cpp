// Every verb that reads a file by its argument reads it from the show's own
// folder, whatever case or path the argument gives, and never a file outside.
#include "platform/Dialogs.h"
#include "player/actions/ActionInterpreter.h"
#include "player/actions/FakeActionHost.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace mq;
using mqtest::ReadFile;
using mqtest::WriteFile;

namespace {

// An image library holding one empty entry of the given name.
const char* kLibrary = R"(
import struct, sys
name = sys.argv[2].encode()
b = struct.pack('<i', 0) + struct.pack('<ii', 0, 1)
b += struct.pack('<i', len(name)) + name + struct.pack('<i', 0) + b'EC2\0' + struct.pack('<i', 0)
b += struct.pack('<i', 0)
open(sys.argv[1], 'wb').write(b)
)";

// Encodes a 4x4 picture filled with one colour as PNG bytes. The inside copy is red and the
// outside copies are green, so either copy can be told apart by its bytes or by a painted pixel.
QByteArray Png(QColor c) {
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(c);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// How reached() tells which copy a verb used: by the path the host was handed, by the title a
// script set, by the colour painted onto the slide, by the bytes copied into the output folder, or
// by the entry names a library restored there.
enum class Judge { HostPath, Script, Paint, Copy, Library };

// One verb under test: its action text, the extension its file needs, and the judge that reads its
// effect.
struct Verb {
  const char* action;  // %1 is the argument
  const char* ext;
  Judge judge;
};

// Each row runs against every name in the test below. The five HostPath verbs only hand a path to
// the host, so their judge reads that path back from the recorded calls.
const Verb kVerbs[] = {
    {"TEXT(%1)", ".txt", Judge::HostPath},
    {"PLAYWAV(%1)", ".wav", Judge::HostPath},
    {"IMAGE_LOAD(%1)", ".png", Judge::HostPath},
    {"POPUP(1,1,10,10,single,%1)", ".png", Judge::HostPath},
    {"BGMUSIC(load,%1)", ".mp3", Judge::HostPath},
    {"RUNSCRIPT(%1)", ".qsa", Judge::Script},
    {"IMAGE_PAINT(0,0,%1)", ".png", Judge::Paint},
    {"SAVE_FILE(%1)", ".txt", Judge::Copy},
    {"XTRACT_IL(%1)", ".qlx", Judge::Library},
};

// Each test gets a fresh temporary folder. img is the show folder "show/IMG/" with an empty "sub"
// folder below it, and out is the folder the faked folder dialog answers with.
class Confined : public ::testing::Test {
 protected:
  void SetUp() override {
    img = tmp.path() + "/show/IMG/";
    out = tmp.path() + "/out/";
    QDir().mkpath(img + "sub");
    QDir().mkpath(out);
  }

  // The bytes a file gets, depending on whether it lies inside. A script sets the title to
  // "inside" or "outside", a picture is red or green, and any other kind holds the bare word;
  // reached() compares against these same bytes.
  QByteArray content(const char* ext, bool inside) {
    const QString e = ext;
    const char* word = inside ? "inside" : "outside";
    if (e == ".png") return Png(inside ? Qt::red : Qt::green);
    if (e == ".qsa") return QByteArray("SETTITLE(") + word + ")\r\n";
    return word;
  }

  // The file "a<ext>" inside the show folder, "x<ext>" beside it, above it and in /tmp's place.
  void place(const Verb& v) {
    // Only the first path starts with img, so only "a<ext>" counts as inside; both "x<ext>" copies
    // lie one and two levels above the show folder.
    for (const QString& f : {img + "a" + v.ext, tmp.path() + "/show/x" + v.ext, tmp.path() + "/x" + v.ext}) {
      const bool inside = f.startsWith(img);
      // Libraries come from the Python script, so each one restores a single entry named after its
      // place, which the Library judge then looks for in out.
      if (QString(v.ext) == ".qlx") {
        const auto r = mqtest::RunPython(kLibrary, {f, inside ? "inside.txt" : "outside.txt"});
        // A fatal assertion here only leaves place(); the test goes on with whatever files were
        // already written.
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
      } else {
        WriteFile(f, content(v.ext, inside));
      }
    }
  }

  // What the verb reached: "inside", "outside" or "" (nothing).
  QString reached(const Verb& v) {
    switch (v.judge) {
      case Judge::HostPath:
        for (const QString& call : host.calls) {
          // The path is the last comma-separated field inside the outermost parentheses, e.g.
          // "ShowPopup(1,1,10,10,single,<img>a.png)" gives "<img>a.png".
          const qsizetype open = call.indexOf(u'('), close = call.lastIndexOf(u')');
          const QString path = call.mid(open + 1, close - open - 1).section(u',', -1);
          // Calls such as SetTimerEnabled(0) carry no slash and are skipped.
          if (!path.contains(u'/')) continue;  // no path argument
          // Any path handed to the host must lie under img, even when the file it names does not
          // exist.
          EXPECT_TRUE(path.startsWith(img)) << qPrintable(call);
          const QByteArray bytes = ReadFile(path);
          if (bytes == content(v.ext, true)) return "inside";
          if (bytes == content(v.ext, false)) return "outside";
        }
        // No recorded path named a file holding either content, e.g. the host was given a path to
        // a missing file.
        return "";
      case Judge::Script:
        // The script's SETTITLE line shows up as a SetTitle call on the host.
        if (host.calls.contains("SetTitle(inside)")) return "inside";
        if (host.calls.contains("SetTitle(outside)")) return "outside";
        return "";
      case Judge::Paint: {
        // The test fills the slide white before each run, so pixel (1,1) turns red or green only
        // if a PNG was painted at (0,0).
        const QColor c = host.picture.pixelColor(1, 1);
        return c == Qt::red ? "inside" : c == Qt::green ? "outside" : "";
      }
      case Judge::Copy:
        // SAVE_FILE copies into out; any file there whose bytes match tells which copy was read.
        for (const QString& f : QDir(out).entryList(QDir::Files)) {
          const QByteArray bytes = ReadFile(out + f);
          if (bytes == content(v.ext, true)) return "inside";
          if (bytes == content(v.ext, false)) return "outside";
        }
        return "";
      case Judge::Library: {
        const QStringList names = QDir(out).entryList(QDir::Files);
        if (names.contains("inside.txt")) return "inside";
        if (names.contains("outside.txt")) return "outside";
        return "";
      }
    }
    // Reached only if judge holds a value outside the enumeration.
    return "";
  }

  mqtest::TempFolder tmp;
  QString img, out;
  FakeActionHost host;
  // Supplies the fake dialogs whose folder answer the test sets and whose shown messages it reads.
  ScopedFakeDialogs dlg;
};

}  // namespace

TEST_F(Confined, FileArgumentsNeverLeaveTheShowFolder) {
  for (const Verb& v : kVerbs) {
    place(v);
    // E is the upper-case extension, so "A" + E checks that lookup of "a" + e ignores case.
    const QString e = v.ext, E = e.toUpper();
    // The first three names must resolve to the inside file: by its exact name, upper-cased, and
    // as a Windows path whose folder part is dropped. The rest climb out by slash or backslash,
    // give an absolute path, or name system files, and must reach nothing.
    const struct { QString arg; const char* want; } names[] = {
        {"a" + e, "inside"},
        {"A" + E, "inside"},
        {"C:\\Shows\\A" + E, "inside"},
        {"../x" + e, ""},
        {"sub/../../x" + e, ""},
        {"..\\..\\x" + e, ""},
        {tmp.path() + "/x" + e, ""},
        {"/etc/passwd", ""},
        {"/etc/hostname", ""},
    };
    for (const auto& n : names) {
      const QString action = QString(v.action).arg(n.arg);
      SCOPED_TRACE(action.toStdString());
      // Host state and out are renewed for every name so one name's result cannot leak into the
      // next; the folder dialog answers out for SAVE_FILE and XTRACT_IL.
      host.imgDir = img;
      host.calls.clear();
      host.picture = QImage(4, 4, QImage::Format_RGB32);
      host.picture.fill(Qt::white);
      QDir(out).removeRecursively();
      QDir().mkpath(out);
      dlg.fake.folderAnswers = {out};
      TActionInterpreter ai(host, TActionDialect::Player);
      const bool ok = ai.RunActionReported(action);
      EXPECT_EQ(reached(v), n.want);
      // A verb whose failed load stops its handler fails for a name it cannot
      // find (IMAGE_PAINT loads only the picture kinds it knows).
      const bool stops = v.judge == Judge::Script || QString(v.action).startsWith("TEXT") ||
                         QString(v.action).startsWith("IMAGE_LOAD") ||
                         (v.judge == Judge::Paint && n.arg.endsWith(e, Qt::CaseInsensitive));
      if (stops) {
        // Stopping verbs succeed for the inside names only and fail for every outside name.
        EXPECT_EQ(ok, QString(n.want) == "inside");
      }
    }
  }
}
