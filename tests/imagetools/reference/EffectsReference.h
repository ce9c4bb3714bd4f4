#pragma once
// The effect pipeline's pixel code in its first, plain form: the judge of the
// product's fast pipeline in the tests. All bitmaps Format_RGB32.
#include "imagetools/OrImage.h"

#include <QImage>

namespace mqref {

void ApplyEffectPixels(const QImage& source, const QImage* noise, const mq::TEffectValues& e, QImage& dest);
void EmbossFilter(QImage& img);
void MosaicFilter(QImage& img, int blockSize);
void SplitBlurFilter(QImage& img, int amount);
void GaussianBlurFilter(QImage& img, int value);
void AntiAliasFilter(QImage& img, int passes);
void TraceFilter(QImage& img, int passes);
int TileFilter(QImage& img, const QImage& source, int tile);
QImage ResampleBitmap(const QImage& source, int width, int height);
int TraceColorIndex(QRgb c);

}  // namespace mqref
