#pragma once
// Helpers of the picture codec tests: test pictures, netpbm files and
// pixel-by-pixel comparison against a reference decode.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

namespace imgtest {

// A picture of the given content: "gradient" or "noise" (deterministic).
QImage MakePicture(int width, int height, const QString& content);

// Binary PPM (P6) / PGM (P5) / PAM (P7) into Format_ARGB32; null on failure.
QImage ParseNetpbm(const QByteArray& data);
QByteArray ToPpm(const QImage& image);

// Raw bytes of a Pillow reference: "W H\n" followed by RGBA bytes.
QImage ParseRgbaRef(const QByteArray& data);

// Maps the reference's channel value to what our reader must give.
using Expect = std::function<int(int)>;
inline int Exact(int v) { return v; }
inline int FiveBit(int v) { return v & 0xF8; }
inline int SixBit(int v) { return v & 0xFC; }
inline int SixBitPlus3(int v) { return (v & 0xFC) + 3; }

// Empty when every pixel matches, else a description of the first mismatch.
QString Compare(const QImage& ours, const QImage& reference, const Expect& expect, bool withAlpha = false);

// Path of the developer command, for its own tests.
QString MqTool();

}  // namespace imgtest
