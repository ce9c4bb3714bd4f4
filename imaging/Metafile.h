#pragma once
// Metafiles. A Windows metafile (".wmf", with or without its placeable
// header) is played by libwmf into a bitmap; an enhanced metafile (".emf")
// by our own player, which reads the records that clip art and our own
// writer use and refuses any other record with its name rather than draw the
// picture wrong. Both are written from a bitmap as a metafile that holds it:
// one stretched device-independent bitmap at 96 pixels per inch.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace mq {

// Largest picture a metafile is played into (width x height).
constexpr qint64 kMaxMetafilePixels = qint64(1) << 24;

// True for data that starts like an enhanced metafile (EMR_HEADER, " EMF").
bool LooksLikeEmf(const QByteArray& data);

// Plays the metafile onto white; false with the reason when it cannot.
bool DecodeWmf(const QByteArray& data, QImage& out, QString* error);
bool DecodeEmf(const QByteArray& data, QImage& out, QString* error);

// A placeable Windows metafile of one META_STRETCHDIB record, and an
// enhanced metafile of one EMR_STRETCHDIBITS record, holding the bitmap as
// 24-bit rows. False for a null bitmap or one a metafile cannot hold.
bool EncodeWmf(const QImage& image, QByteArray& out, QString* error);
bool EncodeEmf(const QImage& image, QByteArray& out, QString* error);

}  // namespace mq
