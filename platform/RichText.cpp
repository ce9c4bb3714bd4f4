/*
 * Reads RTF byte by byte into a QTextDocument, keeping a stack with one formatting state per open
 * group. Characters collect in buffer_ and are inserted with the top state's format by flush(),
 * which runs before the format changes, at each group end, at each paragraph and at the end of
 * input. A backslash goes to controlWord(), which splits off the word and its number and passes
 * them to apply(). Colour table entries are gathered from red, green and blue words, and each ';'
 * ends one entry.
 */
#include "platform/RichText.h"

#include "platform/TextFile.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cctype>
#include <vector>

namespace mq {

namespace {

// The most groups that may be open at once; one more '{' fails the read.
constexpr int kMaxDepth = 256;
// Files above 64 MiB are refused before they are read.
constexpr qsizetype kMaxRtfSize = 64 * 1024 * 1024;

struct State {
  bool bold = false, italic = false, underline = false;
  // The size from \fs in half points; 24 is 12 pt.
  int halfPoints = 24;
  // An index into colours_; 0, or an index past the table, keeps the default colour.
  int color = 0;
  int ucSkip = 1;
  bool skip = false;      // inside an ignored destination
  bool colorTable = false;
};

class Reader {
 public:
  Reader(const QByteArray& in, QTextDocument& doc) : in_(in), doc_(doc), cursor_(&doc) {}

  bool Run(QString* error) {
    doc_.clear();
    cursor_ = QTextCursor(&doc_);
    stack_.push_back(State());
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        if (stack_.size() >= kMaxDepth) {
          if (error) *error = QStringLiteral("The rich text nests too deeply");
          return false;
        }
        // A group starts as a copy of its parent's state, but only the group that holds \colortbl
        // reads colour entries.
        stack_.push_back(stack_.back());
        stack_.back().colorTable = false;
      } else if (c == '}') {
        ++pos_;
        // The group's text is written with the group's own format before its state is popped. The
        // bottom state is never popped, so a stray '}' does no harm.
        flush();
        if (stack_.size() > 1) stack_.pop_back();
      } else if (c == '\\') {
        controlWord();
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else {
        ++pos_;
        if (stack_.back().colorTable) {
          if (c == ';') endColour();
        } else {
          // Bytes from 0x80 up are read as Windows-1252.
          text(QChar(uchar(c) < 0x80 ? QChar(uchar(c)) : DecodeWindows1252(QByteArray(1, c)).at(0)));
        }
      }
    }
    flush();
    return true;
  }

 private:
  State& st() { return stack_.back(); }

  void text(QChar ch) {
    if (st().skip) return;
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    buffer_ += ch;
  }

  void flush() {
    if (buffer_.isEmpty()) return;
    QTextCharFormat f;
    const State& s = stack_.back();
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    // Half points become points, so 24 gives 12.0.
    f.setFontPointSize(std::max(1, s.halfPoints) / 2.0);
    if (s.color > 0 && s.color < int(colours_.size())) f.setForeground(colours_[size_t(s.color)]);
    cursor_.insertText(buffer_, f);
    buffer_.clear();
  }

  void endColour() {
    colours_.push_back(QColor(red_, green_, blue_));
    // The components are reset, so a component an entry does not name is 0.
    red_ = green_ = blue_ = 0;
  }

  void controlWord() {
    ++pos_;  // the backslash
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    // A control symbol is a backslash followed by one non-letter.
    if (!std::isalpha(uchar(c))) {
      ++pos_;
      switch (c) {
        case '\\': case '{': case '}': text(QChar(uchar(c))); break;
        case '~': text(QChar(0xA0)); break;
        case '_': text(QChar(0x2011)); break;
        case '*': st().skip = true; break;
        case '\'': {
          // If fewer than two bytes remain, the symbol yields nothing. If the two bytes are not
          // hex, they are still consumed.
          if (pos_ + 2 <= in_.size()) {
            bool ok = false;
            const int v = QByteArray(in_.constData() + pos_, 2).toInt(&ok, 16);
            pos_ += 2;
            if (ok) text(DecodeWindows1252(QByteArray(1, char(v))).at(0));
          }
          break;
        }
        case '\r': case '\n': paragraph(); break;
        default: break;
      }
      return;
    }
    const qsizetype start = pos_;
    while (pos_ < in_.size() && std::isalpha(uchar(in_[pos_])) && pos_ - start < 32) ++pos_;
    const QByteArray word = in_.mid(start, pos_ - start);
    bool hasNum = false;
    int num = 0;
    bool neg = false;
    if (pos_ < in_.size() && in_[pos_] == '-') {
      neg = true;
      ++pos_;
    }
    int digits = 0;
    while (pos_ < in_.size() && std::isdigit(uchar(in_[pos_]))) {
      // Only the first nine digits count, so the int cannot overflow: "\fs1234567890" reads
      // 123456789, which the clamp then makes 3276.
      if (digits < 9) num = num * 10 + (in_[pos_] - '0');
      ++digits;
      ++pos_;
      hasNum = true;
    }
    if (neg) num = -num;
    // A single space after a control word only ends the word and is not text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    apply(word, hasNum, num);
  }

  void paragraph() {
    if (st().skip) return;
    flush();
    cursor_.insertBlock();
  }

  void apply(const QByteArray& w, bool hasNum, int num) {
    State& s = st();
    if (s.colorTable) {
      if (w == "red") red_ = std::clamp(num, 0, 255);
      else if (w == "green") green_ = std::clamp(num, 0, 255);
      else if (w == "blue") blue_ = std::clamp(num, 0, 255);
      return;
    }
    static const char* const skipped[] = {"fonttbl", "stylesheet", "info", "pict", "header", "footer",
                                          "footnote", "object", "listtable", "listoverridetable", "field",
                                          "fldinst", "themedata", "colorschememapping", "datastore"};
    for (const char* d : skipped)
      if (w == d) {
        // The skip flag is set on the current group's state, so it ends when that group's '}' pops
        // the state.
        s.skip = true;
        return;
      }
    if (w == "colortbl") {
      flush();
      s.skip = false;
      s.colorTable = true;
      // A second colour table replaces the first.
      colours_.clear();
      return;
    }
    if (s.skip) return;
    // "\b" and "\b1" turn bold on; "\b0" turns it off.
    const bool on = !hasNum || num != 0;
    if (w == "par") {
      paragraph();
    } else if (w == "line") {
      text(QChar(QChar::LineSeparator));
    } else if (w == "tab") {
      text(u'\t');
    } else if (w == "b" || w == "i" || w == "ul" || w == "ulnone" || w == "fs" || w == "cf" || w == "plain") {
      flush();
      if (w == "b") s.bold = on;
      else if (w == "i") s.italic = on;
      else if (w == "ul") s.underline = on;
      else if (w == "ulnone") s.underline = false;
      else if (w == "fs") s.halfPoints = hasNum ? std::clamp(num, 2, 3276) : 24;
      else if (w == "cf") s.color = std::max(0, num);
      else {
        s.bold = s.italic = s.underline = false;
        s.halfPoints = 24;
        s.color = 0;
      }
    } else if (w == "uc") {
      s.ucSkip = std::clamp(num, 0, 8);
    } else if (w == "u") {
      text(QChar(ushort(num < 0 ? num + 65536 : num)));
      pendingSkip_ = s.ucSkip;
    } else if (w == "emdash") {
      text(QChar(0x2014));
    } else if (w == "endash") {
      text(QChar(0x2013));
    } else if (w == "bullet") {
      text(QChar(0x2022));
    } else if (w == "lquote") {
      text(QChar(0x2018));
    } else if (w == "rquote") {
      text(QChar(0x2019));
    } else if (w == "ldblquote") {
      text(QChar(0x201C));
    } else if (w == "rdblquote") {
      text(QChar(0x201D));
    }
  }

  const QByteArray& in_;
  QTextDocument& doc_;
  QTextCursor cursor_;
  qsizetype pos_ = 0;
  std::vector<State> stack_;
  std::vector<QColor> colours_;
  int red_ = 0, green_ = 0, blue_ = 0;
  int pendingSkip_ = 0;
  QString buffer_;
};

}  // namespace

bool ReadRtf(const QByteArray& rtf, QTextDocument& document, QString* error) {
  if (!rtf.startsWith("{\\rtf")) {
    if (error) *error = QStringLiteral("The text is no rich text");
    return false;
  }
  Reader r(rtf, document);
  return r.Run(error);
}

TRichView::TRichView(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setFrameShape(QFrame::NoFrame);
  setAcceptRichText(true);
  setTabChangesFocus(true);
}

bool TRichView::LoadFromFile(const QString& path, QString* error) {
  QFile f(path);
  if (f.size() > kMaxRtfSize) {
    if (error) *error = QStringLiteral("The file %1 is too large").arg(path);
    return false;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString());
    return false;
  }
  const QByteArray data = f.readAll();
  // Anything that does not start with the RTF prefix is shown as plain text.
  if (data.startsWith("{\\rtf")) return ReadRtf(data, *document(), error);
  setPlainText(DecodeText(data));
  return true;
}

}  // namespace mq
