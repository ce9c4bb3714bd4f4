#pragma once
// An independent reader and writer of the project container, written from its
// layout table with Python's zlib and struct, for the tests to check our code
// against.
#include <QString>

namespace mqtest {

// python3 -c READER archive
// Prints one line per entry: name|folder|usize|ssize|offset|crc|raw|level|sha
// where sha is the SHA-256 of the unpacked bytes (checked against the CRC
// first); the first line is "count|regflag". Exits 1 with a reason on any fault.
inline const QString kContainerReader = QStringLiteral(R"PY(
import sys, zlib, struct, hashlib
data = open(sys.argv[1], 'rb').read()
if len(data) < 36: sys.exit('short')
body, tr = data[:-36], data[-36:]
crc, count, one, csize, roff, flag = struct.unpack('<IiiiiB', tr[:21])
if tr[21:] != b'\0' * 15: sys.exit('trailer tail not zero')
if crc != zlib.crc32(body) & 0xffffffff: sys.exit('trailer crc')
if one != 1: sys.exit('trailer word 8')
if flag == 1:
    if roff + csize + 36 != len(data): sys.exit('registry place')
    reg = zlib.decompress(data[roff:roff + csize])
else:
    if csize != 0 or roff + count * 532 + 36 != len(data): sys.exit('plain registry place')
    reg = data[roff:roff + count * 532]
if len(reg) != count * 532: sys.exit('registry size')
print('%d|%d' % (count, flag))
for i in range(count):
    e = reg[i * 532:(i + 1) * 532]
    name = e[1:1 + e[0]].decode('utf-8')
    folder = e[257:257 + e[256]].decode('utf-8')
    if e[1 + e[0]:256].strip(b'\0') or e[257 + e[256]:512].strip(b'\0'): sys.exit('string padding')
    usize, ssize, off, ecrc = struct.unpack('<iiiI', e[512:528])
    raw, level = e[528], e[529]
    if e[530:532] != b'\0\0': sys.exit('entry tail')
    stored = data[off:off + ssize]
    if off + ssize > roff: sys.exit('entry range')
    if raw == 1:
        content = stored
        if level != 0: sys.exit('raw level')
    else:
        d = zlib.decompressobj()
        content = d.decompress(stored)
        if not d.eof or d.unused_data: sys.exit('stream end')
    if len(content) != usize: sys.exit('entry size')
    if zlib.crc32(content) & 0xffffffff != ecrc: sys.exit('entry crc')
    print('%s|%s|%d|%d|%d|%d|%d|%d|%s' % (name, folder, usize, ssize, off, ecrc, raw, level,
                                          hashlib.sha256(content).hexdigest()))
)PY");

// python3 -c WRITER out plain|zlib name=source[:raw] ...
// Writes a container from the named source files, with a plain or compressed
// registry; ":raw" stores that file unchanged. A name may be any text
// (written as given, so it can hold "../" or "/"); "folder|name" gives the
// entry a stored folder.
inline const QString kContainerWriter = QStringLiteral(R"PY(
import sys, zlib, struct
out, mode = sys.argv[1], sys.argv[2]
body = bytearray()
reg = bytearray()
for item in sys.argv[3:]:
    name, src = item.split('=', 1)
    folder, _, name = name.rpartition('|')
    raw = src.endswith(':raw')
    if raw: src = src[:-4]
    content = open(src, 'rb').read()
    stored = content if raw else zlib.compress(content, 9)
    nb = name.encode('utf-8')
    fb = folder.encode('utf-8')
    e = bytes([len(nb)]) + nb + b'\0' * (255 - len(nb)) + bytes([len(fb)]) + fb + b'\0' * (255 - len(fb))
    e += struct.pack('<iiiIBBH', len(content), len(stored), len(body), zlib.crc32(content) & 0xffffffff,
                     1 if raw else 0, 0 if raw else 3, 0)
    body += stored
    reg += e
count = len(reg) // 532
roff = len(body)
if mode == 'zlib':
    packed = zlib.compress(bytes(reg), 9)
    whole = bytes(body) + packed
    head = struct.pack('<iiiiB', count, 1, len(packed), roff, 1)
else:
    whole = bytes(body + reg)
    head = struct.pack('<iiiiB', count, 1, 0, roff, 0)
tr = struct.pack('<I', zlib.crc32(whole) & 0xffffffff) + head + b'\0' * 15
open(out, 'wb').write(whole + tr)
)PY");

// python3 -c FIXCRC archive: recomputes the trailer CRC after an edit.
inline const QString kContainerFixCrc = QStringLiteral(R"PY(
import sys, zlib, struct
p = sys.argv[1]
d = bytearray(open(p, 'rb').read())
d[-36:-32] = struct.pack('<I', zlib.crc32(bytes(d[:-36])) & 0xffffffff)
open(p, 'wb').write(bytes(d))
)PY");

}  // namespace mqtest
