/*
 * Packs one piece of file data into a complete zlib stream, and unpacks one back, each in a single
 * call into an output buffer of kPieceSize. Every thread keeps its own deflate and inflate state,
 * reset for each piece rather than rebuilt, so pieces packed or unpacked on different pool threads
 * share no state.
 */
#include "archive/Pieces.h"

#include <zlib.h>

#include <cstring>

#include "archive/backup.h"

namespace mq {

namespace {

// One deflate state per thread and level, reset between pieces; a reset
// stream writes the same bytes as a fresh one.
struct Deflater {
  z_stream z;
  int level = 0;
  bool ready = false;
  ~Deflater() {
    if (ready) deflateEnd(&z);
  }
  bool Start(int lvl) {
    // The same level needs only a reset; a new level ends the old state and starts a fresh one.
    if (ready && level == lvl) return deflateReset(&z) == Z_OK;
    if (ready) deflateEnd(&z);
    std::memset(&z, 0, sizeof z);
    // If setup fails, ready stays false, so the next call tries again from scratch.
    ready = deflateInit2(&z, lvl, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    level = lvl;
    return ready;
  }
};

struct Inflater {
  z_stream z;
  bool ready = false;
  ~Inflater() {
    if (ready) inflateEnd(&z);
  }
  bool Start() {
    if (ready) return inflateReset(&z) == Z_OK;
    std::memset(&z, 0, sizeof z);
    ready = inflateInit(&z) == Z_OK;
    return ready;
  }
};

}  // namespace

PieceKind PackPiece(const QByteArray& piece, int zlibLevel, QByteArray& out) {
  thread_local Deflater d;
  if (!d.Start(zlibLevel)) return PieceKind::Failed;
  out.resize(kPieceSize);
  d.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
  d.z.avail_in = uInt(piece.size());
  d.z.next_out = reinterpret_cast<Bytef*>(out.data());
  d.z.avail_out = uInt(out.size());
  const int rc = deflate(&d.z, Z_FINISH);
  if (rc == Z_STREAM_END) {
    out.resize(qsizetype(d.z.total_out));
    return PieceKind::Stream;
  }
  // After Z_FINISH, either code means the output room ran out before the stream ended: the piece
  // would take more than kPieceSize compressed, so it is kept raw.
  if (rc == Z_OK || rc == Z_BUF_ERROR) {
    out.clear();
    return PieceKind::Raw;
  }
  out.clear();
  return PieceKind::Failed;
}

bool UnpackPiece(const char* data, int size, QByteArray& out) {
  thread_local Inflater f;
  out.clear();
  if (!f.Start()) return false;
  out.resize(kPieceSize);
  f.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  f.z.avail_in = uInt(size);
  f.z.next_out = reinterpret_cast<Bytef*>(out.data());
  f.z.avail_out = uInt(out.size());
  const int rc = inflate(&f.z, Z_FINISH);
  // A block holds one complete stream and nothing after it.
  if (rc != Z_STREAM_END || f.z.avail_in != 0) {
    out.clear();
    return false;
  }
  // A reset sets total_out back to zero, so it holds this piece's length alone.
  out.resize(qsizetype(f.z.total_out));
  return true;
}

}  // namespace mq
