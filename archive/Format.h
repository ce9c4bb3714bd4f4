#pragma once
// Pieces of the show archive's byte layout that the writer and the reader
// share (see backup.h for the layout). Internal to the archive library.
#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdint>

#include "platform/DosDate.h"
#include "platform/TextFile.h"

namespace mq::archivefmt {

inline constexpr char kSignature[4] = {'E', 'C', '2', '\0'};
inline const QByteArray kNextDisk = QByteArrayLiteral("NEXT:DISK");
inline constexpr int32_t kMaxNameLength = 32768;     // longest stored name read back
inline constexpr int32_t kMaxTitleLength = 1 << 20;  // longest title read back
inline constexpr qint64 kMaxFileIdText = 64ll << 20; // longest file-ID list read back
inline constexpr qint64 kMaxFileIds = 250000;        // most file-ID lines read back
inline constexpr int kMaxDiskPrompts = 100;          // prompts for one missing volume
inline constexpr int kMaxVolume = 999;               // volume k follows k - 1, the first is 1

inline QByteArray Int32Bytes(int32_t v) {
  const uint32_t u = uint32_t(v);
  const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
  return QByteArray(b, 4);
}

// Names and titles: written as UTF-8, read as UTF-8 when the bytes are valid
// UTF-8 and as Windows-1252 otherwise (archives of the earlier 8-bit code
// page). The writer is the only place that encodes (Writer.cpp).
inline QByteArray NameBytes(const QString& s) { return s.toUtf8(); }
inline QString NameText(const QByteArray& b) { return DecodeText(b); }

inline int32_t DosDateOf(const QFileInfo& fi) { return int32_t(ToDosDateTime(fi.lastModified())); }
// The same for a modification time in nanoseconds since 1970.
inline int32_t DosDateOfNs(qint64 mtimeNs) {
  return int32_t(ToDosDateTime(QDateTime::fromMSecsSinceEpoch(mtimeNs / 1000000)));
}

inline QString VolumeDigits(int volume) { return QStringLiteral("%1").arg(volume, 3, 10, QLatin1Char('0')); }

// The header's total size: the field holds 32 bits, read as unsigned, so an
// archive of up to 4 GiB measures its progress exactly; a larger total is
// written as the largest value the field holds.
inline uint32_t TotalField(int64_t total) { return uint32_t(std::clamp<int64_t>(total, 0, int64_t(UINT32_MAX))); }

inline int Percent(int64_t done, int64_t total) {
  if (total <= 0) return 0;
  const int64_t p = done * 100 / total;
  return int(std::clamp<int64_t>(p, 0, 100));
}

}  // namespace mq::archivefmt
