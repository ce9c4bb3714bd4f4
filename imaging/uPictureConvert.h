#pragma once
// The authoring program's picture conversions: saving a graphic in the
// format its file name's extension names, copies into 24-bit bitmaps, and the
// readers of camera thumbnails (".411") and grey-level PGM files, and the
// picture formats each program and form registers.
#include "imaging/Graphic.h"

#include <QImage>
#include <QString>

namespace mq {

// How the players load a slide: ".pcx" through the PCX reader, every other
// file through the registry. The result is Format_RGB32 (or ARGB32).
QImage LoadSlidePicture(const QString& file, QString* error = nullptr);
// The same, for the players' slide loop: a file that cannot be read throws
// (std::runtime_error) with the reader's reason.
QImage ReadSlidePicture(const QString& file);
// Whether LoadSlidePicture reads files of this name's kind at all: ".pcx" or
// an extension of the registry.
bool IsSlidePictureKind(const QString& file);

// Why a slide picture is refused for its size by every reader (the
// allocation limit of PictureLimit.h), read from the file's header alone:
// nothing is decoded. Empty when it fits, or when the header tells no size.
QString PictureSizeRefusal(const QString& file);

// Registration sets, called at start-up by the forms and programs:
// the full set of the authoring program's picture forms (thumbnail export,
// image viewer, popup gallery): png, tga, png, DIB, JPG, JPEG, WBMP, GIF.
void RegisterPictureFormats();
inline void RegisterAuthoringFormats() { RegisterPictureFormats(); }
// The background picker: tga, png, DIB.
void RegisterBackgroundPickerFormats();
// The region editor: DIB ("Device Independant Bitmap"), tga, png, JPG.
void RegisterRegionEditorFormats();
// Both players: DIB, tga, png, JPG, CLP.
void RegisterPlayerFormats();

// Writes the graphic in the format that the extension of fileName names
// (compared in lower case): ".bmp" TBitmap, ".jpeg"/".jpg" TJPEGImage,
// ".wbmp" TWBMPImage, ".gif" TGIFImage, ".png" TPNGObject, ".ico" TIcon,
// ".wmf"/".emf" TMetafile, ".tga" TTarga, ".pcx" the PCX writer with the
// layout of the bitmap's pixel format, ".dib" TDIB. Any other extension
// (".tif" among them) writes nothing and reports nothing.
// A refused assignment throws EConvertError ("Cannot assign a X to a Y") and
// writes no file; a failed write throws std::runtime_error with its reason.
void SaveGraphicAs(const QString& fileName, const Graphic& graphic);
// The same for a bitmap, taken as a TBitmap of the bitmap's pixel format;
// ".tga" is written by the TGA writer from the bitmap.
void SaveGraphicAs(const QString& fileName, const QImage& bitmap);

// The graphic drawn at (0, 0) on a new Format_RGB32 bitmap of its size;
// a null image when there is no graphic or the copy failed. Never throws.
QImage ToBitmap24(const Graphic* graphic);

// A camera thumbnail: 64 x 48 pixels of YCbCr 4:1:1 groups (Y0 Y1 Y2 Y3 Cb
// Cr). A missing file gives a white picture; groups a short file lacks stay
// white.
QImage Load411Thumbnail(const QString& fileName);
// The colour of one pixel of a thumbnail group (Cb and Cr offset by 128).
QRgb Ycc411ToRgb(int y, int cb, int cr);

// A grey-level PGM file as read by the image viewer, raw ("P5") or plain
// ("P2"): the header as the format defines it (white space of any kind,
// comments), 8- or 16-bit samples scaled to 0..255. Throws
// std::runtime_error naming the fault when the file cannot be opened, is no
// PGM file, its header cannot be read, its size is not usable (zero, or
// above the allocation limit of PictureLimit.h) or it holds fewer samples
// than its picture needs.
QImage LoadPgmFile(const QString& fileName);

// Reads a picture file with the reader its extension (any case) picks, as
// the image viewer does: ".pcx" LoadPcxFile, ".411" Load411Thumbnail, ".pgm"
// LoadPgmFile, ".tif"/".tiff" TTIFFBitMap, any other extension through the
// picture registry, drawn onto a Format_RGB32 bitmap of its size. A null
// image and the reason when nothing could be read (a TIFF read in part
// keeps the rows it placed).
QImage LoadPictureByExtension(const QString& fileName, QString* error);

}  // namespace mq
