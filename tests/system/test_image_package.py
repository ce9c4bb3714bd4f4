#!/usr/bin/python3
"""Import Image Package as a user meets it: unpacked into a folder that
already holds holiday.jpg, the user's own picture stays unless the question
is answered Yes; after No the package's picture lies beside it as
"holiday (2).jpg" and becomes the slide, and a message says what became of
the user's file. Export All Images into that folder asks the same question:
the user's holiday.jpg keeps its bytes unless the answer is Yes; after No
the slide's picture lies beside it as "holiday (2).jpg", after Cancel
nothing is copied."""
import io
import os
import unittest

from PIL import Image

import mqsys
from test_authoring_files import no_start_tips, write_container


def jpeg(rgb):
    out = io.BytesIO()
    Image.new("RGB", (40, 30), rgb).save(out, format="JPEG")
    return out.getvalue()


MINE = jpeg((0, 0, 255))
PACKAGED = jpeg((255, 0, 0))


class ImportImagePackage(unittest.TestCase):
    def import_into_pictures(self, s, answer):
        """Imports a package holding holiday.jpg into Pictures, which holds the
        user's own holiday.jpg, answering the replace question with a key."""
        no_start_tips(s)
        pictures = os.path.join(s.root, "Pictures")
        os.makedirs(pictures)
        with open(os.path.join(pictures, "holiday.jpg"), "wb") as f:
            f.write(MINE)
        package = os.path.join(s.root, "trip.qlx")
        entry = "c:\\pics\\holiday.jpg"
        mqsys.pack_archive(package, {
            "FILE:LIST": ("%s\t0=%d\r\n" % (entry, len(PACKAGED))).encode(),
            entry: PACKAGED,
        })
        p = s.start("Movra_Quindle")
        w = s.wait_window("Movra Quindle", pid=p.pid)
        s.activate(w)
        s.key("ctrl+i", win=w)
        s.enter_path("Open", package, pid=p.pid)
        s.enter_path("Select Folder", pictures, pid=p.pid)
        box = s.wait_window("Confirm", pid=p.pid)
        s.key(answer, win=box)
        s.wait_window("Confirm", pid=p.pid, gone=True)
        # What became of the user's file: a message of the main window's title,
        # the window besides the main one.
        told = s.wait_for(lambda: next((x for x in s.windows(pid=p.pid) if x.title == "Movra Quindle" and x.id != w.id),
                                       None), 20, what="the message on the user's file")
        s.key("Return", win=told)
        s.wait_for(lambda: len([x for x in s.windows(pid=p.pid) if x.title == "Movra Quindle"]) == 1, 10,
                   what="the message closed")
        return p, w, pictures

    def test_no_keeps_the_users_picture(self):
        with mqsys.Session() as s:
            p, w, pictures = self.import_into_pictures(s, "alt+n")
            with open(os.path.join(pictures, "holiday.jpg"), "rb") as f:
                self.assertEqual(f.read(), MINE)
            with open(os.path.join(pictures, "holiday (2).jpg"), "rb") as f:
                self.assertEqual(f.read(), PACKAGED)
            self.assertEqual(sorted(os.listdir(pictures)), ["holiday (2).jpg", "holiday.jpg"])
            s.close_window(w)
            box = s.wait_window("Confirm", pid=p.pid)  # an unnamed project with a slide
            s.key("alt+n", win=box)
            self.assertEqual(p.wait_exit(10), 0)

    def test_yes_replaces_it(self):
        with mqsys.Session() as s:
            p, w, pictures = self.import_into_pictures(s, "alt+y")
            with open(os.path.join(pictures, "holiday.jpg"), "rb") as f:
                self.assertEqual(f.read(), PACKAGED)
            self.assertEqual(os.listdir(pictures), ["holiday.jpg"])
            s.close_window(w)
            box = s.wait_window("Confirm", pid=p.pid)
            s.key("alt+n", win=box)
            self.assertEqual(p.wait_exit(10), 0)


class ExportAllImages(unittest.TestCase):
    def export_into_pictures(self, s, answer):
        """Opens a project whose slide is holiday.jpg (the package's picture)
        and exports All Images into Pictures, which holds the user's own
        holiday.jpg, answering the replace question with a key. Returns the
        folder's files as {name: bytes}."""
        no_start_tips(s)
        pictures = os.path.join(s.root, "Pictures")
        shows = os.path.join(s.root, "shows")
        os.makedirs(pictures)
        os.makedirs(shows)
        with open(os.path.join(pictures, "holiday.jpg"), "wb") as f:
            f.write(MINE)
        project = os.path.join(shows, "trip.mqp")
        write_container(project, [("project.ini", b"[Header]\nNumber=1\n\n[F]\n0=holiday.jpg\n"),
                                  ("holiday.jpg", PACKAGED)])
        p = s.start("Movra_Quindle", project)
        w = s.wait_window("trip.mqp - Movra Quindle", pid=p.pid)
        s.activate(w)
        s.key("alt+f", "e", "a", win=w)  # File > Export > All Images
        s.enter_path("Select Folder", pictures, pid=p.pid)
        box = s.wait_window("Confirm", pid=p.pid)
        s.key(answer, win=box)
        s.wait_window("Confirm", pid=p.pid, gone=True)
        # What became of the user's file: a message of the main window's title,
        # the window besides the main one.
        told = s.wait_for(lambda: next((x for x in s.windows(pid=p.pid) if x.title == "Movra Quindle" and x.id != w.id),
                                       None), 20, what="the message on the user's file")
        s.key("Return", win=told)
        s.wait_window("Movra Quindle", pid=p.pid, gone=True)
        s.close_window(w)  # nothing changed in the project: no question
        self.assertEqual(p.wait_exit(10), 0)
        files = {}
        for name in os.listdir(pictures):
            with open(os.path.join(pictures, name), "rb") as f:
                files[name] = f.read()
        return files

    def test_the_users_picture_keeps_its_bytes_unless_the_answer_is_yes(self):
        for answer, expected in (("alt+n", {"holiday.jpg": MINE, "holiday (2).jpg": PACKAGED}),
                                 ("Escape", {"holiday.jpg": MINE}),
                                 ("alt+y", {"holiday.jpg": PACKAGED})):
            with self.subTest(answer=answer), mqsys.Session() as s:
                self.assertEqual(self.export_into_pictures(s, answer), expected)


if __name__ == "__main__":
    mqsys.main()
