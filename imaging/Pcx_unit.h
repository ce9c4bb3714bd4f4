#pragma once
// PCX reader and writer. PCX files are not registered with the picture
// registry: callers pick LoadPcxFile for names ending in ".pcx".
//
// What the reader makes of each kind of file:
//   1 bit, 1 plane     -> Format_Mono, palette black and white
//   1 bit, 2-8 planes  -> Format_Indexed8, header palette (4v+3 of 6-bit values)
//   8 bits, 1 plane    -> Format_Indexed8, the closing 256-colour palette (4v)
//   8 bits, 3+ planes  -> Format_RGB32 (planes 0, 1, 2 are red, green, blue)
//   4/16/24/32 bits    -> Format_RGB32, black, at the header's size
// Indexed bitmaps always carry a 256-entry colour table.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

namespace mq {

// Reads a PCX file into the bitmap. On failure returns false, sets *error and
// PcxLastError(), and leaves the bitmap as it was. The header messages are
// "Not a PCX file, or header read error." and "Not a valid PCX file!".
bool LoadPcxFile(const QString& fileName, QImage& bitmap, QString* error = nullptr);
bool LoadPcxData(const QByteArray& data, QImage& bitmap, QString* error = nullptr);
// The reason of the last refused load ("" after a good one).
QString PcxLastError();

// Writer layouts: 1 = 1 bit 1 plane (from Format_Mono), 2 = 1 bit 4 planes
// (16-colour Indexed8), 3 = 8 bits 1 plane (Indexed8), 4 = 8 bits 3 planes
// (24-bit colour). Another pixel format is converted to the layout's first.
enum PcxLayout { kPcxMono = 1, kPcxPlanes4 = 2, kPcxIndexed8 = 3, kPcxRgb24 = 4 };
// The layout that matches a bitmap's pixel format: Mono 1, Indexed8 3, else 4.
int PcxLayoutFor(const QImage& bitmap);
bool SavePcxData(const QImage& bitmap, int layout, QByteArray& out, QString* error = nullptr);
// Writes through a temporary file and a rename.
bool SavePcxFile(const QString& fileName, const QImage& bitmap, int layout, QString* error = nullptr);

// One plane of run-length PCX data: runs of 2 to 63 as C0+n, value; a single
// byte 80-BF as itself, any other single byte as C1, value. Appends to out.
void EncodePcxLine(const uint8_t* plane, int count, QByteArray& out);

}  // namespace mq
