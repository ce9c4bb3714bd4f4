#pragma once
// Colours as the stored files hold them: 0x00BBGGRR (red in the low byte). A
// value with the high byte 0x80 names a system colour (0x8000000F the button
// face). Never hand the raw number to QColor: it swaps red and blue.
#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace mq {

using TColor = uint32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clWindow = 0x80000005;
constexpr TColor clWindowText = 0x80000008;

// The sixteen colour names in list order: "Black", "Maroon", ... "White".
const QStringList& ColorNames();
// The value of a name from that list, without regard to case (ASCII).
std::optional<TColor> ColorFromName(const QString& name);

// "$" followed by eight upper-case hexadecimal digits ("$000000FF" is red).
QString ColorToText(TColor c);
// "$..." or "0x..." hexadecimal, a decimal number, one of the sixteen names.
std::optional<TColor> ColorFromText(const QString& text);

// Resolves system colours through the application palette.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

}  // namespace mq
