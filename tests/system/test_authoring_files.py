#!/usr/bin/python3
"""The authoring program's project files as a user handles them: a project
opened by a relative path from another folder saves in place with Ctrl+S,
compiles beside itself and enters the recent list by its absolute path; a
signal to the running program leaves no scratch folder behind."""
import configparser
import os
import signal
import struct
import unittest
import zlib

import mqsys

PROJECT_INI = (
    "[Header]\nNumber=1\n\n[F]\n0=red.bmp\n\n[C]\n0=A red slide\n\n[O]\nCaption=Trip\n\n"
)


def bmp(width=8, height=8, rgb=(255, 0, 0)):
    row = bytes([rgb[2], rgb[1], rgb[0]]) * width
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def no_start_tips(s):
    """Ticks "Don't Show Tips" in a session's settings (the key
    "Orbenware\\Kestrow", section "Tips"), so the authoring program started
    without a project does not open the Tip Of The Day."""
    folder = os.path.join(s.config, "Orbenware", "Orbenware")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Kestrow.ini"), "w") as f:
        f.write("[Tips]\nCheckBox1.Checked=1\n")


def write_container(path, files):
    """A project container from its layout: each file one zlib stream, the
    registry one zlib stream, the 36-byte trailer with the CRC of the rest."""
    body, registry = b"", b""
    for name, content in files:
        stored = zlib.compress(content, 9)
        nb = name.encode()
        entry = bytes([len(nb)]) + nb + b"\0" * (255 - len(nb)) + b"\0" * 256
        entry += struct.pack("<iiiIBBH", len(content), len(stored), len(body), zlib.crc32(content), 0, 3, 0)
        body += stored
        registry += entry
    packed = zlib.compress(registry, 9)
    whole = body + packed
    trailer = struct.pack("<IiiiiB", zlib.crc32(whole), len(files), 1, len(packed), len(body), 1) + b"\0" * 15
    with open(path, "wb") as f:
        f.write(whole + trailer)


def read_container(path):
    with open(path, "rb") as f:
        data = f.read()
    crc, count, _one, csize, roff, flag = struct.unpack("<IiiiiB", data[-36:-15])
    assert crc == zlib.crc32(data[:-36]), "trailer CRC"
    reg = zlib.decompress(data[roff:roff + csize]) if flag else data[roff:roff + count * 532]
    files = {}
    for i in range(count):
        e = reg[i * 532:(i + 1) * 532]
        name = e[1:1 + e[0]].decode()
        usize, ssize, off, _crc = struct.unpack("<iiiI", e[512:528])
        stored = data[off:off + ssize]
        files[name] = stored if e[528] == 1 else zlib.decompress(stored)
    return files


class ProjectFiles(unittest.TestCase):
    def make_project(self, s):
        proj = os.path.join(s.root, "proj")
        elsewhere = os.path.join(s.root, "elsewhere")
        os.makedirs(proj)
        os.makedirs(elsewhere)
        write_container(os.path.join(proj, "show.mqp"),
                        [("project.ini", PROJECT_INI.encode()), ("red.bmp", bmp())])
        return proj, elsewhere

    def scratch_left(self, s):
        return s.temp_entries()

    def test_relative_path_saves_in_place_compiles_beside_and_is_recent_absolute(self):
        with mqsys.Session() as s:
            proj, elsewhere = self.make_project(s)
            project = os.path.join(proj, "show.mqp")
            p = s.start("Movra_Quindle", "../proj/show.mqp", cwd=elsewhere)
            w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid, timeout=20)
            s.key("ctrl+s", win=w)
            s.wait_for(lambda: b"CompileSS" in read_container(project).get("project.ini", b""), 10,
                       what="the project saved in place")
            self.assertEqual(read_container(project)["red.bmp"], bmp())
            self.assertEqual(sorted(os.listdir(proj)), ["show.mqp"])
            self.assertEqual(os.listdir(elsewhere), [])
            s.key("ctrl+F9", win=w)
            exe = os.path.join(proj, "show.exe")
            s.wait_for(lambda: os.path.isfile(exe) and not os.path.exists(os.path.join(proj, "show.tmp")), 20,
                       what="the compiled show beside the project")
            with open(exe, "rb") as f:
                self.assertEqual(f.read(4), b"\x7fELF")
            self.assertEqual(os.listdir(elsewhere), [])
            mru = configparser.ConfigParser(interpolation=None, strict=False)
            mru.read(os.path.join(s.config, "Orbenware", "MovraQuindle.ini"))
            self.assertEqual(mru["MRU Items"]["1"], project)
            progress = s.wait_window("Compiler Progress", pid=p.pid, timeout=10)
            s.close_window(progress)
            s.close_window(w)
            self.assertEqual(p.wait_exit(10), 0)
            self.assertEqual(self.scratch_left(s), [])

    def test_signals_leave_no_scratch_folder(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name), mqsys.Session() as s:
                proj, _ = self.make_project(s)
                p = s.start("Movra_Quindle", os.path.join(proj, "show.mqp"))
                s.wait_window("show.mqp - Movra Quindle", pid=p.pid, timeout=20)
                self.assertNotEqual(self.scratch_left(s), [], "the unpacked project while it is open")
                p.signal(sig)
                p.wait_exit(10)
                self.assertEqual(self.scratch_left(s), [])


if __name__ == "__main__":
    mqsys.main()
