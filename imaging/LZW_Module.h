#pragma once
// TLZW: decodes one LZW-compressed TIFF strip (codes most significant bit
// first, 9 to 12 bits, 256 clear, 257 end, the code width growing one code
// early).
#include <cstddef>
#include <cstdint>

namespace mq {

class TLZW {
 public:
  TLZW();
  // Decodes in[0, inLen) into out[0, outLen). Stops at the end code, at a
  // code two or more above the last one assigned, at the end of the input
  // and when the output is full. Returns the bytes written.
  size_t DecodeStrip(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen);

  // The most bytes DecodeStrip can write from inLen bytes of input, whatever
  // they hold. The j-th code after a clear adds the j-th entry and stands
  // for at most j bytes; after entry 4093 the 9-bit codes reach entries of
  // at most 255 bytes, so the best a strip can do is to run the table up and
  // clear it, again and again: about 1360 bytes from one.
  static uint64_t MaxOutput(uint64_t inLen);

  static constexpr int kClearCode = 256;
  static constexpr int kEndCode = 257;
  static constexpr int kTableSize = 4096;

 private:
  struct Entry {
    uint16_t Code = 0;
    uint16_t Prefix = 0;
    uint8_t LastByte = 0;
    uint8_t FirstByte = 0;
    uint16_t Length = 0;  // bytes of the string
  };
  void ResetTable();
  int ReadCode();
  void WriteString(int code);
  void AddEntry(int prefix, uint8_t lastByte);

  const uint8_t* InPos_ = nullptr;
  const uint8_t* InEnd_ = nullptr;
  int BitsLeft_ = 8;  // bits still unread in *InPos_
  uint8_t* OutPos_ = nullptr;
  uint8_t* OutEnd_ = nullptr;
  int CodeLen_ = 9;
  int Code_ = 0;
  int OldCode_ = kClearCode;
  int LastCode_ = 257;
  Entry Table_[kTableSize];
};

}  // namespace mq
