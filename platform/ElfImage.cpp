/*
 * Finds where an ELF file's own image ends: the furthest byte covered by the ELF header, the
 * program and section header tables, and any segment or section with file content. The result is 0
 * for a file that cannot be read, is not ELF, or has a header table running past its end. Reader
 * seeks, reads raw structures and swaps byte order for big-endian files; imageEnd is instantiated
 * for the 32-bit and 64-bit layouts.
 */
#include "platform/ElfImage.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <elf.h>

namespace mq {

namespace {

struct Reader {
  QFile& f;
  bool big;
  bool read(qint64 off, void* dst, qint64 n) {
    if (off < 0 || !f.seek(off)) return false;
    return f.read(static_cast<char*>(dst), n) == n;
  }
  // For big-endian files, reverses the low bytes of v; with bytes = 2, 0x3E00 becomes 0x003E.
  uint64_t fix(uint64_t v, int bytes) const {
    if (!big) return v;
    uint64_t r = 0;
    for (int i = 0; i < bytes; ++i) r = (r << 8) | ((v >> (8 * i)) & 0xFF);
    return r;
  }
};

template <class T>
uint64_t F(const Reader& r, T v) {
  return r.fix(uint64_t(v), int(sizeof(T)));
}

template <class Ehdr, class Phdr, class Shdr>
qint64 imageEnd(Reader& r, qint64 fileSize) {
  Ehdr eh{};
  if (!r.read(0, &eh, sizeof eh)) return 0;
  const uint64_t phoff = F(r, eh.e_phoff), shoff = F(r, eh.e_shoff);
  const uint64_t phnum = F(r, eh.e_phnum), shnum = F(r, eh.e_shnum);
  const uint64_t phentsize = F(r, eh.e_phentsize), shentsize = F(r, eh.e_shentsize);
  uint64_t end = std::max<uint64_t>(F(r, eh.e_ehsize), sizeof eh);
  const uint64_t limit = uint64_t(fileSize);
  if (phnum) {
    // The bound is tested by subtraction from limit, so the sum cannot overflow; a table running
    // past the file makes the whole result 0.
    if (phentsize < sizeof(Phdr) || phoff > limit || phnum * phentsize > limit - phoff) return 0;
    end = std::max(end, phoff + phnum * phentsize);
    for (uint64_t i = 0; i < phnum; ++i) {
      Phdr ph{};
      if (!r.read(qint64(phoff + i * phentsize), &ph, sizeof ph)) return 0;
      const uint64_t o = F(r, ph.p_offset), s = F(r, ph.p_filesz);
      // A segment whose range leaves the file is skipped rather than failing the whole result.
      if (s && o <= limit && s <= limit - o) end = std::max(end, o + s);
    }
  }
  if (shnum) {
    if (shentsize < sizeof(Shdr) || shoff > limit || shnum * shentsize > limit - shoff) return 0;
    end = std::max(end, shoff + shnum * shentsize);
    for (uint64_t i = 0; i < shnum; ++i) {
      Shdr sh{};
      if (!r.read(qint64(shoff + i * shentsize), &sh, sizeof sh)) return 0;
      // SHT_NOBITS sections take no bytes in the file, so their size is ignored.
      if (F(r, sh.sh_type) == SHT_NOBITS) continue;
      const uint64_t o = F(r, sh.sh_offset), s = F(r, sh.sh_size);
      if (s && o <= limit && s <= limit - o) end = std::max(end, o + s);
    }
  }
  // Clamped to the file size, so the result never exceeds it.
  return qint64(std::min(end, limit));
}

}  // namespace

qint64 ExecutableImageEnd(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  unsigned char ident[EI_NIDENT];
  if (f.read(reinterpret_cast<char*>(ident), EI_NIDENT) != EI_NIDENT) return 0;
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return 0;
  // EI_DATA selects the byte order; every field after the identification bytes is read through r.
  Reader r{f, ident[EI_DATA] == ELFDATA2MSB};
  if (ident[EI_CLASS] == ELFCLASS64) return imageEnd<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(r, f.size());
  if (ident[EI_CLASS] == ELFCLASS32) return imageEnd<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(r, f.size());
  return 0;
}


}  // namespace mq
