/*
 * Checks that ExecutableImageEnd gives the byte offset where an ELF program's own contents end.
 * Data appended after the program is ignored. A text file, a missing file or a header whose tables
 * point past the end gives 0. It uses the built program, a copy with random bytes appended, a
 * stripped copy, and a 32-bit header made by hand.
 */
#include "platform/ElfImage.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace mq;

TEST(ElfImage, BuiltProgramEndsAtItsFileSizeEvenWithDataAppended) {
  const QString prog = QStringLiteral(MQ_BIN_DIR "/Movra_Quindle");
  ASSERT_TRUE(QFileInfo::exists(prog));
  const qint64 size = QFileInfo(prog).size();
  EXPECT_EQ(ExecutableImageEnd(prog), size);

  mqtest::TempFolder t;
  QByteArray bytes = mqtest::ReadFile(prog);
  bytes += mqtest::RandomBytes(70000, 3);
  ASSERT_TRUE(mqtest::WriteFile(t.file("withdata"), bytes));
  EXPECT_EQ(ExecutableImageEnd(t.file("withdata")), size);

  // The same for a stripped copy, as a cross-check of the section table reading.
  const auto r = mqtest::Run("/usr/bin/strip", {"-o", t.file("stripped"), prog});
  // The stripped copy is only checked when strip ran successfully, so a system without it does not
  // fail the test.
  if (r.exitCode == 0) EXPECT_EQ(ExecutableImageEnd(t.file("stripped")), QFileInfo(t.file("stripped")).size());
}

TEST(ElfImage, NotElfOrDamagedGivesZero) {
  mqtest::TempFolder t;
  ASSERT_TRUE(mqtest::WriteFile(t.file("text"), "just some text, no program"));
  EXPECT_EQ(ExecutableImageEnd(t.file("text")), 0);
  EXPECT_EQ(ExecutableImageEnd(t.file("missing")), 0);
  QByteArray head = mqtest::ReadFile(QStringLiteral(MQ_BIN_DIR "/Movra_Quindle")).left(64);
  ASSERT_TRUE(mqtest::WriteFile(t.file("truncated"), head));  // tables point past the end
  EXPECT_EQ(ExecutableImageEnd(t.file("truncated")), 0);
  // A 32-bit header made by hand: header, one segment of 100 bytes at 200.
  QByteArray e32(300, '\0');
  e32.replace(0, 4, "\x7f" "ELF");
  // Identification bytes: 32-bit class, little-endian order and version 1; the put helpers below
  // write low byte first to match.
  e32[4] = 1; e32[5] = 1; e32[6] = 1;
  auto put16 = [&](int off, int v) { e32[off] = char(v & 0xFF); e32[off + 1] = char(v >> 8); };
  auto put32 = [&](int off, int v) { put16(off, v & 0xFFFF); put16(off + 2, v >> 16); };
  put32(28, 52);   // e_phoff
  put16(40, 52);   // e_ehsize
  put16(42, 32);   // e_phentsize
  put16(44, 1);    // e_phnum
  put32(52 + 4, 200);  // p_offset
  put32(52 + 16, 100); // p_filesz
  ASSERT_TRUE(mqtest::WriteFile(t.file("elf32"), e32 + QByteArray(50, 'x')));
  // The file is 350 bytes, but its single segment ends at 200 + 100 = 300, so the 50 appended
  // bytes are not counted.
  EXPECT_EQ(ExecutableImageEnd(t.file("elf32")), 300);
}
