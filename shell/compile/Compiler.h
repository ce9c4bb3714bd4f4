#pragma once
// Messages, the folder browser and the name prompt go through the dialogs layer.
// The compile of a project into a standalone show (".exe"), a screen saver
// (".scr") or a CD front-end folder. Plain logic: the main window hands it the
// project's state, a view for the log and the bar, and the archive backup.
#include "platform/BigIni.h"
#include "platform/DistinctNames.h"
#include "showoptions/SlideRow.h"

#include <QIODevice>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace mq {

// What the progress window shows.
class ICompileView {
 public:
  virtual ~ICompileView() = default;
  virtual void Open() = 0;                      // show, empty the log, hide the three buttons
  virtual void Log(const QString& line) = 0;
  virtual void SetBar(int maxValue, int position) = 0;
  virtual void OfferOutput(const QString& outputFile, bool screenSaver) = 0;  // "&Test File" (+ the two others)
  virtual void SetStatus(const QString& text) = 0;
  virtual void PumpEvents() = 0;                // let pending window messages run
  // The window a question about the output belongs to (it stays on top).
  virtual QWidget* Owner() { return nullptr; }
};

// Packs files into the show archive, written to out from its current
// position: true on success. progress(file, percent), error(number, text) as
// the archive component reports them; log(line) for each file it leaves out
// and why.
using ArchiveBackupFn = std::function<bool(const QStringList& files, QIODevice& out, int compressionChoice,
                                           const std::function<void(const QString&, int)>& progress,
                                           const std::function<void(int, const QString&)>& error,
                                           const std::function<void(const QString&)>& log)>;

struct CompileState {
  QString ProjectFileName;   // empty: never saved
  QString WorkingDir;        // with trailing "/"
  QString SessionDir;        // with trailing "/": the scratch archive lives here
  QString ProgramDir;        // with trailing "/": where the stubs are
  std::vector<TSlideRec> Rows;
  bool CompileAsScreenSaver = false;
  bool CompileAsCDFrontEnd = false;
  bool CompileAsFlash = false;
  int CompressionChoice = 2;
  bool OptimizeFiles = false;
};

struct CompileResult {
  bool ok = false;
  QString outputFile;   // what was written ("" when nothing)
  QString lastOutputFile;  // what Test runs from now on ("" leaves it as it was)
};

// What the options file names as a show's media (the show background, a
// slide background, a music track) comes from the user's disk, so a received
// project must not reach files that are none of its own. A relative name is
// read below the project file's folder only; any name, relative or absolute,
// is taken only as a regular file (links count by what they point to) of a
// type its picker offers.
enum class MediaKind { Picture, Sound };
struct MediaVerdict {
  QString source;   // the file to take; "" when the name is left out
  QString refusal;  // why it is left out ("" when taken)
  bool outside = false;  // taken from outside the project's folder
};
MediaVerdict JudgeMediaName(const QString& projectFolder, const QString& stored, MediaKind kind);
// The extensions (lower case, with the dot) of the pickers' filters.
const QStringList& MediaExtensions(MediaKind kind);

// A hold of the compile at a named step, for tests that act while a compile
// surely runs: "copied" (the show's files lie in the temporary folder) or
// "written" (the new output is whole beside the older one, not yet in its
// place). At that step the compile makes the file `file` + ".held" and waits,
// letting window messages run, until `file` exists. No step: no hold.
struct CompileHold {
  QString step;
  QString file;
  // "step:file" (the authoring program's MQ_HOLD_COMPILE); anything else holds nowhere.
  static CompileHold FromText(const QString& text);
};
// Set once at start-up, before the first compile.
void SetCompileHold(const CompileHold& hold);

class TShowCompiler {
 public:
  TShowCompiler(CompileState& state, ICompileView& view, ArchiveBackupFn backup);

  // The standalone show, the screen saver, or (with CompileAsCDFrontEnd) the CD front end.
  CompileResult CompileProject();
  CompileResult CompileCDFrontEnd();

  // The archive events, as the main window forwards them.
  void cabProgress(const QString& file, int percent);
  void cabError(int number, const QString& text);

  // The output a standalone or screen-saver compile of this state writes.
  QString OutputFileFor() const;
  QString ScratchArchiveFile() const { return state_.SessionDir + QStringLiteral("temp.cab"); }

  // The compression level from CompressionChoice; other values give maximum and reset it to 2.
  static int NormalizeCompression(int& choice);
  static qint64 FileSizeOf(const QString& path);

 private:
  // Writes the rows and Compile As flags the window holds into the working
  // folder's options file, which the compile then reads and packs.
  bool writeShownRows();
  // The file a media name of the options file stands for, or "" when it is
  // left out; the log names what is left out and why, and every file taken
  // from outside the project's folder (each once).
  QString mediaFile(const QString& stored, MediaKind kind);

  // Every file of the output gets a name that no other file of it has in
  // any capitals (the archive stores names lower-cased, players and other
  // systems look them up without regard to case), "Options.ini" kept for the
  // options. Where that name is not the one the options entry (section, key)
  // names, the options the output carries name it instead.
  void startNames(const TBigIniFile& opts);
  QString outputName(const QString& source, const QString& wanted, const QString& section, const QString& key);
  // The options the output carries name the file of (section, key) as name.
  void nameInOutput(const QString& named, const QString& name, const QString& section, const QString& key);
  // The options file as the output holds it.
  QByteArray packedOptions() const;
  // Waits at the step where the hold says (see CompileHold).
  void holdAt(const char* step);

  CompileState& state_;
  ICompileView& view_;
  ArchiveBackupFn backup_;
  QStringList mediaLogged_;
  TDistinctNames names_;
  TBigIniFile packed_;
  bool renamed_ = false;
};

// The lines of "AUTORUN.INF" for a CD front-end program, each ended by CR LF.
QByteArray AutorunText(const QString& exePath);

// The files of a CD front-end folder that an earlier compile wrote (clean
// paths): its "img/Options.ini" when that is a show's options file, every
// file of img the player opens through it (the slides, their backgrounds, the
// music, the show's background), the program it names (section "O",
// "VantelName": the name the program was written under) and an
// "AUTORUN.INF" of the compile's own text. Where the options hold the record
// of what their compile wrote, only the files that still have the size and
// time recorded are its own. Anything else there is the user's.
// A front end's options name what its compile wrote in this section, one
// "<size> <time> <name>" a file ("Program" and "Autorun" for the files
// beside img). Its name holds a "/", so no slide's hot-region section (named
// by the slide's file) can be it.
inline const QString kWrittenSection = QStringLiteral("Compile/Written");
QString WrittenStamp(const QString& file);  // "<size> <time>" of a file, "" for none
QSet<QString> EarlierFrontEndFiles(const QString& outDir);

// True when file is a compiled show or screen saver: it begins with the
// bytes of stub, or a show archive of this program follows its executable
// image.
bool IsCompiledShow(const QString& file, const QString& stub);

}  // namespace mq

namespace mq {

// The backup through the show archive, with the settings of the main window's
// archive component ("Movra Quindle Slide Show", file-ID list saved).
ArchiveBackupFn ShowArchiveBackup();

}  // namespace mq
