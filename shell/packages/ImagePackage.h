#pragma once
// Image packages: a show archive (".qlx") of the project's pictures with the
// archive's file-ID list, and the export of slide files into a folder. The
// main window supplies the dialogs and the add routine; everything here runs
// without widgets.
//
// Typical uses
//   Exporting the pictures of the rows:
//     QStringList files = PackageFileList(WorkingDir, names);
//     ExportImagePackage(files, "/home/sam/pics.qlx", onError);
//   Importing a package into a folder and adding its files:
//     ImportImagePackage("/home/sam/pics.qlx", "/home/sam/unpacked",
//                        [&](const QString& p) { AddFile(p); }, onError);
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "platform/FolderTargets.h"

namespace mq {

// The title every package carries.
extern const char* const kPackageTitle;          // "Movra Quindle Slide Show"
// The kinds a package export takes, and those an import hands on.
extern const char* const kPackageExportExtensions;
extern const char* const kPackageImportExtensions;

using TPackageErrorFn = std::function<void(int32_t code, const QString& text)>;

// The working-folder path (SlideFilePath) of every name whose kind a package
// takes, in the given order; a name that is no bare file name is left out.
// Whether the file exists is not tested.
QStringList PackageFileList(const QString& workingDir, const QStringList& fileNames);

using TPackageLogFn = std::function<void(const QString& line)>;

// Packs the files into one archive: the package title, the file-ID list as
// its first entry, maximum compression. True when every file was written.
// Files whose bare names differ only in capitals go in under names of their
// own ("img_0001 (2).jpg"), so none replaces another on import. onLog hears
// a line for each file the archive leaves out and why (a file that is not
// there, a name no reader would restore as it is); the package is written
// without it.
bool ExportImagePackage(const QStringList& files, const QString& packageFile, const TPackageErrorFn& onError = {},
                        const TPackageLogFn& onLog = {});

struct TPackageImport : TFolderWriteNotes {
  bool restored = false;       // Restore wrote every entry
  QStringList handed;          // the paths handed to the add routine, in list order
  QStringList refused;         // entries kept out of the folder (unsafe names)
  // Files the import meant to write into a folder that cannot be made, with
  // the reason.
  QStringList notRestored;
  // Pictures the import restored that its file list does not name: they are
  // in the folder but were not added.
  QStringList unlisted;
};

// Restores the entries of the package into folder under their bare names,
// then reads the file-ID list and hands the restored file of every entry of
// an importable kind to add, in list order. A file the folder already holds
// is replaced only when ask answers Yes (or Yes to All); otherwise it stays
// and the package's file is restored beside it under a numbered name
// ("holiday (2).jpg"), which is what add receives. Without ask nothing is
// replaced. Cancel restores nothing more and hands on only what was restored.
TPackageImport ImportImagePackage(const QString& packageFile, const QString& folder,
                                  const std::function<void(const QString& path)>& add,
                                  const TPackageErrorFn& onError = {}, const TAskReplaceFn& ask = {});

struct TImageExport : TFolderWriteNotes {
  QStringList copied;    // the names written into the folder, in order
  // "<name>: <reason>" for a failed copy, a file missing from the working
  // folder, a name that is no bare file name.
  QStringList failures;
};

// Copies WorkingDir + name into folder for every name but an empty one,
// under that name. A file the folder already holds is replaced only when ask
// answers Yes (or Yes to All), and never when it is a link or a folder;
// otherwise it stays and the slide's file is copied beside it under a
// numbered name ("a (2).jpg"), as is a name this export wrote already in
// other capitals. Without ask nothing is replaced. Cancel copies nothing more.
TImageExport ExportImages(const QString& workingDir, const QStringList& fileNames, const QString& folder,
                          const TAskReplaceFn& ask = {});

}  // namespace mq
