#include "imaging/LZW_Module.h"

#include <algorithm>
#include <vector>

namespace mq {

TLZW::TLZW() { ResetTable(); }

uint64_t TLZW::MaxOutput(uint64_t inLen) {
  // Codes 1 .. kRun after a clear: code j is read with the width the table
  // has then (9 bits up to entry 510, 10 up to 1022, 11 up to 2046, 12 up to
  // 4093) and writes at most j bytes. bitsTo[j] and outTo[j] sum them.
  constexpr int kRun = 4093 - 256;
  struct Ramp {
    std::vector<uint64_t> bitsTo, outTo;
    Ramp() : bitsTo(kRun + 1, 0), outTo(kRun + 1, 0) {
      for (int j = 1; j <= kRun; ++j) {
        const int last = 256 + j - 1;  // the last code assigned when code j is read
        const int width = last < 510 ? 9 : last < 1022 ? 10 : last < 2046 ? 11 : 12;
        bitsTo[j] = bitsTo[j - 1] + width;
        outTo[j] = outTo[j - 1] + uint64_t(j);
      }
    }
  };
  static const Ramp ramp;
  const uint64_t bits = inLen * 8;
  // A whole run ends with a clear code read at 9 bits; the first run needs none.
  const uint64_t runBits = ramp.bitsTo[kRun] + 9;
  const uint64_t runs = (bits + 9) / runBits;
  const uint64_t rest = (bits + 9) % runBits;
  // The bits left over: the start of one more run, or, after a run that
  // filled the table, codes of at most 255 bytes at 9 bits, whichever writes
  // more.
  const auto it = std::upper_bound(ramp.bitsTo.begin(), ramp.bitsTo.end(), rest);
  const uint64_t partial = ramp.outTo[size_t(it - ramp.bitsTo.begin()) - 1];
  const uint64_t full = runs > 0 ? rest / 9 * 255 : 0;
  return runs * ramp.outTo[kRun] + std::max(partial, full);
}

void TLZW::ResetTable() {
  for (int i = 0; i < 256; ++i) Table_[i] = Entry{uint16_t(i), uint16_t(kClearCode), uint8_t(i), uint8_t(i), 1};
  for (int i = 256; i < kTableSize; ++i) Table_[i] = Entry{uint16_t(i), uint16_t(kClearCode), 0, 0, 0};
  LastCode_ = kEndCode;
  CodeLen_ = 9;
}

// -1 when fewer bits than the code width remain.
int TLZW::ReadCode() {
  int code = 0;
  for (int need = CodeLen_; need > 0;) {
    if (InPos_ >= InEnd_) return -1;
    const int take = need < BitsLeft_ ? need : BitsLeft_;
    const int shift = BitsLeft_ - take;
    code = (code << take) | ((*InPos_ >> shift) & ((1 << take) - 1));
    need -= take;
    BitsLeft_ -= take;
    if (BitsLeft_ == 0) {
      ++InPos_;
      BitsLeft_ = 8;
    }
  }
  return code;
}

// Writes the string back to front from its last byte; bytes that fall past
// the end of the output are dropped.
void TLZW::WriteString(int code) {
  const size_t len = Table_[code].Length;
  const size_t room = size_t(OutEnd_ - OutPos_);
  int c = code;
  for (size_t i = len; i > 0; --i) {
    if (i - 1 < room) OutPos_[i - 1] = Table_[c].LastByte;
    c = Table_[c].Prefix;
  }
  OutPos_ += len < room ? len : room;
}

void TLZW::AddEntry(int prefix, uint8_t lastByte) {
  if (LastCode_ >= kTableSize - 1) return;  // the table is full
  const int n = ++LastCode_;
  Entry& e = Table_[n];
  e.Code = uint16_t(n);
  e.Prefix = uint16_t(prefix);
  e.LastByte = lastByte;
  e.FirstByte = Table_[prefix].FirstByte;
  e.Length = uint16_t(Table_[prefix].Length + 1);
  if (n == 510 || n == 1022 || n == 2046)
    ++CodeLen_;
  else if (n == 4093)
    CodeLen_ = 9;
}

size_t TLZW::DecodeStrip(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen) {
  ResetTable();
  OldCode_ = kClearCode;
  InPos_ = in;
  InEnd_ = in + inLen;
  BitsLeft_ = 8;
  OutPos_ = out;
  OutEnd_ = out + outLen;
  while (OutPos_ < OutEnd_) {
    Code_ = ReadCode();
    if (Code_ < 0 || Code_ == kEndCode) break;
    if (Code_ == kClearCode) {
      ResetTable();
      Code_ = ReadCode();
      if (Code_ < 0 || Code_ == kEndCode) break;
      if (Code_ > 255) break;  // only a root can follow a clear
      WriteString(Code_);
      OldCode_ = Code_;
      continue;
    }
    if (OldCode_ == kClearCode) {
      // A strip that does not begin with the clear code: its first code
      // starts like one after a clear.
      if (Code_ > 255) break;
      WriteString(Code_);
      OldCode_ = Code_;
      continue;
    }
    if (Code_ <= LastCode_) {
      if (Table_[Code_].Length == 0) break;  // the clear or end code as data
      WriteString(Code_);
      AddEntry(OldCode_, Table_[Code_].FirstByte);
    } else if (Code_ == LastCode_ + 1) {
      if (LastCode_ >= kTableSize - 1) break;
      AddEntry(OldCode_, Table_[OldCode_].FirstByte);
      WriteString(Code_);
    } else {
      break;
    }
    OldCode_ = Code_;
  }
  return size_t(OutPos_ - out);
}

}  // namespace mq
