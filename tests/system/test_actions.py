#!/usr/bin/python3
"""Hot regions and their actions as an author makes them and a viewer meets
them: a project whose rows name their files in other capitals, compiled with
Ctrl+F9, played as a standalone show and clicked region by region; a
script typed into the script editor."""
import os
import unittest

import mqsys
from test_authoring_files import bmp, write_container

RED, BLUE = (255, 0, 0), (0, 0, 255)

# Row 0 names red.bmp as "Red.BMP" and its regions' section is "RED.bmp"; the
# script and the text are named in other capitals again by the actions.
PROJECT_INI = (
    "[Header]\r\nNumber=4\r\n[F]\r\n0=Red.BMP\r\n1=blue.bmp\r\n2=Go.QSA\r\n3=note.txt\r\n"
    "[Ignore]\r\n0=No\r\n1=No\r\n2=Yes\r\n3=Yes\r\n"
    "[O]\r\nCaption=Region Show\r\nShowSpeed=60\r\nCaptionsVisible=0\r\nAutoPlay=0\r\n"
    "[RED.bmp]\r\nTotal=4\r\n"
    "Region0=\"0\",\"0\",\"49\",\"49\",\"TEXT(../../etc/hostname)\"\r\n"
    "Region1=\"50\",\"0\",\"99\",\"49\",\"RUNSCRIPT(GO.qsa)\"\r\n"
    "Region2=\"0\",\"50\",\"49\",\"99\",\"EXIT()\"\r\n"
    "Region3=\"50\",\"50\",\"99\",\"99\",\"TEXT(NOTE.TXT)\"\r\n"
    "[OnLoad]\r\n1=SETTITLE(blue shown)\r\n"
    "[OnMouseClick]\r\n1=EXIT()\r\n"
)


class Regions(unittest.TestCase):
    def test_compiled_show_runs_every_region_of_a_row_named_in_other_capitals(self):
        with mqsys.Session() as s:
            proj = os.path.join(s.root, "proj")
            os.makedirs(proj)
            write_container(os.path.join(proj, "show.mqp"), [
                ("project.ini", PROJECT_INI.encode()), ("red.bmp", bmp(100, 100)),
                ("blue.bmp", bmp(100, 100, BLUE)), ("go.qsa", b"SETTITLE(script ran)\r\nJUMP(1)\r\n"),
                ("note.txt", b"A note of the show\r\n")])
            author = s.start("Movra_Quindle", "show.mqp", cwd=proj)
            w = s.wait_window("show.mqp - Movra Quindle", pid=author.pid, timeout=20)
            s.key("ctrl+F9", win=w)
            exe = os.path.join(proj, "show.exe")
            s.wait_for(lambda: os.path.isfile(exe) and not os.path.exists(os.path.join(proj, "show.tmp")), 30,
                       what="the compiled show")
            s.close_window(s.wait_window("Compiler Progress", pid=author.pid, timeout=10))
            s.close_window(w)
            self.assertEqual(author.wait_exit(10), 0)

            def run_show():
                p = s.start(exe)
                win = s.wait_window("Region Show", pid=p.pid, timeout=30)
                img = s.wait_screen(lambda im: any(im.getpixel((x, y))[:3] == RED
                                                   for y in range(20, 400, 5) for x in range(0, 400, 5)),
                                    20, "the red slide")
                spots = [(x, y) for y in range(20, 400) for x in range(0, 400) if img.getpixel((x, y))[:3] == RED]
                ox, oy = min(x for x, _ in spots), min(y for _, y in spots)
                return p, win, lambda dx, dy: (s.move_mouse(ox + dx, oy + dy), s.click())

            p, win, press = run_show()
            # A name that leaves the show folder opens nothing: an error box, no text window.
            press(25, 25)
            box = s.wait_window("Error", pid=p.pid, timeout=10)
            self.assertEqual([v.title for v in s.windows(pid=p.pid) if v.title == "Text"], [])
            s.close_window(box)
            s.wait_window("Error", pid=p.pid, gone=True, timeout=5)
            # The text named in other capitals opens in the text window.
            press(75, 75)
            text = s.wait_window("Text", pid=p.pid, timeout=10)
            s.close_window(text)
            s.wait_window("Text", pid=p.pid, gone=True, timeout=5)
            # The script runs; its JUMP shows the blue slide, whose OnLoad names the window,
            # and the click that follows the press runs the blue slide's OnMouseClick: EXIT.
            press(75, 25)
            self.assertEqual(p.wait_exit(10), 0)
            self.assertEqual(s.temp_entries(), [])

            p, win, press = run_show()
            press(25, 75)  # the EXIT region
            self.assertEqual(p.wait_exit(10), 0)
            self.assertEqual(s.temp_entries(), [])

    def test_script_editor_takes_typing_as_soon_as_it_shows(self):
        # Started on a script named in other capitals, typed into without a click, saved with Ctrl+S.
        with mqsys.Session() as s:
            folder = os.path.join(s.root, "scripts")
            os.makedirs(folder)
            script = os.path.join(folder, "Intro.qsa")
            with open(script, "wb") as f:
                f.write(b"SHOWMESSAGE(one)\r\n")
            p = s.start("QSAEditor", "intro.QSA", cwd=folder)
            w = s.wait_window("QuillScript for Applications Editor", pid=p.pid, timeout=20)
            s.activate(w)
            s.key("ctrl+End", win=w)
            s.key("Return", win=w)
            s.type_text("JUMP(1)", win=w)
            s.key("ctrl+s", win=w)
            s.wait_for(lambda: open(script, "rb").read() != b"SHOWMESSAGE(one)\r\n", 10, what="the script saved")
            self.assertEqual(open(script, "rb").read(), b"SHOWMESSAGE(one)\r\nJUMP(1)\r\n")
            self.assertEqual(os.listdir(folder), ["Intro.qsa"])
            s.close_window(w)
            self.assertEqual(p.wait_exit(10), 0)


if __name__ == "__main__":
    mqsys.main()
