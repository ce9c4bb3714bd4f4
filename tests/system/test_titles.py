#!/usr/bin/python3
"""Window titles as the desktop shows them (read with xprop): exactly the
programs' captions, with nothing appended."""
import os
import unittest

import mqsys
from test_vantel import RED, front_end, picture


class Titles(unittest.TestCase):
    def test_player_popup_and_about_windows(self):
        options = {
            "Header": {"Number": 1},
            "O": {"Caption": "Trip Show", "BookTitle": "Trip Book", "ShowSpeed": 240},
            "F": {"0": "red.png"},
            "Ignore": {"0": "no"},
            # OnAbout runs the about button's handler again: still one about window.
            "Events": {"OnLoadShow": "POPUP(300,500,200,150,single,red.png)", "OnTimer": "ABOUT()",
                       "OnAbout": "ABOUT()"},
        }
        with mqsys.Session() as s:
            p = s.start(front_end(s.root, options, {"red.png": picture(RED, "PNG")}))
            about = s.wait_window(lambda t: t.startswith("About"), pid=p.pid, timeout=30)
            self.assertEqual(about.title, "AboutTrip Show")
            titles = sorted(w.title for w in s.windows(p.pid))
            self.assertIn("Trip Show", titles, "the popup")
            # (the splash window, untitled, is still up during start-up)
            self.assertEqual([t for t in titles if t not in ("Trip Show", "Vantel")], ["AboutTrip Show"],
                             "one about window, no error")
            s.key("Return", win=about)
            s.wait_window(lambda t: t.startswith("About"), pid=p.pid, gone=True)
            s.wait_for(lambda: sorted(w.title for w in s.windows(p.pid)) == ["Trip Show", "Trip Show"], 10,
                       what="the main window and the popup, both titled with the show's caption")
            p.kill()

    def test_start_up_error_box(self):
        options = {
            "Header": {"Number": 1},
            "O": {"Caption": "Trip Show", "BookTitle": "Trip Book", "BGColor": "$zz"},
            "F": {"0": "red.png"},
            "Ignore": {"0": "no"},
        }
        with mqsys.Session() as s:
            p = s.start(front_end(s.root, options, {"red.png": picture(RED, "PNG")}))
            box = s.wait_window(lambda t: t.startswith("Error"), pid=p.pid, timeout=30)
            self.assertEqual(box.title, "Error")
            s.key("Return", win=box)
            # A start-up that failed ends with a failure status.
            self.assertEqual(p.wait_exit(10), 1)

    def test_editors(self):
        for program, title in (("QSAEditor", "QuillScript for Applications Editor"), ("AlbumEditor", "Image Library")):
            with self.subTest(program), mqsys.Session() as s:
                p = s.start(program)
                w = s.wait_window(pid=p.pid, timeout=30)
                self.assertEqual(w.title, title)
                s.close_window(w)
                self.assertEqual(p.wait_exit(10), 0)


if __name__ == "__main__":
    mqsys.main()
