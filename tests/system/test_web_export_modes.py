#!/usr/bin/python3
"""The web export of a show of a few hundred slides, with thumbnails, by the
authoring program started under umask 022: its many writers run at once, and
every file it leaves is 0644 (and every folder 0755), as a file the user
saves, and no moment of one writer leaves another's file open to all."""
import io
import os
import stat
import unittest

from PIL import Image

import mqsys
from test_authoring_files import write_container

SLIDES = 300


def jpeg(i):
    b = io.BytesIO()
    Image.new("RGB", (96, 72), ((i * 7) % 256, (i * 13) % 256, (i * 29) % 256)).save(b, "JPEG")
    return b.getvalue()


class WebExportModes(unittest.TestCase):
    def test_every_file_of_a_large_export_follows_the_umask(self):
        with mqsys.Session() as s:
            proj = os.path.join(s.root, "shows")
            os.makedirs(proj)
            names = ["slide %03d.jpg" % i for i in range(SLIDES)]
            ini = "[Header]\nNumber=%d\n\n[F]\n%s\n" % (SLIDES, "".join("%d=%s\n" % (i, n) for i, n in enumerate(names)))
            settings = ("[H]\nOutputDir=web site\nOutputFilename=index.html\nImageSub=images\n"
                        "ThumbSub=thumbs\nType=0\nThumbPrefix=tn_\n")
            write_container(os.path.join(proj, "show.mqp"),
                            [("project.ini", ini.encode()), ("HTMLExport.ini", settings.encode())] +
                            [(n, jpeg(i)) for i, n in enumerate(names)])
            # Started as from a shell whose umask is 022.
            p = s.start("/bin/sh", "-c", 'umask 022 && exec "$0" "$@"', mqsys.program("Movra_Quindle"), "show.mqp",
                        cwd=proj)
            w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid, timeout=30)
            s.key("ctrl+F5", win=w)
            wz = s.wait_window("Export To HTML", pid=p.pid, timeout=10)
            out = os.path.join(proj, "web site")
            page = os.path.join(out, "index.html")
            for attempt in range(3):  # keys that reach a window still settling are lost
                # The last page, then Generate ("&Generate" comes first of the two of that mnemonic).
                s.activate(wz)
                s.run_x("xdotool", "key", "--delay", "80", *["alt+greater"] * 6, "alt+g", "space")
                try:
                    s.wait_for(lambda: os.path.isdir(out), 6, what="the export to begin")
                    break
                except TimeoutError:
                    if attempt == 2:
                        raise
            # The index page is written last, whole (through a temporary file).
            s.wait_for(lambda: os.path.isfile(page), 120, interval=0.2, what="the index page")
            s.key("Escape", win=wz)
            s.wait_window("Export To HTML", pid=p.pid, gone=True, timeout=10)
            files, wrong = [], []
            for folder, dirs, found in os.walk(out):
                for d in dirs:
                    mode = stat.S_IMODE(os.lstat(os.path.join(folder, d)).st_mode)
                    if mode != 0o755:
                        wrong.append("%s %o" % (os.path.relpath(os.path.join(folder, d), out), mode))
                for f in found:
                    path = os.path.join(folder, f)
                    files.append(path)
                    mode = stat.S_IMODE(os.lstat(path).st_mode)
                    if mode != 0o644:
                        wrong.append("%s %o" % (os.path.relpath(path, out), mode))
            self.assertEqual(wrong, [], "%d of %d entries" % (len(wrong), len(files)))
            self.assertEqual(len([f for f in files if f.startswith(os.path.join(out, "thumbs") + os.sep)]), SLIDES)
            self.assertEqual(len([f for f in files if f.startswith(os.path.join(out, "images") + os.sep)]), SLIDES)
            s.close_window(w)
            box = s.wait_window(lambda t: t != "show.mqp - Movra Quindle", pid=p.pid, timeout=10)
            s.key("n", win=box)
            self.assertEqual(p.wait_exit(10), 0)


if __name__ == "__main__":
    mqsys.main()
