/*
 * Packs a QDateTime into the 32-bit DOS date-time word and unpacks it again, both in local time.
 */
#include "platform/DosDate.h"

namespace mq {

uint32_t ToDosDateTime(const QDateTime& in) {
  const QDateTime t = in.toLocalTime();
  const QDate d = t.date();
  const QTime tm = t.time();
  // Invalid or pre-1980 dates give 1980-01-01 00:00:00; month and day are 1 because DOS has no
  // zero month or day.
  if (!d.isValid() || d.year() < 1980) return (0u << 25) | (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
  if (d.year() > 2107) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  const uint32_t date = uint32_t((d.year() - 1980) << 9 | d.month() << 5 | d.day());
  // Seconds are stored halved, so 12:34:57 comes back as 12:34:56.
  const uint32_t time = uint32_t(tm.hour() << 11 | tm.minute() << 5 | tm.second() / 2);
  return date << 16 | time;
}

std::optional<QDateTime> FromDosDateTime(uint32_t v) {
  const uint32_t date = v >> 16, time = v & 0xFFFF;
  const int year = int(date >> 9) + 1980, month = int((date >> 5) & 15), day = int(date & 31);
  const int hour = int(time >> 11), minute = int((time >> 5) & 63), second = int(time & 31) * 2;
  const QDate d(year, month, day);
  const QTime tm(hour, minute, second);
  // Unpacking does not clamp: any out-of-range field gives no value.
  if (!d.isValid() || !tm.isValid()) return std::nullopt;
  return QDateTime(d, tm, Qt::LocalTime);
}

}  // namespace mq
