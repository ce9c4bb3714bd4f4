#!/usr/bin/python3
"""Independent reader and writer of the show archive layout, from the format
tables alone (struct and zlib only).

  archive_tool.py parse ARCHIVE OUTDIR   -> JSON on stdout; entry i's data in OUTDIR/i
  archive_tool.py write ARCHIVE SPEC.json -> writes an archive from a description
"""
import json
import os
import struct
import sys
import zlib

PIECE = 16384


class Volumes:
    def __init__(self, path):
        self.path = path
        self.f = open(path, "rb")
        self.names = [path]

    def read(self, n):
        b = self.f.read(n)
        if len(b) != n:
            raise EOFError("short read in %s" % self.path)
        return b

    def int(self):
        return struct.unpack("<i", self.read(4))[0]

    def next_volume(self, digits):
        self.f.close()
        base, _ = os.path.splitext(self.path)
        self.path = base + "." + digits
        self.f = open(self.path, "rb")
        self.names.append(self.path)

    def at_end(self):
        return self.f.read(1) == b""


def read_segment(v, blocks, where=None):
    sig = v.read(4)
    if sig != b"EC2\x00":
        raise ValueError("bad signature %r" % sig)
    data = b""
    while True:
        at = v.f.tell()
        n = v.int()
        if n == 0:
            if where is not None:
                where["term_at"] = at
            return data
        if where is not None:
            where["last_block_at"] = at
        if n > 0:
            comp = v.read(n)
            d = zlib.decompressobj()
            piece = d.decompress(comp)
            if not d.eof or d.unused_data:
                raise ValueError("block is not one whole zlib stream")
            blocks.append(["z", n, len(piece)])
        else:
            piece = v.read(-n)
            blocks.append(["r", n, len(piece)])
        if len(piece) > PIECE:
            raise ValueError("piece too long")
        data += piece


def parse(path, outdir):
    v = Volumes(path)
    tlen = v.int()
    title = v.read(tlen)
    total = v.int()
    count = v.int()
    entries = []
    cuts = []
    end_marker = False
    while True:
        try:
            n = v.int()
        except EOFError:
            break
        if n == 0:
            end_marker = True
            break
        name = v.read(n)
        if name.startswith(b"NEXT:DISK"):
            if n != 12 or not name[9:].isdigit():
                raise ValueError("bad volume record %r" % name)
            if int(name[9:]) != len(v.names) + 1:
                raise ValueError("volume %d names volume %s as the next one" % (len(v.names), name[9:].decode()))
            if not v.at_end():
                raise ValueError("data after the volume record")
            e = entries[-1]
            cuts.append({"record": name.decode(), "entry": len(entries) - 1, "blocks_before": len(e["blocks"]),
                         "term_at": e["term_at"], "last_block_at": e["last_block_at"],
                         "volume_size": v.f.tell()})
            v.next_volume(name[9:].decode())
            e = entries[-1]
            e["data"] += read_segment(v, e["blocks"])
            e["segments"] += 1
            continue
        date = v.int()
        e = {"name": name.decode("utf-8", "replace"), "date": date, "blocks": [], "segments": 1}
        where = {"last_block_at": -1}
        e["data"] = read_segment(v, e["blocks"], where)
        e["term_at"] = where["term_at"]
        e["last_block_at"] = where["last_block_at"]
        e["volume"] = len(v.names)
        entries.append(e)
    trailing = not v.at_end()
    for i, e in enumerate(entries):
        with open(os.path.join(outdir, str(i)), "wb") as f:
            f.write(e.pop("data"))
    json.dump({"title": title.decode("utf-8", "replace"), "total": total, "count": count,
               "entries": entries, "end": end_marker, "cuts": cuts, "volumes": v.names,
               "trailing": trailing}, sys.stdout)


def write(path, spec):
    """spec: {"title":..., "total":..., "count":..., "entries":[{"name","date","file"|"hex", "level"}], "end":bool}"""
    out = bytearray()
    t = spec.get("title", "").encode()
    out += struct.pack("<i", len(t)) + t
    out += struct.pack("<ii", spec.get("total", 0), spec.get("count", len(spec["entries"])))
    for e in spec["entries"]:
        name = e["name"].encode()
        out += struct.pack("<i", len(name)) + name + struct.pack("<i", e.get("date", 0))
        if "file" in e:
            data = open(e["file"], "rb").read()
        else:
            data = bytes.fromhex(e.get("hex", ""))
        out += b"EC2\x00"
        for i in range(0, len(data), PIECE):
            piece = data[i:i + PIECE]
            c = zlib.compress(piece, e.get("level", 6))
            if e.get("raw") or len(c) > PIECE:
                out += struct.pack("<i", -len(piece)) + piece
            else:
                out += struct.pack("<i", len(c)) + c
        out += struct.pack("<i", 0)
    if spec.get("end", True):
        out += struct.pack("<i", 0)
    with open(path, "wb") as f:
        f.write(out)


def check(path, level, files):
    """Every block of every entry is what zlib itself makes of the piece at
    that level, or the raw piece when that stream does not fit 16384 bytes;
    the entries' data are the files."""
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        saved = sys.stdout
        sys.stdout = open(os.devnull, "w")
        try:
            parse(path, d)
        finally:
            sys.stdout.close()
            sys.stdout = saved
        v = Volumes(path)
        v.read(v.int())
        v.read(8)
        for i, fname in enumerate(files):
            data = open(fname, "rb").read()
            if open(os.path.join(d, str(i)), "rb").read() != data:
                return "data of entry %d differ" % i
            n = v.int()
            v.read(n)
            v.int()
            if v.read(4) != b"EC2\x00":
                return "signature of entry %d" % i
            pieces = [data[k:k + PIECE] for k in range(0, len(data), PIECE)]
            for k, piece in enumerate(pieces):
                c = zlib.compress(piece, level)
                cnt = v.int()
                if len(c) <= PIECE:
                    if cnt != len(c) or v.read(cnt) != c:
                        return "entry %d piece %d: expected stream of %d, got count %d" % (i, k, len(c), cnt)
                elif cnt != -len(piece) or v.read(len(piece)) != piece:
                    return "entry %d piece %d: expected raw %d, got count %d" % (i, k, len(piece), cnt)
            if v.int() != 0:
                return "no terminator after entry %d" % i
        if v.int() != 0:
            return "no end marker"
        if not v.at_end():
            return "bytes after the end marker"
    return "OK"


if __name__ == "__main__":
    if sys.argv[1] == "check":
        print(check(sys.argv[2], int(sys.argv[3]), sys.argv[4:]))
        sys.exit(0)
    if sys.argv[1] == "parse":
        parse(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "write":
        write(sys.argv[2], json.load(open(sys.argv[3])))
