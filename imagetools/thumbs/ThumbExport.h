#pragma once
// The thumbnail export without widgets: the settings of one run, the choice
// of picture slides, the thumbnail size, the eleven decoration styles, the
// output names and the run itself. The thumbnail form gathers the settings
// from its controls and calls CreateThumbnails with its preview and progress.
#include "platform/Colors.h"
#include "platform/FolderTargets.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace mq {

struct TSlideRec;

struct TOptRec {
  QString Folder;             // output folder
  QString Prefix;             // file-name prefix
  bool Proportional = true;   // keep the picture's proportions inside the box
  uint8_t Style = 4;          // thumbnail style 0..10 (other values: 10)
  int32_t OutputType = 0;     // 0 JPEG, 1 PNG, 2 GIF, other BMP
  int32_t Width = 150;        // box width in pixels
  int32_t Height = 150;       // box height in pixels
  TColor EffectColor = clBlack;
  QStringList Files;          // full paths of the pictures, in order
};

// The captions of the eleven styles, by index.
const QStringList& ThumbStyleCaptions();
// The captions of the output list: "JPG Files", "PNG Files", "GIF Files", "BMP Files".
const QStringList& ThumbOutputCaptions();

// Whether a slide file is a picture for the export: its upper-cased extension
// with the dot occurs somewhere in ".BMP .JPG .JPEG .PNG .GIF .DIB .WBMP .TGA".
bool IsThumbPicture(const QString& path);
// The working-folder path of each picture row's file, in slide order, found
// without regard to case (the disk's name where it differs from the row's);
// a row whose name is no bare file name is left out.
QStringList ThumbPictureFiles(const QString& workingDir, const std::vector<TSlideRec>& rows);

// The thumbnail size of a w x h picture in a W x H box, proportions kept.
QSize FitProportional(int w, int h, int W, int H);

// ".jpg", ".png", ".gif" or ".bmp" for output types 0, 1, 2 and the rest.
QString ThumbExtension(int32_t outputType);
// The output folder with a trailing separator, the prefix, the picture's
// name without folder and extension, and the extension of the output type.
// Throws std::runtime_error when prefix and name are no plain file name (a
// prefix holding a folder separator would write outside the folder).
QString ThumbOutputPath(const QString& folder, const QString& prefix, const QString& file, int32_t outputType);

// The size of the thumbnail of a picture: FitProportional or the box, at
// least one pixel each way. Throws std::runtime_error above the picture limit.
QSize ThumbSize(QSize picture, const TOptRec& opt);
// JPEG pictures are decoded scaled down in the decoder to no less than this
// many times the thumbnail box, then averaged down: for photographs within 2
// per channel of the thumbnail made from the full picture (hard drawings of
// one-pixel lines within 3), at a fraction of the time.
constexpr int kThumbDecodeMargin = 8;
// Larger picture files are not read for a thumbnail.
constexpr qint64 kMaxThumbFileBytes = qint64(1) << 30;
// A picture for a thumbnail in a box of the given size: JPEG files scaled in
// the decoder (see kThumbDecodeMargin), other files whole. fullSize (may be
// null) receives the picture's own size, extent (may be null) the part of
// the returned bitmap, in its pixels, that shows the picture (a scaled
// decode's last row and column may cover partial blocks). Null, with the
// reason in error (may be null), when it cannot be loaded.
QImage LoadThumbPicture(const QString& file, QSize box, QSize* fullSize, QSizeF* extent, QString* error = nullptr);
// The picture stretched to a size: shrinking averages every source pixel in
// (a box filter over extent, by default the whole picture), growing is
// smooth.
QImage StretchPicture(const QImage& picture, QSize size, QSizeF extent = QSizeF());

// The picture stretched over a bitmap of the given size and decorated in the
// style; a failure inside the style leaves the plainly stretched picture.
// extent: as for StretchPicture.
QImage MakeThumbnail(const QImage& picture, QSize size, int style, TColor effectColor, QSizeF extent = QSizeF());
// Decorates a thumbnail that already holds the stretched picture.
void ApplyThumbStyle(QImage& thumb, const QImage& picture, int style, TColor effectColor, QSizeF extent = QSizeF());

// What a run tells its form.
struct TThumbHooks {
  std::function<void(int)> SetMaxValue;        // progress bar maximum
  std::function<void(int)> SetPosition;        // progress bar position
  std::function<void(const QImage&)> Preview;  // the picture being made (null: empty)
  std::function<void()> ProcessMessages;       // let pending window messages run
  // Asked before a thumbnail replaces a file the folder holds (without it,
  // nothing is replaced: the thumbnail gets a numbered name).
  TAskReplaceFn Ask;
  // A picture left out of the run (it cannot be read, or is refused for its
  // size) and the reason.
  std::function<void(const QString& file, const QString& reason)> Skipped;
  // Asked after window messages ran: true stops the run (Cancel).
  std::function<bool()> Cancelled;
};

// The end of a run that was cancelled: "The thumbnail export was cancelled
// after N of M pictures".
struct EThumbsCancelled : std::runtime_error {
  EThumbsCancelled(int done, int total)
      : std::runtime_error(QStringLiteral("The thumbnail export was cancelled after %1 of %2 pictures")
                               .arg(done)
                               .arg(total)
                               .toStdString()) {}
};

// The run: one thumbnail per file, written through a temporary file and a
// rename, the files spread over the cores. Two files of one output name get
// two thumbnails ("tn_a.jpg", "tn_a (2).jpg"); a file the folder holds is
// replaced only when Ask answers yes, else the thumbnail gets a numbered name
// beside it; Cancel at that question makes no further thumbnail. A file that
// cannot be loaded is skipped and told through Skipped. The Cancel button
// ends the run with EThumbsCancelled once the pictures under way are done.
// A folder that cannot be created or a thumbnail that cannot be
// written ends the run with std::runtime_error once the pictures under way
// are done; the thumbnails written so far stay. The hooks are called from
// the calling thread only.
void CreateThumbnails(const TOptRec& opt, const TThumbHooks& hooks);

}  // namespace mq
