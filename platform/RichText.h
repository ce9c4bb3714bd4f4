#pragma once
// A read-only rich-text view and the small RTF reader behind it: plain text,
// paragraphs and line breaks, bold, italic, underline, font size, the colour
// table and foreground colours, tabs, "\'hh" and "\uN" characters. Other
// control words and destinations are ignored; font tables, style sheets,
// document information and pictures are skipped.
#include <QByteArray>
#include <QString>
#include <QTextEdit>

class QTextDocument;

namespace mq {

// Replaces the document's contents with the RTF text. Returns false with the
// reason when the text is no RTF (it must begin with "{\rtf") or is damaged
// beyond reading (unbalanced groups are closed at the end).
bool ReadRtf(const QByteArray& rtf, QTextDocument& document, QString* error = nullptr);

// A read-only text box that loads a file: RTF when it begins with "{\rtf",
// plain text (UTF-8 or Windows-1252) otherwise.
class TRichView : public QTextEdit {
  Q_OBJECT
 public:
  explicit TRichView(QWidget* parent = nullptr);
  bool LoadFromFile(const QString& path, QString* error = nullptr);
};

}  // namespace mq
