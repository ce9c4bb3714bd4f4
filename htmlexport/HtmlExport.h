#pragma once
// The web export: the settings kept in "HTMLExport.ini" and the seven page
// kinds. Plain functions; the wizard form gathers its controls into a
// THtmlExportJob and hands in the hooks through which a generation logs,
// moves its progress bar, makes thumbnails and lets window messages run.
//
// Safety: captions, file names and the texts of the show options are escaped
// before they reach a page (HTML text or attribute, and script string where
// they land in a script); every name in an address is URL-encoded. The
// heading, the two colours and the three blocks of extra HTML are the
// author's own markup and go in as typed (escaped only where they stand in a
// script string). Slide files and page files are bare names inside the output
// folder; the two subfolder names must stay below it.
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/Colors.h"
#include "platform/FolderTargets.h"

namespace mq {

class TBigIniFile;

struct THtmlExportSettings {
  QString ImageSub;        // txtSub
  QString ThumbSub;        // txtSubThumbs
  QString OutputFilename;  // feOutput
  QString OutputDir;       // deOutput
  QString ThumbPrefix = QStringLiteral("tn_");
  int TWidth = 150;
  int THeight = 150;
  bool Scale = true;
  TColor TBorder = clBlack;
  int ThumbStyle = 10;  // -1 = nothing selected
  QString CSS;
  QString BGColor;
  QString ForeColor;
  QString Heading;
  bool IgnoreBody = false;
  int Type = -1;  // -1 = nothing selected
  int ColCount = 0;
  QStringList Head, Before, After;
};

// A subfolder name as the settings hold it: every "\" (typed, or stored by
// the original platform, "images\big") becomes "/", so the folders made and
// every reference in the pages name the same place.
QString SubfolderSetting(const QString& text);

// Section "H" and the text sections, with the stored defaults for missing
// keys. "ThumbStyle" is brought into -1..10; "Type" outside 0..6 reads as -1;
// the two subfolder names go through SubfolderSetting.
THtmlExportSettings ReadHtmlExportSettings(const TBigIniFile& ini);
void WriteHtmlExportSettings(TBigIniFile& ini, const THtmlExportSettings& s);
// "clRed", "clBtnFace", ... where the colour has a name, else "$00BBGGRR".
QString HtmlColorToText(TColor c);
// Both forms, names without regard to case; anything else gives def.
TColor HtmlColorFromText(const QString& text, TColor def);

// The seven type texts of the type list, in type order.
const QStringList& ExportTypeTexts();
QString CompletionMessage(int type);
// The 140 colour keywords of the two colour boxes.
const QStringList& HtmlColorKeywords();

struct TExportSlide {
  QString FileName;  // bare name in the working folder; the export's own name once ExportSlides ran
  QString Caption;
  // The file on disk, set by ExportSlides; "" looks FileName up in the
  // working folder.
  QString Path = QString();
};

struct THtmlExportJob {
  THtmlExportSettings S;  // the wizard's controls at the time of the call
  QString WorkingDir;     // trailing "/"
  QString ProjectFileName;
  std::vector<TExportSlide> Slides;
  // The name the stylesheet's copy takes in the image folder; empty: its
  // own. A numbered one when the user keeps a file of that name there.
  QString CSSName;
};

struct THtmlExportHooks {
  std::function<void(const QString&)> Log;
  std::function<void(int)> SetMax;
  std::function<void(int)> SetPosition;
  // Makes the thumbnails below the output folder; scale = "Resize Propotional".
  // slides: as ExportSlides gives them; each picture's thumbnail is named
  // after its FileName (ThumbnailName), made from the file at its Path.
  std::function<void(const QString& outputFolder, bool scale, const std::vector<TExportSlide>& slides)>
      MakeThumbnails;
  std::function<void()> ProcessMessages;
  // Pixel size of a picture file; an invalid size when it cannot be read.
  std::function<QSize(const QString& path)> MeasurePicture;
  // Asked, before anything is written, about each file of the output
  // folders that the export would replace; without it nothing is replaced
  // (a slide whose file is kept is exported under a numbered name).
  TAskReplaceFn AskReplace;
  // The files of the export that could not be written so far (each told in
  // the log by ReportExportFailure); an export that ends with any says it is
  // incomplete instead of its completion message.
  int Failures = 0;
  // The page the export wrote: the one asked for, or the numbered one a
  // kept page of the user's gave it ("index (2).html"); "" until written.
  QString WrittenPage;
};

// Tells one file of the export that could not be written, and why, in the
// log, and counts it.
void ReportExportFailure(THtmlExportHooks& h, const QString& text);
// The last line of an export that could not write every file.
QString IncompleteExportMessage(int failures);

// A failure that ends a generation (the page cannot be saved, a subfolder
// that would leave the output folder); its text goes into the error box.
struct THtmlExportError : std::runtime_error {
  explicit THtmlExportError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The user answered Cancel to a replace question: nothing was written.
struct THtmlExportCancelled : THtmlExportError {
  THtmlExportCancelled() : THtmlExportError(QStringLiteral("Export cancelled: nothing was written")) {}
};

// Each returns whether the output page exists afterwards.
bool ExportThumbnailGallery(const THtmlExportJob& job, const QString& page, const QString& outDir, THtmlExportHooks& h);
bool ExportLinkedGallery(const THtmlExportJob& job, const QString& page, const QString& outDir, THtmlExportHooks& h);
bool ExportConveyorBelt(const THtmlExportJob& job, const QString& page, const QString& outDir, THtmlExportHooks& h);
bool ExportDropIn(const THtmlExportJob& job, const QString& page, const QString& outDir, THtmlExportHooks& h);
bool ExportFadingThumbnails(const THtmlExportJob& job, const QString& page, const QString& outDir, THtmlExportHooks& h);
bool ExportPopupGallery(const THtmlExportJob& job, const QString& page, const QString& outDir, THtmlExportHooks& h);
bool ExportRandomTransition(const THtmlExportJob& job, const QString& page, const QString& outDir, THtmlExportHooks& h);
// The generator of a type number; any other number runs the linked gallery.
bool RunExport(int type, const THtmlExportJob& job, const QString& page, const QString& outDir, THtmlExportHooks& h);

// The slides under the names the export gives them. Each slide has one stem
// of its own from which its copied file (stem + its extension), its
// thumbnail (prefix + stem + ".jpg") and its page (stem + ".html") are
// named, so no two slides share any of these in any capitals (a server or a
// disc may not tell capitals apart), nor the index page (page) or the
// stylesheet in their folders. A slide keeps the name its file has on disk
// unless an earlier slide holds one of these names: then it takes
// "<stem> (2)<ext>", "<stem> (3)<ext>", ... (a.jpg, a.png -> a.jpg, "a (2).png").
// Path is the file on disk, found without regard to case.
// The three names of a slide, and a test for names the user keeps (files of
// the output folders that the export may not replace): such a name is taken.
enum class TExportOutput { Picture, Thumbnail, Page };
using TKeptName = std::function<bool(TExportOutput kind, const QString& name)>;
std::vector<TExportSlide> ExportSlides(const THtmlExportJob& job, const QString& page, const TKeptName& kept = {});

// References as the pages write them (before escaping).
QString PictureReference(const THtmlExportSettings& s, const QString& fileName);
QString ThumbnailName(const THtmlExportSettings& s, const QString& fileName);
QString ThumbnailReference(const THtmlExportSettings& s, const QString& fileName);
// The linked gallery's page of a slide: its name with ".html" for the extension.
QString SlidePageName(const QString& fileName);
// The thumbnail folder below an output folder ("" when the subfolder would
// leave it).
QString ThumbnailFolder(const QString& outputFolder, const QString& thumbSub);

// A reference as it goes into a page's address: every part between the
// slashes percent-encoded as UTF-8, only letters, digits and "-._~" kept.
QString UrlReference(const QString& ref);
// The output page: a name without a folder (or any relative name) lies in
// the output folder; "" when there is no name, or when a relative name would
// leave the output folder or there is no output folder for it.
QString OutputPagePath(const QString& page, const QString& outDir);

// Escaping used by the pages.
QString HtmlEscape(const QString& s);  // text and attribute values
QString JsEscape(const QString& s);    // inside a quoted script string

}  // namespace mq
