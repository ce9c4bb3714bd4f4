#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/):
small valid files of every kind each reader takes. The pictures come from
netpbm and ImageMagick, the archives from the independent archive tool's
layout, everything else is written here. Run again after a format grows."""
import os, struct, subprocess, sys, tempfile, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def put(target, name, data):
    d = os.path.join(CORPUS, target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def run(*args, stdin=None):
    return subprocess.run(args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout


def ppm(w, h, seed=1):
    px = bytes(((x * 37 + y * 11 + seed * 5) & 0xFF) for y in range(h) for x in range(w * 3))
    return b"P6\n%d %d\n255\n" % (w, h) + px


def pgm(w, h):
    return b"P5\n%d %d\n255\n" % (w, h) + bytes(((x * 9 + y * 3) & 0xFF) for y in range(h) for x in range(w))


def pbm(w, h):
    return b"P1\n%d %d\n" % (w, h) + b" ".join(b"1" if (x + y) % 3 == 0 else b"0" for y in range(h) for x in range(w))


def magick(src, fmt, *opts):
    with tempfile.TemporaryDirectory() as t:
        i = os.path.join(t, "in.ppm")
        o = os.path.join(t, "out." + fmt)
        open(i, "wb").write(src)
        run("/usr/bin/convert", i, *opts, o)
        return open(o, "rb").read()


# ---- show archive (layout of backup.h) ----
def i32(v):
    return struct.pack("<i", v)


def block(piece, level=6, raw=False):
    if raw:
        return i32(-len(piece)) + piece
    z = zlib.compress(piece, level)
    return i32(len(z)) + z


def segment(blocks):
    return b"EC2\0" + b"".join(blocks) + i32(0)


def entry(name, date, seg):
    return i32(len(name)) + name + i32(date) + seg


def header(title=b"", total=0, count=0):
    return i32(len(title)) + title + i32(total) + i32(count)


def archives():
    d = 0x30A54000
    put("fuzz_archive_restore", "plain", header(b"Movra Quindle Slide Show", 9, 2) +
        entry(b"c:\\pics\\a.jpg", d, segment([block(b"abc")])) +
        entry(b"c:\\pics\\sub\\b.txt", d, segment([block(b"raw", raw=True), block(b"def")])) + i32(0))
    ids = b"c:\\pics\\a.jpg\t811990016=3\r\n"
    put("fuzz_archive_restore", "filelist", header(b"Image Library", 3 + len(ids), 1) +
        entry(b"FILE:LIST", d, segment([block(ids)])) + entry(b"c:\\pics\\a.jpg", d, segment([block(b"abc")])) + i32(0))
    put("fuzz_archive_restore", "fullpath", header(b"", 4, 2) +
        entry(b"/sub/new/x", d, segment([block(b"x")])) + entry(b"/home/u/y.jpg", d, segment([])) + i32(0))
    put("fuzz_archive_restore", "volume", header(b"", 8, 1) +
        entry(b"c:\\a", d, segment([block(b"part")])) + i32(12) + b"NEXT:DISK002")
    put("fuzz_archive_restore", "bigpiece", header(b"", 20000, 1) +
        entry(b"c:\\z.bin", d, segment([block(bytes(16384), 9), block(bytes(3616), 9)])) + i32(0))


# ---- project container (layout of container/ZLIBArchive.h) ----
def short(s):
    s = s[:255]
    return bytes([len(s)]) + s + bytes(255 - len(s))


def zlb(files, compress_registry=False, folder=b""):
    data = b""
    regs = b""
    for name, content, raw in files:
        stored = content if raw else zlib.compress(content, 6)
        rec = short(name) + short(folder) + struct.pack("<iiiI", len(content), len(stored), len(data),
                                                       zlib.crc32(content)) + bytes([1 if raw else 0, 0 if raw else 2]) + bytes(2)
        assert len(rec) == 532
        regs += rec
        data += stored
    reg = zlib.compress(regs) if compress_registry else regs
    body = data + reg
    tr = struct.pack("<Iiiii", 0, len(files), 1, len(reg) if compress_registry else 0, len(data)) + \
        bytes([1 if compress_registry else 0]) + bytes(15)
    crc = zlib.crc32(body)
    tr = struct.pack("<I", crc) + tr[4:]
    assert len(tr) == 36
    return body + tr


def containers():
    put("fuzz_zlbarchive", "two", zlb([(b"project.ini", b"[O]\r\nCaption=Show\r\n", False), (b"a.jpg", b"\xff\xd8raw", True)]))
    put("fuzz_zlbarchive", "packedreg", zlb([(b"b.txt", b"hello" * 50, False)], compress_registry=True))
    put("fuzz_zlbarchive", "folder", zlb([(b"c.txt", b"c", True)], folder=b"img\\sub\\"))
    put("fuzz_zlbarchive", "empty", zlb([]))


# ---- pictures ----
def pictures():
    put("fuzz_jpeg", "rgb.jpg", magick(ppm(16, 8), "jpg", "-quality", "80"))
    put("fuzz_jpeg", "gray.jpg", magick(ppm(8, 8), "jpg", "-colorspace", "gray"))
    put("fuzz_jpeg", "progressive.jpg", magick(ppm(24, 16), "jpg", "-interlace", "plane"))
    put("fuzz_jpeg", "sub444.jpg", magick(ppm(9, 7), "jpg", "-sampling-factor", "1x1"))
    # More of the decoder's roads: 4:2:0 and 4:2:2 upsampling, Adobe CMYK,
    # optimised Huffman tables, a comment marker, a progressive 4:2:0 scan
    # script and a picture a few blocks wide.
    put("fuzz_jpeg", "sub420.jpg", magick(ppm(33, 17), "jpg", "-sampling-factor", "2x2"))
    put("fuzz_jpeg", "sub422.jpg", magick(ppm(20, 9), "jpg", "-sampling-factor", "2x1"))
    put("fuzz_jpeg", "cmyk.jpg", magick(ppm(12, 10), "jpg", "-colorspace", "CMYK"))
    put("fuzz_jpeg", "optimized.jpg", magick(ppm(16, 16), "jpg", "-define", "jpeg:optimize-coding=true",
                                             "-quality", "30"))
    put("fuzz_jpeg", "comment.jpg", magick(ppm(8, 8), "jpg", "-set", "comment", "a comment"))
    put("fuzz_jpeg", "progressive420.jpg", magick(ppm(40, 24), "jpg", "-interlace", "plane",
                                                  "-sampling-factor", "2x2", "-quality", "95"))
    put("fuzz_pcx", "rgb24.pcx", run("ppmtopcx", "-24bit", stdin=ppm(12, 5)))
    put("fuzz_pcx", "pal8.pcx", run("ppmtopcx", "-8bit", stdin=ppm(10, 6, 3)))
    put("fuzz_pcx", "mono.pcx", magick(ppm(17, 4), "pcx", "-monochrome"))
    put("fuzz_pcx", "planes4.pcx", run("ppmtopcx", stdin=run("pnmquant", "16", stdin=ppm(9, 9, 7))))
    put("fuzz_tga", "rgb.tga", run("ppmtotga", "-rgb", "-norle", stdin=ppm(7, 5)))
    put("fuzz_tga", "rle.tga", run("ppmtotga", "-rgb", stdin=ppm(12, 4)))
    put("fuzz_tga", "cmap.tga", run("ppmtotga", "-cmap", stdin=run("pnmquant", "16", stdin=ppm(6, 6, 2))))
    put("fuzz_tga", "mono.tga", run("ppmtotga", "-mono", stdin=pgm(5, 5)))
    put("fuzz_tiff", "none.tif", magick(ppm(8, 6), "tif", "-compress", "none"))
    put("fuzz_tiff", "packbits.tif", magick(ppm(8, 6, 4), "tif", "-compress", "rle"))
    put("fuzz_tiff", "lzw.tif", magick(ppm(5, 5, 6), "tif", "-compress", "lzw"))
    put("fuzz_tiff", "gray.tif", magick(ppm(6, 3), "tif", "-colorspace", "gray", "-compress", "none"))
    put("fuzz_tiff", "pal.tif", magick(ppm(6, 6, 2), "tif", "-type", "palette", "-compress", "none"))
    put("fuzz_wbmp", "small.wbmp", bytes([0, 0, 13, 3]) + bytes([0xA5, 0x50, 0x0F, 0xF0, 0x33, 0x38]))
    put("fuzz_wbmp", "wide.wbmp", bytes([0, 0, 0x81, 0x00, 2]) + bytes(range(64)))
    put("fuzz_pictureconvert", "small.pgm", b"\0" + pgm(6, 4))
    put("fuzz_pictureconvert", "comment.pgm", b"\0" + b"P5\n# made here\n3 2\n255\n" + bytes(range(6)))
    put("fuzz_pictureconvert", "thumb.411", b"\1" + bytes(((i * 7) & 0xFF) for i in range(64 * 48 // 4 * 6)))


# ---- texts ----
def texts():
    put("fuzz_ini", "crlf.ini", b"[O]\r\nCaption=My Show\r\nFormWidth=800\r\n\r\n[F]\r\n0=a.jpg\r\n1=b.jpg\r\n")
    put("fuzz_ini", "lf1252.ini", b"; comment\n[Header]\nNumber=2\n[T]\n0=Caf\xe9 au lait\n1=x=y=z\n[Empty]\n")
    put("fuzz_ini", "utf8.ini", "[Ünïcode]\nKey=Grüße\n Spaced = value \n=novalue\nnokey\n[O]\nAutoRun=1\n")
    put("fuzz_options", "Options.ini", "[O]\r\nCaption=Holiday\r\nBookTitle=Book\r\nBGColor=clNavy\r\nFormStyle=normal\r\n"
        "WindowState=wsMaximized\r\nCaptionStyle=csWave\r\nCaptionPosition=cpBottom\r\nFormWidth=640\r\nFormHeight=480\r\n"
        "ShowSpeed=5\r\nTransition=-1\r\nFont=Arial,12,$000000FF\r\nRoot=c:\\\r\n[Header]\r\nNumber=2\r\n"
        "[F]\r\n0=a.jpg\r\n1=b.wav\r\n2=c.jpg\r\n[Ignore]\r\n0=no\r\n2=no\r\n[T]\r\n0=5\r\n")
    put("fuzz_options", "saver.ini", "[Options]\nShowCaptions=1\nBGMusic=0\nShowSpeed=7\nBGColor=$00FF8000\nTransition=12\n")
    put("fuzz_foreignshow", "show.ini", "[Options]\r\nCaption=Old show\r\nTransition=3\r\nFormWidth=640\r\n"
        "StretchToWindowSize=1\r\n[Header]\r\nNumber=2\r\n[Files]\r\n0=C:\\pics\\one.jpg\r\n1=two.bmp\r\n2=three.gif\r\n")
    put("fuzz_imagelibrary", "ids.txt", b"c:\\pics\\a.jpg\t811990016=2048\r\nc:\\pics\\b c.bmp\t-1=0\r\n/home/u/x.png\t123=99999\r\n")
    put("fuzz_qsascript", "script.qsa", "// a script\r\nJUMP(2)\r\nSHOWMESSAGE(Hello, world)\r\n" + "long line " * 12 + "\r\n")
    put("fuzz_qsascript", "cp1252.qsa", b"TEXT(caf\xe9)\n\tPLAY(a.wav)\n")
    put("fuzz_regions", "two", "Total=2\nRegion0=1,2,30,40,JUMP(2)\nRegion1=\"5\",\"6\",\"50\",\"60\",\"SHOWMESSAGE(a, b)\"\n")
    put("fuzz_regions", "bad", "Total=x\nRegion0=1,2\nRegion1=a,b,c,d,e\n")
    put("fuzz_rtf", "plain.rtf", r"{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}\f0\fs24 Hello \b bold\b0 \cf1 red\par \'e9t\'e9 \u8364?}")
    put("fuzz_rtf", "nested.rtf", r"{\rtf1{\*\generator x;}{\info{\title t}}\pard\qc\i centred\i0\par{\ul under}\tab\line x\par}")
    put("fuzz_tips", "tips.tpf", "\x01First tip\r\nSecond tip\r\n\r\nFourth tip after an empty line\r\n")
    put("fuzz_actions", "jump", "\x00JUMP(2)")
    put("fuzz_actions", "message", "\x00SHOWMESSAGE(Hello %RandomFile%)")
    put("fuzz_actions", "saver", "\x01IMAGE_LOAD(a.jpg)")
    put("fuzz_actions", "script", "\x02SETCAPTION(one)\r\nTEXT(b.rtf)\r\nRUNSCRIPT(s.qsa)\r\n")
    put("fuzz_actions", "macros", "\x04SETTITLE(%Windows% %TempDir% %Window%)")


def elfs():
    # ELF64: header, one program header, two section headers.
    eh = bytearray(64)
    eh[0:4] = b"\x7fELF"
    eh[4], eh[5], eh[6] = 2, 1, 1
    struct.pack_into("<HHIQQQIHHHHHH", eh, 16, 2, 62, 1, 0x400000, 64, 200, 0, 64, 56, 1, 64, 2, 1)
    ph = struct.pack("<IIQQQQQQ", 1, 5, 0, 0x400000, 0x400000, 180, 180, 0x1000)
    body = bytes(eh) + ph + bytes(200 - 64 - 56)
    sh0 = bytes(64)
    sh1 = struct.pack("<IIQQQQIIQQ", 1, 1, 6, 0, 120, 60, 0, 0, 1, 0)
    put("fuzz_elfimage", "elf64", body + sh0 + sh1 + b"appended data")
    # ELF32 with one segment.
    eh = bytearray(52)
    eh[0:4] = b"\x7fELF"
    eh[4], eh[5], eh[6] = 1, 1, 1
    struct.pack_into("<HHIIIIIHHHHHH", eh, 16, 2, 3, 1, 0x8048000, 52, 0, 0, 52, 32, 1, 40, 0, 0)
    ph = struct.pack("<IIIIIIII", 1, 0, 0x8048000, 0x8048000, 120, 120, 5, 0x1000)
    put("fuzz_elfimage", "elf32", bytes(eh) + ph + bytes(120 - 84) + b"tail")
    put("fuzz_elfimage", "notelf", b"#!/bin/sh\necho hi\n")


if __name__ == "__main__":
    archives()
    containers()
    pictures()
    texts()
    elfs()
    print("seeds written to", CORPUS)
