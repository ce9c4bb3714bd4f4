// libFuzzer target: the JPEG decoder, then the encoder on what it decoded.
// A picture is never larger than its data can fill.
//
// The decoder is the system's libjpeg, which carries no coverage
// instrumentation, so the fuzzer would only see the edges of our wrapper.
// Each input is therefore also read by a tracing pass through the same
// library, whose own account of what it parsed (the trace message of every
// marker, table, scan and restart, the warnings of damaged data, the error
// that stopped it, the markers it saved and the passes it made) is counted
// in libFuzzer's extra counters: inputs that take the decoder down a new
// road are kept. MQ_FUZZ_JPEG_STATS=1 prints at exit how many of those
// counters the run reached.
#include "imaging/PlatformGraphics.h"

#include <QSize>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Per message code: error, warning, trace; then the saved markers' types and
// the decoder's passes.
constexpr size_t kMessageKinds = 3;
constexpr size_t kMessages = size_t(JMSG_LASTMSGCODE) * kMessageKinds;
constexpr size_t kMarkers = 256;
constexpr size_t kPasses = 32;
constexpr size_t kCounters = kMessages + kMarkers + kPasses;

// libFuzzer reads this section as more counters; elsewhere it is plain data.
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t g_decoderPaths[kCounters];

// Counts that libFuzzer clears before every input; the run's union for the
// figure printed at exit.
uint8_t g_reached[kCounters];

void Hit(size_t i) {
  if (i >= kCounters) return;
  if (g_decoderPaths[i] < 255) ++g_decoderPaths[i];
  g_reached[i] = 1;
}

void HitMessage(int code, size_t kind) {
  if (code >= 0 && code < int(JMSG_LASTMSGCODE)) Hit(size_t(code) * kMessageKinds + kind);
}

struct TraceError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void TraceErrorExit(j_common_ptr cinfo) {
  HitMessage(cinfo->err->msg_code, 0);
  std::longjmp(reinterpret_cast<TraceError*>(cinfo->err)->jump, 1);
}

void TraceEmit(j_common_ptr cinfo, int level) { HitMessage(cinfo->err->msg_code, level < 0 ? 1 : 2); }

void TraceProgress(j_common_ptr cinfo) {
  const jpeg_progress_mgr* p = cinfo->progress;
  Hit(kMessages + kMarkers + size_t(p->completed_passes < int(kPasses) ? p->completed_passes : kPasses - 1));
}

// The tracing pass: the whole picture read the way the product reads it
// (same colour spaces, same bound on the picture's size).
void TraceDecode(const uint8_t* data, size_t size) {
  jpeg_decompress_struct cinfo;
  TraceError err;
  jpeg_progress_mgr progress;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&progress, 0, sizeof progress);
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = TraceErrorExit;
  err.mgr.emit_message = TraceEmit;
  progress.progress_monitor = TraceProgress;
  // Kept across inputs: nothing that changes after setjmp lives in a register.
  static std::vector<JSAMPLE> row;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
  for (int m = 0; m < 16; ++m) jpeg_save_markers(&cinfo, JPEG_APP0 + m, 0xFFFF);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) Hit(kMessages + m->marker);
  const uint64_t pixels = uint64_t(cinfo.image_width) * cinfo.image_height;
  if (pixels > 65536 && pixels > 512 * uint64_t(size)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  row.resize(size_t(cinfo.output_width) * size_t(cinfo.output_components));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    if (jpeg_read_scanlines(&cinfo, &r, 1) != 1) break;
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

void PrintReached() {
  size_t n = 0, messages = 0;
  for (size_t i = 0; i < kCounters; ++i) {
    n += g_reached[i];
    if (i < kMessages) messages += g_reached[i];
  }
  std::fprintf(stderr, "decoder paths reached: %zu (messages %zu, markers and passes %zu)\n", n, messages,
               n - messages);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool stats = [] {
    const char* v = std::getenv("MQ_FUZZ_JPEG_STATS");
    if (v && *v == '1') std::atexit(PrintReached);
    return true;
  }();
  (void)stats;
  TraceDecode(data, size);

  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QImage img;
  QString err;
  if (mq::DecodeJpeg(bytes, img, &err)) {
    const qint64 pixels = qint64(img.width()) * img.height();
    if (pixels > 65536 && pixels > 512 * qint64(size)) std::abort();  // at most 512 pixels a byte
    if (pixels <= (1 << 16)) {
      QByteArray out;
      mq::EncodeJpeg(img, 90, out, &err);
    }
    // The thumbnail road: decoded at a reduced scale that still covers the
    // size asked for, chosen by the input's last byte.
    const int side = 1 + (size ? data[size - 1] % 64 : 0);
    QImage small;
    QSize full;
    if (mq::DecodeJpegAtLeast(bytes, QSize(side, side), small, &full, &err)) {
      if (full != img.size()) std::abort();
      if (small.width() > img.width() || small.height() > img.height()) std::abort();
    }
  }
  return 0;
}
