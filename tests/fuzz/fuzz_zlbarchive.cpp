// libFuzzer: the project container. The input's last 36 bytes are the
// trailer; its checksum is recomputed over the rest so the input gets past
// the first check. Opened, listed and extracted with and without paths and
// checksums: only EZLBError may leave the reader, and nothing may land
// outside the destination (also not through "sub" -> ../outside).
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "container/ZLIBArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString& root = mqfuzz::Scratch();
  static const bool made = QDir().mkpath(root + "/outside");
  (void)made;
  std::vector<uint8_t> in(data, data + size);
  if (in.size() >= size_t(mq::kZLBTrailerSize)) {
    const size_t body = in.size() - size_t(mq::kZLBTrailerSize);
    const uint32_t crc = mq::Crc32Update(0, in.data(), body);
    for (int i = 0; i < 4; ++i) in[body + size_t(i)] = uint8_t(crc >> (8 * i));
  }
  const QString arc = mqfuzz::AsFile(QStringLiteral("in.zlb"), in.data(), in.size());
  const QString dest = root + QStringLiteral("/out");
  const uint8_t mode = size ? data[0] : 0;
  for (bool withPath : {false, true}) {
    QDir().mkpath(dest);
    QFile::link(QStringLiteral("../outside"), dest + QStringLiteral("/sub"));
    mq::TZLBArchive a;
    a.ExtractWithPath = withPath;
    a.CheckCRC = mode & 1;
    a.OnReplaceFile = [](const QString&, bool& replace) { replace = true; };
    try {
      if (a.OpenArchive(arc)) {
        mq::TZLBEntry e;
        for (int i = 0; i < a.GetFileCount(); ++i) a.GetFileEntry(i, e);
        a.FindFile(QStringLiteral("a.jpg"));
        a.ExtractFiles(dest);
      }
    } catch (const mq::EZLBError&) {
    }
    mqfuzz::OnlyThese(root, {"in.zlb", "out", "outside"});
    mqfuzz::OnlyThese(root + "/outside", {});
    QDir(dest).removeRecursively();
  }
  return 0;
}
