/*
 * Checks the small value helpers against fixed tables: integer scaling and rounding, integer
 * parsing, colour text and names, packed DOS date-times and text decoding.
 */
#include "platform/Colors.h"
#include "platform/DosDate.h"
#include "platform/Numbers.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

using namespace mq;

// Halves round away from zero: 5*1/2 = 2.5 gives 3 and -2.5 gives -3, while 400*4/90 = 17.78 gives
// 18. A zero divisor, or a result too big for an int, gives -1. 2000000000*3/3 still gives
// 2000000000, so the product is held wider than 32 bits.
TEST(Numbers, MulDivRoundsHalvesAwayFromZero) {
  const struct { int a, b, c, r; } cases[] = {
      {400, 50, 100, 200}, {5, 1, 2, 3},   {-5, 1, 2, -3}, {5, -1, 2, -3}, {7, 1, 3, 2},
      {400, 4, 90, 18},    {1, 1, 0, -1},  {2000000000, 2000000000, 1, -1}, {2000000000, 3, 3, 2000000000}};
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.r) << c.a << "*" << c.b << "/" << c.c;
}

// Exact halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while Trunc cuts toward
// zero.
TEST(Numbers, RoundHalvesToEven) {
  const struct { double v; int64_t r; } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0},
                                                   {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.v), c.r) << c.v;
  EXPECT_EQ(Trunc(-2.7), -2);
}

// "$FFFFFFFF" gives -1, so hex is read as a 32-bit pattern, while a decimal value beyond int range
// is refused. Surrounding spaces are allowed, but trailing letters are not.
TEST(Numbers, ParseIntAcceptsDecimalAndBothHexPrefixes) {
  const struct { const char* in; std::optional<int> out; } cases[] = {
      {"$1F", 31}, {"0x1F", 31}, {"0X1f", 31}, {"-1", -1}, {" 42 ", 42}, {"abc", std::nullopt},
      {"", std::nullopt}, {"12a", std::nullopt}, {"$", std::nullopt}, {"99999999999", std::nullopt},
      {"$FFFFFFFF", -1}, {"-2147483648", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(ParseInt(c.in), c.out) << c.in;
}

// Red sits in the low byte, so the decimal 16711680 (0xFF0000) is blue and QColor(1, 2, 3) packs
// to 0x030201. Colour names match regardless of case.
TEST(Colors, TextIsBgrWithRedInTheLowByte) {
  EXPECT_EQ(ColorToText(clRed), "$000000FF");
  EXPECT_EQ(ColorFromText("$0000FF"), clRed);
  EXPECT_EQ(ColorFromText("fuchsia"), clFuchsia);
  EXPECT_EQ(ColorFromText("16711680"), clBlue);
  EXPECT_FALSE(ColorFromText("nocolor").has_value());
  const QColor q = ToQColor(clRed);
  EXPECT_EQ(q.red(), 255);
  EXPECT_EQ(q.blue(), 0);
  EXPECT_EQ(FromQColor(QColor(1, 2, 3)), 0x030201u);
  ASSERT_EQ(ColorNames().size(), 16);
  EXPECT_EQ(ColorNames().front(), "Black");
  EXPECT_EQ(ColorNames().back(), "White");
  for (const QString& n : ColorNames()) EXPECT_TRUE(ColorFromName(n.toUpper()).has_value()) << n.toStdString();
}

// The date word is (year-1980)<<9 | month<<5 | day. The time word stores seconds halved, so 58 s
// is kept as 29, and an even second survives the round trip. Dates out of range clamp to
// 1980-01-01 and 2107-12-31.
TEST(DosDate, RoundTripAndClamping) {
  const QDateTime t(QDate(2003, 7, 14), QTime(13, 45, 58), Qt::LocalTime);
  const uint32_t v = ToDosDateTime(t);
  EXPECT_EQ(v >> 16, uint32_t((2003 - 1980) << 9 | 7 << 5 | 14));
  EXPECT_EQ(v & 0xFFFF, uint32_t(13 << 11 | 45 << 5 | 29));
  EXPECT_EQ(FromDosDateTime(v).value(), t);
  EXPECT_EQ(FromDosDateTime(ToDosDateTime(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime)))->date(),
            QDate(1980, 1, 1));
  EXPECT_EQ(FromDosDateTime(ToDosDateTime(QDateTime(QDate(2200, 1, 1), QTime(0, 0), Qt::LocalTime)))->date(),
            QDate(2107, 12, 31));
  EXPECT_FALSE(FromDosDateTime(uint32_t(13 << 5 | 1) << 16).has_value());  // month 13
}

// Valid UTF-8 is decoded as UTF-8, and anything else is read byte by byte as Windows-1252. A
// leading UTF-8 byte order mark is dropped. SplitLines accepts CRLF, LF and CR line ends, keeps an
// empty line in the middle and adds none after a final line break.
TEST(TextFile, Utf8WhenValidElseWindows1252) {
  EXPECT_EQ(DecodeText("caf\xc3\xa9"), QString::fromUtf8("café"));
  EXPECT_EQ(DecodeText("caf\xe9 \x80"), QString::fromUtf8("café €"));
  EXPECT_EQ(DecodeText("\xef\xbb\xbfx"), "x");
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd\n"), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\n\nb"), (QStringList{"a", "", "b"}));
}
