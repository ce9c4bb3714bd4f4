/*
 * Converts between stored 0x00BBGGRR colour numbers, their sixteen names, "$"-prefixed hex text
 * and QColor. Names and values are paired by index, so ColorNames()[i] belongs with kValues[i].
 * ColorFromText tries a name before a number, and ToQColor resolves values whose high byte is 0x80
 * through the current palette.
 */
#include "platform/Colors.h"

#include "platform/Numbers.h"
#include "platform/Paths.h"

#include <QGuiApplication>
#include <QPalette>

namespace mq {

// Index-matched with the names in ColorNames; reordering one list without the other pairs names
// with the wrong values.
static const TColor kValues[16] = {clBlack, clMaroon, clGreen,  clOlive, clNavy, clPurple,  clTeal, clGray,
                                   clSilver, clRed,   clLime,   clYellow, clBlue, clFuchsia, clAqua, clWhite};

const QStringList& ColorNames() {
  static const QStringList names = {"Black", "Maroon", "Green", "Olive", "Navy",    "Purple", "Teal",  "Gray",
                                    "Silver", "Red",   "Lime",  "Yellow", "Blue",   "Fuchsia", "Aqua", "White"};
  return names;
}

std::optional<TColor> ColorFromName(const QString& name) {
  // Both sides are lower-cased as ASCII and the input is trimmed, so " navy " matches "Navy".
  const QString n = LowerAscii(name.trimmed());
  const QStringList& names = ColorNames();
  for (int i = 0; i < names.size(); ++i)
    if (LowerAscii(names[i]) == n) return kValues[i];
  return std::nullopt;
}

// Pads to eight hex digits and upper-cases the result, so clBtnFace gives "$8000000F".
QString ColorToText(TColor c) { return QStringLiteral("$%1").arg(c, 8, 16, QLatin1Char('0')).toUpper(); }

std::optional<TColor> ColorFromText(const QString& text) {
  if (auto byName = ColorFromName(text)) return byName;
  // A name wins over a number; otherwise the parsed integer is converted to 32 bits.
  if (auto n = ParseInt(text)) return TColor(uint32_t(*n));
  return std::nullopt;
}

QColor ToQColor(TColor c) {
  if ((c & 0xFF000000u) == 0x80000000u) {
    // Without a QGuiApplication, as in a console program, there is no application palette, so a
    // default-constructed QPalette is used instead.
    const QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                             ? QGuiApplication::palette()
                             : QPalette();
    switch (c & 0xFF) {
      case 0x05: return pal.color(QPalette::Base);        // window background
      case 0x08: return pal.color(QPalette::Text);        // window text
      case 0x0D: return pal.color(QPalette::Highlight);
      case 0x0E: return pal.color(QPalette::HighlightedText);
      case 0x12: return pal.color(QPalette::ButtonText);
      case 0x0F:                                          // button face
      // Any other system index, 0x0F included, falls back to the button colour.
      default: return pal.color(QPalette::Button);
    }
  }
  // Red comes from the low byte and blue from the third, so 0x0000FF becomes QColor(255, 0, 0).
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& q) {
  // Packs with a zero high byte, so alpha is dropped and a system colour comes back as its plain
  // RGB value.
  return TColor(q.red()) | TColor(q.green()) << 8 | TColor(q.blue()) << 16;
}

}  // namespace mq
