#pragma once
// The image-effects pack: decorations that work in place on an opaque
// bitmap (Format_RGB32; any other format is converted first) and keep its
// size. A null bitmap is left alone. Parameters outside their ranges are
// clamped, except an unknown rim style, which throws std::invalid_argument.
#include "platform/Colors.h"

#include <QImage>
#include <QString>

#include <cstdint>

namespace mq {

// Bevel: a band of `depth` pixels along the edges, lit at the top and left
// and shaded at the bottom and right by up to `weight` (0..255) levels.
void Buttonise(QImage& bitmap, uint8_t depth, int weight);

// Oval bevel: the ellipse inscribed in the bitmap is lit from the top left
// inside a band of `depth` pixels along its rim; outside the ellipse the
// picture is darkened by `weight`. Rim styles: "rimmed" (flat band with a dark
// line at the rim), "round" (one rounded slope) and "doubleround" (two).
void OvalButtonise(QImage& bitmap, int depth, int weight, const QString& rimStyle);

// Ripples: each row is shifted sideways by up to `amount` (1..255) pixels,
// by random offsets, a saw-tooth wave or a triangle wave down the rows.
// The random ripple draws from `seed`, so one seed gives one picture.
void RippleRandom(QImage& bitmap, int amount, uint32_t seed = 1);
void RippleTooth(QImage& bitmap, int amount);
void RippleTriangles(QImage& bitmap, int amount);

// Triangles: cells of `amount` (1..255, at least 2) pixels, each cut along
// its diagonal into two triangles filled with their mean colour.
void Triangles(QImage& bitmap, int amount);

// Mandelbrot mask: the set laid over the bitmap; points that escape after n
// of the factor x 4 iterations (factor 1..50) keep n / (factor x 4) of their
// brightness, points of the set keep the picture.
void MandelbrotMask(QImage& bitmap, int factor);
// Mandelbrot frame: points that escape within factor x 4 iterations are
// filled with `color`, points of the set keep the picture.
void MandelbrotFrame(QImage& bitmap, int factor, TColor color);
// The iterations the two Mandelbrot operations run for one bitmap pixel, and
// the count at which that pixel escapes (the limit when it never does).
int MandelbrotIterations(int factor);
int MandelbrotEscape(int x, int y, int width, int height, int limit);

// Outline trace: pixels whose brightness differs from the pixel to their
// right or below by more than a threshold that falls as `intensity` (1..10)
// rises are blackened; the rest of the picture stays.
void OutlineTrace(QImage& bitmap, int intensity);
int OutlineThreshold(int intensity);

// Colour inversion: every channel v becomes 255 - v.
void InvertColors(QImage& bitmap);

}  // namespace mq
