#pragma once
// Text files of shows, options and scripts: UTF-8 when the bytes are valid
// UTF-8, Windows-1252 otherwise; written as UTF-8.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace mq {

QString DecodeText(const QByteArray& bytes);
QString DecodeWindows1252(const QByteArray& bytes);
bool IsValidUtf8(const QByteArray& bytes);

// Reads a whole file; no value when it cannot be opened, with the system's
// reason in error ("No such file or directory").
std::optional<QString> ReadTextFile(const QString& path, QString* error = nullptr);

// Splits on CR LF, LF or a lone CR. A final line break gives no empty last line.
QStringList SplitLines(const QString& text);

// A text for a label or message box: each line break, written as LF CR, CR
// LF, or a lone CR, becomes one LF, so no blank line opens between the lines.
QString SingleLineBreaks(const QString& text);

}  // namespace mq
