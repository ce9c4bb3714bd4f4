#pragma once
// DOS date and time: date in the high word ((year-1980)<<9 | month<<5 | day),
// time in the low word (hour<<11 | minute<<5 | second/2), local time.
#include <QDateTime>
#include <cstdint>
#include <optional>

namespace mq {

// Times before 1980 or after 2107 are clamped to the first or last DOS time.
uint32_t ToDosDateTime(const QDateTime& t);

// No value for a field out of range (month 13, hour 24 ...).
std::optional<QDateTime> FromDosDateTime(uint32_t v);

}  // namespace mq
