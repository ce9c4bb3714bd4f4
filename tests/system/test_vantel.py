#!/usr/bin/python3
"""The CD front-end player run from a front-end folder, as a disc's user runs it."""
import math
import os
import shutil
import struct
import time
import unittest
import wave

from PIL import Image

import mqsys

RED, BLUE, GREEN, YELLOW = (255, 0, 0), (0, 0, 255), (0, 160, 0), (255, 255, 0)
SLIDE = (300, 200)


def write_wav(path, seconds=4.0, rate=8000):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i * 0.2))) for i in range(int(rate * seconds))))


def front_end(root, options, files):
    """A CD front-end folder: the player and IMG/ with "Options.ini" and the files ({name: writer(path)})."""
    folder = os.path.join(root, "cd")
    img = os.path.join(folder, "IMG")
    os.makedirs(img)
    player = os.path.join(folder, "Vantel")
    shutil.copy2(mqsys.program("Vantel"), player)
    for name, make in files.items():
        make(os.path.join(img, name))
    mqsys.write_ini(os.path.join(img, "Options.ini"), options)
    return player


def picture(rgb, fmt=None, size=SLIDE):
    return lambda path: Image.new("RGB", size, rgb).save(path, format=fmt)


class FrontEnd(unittest.TestCase):
    def test_names_in_any_case_play_every_slide_and_the_first_track(self):
        options = {
            "Header": {"Number": 3},
            "O": {"Caption": "Trip Show", "BookTitle": "Trip Book", "ShowSpeed": 1, "Background": "C:\\Art\\BACK.PNG",
                  "CaptionsVisible": 0},
            "F": {"0": "C:\\Shows\\RED.TGA", "1": "blue.PCX", "2": "img\\Green.Png"},
            "Ignore": {"0": "no", "1": "no", "2": "no"},
            "BGMusic": {"Count": 1, "1": "D:\\Music\\SONG.Wav"},
        }
        files = {
            "red.tga": picture(RED, "TGA"),
            "Blue.pcx": picture(BLUE, "PCX"),
            "green.PNG": picture(GREEN, "PNG"),
            "back.png": picture(YELLOW, "PNG", (900, 700)),
            "song.wav": write_wav,
        }
        with mqsys.Session() as s:
            player = front_end(s.root, options, files)
            p = s.start(player)
            win = s.wait_window(lambda t: t.startswith("Trip Show"), pid=p.pid, timeout=15)
            self.assertEqual(win.title, "Trip Show")
            x, y, w, h = s.geometry(win)
            probe = (x + 50, y + 50, x + 250, y + 150)
            backdrop = (x + 450, y + 100, x + 550, y + 200)
            for colour, what in ((RED, "red.tga"), (BLUE, "Blue.pcx"), (GREEN, "green.PNG")):
                s.wait_screen(lambda img: s.region_share(probe, colour, img=img) > 0.95, 10, "the slide " + what)
                self.assertTrue(p.alive(), "the player ended while showing " + what)
            shot = s.screenshot()
            self.assertGreater(s.region_share(backdrop, YELLOW, img=shot), 0.95, "the show's backdrop")
            s.close_window(win)
            self.assertEqual(p.wait_exit(10), 0)


if __name__ == "__main__":
    mqsys.main()
