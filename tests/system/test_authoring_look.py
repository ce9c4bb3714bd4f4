#!/usr/bin/python3
"""The authoring program as a user sees and drives it: selected rows that stay
readable, the second "Compile As ScreenSaver" key sent through the X server,
and Help > Contents handed to the desktop's browser command."""
import collections
import os
import stat
import time
import unittest
import urllib.parse

import mqsys
from test_authoring_files import no_start_tips

WHITE_GAP = 150  # a text pixel differs from its row's background by more than this (sum of channels)


def dominant(img, box):
    return collections.Counter(img.crop(box).getdata()).most_common(1)[0][0]


def ink(img, box, background):
    return sum(1 for p in img.crop(box).getdata() if sum(abs(a - b) for a, b in zip(p, background)) > WHITE_GAP)


def row_bands(img, left, top, right, bottom):
    """The rows of a list's white viewport between top and bottom: runs of
    scan lines whose dominant colour is the base colour, or the light tint the
    style gives the current row (never a selection's colour), and that hold
    text."""
    base = (255, 255, 255)
    bands, start = [], None
    for y in range(top, bottom):
        line = (left, y, right, y + 1)
        inside = min(dominant(img, line)[:3]) >= 225
        has_ink = inside and ink(img, line, base) > 0
        if has_ink and start is None:
            start = y
        elif not has_ink and start is not None:
            bands.append((start, y))
            start = None
    return bands


def text_rows(img, box):
    """The bands that hold a line of text (a thin run of a few pixels, such as
    a frame or a separator caught at the box's edge, is none)."""
    return [b for b in row_bands(img, *box) if ink(img, (box[0], b[0], box[2], b[1]), (255, 255, 255)) > 30]


def pictures(folder, names):
    os.makedirs(folder, exist_ok=True)
    for i, name in enumerate(names):
        mqsys.solid_png(os.path.join(folder, name + ".png"), (40, 30), (200, 40 * i, 90))
    return folder


class AuthoringLook(unittest.TestCase):
    def start(self, s, env=None):
        no_start_tips(s)
        p = s.start("Movra_Quindle", env=env)
        w = s.wait_window("Movra Quindle", pid=p.pid, timeout=15)
        s.activate(w)
        return p, w

    def add_folder(self, s, p, main, folder):
        """Add Directory: type the folder, search, check its list, add, close with Escape."""
        s.key("ctrl+Insert", win=main)
        add = s.wait_window("Add Directory", pid=p.pid)
        s.type_text(folder, win=add)
        s.key("Return", win=add)
        x, y, w, h = s.geometry(add)
        box = (x + 20, y + 40, x + w // 2, y + h - 45)
        s.wait_screen(lambda im: len(row_bands(im, *box)) >= 4, what="the found files listed")
        img = s.wait_still(box)
        bands = row_bands(img, *box)[-4:]  # the folder edit above is white too
        first, other = bands[0], bands[2]
        before_first = ink(img, (box[0], first[0], box[2], first[1]), (255, 255, 255))
        before_other = ink(img, (box[0], other[0], box[2], other[1]), (255, 255, 255))
        s.move_mouse(box[0] + 60, (first[0] + first[1]) // 2)
        s.click()
        img = s.wait_screen(lambda im: not mqsys.near(dominant(im, (box[0], first[0], box[2], first[1])),
                                                      (255, 255, 255), 8), what="the clicked row selected")
        rect = (box[0], first[0], box[2], first[1])
        selected = ink(img, rect, dominant(img, rect))
        self.assertGreater(before_first, 30)
        self.assertGreater(selected, before_first // 2, "the selected row's text in the Add Directory list")
        self.assertGreater(ink(img, (box[0], other[0], box[2], other[1]), (255, 255, 255)), before_other // 2)
        s.key("alt+a", win=add)
        s.key("Escape", win=add)
        s.wait_window("Add Directory", pid=p.pid, gone=True)

    def test_selected_rows_stay_readable(self):
        with mqsys.Session(1024, 768) as s:
            folder = pictures(os.path.join(s.root, "pics"), ["slide_a1", "slide_a2", "slide_a3", "slide_a4"])
            p, main = self.start(s)
            self.add_folder(s, p, main, folder)
            s.activate(main)
            x, y, w, h = s.geometry(main)
            box = (x + 6, y + 60, x + 240, y + h - 40)  # inside the first column
            s.wait_screen(lambda im: len(text_rows(im, box)) >= 4, what="four slide rows")
            before = s.wait_still(box)  # the list drawn whole
            bands = text_rows(before, box)[:4]  # the rows start at the top of the list
            s.move_mouse(box[0] + 40, (bands[1][0] + bands[1][1]) // 2)
            s.click()
            s.key("ctrl+a", win=main)

            rows = (box[0], bands[0][0], box[2], bands[-1][1])
            s.wait_screen(lambda im: im.crop(rows).tobytes() != before.crop(rows).tobytes(), what="the rows redrawn")
            after = s.wait_still(box)
            for b0, b1 in bands:
                rect = (box[0], b0, box[2], b1)
                plain = ink(before, rect, (255, 255, 255))
                shown = ink(after, rect, dominant(after, rect))
                self.assertGreater(plain, 30)
                self.assertFalse(mqsys.near(dominant(after, rect), (255, 255, 255), 8), "row at y=%d not shown selected" % b0)
                self.assertGreater(shown, plain // 2, "row at y=%d: the selected text fades into the highlight" % b0)
            s.close_window(main)
            s.key("alt+n", win=s.wait_window("Confirm", pid=p.pid))  # the unsaved slides: not saved
            p.wait_exit(10)

    def test_second_screen_saver_key_builds_the_screen_saver(self):
        with mqsys.Session(1024, 768) as s:
            folder = pictures(os.path.join(s.root, "pics"), ["slide_b1", "slide_b2"])
            os.makedirs(os.path.join(s.root, "out"))
            project = os.path.join(s.root, "out", "trip.mqp")
            p, main = self.start(s)
            s.key("ctrl+Insert", win=main)
            add = s.wait_window("Add Directory", pid=p.pid)
            s.type_text(folder, win=add)
            s.key("Return", "alt+a", "Escape", win=add)
            s.wait_window("Add Directory", pid=p.pid, gone=True)
            s.key("F12", win=main)
            save = s.wait_window("Save As", pid=p.pid)
            s.type_text(project, win=save)
            s.key("Return", win=save)
            mqsys.wait_for(lambda: os.path.isfile(project), 10, what="the project saved")
            s.wait_window("Save As", pid=p.pid, gone=True)
            s.key("shift+ctrl+alt+F9", win=main)
            output = os.path.join(s.root, "out", "trip.scr")
            mqsys.wait_for(lambda: os.path.isfile(output) and os.path.getsize(output) > 0, 20,
                           what="trip.scr written by the second key")
            s.wait_window("Compiler Progress", pid=p.pid)
            mqsys.wait_for(lambda: not os.path.isdir(os.path.join(s.root, "out", "trip.tmp")), 20,
                           what="the compile finished")
            with open(mqsys.program("dozeshow.bin"), "rb") as f:
                stub = f.read()
            with open(output, "rb") as f:
                self.assertEqual(f.read(len(stub)), stub, "the screen-saver player leads the output")
            self.assertTrue(os.stat(output).st_mode & stat.S_IXUSR)
            p.kill()

    def test_help_contents_opens_the_shipped_page_in_the_browser(self):
        with mqsys.Session(1024, 768) as s:
            bindir = os.path.join(s.root, "fakebin")
            os.makedirs(bindir)
            record = os.path.join(s.root, "opened.txt")
            fake = os.path.join(bindir, "xdg-open")
            with open(fake, "w") as f:
                f.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % record)
            os.chmod(fake, 0o755)
            p, main = self.start(s, env={"PATH": bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")})
            s.key("alt+h", win=main)  # the Help menu opens on "Contents"
            s.key("Return")
            line = mqsys.wait_for(lambda: os.path.isfile(record) and open(record).read().strip(), 10,
                                  what="the browser command called")
            url = urllib.parse.urlparse(line.splitlines()[0])
            path = urllib.parse.unquote(url.path) if url.scheme == "file" else line.splitlines()[0]
            self.assertEqual(os.path.realpath(path), os.path.realpath(os.path.join(mqsys.bin_dir(), "Movra_Quindle.html")))
            with open(path, encoding="utf-8") as f:
                self.assertIn("<title>Movra Quindle Help", f.read())
            self.assertEqual([w.title for w in s.windows(p.pid)], ["Movra Quindle"], "no message box instead")
            p.kill()


if __name__ == "__main__":
    mqsys.main()
