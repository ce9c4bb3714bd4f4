#pragma once
// The open project of the authoring program without any widget: the slide
// rows in slide order with their selection, the scratch and working folders,
// New / Open / Save, the recent-files list and the commands on the rows. The
// main window (TfrmMovra) derives from this class, so its state is the
// window's public state.
#include "showoptions/SlideRow.h"
#include "showoptions/SlideSource.h"
#include "container/ZLIBArchive.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mq {

class TBigIniFile;

// The slide rows and which of them are selected.
class TSlideList {
 public:
  int Count() const { return int(rows_.size()); }
  bool IsEmpty() const { return rows_.empty(); }
  const std::vector<TSlideRec>& Rows() const { return rows_; }
  const TSlideRec& Row(int i) const { return rows_.at(size_t(i)); }
  void SetRow(int i, const TSlideRec& r) { rows_.at(size_t(i)) = r; }
  // Every road that makes rows goes through SetRows or Append, which hold
  // the most slides a show may hold (options::kMaxSlides): the program never
  // holds a list that it would refuse to open.
  // True when more rows fit beside those there are.
  bool HasRoomFor(qsizetype more = 1) const;
  // Replaces every row; the selection is cleared. False, with nothing
  // changed, for more rows than a show may hold.
  bool SetRows(std::vector<TSlideRec> rows);
  // False, with nothing changed, when the list is full.
  bool Append(const TSlideRec& r);
  void Clear();

  bool IsSelected(int i) const { return i >= 0 && size_t(i) < sel_.size() && sel_[size_t(i)]; }
  void SetSelected(int i, bool on);
  // The selected rows in row order.
  std::vector<int> SelectedRows() const;
  void SetSelectedRows(const std::vector<int>& rows);
  // "The selected row": the first selected row in row order, -1 when none.
  int SelectedRow() const;
  void SelectAll();
  void SelectNone();
  void InvertSelection();
  // Removes the selected rows; the others keep their order.
  int DeleteSelected();

  // Sorts by a column (0 the file name, 1..12 the fields), stably. A column
  // whose set values are all decimal numbers sorts by value (unset first);
  // any other column by the collator without regard to case, ties broken by
  // the exact text. Sorting again gives the same order.
  void Sort(int column, bool ascending);
  static QString ColumnText(const TSlideRec& r, int column);

 private:
  std::vector<TSlideRec> rows_;
  std::vector<char> sel_;
};

// The recent-files list: at most 15 paths, newest first.
class TMRUList {
 public:
  static constexpr int kMaxItems = 15;
  explicit TMRUList(const QString& keyPath = QStringLiteral("\\Software\\Orbenware\\MovraQuindle"));
  const QStringList& Items() const { return items_; }
  void Add(const QString& path);
  void Remove(const QString& path);
  void Clear();
  void RemoveObsolete();  // drops the paths that name no file
  void Load();
  void Save() const;

 private:
  QString key_;
  QStringList items_;
};

// The kind of window "Open File" uses for a slide file.
enum class TOpenKind { ScriptEditor, ImageViewer, ImageLibrary, Shell };

// Remove Selected / Change Selected: the field a submenu caption names.
struct TFieldCommand {
  QString caption;          // lower case: "captions", "transitions", ...
  int firstField = -1;      // fields emptied / set
  int lastField = -1;
};
// The row of the table for a caption (compared in lower case, "&" ignored);
// nullptr for an unknown caption.
const TFieldCommand* RemoveCommandFor(const QString& caption);
const TFieldCommand* ChangeCommandFor(const QString& caption);
// The captions of the two submenus, in menu order.
const QStringList& RemoveSelectedCaptions();
const QStringList& ChangeSelectedCaptions();

// The substring test for a file's kind: the upper-cased extension with its
// dot must occur in the list text; no extension never passes.
bool ExtensionListed(const QString& fileName, const QString& dottedList);
extern const char* const kAddableExtensions;
extern const char* const kViewerExtensions;
extern const char* const kNoRegionExtensions;  // lower case

// "<path>: The picture is too large (...), so no show can display it" for a
// picture whose header gives a size above the readers' allocation limit;
// "" for any other file. Only the header is read.
QString PictureSizeWarning(const QString& path);

class TMovraProject : public TSlideSource {
 public:
  TMovraProject();
  virtual ~TMovraProject();

  // The working folder and the rows, for the thumbnail and web exports.
  QString WorkingFolder() const override { return WorkingDir; }
  const std::vector<TSlideRec>& SlideRows() const override { return Slides.Rows(); }

  // State read and set by every part of the program.
  QString SessionDir;           // scratch folder of this run, trailing "/"
  QString WorkingDir;           // the project's working folder, trailing "/"
  QString ProjectFileName;      // "" for a project never saved
  bool Modified = false;
  bool CompileAsScreenSaver = false;
  bool CompileAsCDFrontEnd = false;
  bool CompileAsFlash = false;
  int CompressionChoice = 2;    // 0 default, 1 fastest, 2 maximum, 3 none
  bool OptimizeFiles = false;
  QString ScratchArchiveFile;   // temporary folder + "temp.cab"
  QString PlayerStubFile;       // program folder + "stub.bin"
  QString Caption = QStringLiteral("Movra Quindle");  // the window caption

  TSlideList Slides;
  TMRUList MRU;
  TZLBArchive zlb;

  virtual void SetModified(bool value) { Modified = value; }

  // Start-up: the scratch folder, then the project named by the first
  // argument, or a new project.
  void Start(const QStringList& args);
  static QString GetTempDir();
  static bool DeleteDirectoryTree(const QString& path);

  void New();
  // Opens a project file. A file the container refuses is reported and not
  // opened; the project open before stays as it was. False then.
  bool LoadProject(const QString& path);
  bool ExtractProjectArchive(const QString& path);
  void ClearWorkingDirectory();
  void DeleteScratchTree();
  // The name of a project's working folder: the file's name and the tick
  // count, the name shortened (whole characters) to fit maxBytes.
  static QString WorkingFolderName(const QString& projectPath, uint32_t tick, int maxBytes);
  // One message for many logged texts: the first few and the count (total,
  // when more were logged than errors holds).
  static QString GatheredErrorText(const QStringList& errors, int total = -1);
  // Save: writes the rows into "project.ini" and packs the project file.
  // False (Modified kept, the error shown) when the file could not be written.
  bool Save();
  // Save As with the chosen path (".mqp" added when it has no extension).
  // A save that fails leaves the project's name, caption and the recent
  // list as they were.
  bool SaveAs(const QString& path);
  // Save As through the save dialog (AskSaveAsPath); false when the dialog
  // was cancelled or the save failed.
  bool SaveAsAsked();
  // The project's name when it has one, otherwise Save As through the dialog.
  bool SaveOrSaveAs();
  bool WriteProjectArchive(const QString& target, QString* error = nullptr);
  // The files a save packs, in their order.
  QStringList ProjectFileList() const;
  // Work that closing, New, Open or Reopen would drop: a named project
  // with changes, or an unnamed one with rows (its only copy is the scratch
  // folder). A named project has changes when Modified is set or when what
  // a save would write differs from what the last load or save found: the
  // rows, the Compile As flags, or any file the save packs (its size, time
  // or identity), whichever editor or program changed it.
  bool HasUnsavedWork() const;
  // What a save would write, as it stands: compared with the state of the
  // last load or save.
  struct TFileStamp {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const TFileStamp&) const = default;
  };
  struct TSaveState {
    // The rows, as a digest of every field: a copy of many rows would cost
    // as much memory as the rows themselves.
    QByteArray rows;
    bool compileAsScreenSaver = false;
    bool compileAsCDFrontEnd = false;
    // The options file as a save would write it (the rows put into what
    // the file holds), its sections in the order of their names, so a
    // command that writes the same rows into it in a layout of its own (the
    // compile) changes nothing; nothing when it cannot be read. The rows'
    // sections are left out of it: they are the rows above.
    std::optional<QByteArray> options;
    std::vector<std::pair<QString, TFileStamp>> files;  // the other files packed, in the order the rows name them
    bool operator==(const TSaveState&) const = default;
  };
  // options: the options file's outline when it is known already (just read).
  TSaveState CurrentSaveState(const std::optional<QByteArray>* options = nullptr) const;
  // Asks "Do you wish to save the current file before exiting?" (Yes, No,
  // Cancel) when there is unsaved work. True when the command may go on: No,
  // or Yes and the save (Save As for an unnamed project) succeeded; false
  // for Cancel, a cancelled Save As and a failed save.
  bool QuerySaveChanges();
  // Closing: the same question.
  bool CloseQuery() { return QuerySaveChanges(); }
  void Shutdown();  // deletes the scratch tree

  // The scratch folder of this run, made now when it could not be made
  // before. Without it nothing is added or opened, since every working-folder
  // path would lead into the current folder: false then, with the reason
  // (what + why the folder cannot be made) in refusal, or shown when refusal
  // is null.
  bool RequireScratch(const QString& what, QString* refusal = nullptr);
  // The text of that refusal.
  QString ScratchRefusal(const QString& what) const;

  // The largest file the project container holds: its sizes and offsets
  // are 32-bit.
  static constexpr qint64 kMaxSlideFileSize = 0x7fffffff;

  // The path of a row's file in the working folder; "" when the name is no
  // plain file name (it then names no file at all).
  QString SlidePath(const QString& fileName) const;
  QString OptionsFile() const;  // WorkingDir + "project.ini" (found without regard to case)

  // Commands on the rows.
  // The add routine: the one place a slide enters the project (Add File,
  // drops, Add Directory and the package import call it). A file it does not
  // take is refused with the reason ("<path> was not added: <why>") in
  // refusal, or shown when refusal is null: so is a project that holds the
  // most slides a show may hold. A name that differs from a slide file's
  // only in capitals gets a name of its own ("a (2).jpg") unless it holds
  // the same bytes. A picture taken that no reader will display for its
  // size is told in warning (PictureSizeWarning), or shown when it is null.
  bool AddFile(const QString& path, QString* refusal = nullptr, QString* warning = nullptr);
  static TOpenKind OpenKindFor(const QString& fileName);
  // Rename: the file, the section of its hot regions and every row of that
  // file take the new name; sets Modified. An empty or unchanged name does
  // nothing; any other name not taken is refused with the reason
  // ("<old> was not renamed to <new>: <why>") in refusal, or shown when
  // refusal is null.
  bool RenameSlide(int row, const QString& newName, QString* refusal = nullptr);
  void RemoveFieldOfSelected(const QString& caption);
  void SetFieldOfSelected(const QString& caption, const QString& value);
  bool DeleteSelected();
  bool CheckFiles();  // false when the project has no name
  QString StatusText;  // the status bar's text

 protected:
  // The path Save As writes to, "" when cancelled (the save dialog).
  virtual QString AskSaveAsPath();
  // Hooks the window uses to follow the model.
  virtual void RowsChanged() {}
  virtual void CaptionChanged() {}
  void zlbErrorLogged(const QString& msg);

  // Logged texts: the first kKept of them and how many there were, so a file
  // that makes millions of them costs no more than a few.
  struct TLoggedErrors {
    static constexpr int kKept = 10;
    QStringList first;
    int total = 0;
    void Add(const QString& msg);
  };

  // While one lives, the container's logged texts are kept and shown as one
  // message at its end.
  class TGatheredErrors {
   public:
    explicit TGatheredErrors(TMovraProject& p);
    ~TGatheredErrors();
    void Show();

   private:
    TMovraProject& p_;
    TLoggedErrors* outer_;
    TLoggedErrors errors_;
  };

 private:
  TLoggedErrors* gathered_ = nullptr;
  TSaveState saved_;  // at the last load or save
  void markSaved(const std::optional<QByteArray>* options = nullptr);
  std::optional<QByteArray> readOutline_;  // the outline of the options file readProjectIni read
  QString scratchError_;  // why the last try to make the scratch folder failed
  // A fresh scratch folder; false (SessionDir and WorkingDir empty,
  // scratchError_ set) when none can be made.
  bool makeSessionDir();
  void newProject(bool sayIfNoScratch);
  // The options file of a project just extracted, read once for the checks
  // before the open and for the rows after it.
  std::unique_ptr<TBigIniFile> extractedIni_;  // its options, without the row sections
  std::vector<TSlideRec> extractedRows_;
  void readProjectIni();
  // A project written where names carry case may hold two slide files whose
  // names differ only in capitals: the later one is renamed ("a (2).jpg"),
  // its rows with it. Returns "<old> -> <new>" for each.
  QStringList distinctNamesInAnyCapitals();
};

}  // namespace mq
