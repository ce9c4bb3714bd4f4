#pragma once
// One piece of a file's data as a complete zlib stream, and back.
#include <QByteArray>

namespace mq {

enum class PieceKind { Stream, Raw, Failed };

// Deflates the piece as one zlib stream (method 8, 15 window bits, memory
// level 8, default strategy) in one call that finishes the stream into an
// output buffer of 16384 bytes. Stream: out holds the stream. Raw: the stream
// did not fit, the piece is stored as it is. Failed: zlib refused.
PieceKind PackPiece(const QByteArray& piece, int zlibLevel, QByteArray& out);

// Inflates one block (a complete zlib stream) into at most 16384 bytes in one
// call. False unless the stream ends within that room with a good checksum
// and takes the block's last byte.
bool UnpackPiece(const char* data, int size, QByteArray& out);

}  // namespace mq
