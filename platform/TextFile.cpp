/*
 * Decodes text file bytes as UTF-8 when they are all valid, otherwise as Windows-1252, and splits
 * or normalises the line breaks. ReadTextFile reads the whole file and passes it to DecodeText.
 */
#include "platform/TextFile.h"

#include <QFile>
#include <QStringDecoder>

namespace mq {

bool IsValidUtf8(const QByteArray& bytes) {
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = dec.decode(bytes);
  // A stateless decoder sees the bytes as one whole, so any invalid or truncated sequence sets the
  // error flag. Empty input counts as valid.
  return !dec.hasError();
}

QString DecodeWindows1252(const QByteArray& bytes) {
  // 0x80..0x9F differ from Latin-1; five of them are unassigned and map to
  // themselves, as the platform's converter does.
  static const char16_t k80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString out;
  out.resize(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    // Bytes below 0x80 and from 0xA0 up keep their value as the code point. 0x80..0x9F are looked
    // up at index b-0x80.
    out[i] = QChar(b >= 0x80 && b < 0xA0 ? k80[b - 0x80] : char16_t(b));
  }
  return out;
}

QString DecodeText(const QByteArray& bytes) {
  QByteArray b = bytes;
  // The BOM is removed before the fallback too, so it never shows as three Windows-1252
  // characters.
  if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = dec.decode(b);
  if (!dec.hasError()) return s;
  // One invalid sequence sends the whole text to Windows-1252, never a mix of the two.
  return DecodeWindows1252(b);
}

std::optional<QString> ReadTextFile(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return std::nullopt;
  }
  return DecodeText(f.readAll());
}

QStringList SplitLines(const QString& text) {
  QStringList lines;
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines << text.mid(start, i - start);
      // CR LF counts as one break, so "a\r\nb" gives ["a","b"], while "a\n\nb" gives ["a","","b"].
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  // Only a non-empty tail is added, so a text ending in a break gets no empty last line.
  if (start < n) lines << text.mid(start);
  return lines;
}

QString SingleLineBreaks(const QString& text) {
  QString shown = text;
  // LF CR is replaced first. "a\r\n\rb" becomes "a\r\nb", then "a\nb". The other order would leave
  // two LFs.
  shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(u'\r', u'\n');
  return shown;
}

}  // namespace mq
