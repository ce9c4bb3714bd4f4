#!/usr/bin/python3
"""The image-library editor as a user runs it: a library named by a relative
path extracts into the folder the user chose; a damaged library, or a signal
in the middle of an extract, never leaves a file of that folder replaced by
an empty or partial one, nor a temporary file behind."""
import json
import os
import signal
import struct
import subprocess
import sys
import unittest

import mqsys

ARCHIVE_TOOL = os.path.join(mqsys.source_dir(), "tests", "archive", "archive_tool.py")
KEEP = b"the user's own picture\n"


def write_library(path, entries):
    """entries: [(stored name, bytes)]; written by the independent writer."""
    folder = os.path.dirname(path)
    spec = {"title": "Image Library", "entries": []}
    for i, (name, data) in enumerate(entries):
        src = os.path.join(folder, "src%d.bin" % i)
        with open(src, "wb") as f:
            f.write(data)
        spec["entries"].append({"name": name, "file": src, "level": 1})
    spec_path = os.path.join(folder, "spec.json")
    with open(spec_path, "w") as f:
        json.dump(spec, f)
    subprocess.run([sys.executable, ARCHIVE_TOOL, "write", path, spec_path], check=True)


def extract_here(s, p):
    """Extract, and choose the folder the browser starts in (the program's
    current folder)."""
    win = s.wait_window("Image Library", pid=p.pid, timeout=30)
    s.activate(win)
    s.run_x("xdotool", "mousemove", "--window", str(win.id), "181", "15", "click", "1")
    box = s.wait_window("Extract Image Library", pid=p.pid, timeout=10)
    s.key("Return", win=box)
    return win


def confirm_replace(s, p):
    """Answers Yes to the question before a file of the user's is replaced."""
    box = s.wait_window("Confirm", pid=p.pid, timeout=20)
    s.key("alt+y", win=box)
    s.wait_window("Confirm", pid=p.pid, gone=True, timeout=10)


class AlbumEditor(unittest.TestCase):
    def test_damaged_library_keeps_the_file_it_would_replace(self):
        with mqsys.Session() as s:
            out = os.path.join(s.root, "out")
            os.makedirs(out)
            lib = os.path.join(s.root, "Pics.qlx")
            write_library(lib, [("c:\\pics\\first.bin", b"first whole entry"),
                                ("c:\\pics\\Photo.PNG", os.urandom(40000))])
            with open(lib, "rb") as f:
                data = f.read()
            with open(lib, "wb") as f:
                f.write(data[:len(data) - 20000])  # the second entry cut short
            with open(os.path.join(out, "Photo.PNG"), "wb") as f:
                f.write(KEEP)
            p = s.start("AlbumEditor", "../Pics.qlx", cwd=out)
            s.key("Return", win=s.wait_window("Image Library Editor", pid=p.pid, timeout=30))  # no file list
            win = extract_here(s, p)
            confirm_replace(s, p)  # Yes: the damaged entry would replace the user's file
            s.key("Return", win=s.wait_window("Error", pid=p.pid, timeout=20))
            with open(os.path.join(out, "Photo.PNG"), "rb") as f:
                kept = f.read()
            self.assertTrue(kept == KEEP, "Photo.PNG was replaced (%d bytes)" % len(kept))
            with open(os.path.join(out, "first.bin"), "rb") as f:
                self.assertEqual(f.read(), b"first whole entry")
            self.assertEqual(sorted(os.listdir(out)), ["Photo.PNG", "first.bin"])
            s.close_window(win)
            self.assertEqual(p.wait_exit(10), 0)

    def test_signal_during_an_extract_leaves_no_temporary_file(self):
        with mqsys.Session() as s:
            out = os.path.join(s.root, "out")
            os.makedirs(out)
            big = os.urandom(1 << 20) * 40
            write_library(os.path.join(s.root, "big.qlx"), [("c:\\pics\\Huge.bin", big)])
            with open(os.path.join(out, "Huge.bin"), "wb") as f:
                f.write(KEEP)
            p = s.start("AlbumEditor", "../big.qlx", cwd=out)
            s.key("Return", win=s.wait_window("Image Library Editor", pid=p.pid, timeout=30))
            extract_here(s, p)
            confirm_replace(s, p)
            # Caught while the entry is being written when the machine allows;
            # either way the folder holds the old file or the whole new one.
            huge = os.path.join(out, "Huge.bin")
            mqsys.wait_for(lambda: any(n.startswith(".") for n in os.listdir(out)) or not p.alive()
                           or os.path.getsize(huge) != len(KEEP), 20, 0.001, "the extract to begin")
            p.signal(signal.SIGTERM)
            p.wait_exit(10)
            self.assertEqual(os.listdir(out), ["Huge.bin"])
            with open(os.path.join(out, "Huge.bin"), "rb") as f:
                left = f.read()
            self.assertTrue(left in (KEEP, big), "Huge.bin holds %d bytes of neither" % len(left))

    def test_a_volume_naming_itself_is_refused_once(self):
        """The second volume of a library names itself as the next: one
        prompt for disk 2, one OK, then one error box saying which volume
        named which; nothing is asked again and no part of the file stays."""
        with mqsys.Session() as s:
            out = os.path.join(s.root, "out")
            os.makedirs(out)

            def i32(v):
                return struct.pack("<i", v)

            def segment(data):
                return b"EC2\x00" + i32(-len(data)) + data + i32(0)

            name = b"c:\\pics\\a.bin"
            with open(os.path.join(s.root, "Vol.qlx"), "wb") as f:
                f.write(i32(0) + i32(0) + i32(1) + i32(len(name)) + name + i32(0) + segment(b"part one")
                        + i32(12) + b"NEXT:DISK002")
            with open(os.path.join(s.root, "Vol.002"), "wb") as f:
                f.write(segment(b" and again") + i32(12) + b"NEXT:DISK002")
            p = s.start("AlbumEditor", "../Vol.qlx", cwd=out)
            s.key("Return", win=s.wait_window("Image Library Editor", pid=p.pid, timeout=30))  # no file list
            win = extract_here(s, p)
            s.key("Return", win=s.wait_window("Information", pid=p.pid, timeout=20))  # disk 2: OK
            box = s.wait_window("Error", pid=p.pid, timeout=20)
            s.key("Return", win=box)
            s.wait_window("Error", pid=p.pid, timeout=10, gone=True)
            self.assertFalse([w for w in s.windows(p.pid) if w.title in ("Information", "Error")])
            self.assertEqual(os.listdir(out), [])
            s.close_window(win)
            self.assertEqual(p.wait_exit(10), 0)


if __name__ == "__main__":
    mqsys.main()
