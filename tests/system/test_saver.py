#!/usr/bin/python3
"""The compiled screen saver, run as the desktop runs it."""
import os
import shutil
import signal
import tempfile
import time
import unittest

import mqsys

RED, BLUE = (255, 0, 0), (0, 0, 255)
SLIDE = (400, 300)
# Inside the first slide whether or not the caption band sits above it.
PROBE = (100, 120, 300, 280)


def make_saver(folder, name="trip.scr", extra=None):
    red = mqsys.solid_png(os.path.join(folder, "red.png"), SLIDE, RED)
    blue = mqsys.solid_png(os.path.join(folder, "blue.png"), SLIDE, BLUE)
    ini = os.path.join(folder, "Options.ini")
    sections = {
        "Header": {"Number": 2},
        "O": {"Caption": "Trip", "BookTitle": "Trip"},
        "F": {"0": "C:\\pics\\red.png", "1": "blue.png"},
        "C": {"0": "first", "1": "second"},
    }
    sections.update(extra or {})
    mqsys.write_ini(ini, sections)
    return mqsys.build_standalone(os.path.join(folder, name), mqsys.program("dozeshow.bin"),
                                  {"options.ini": ini, "red.png": red, "blue.png": blue})


huge_png = mqsys.huge_png
DAMAGED = mqsys.DAMAGED_MEDIA


def our_lines(err):
    """Standard error as lines; each of ours begins with the program's name."""
    return [line for line in err.splitlines() if line]


def share(s, img, rgb):
    return s.region_share(PROBE, rgb, img=img)


class ScreenSaver(unittest.TestCase):
    def start_show(self, s, extra=None):
        saver = make_saver(s.root, extra=extra)
        p = s.start(saver, "/s")
        win = s.wait_window("Trip", pid=p.pid, timeout=30)
        s.wait_screen(lambda img: share(s, img, RED) > 0.95, 30, "the red slide")
        return p, win

    def assert_ended_cleanly(self, s, p, started):
        rc = p.wait_exit(10)
        elapsed = time.monotonic() - started
        self.assertEqual(rc, 0, p.output())
        self.assertLess(elapsed, mqsys.scaled(2.0), "the process outlived its show by %.1f s" % elapsed)
        self.assertEqual(s.temp_entries(), [])

    def test_slides_in_turn_then_the_second_move_ends_it(self):
        with mqsys.Session() as s:
            p, win = self.start_show(s)
            x, y, w, h = s.geometry(win)
            self.assertEqual((w, h), (1024, 768), "the show covers the screen")
            s.wait_screen(lambda img: share(s, img, BLUE) > 0.95, 20, "the blue slide")
            s.wait_screen(lambda img: share(s, img, RED) > 0.95, 20, "the red slide again")
            s.move_mouse_relative(1, 0)
            mqsys.grace(0.5)
            self.assertTrue(p.alive(), "a first small move is only remembered")
            s.move_mouse_relative(1, 0)
            started = time.monotonic()
            s.wait_window("Trip", pid=p.pid, gone=True, timeout=5)
            self.assert_ended_cleanly(s, p, started)

    def test_every_other_way_out(self):
        ways = {
            "a character key": lambda s, win: s.key("a", win=win),
            "a click on the picture": lambda s, win: s.click(1),
            "the window manager": lambda s, win: s.close_window(win),
        }
        for name, act in ways.items():
            with self.subTest(name), mqsys.Session() as s:
                p, win = self.start_show(s)
                s.move_mouse(200, 200)  # the first report is only remembered
                mqsys.grace(0.1)  # (a longer pause meets the change of slide)
                act(s, win)
                started = time.monotonic()
                s.wait_window("Trip", pid=p.pid, gone=True, timeout=5)
                self.assert_ended_cleanly(s, p, started)

    def test_a_killed_show_is_cleaned_up_by_the_next_start(self):
        with mqsys.Session() as s:
            p, win = self.start_show(s)
            left = s.temp_entries(records=False)
            self.assertTrue(left, "the show runs from a folder below TMPDIR")
            p.signal(signal.SIGKILL)
            p.wait_exit(10)
            self.assertTrue(set(left) <= set(s.temp_entries()), "SIGKILL gives no chance to clean up")
            p, win = self.start_show(s)
            self.assertFalse(set(left) & set(s.temp_entries()), "the next start removes the killed show's folder")
            s.key("a", win=win)
            started = time.monotonic()
            s.wait_window("Trip", pid=p.pid, gone=True, timeout=5)
            self.assert_ended_cleanly(s, p, started)

    def test_exit_action(self):
        with mqsys.Session() as s:
            # The show ends itself after its first slide: a slow machine (a
            # sanitizer build) may take the red slide's whole time to draw it,
            # so its window is what shows that the show ran.
            p = s.start(make_saver(s.root, extra={"OnComplete": {"1": "EXIT()"}}), "/s")
            s.wait_window("Trip", pid=p.pid, timeout=30)
            s.wait_window("Trip", pid=p.pid, gone=True, timeout=10)
            self.assert_ended_cleanly(s, p, time.monotonic())

    def test_a_video_that_ends_hands_over_to_the_next_slide(self):
        # Stopping a video at its end hung the screen saver: no slide after
        # it, and no input could end it.
        film = (200, 0, 200)
        with mqsys.Session() as s:
            clip = mqsys.raw_avi(os.path.join(s.root, "clip.avi"), SLIDE, film, frames=10, fps=10)
            red = mqsys.solid_png(os.path.join(s.root, "red.png"), SLIDE, RED)
            ini = os.path.join(s.root, "Options.ini")
            mqsys.write_ini(ini, {"Header": {"Number": 2}, "O": {"Caption": "Trip"},
                                  "F": {"0": "clip.avi", "1": "red.png"}})
            saver = mqsys.build_standalone(os.path.join(s.root, "reel.scr"), mqsys.program("dozeshow.bin"),
                                           {"options.ini": ini, "clip.avi": clip, "red.png": red})
            p = s.start(saver, "/s")
            win = s.wait_window("Trip", pid=p.pid, timeout=30)
            s.wait_screen(lambda img: share(s, img, film) > 0.95, 30, "the film")
            s.wait_screen(lambda img: share(s, img, RED) > 0.95, 20, "the slide after the film")
            s.key("a", win=win)
            started = time.monotonic()
            s.wait_window("Trip", pid=p.pid, gone=True, timeout=5)
            self.assert_ended_cleanly(s, p, started)

    def test_a_left_click_or_a_move_on_a_playing_video_ends_the_show(self):
        # Ending the show closed the video and deleted its picture widget
        # while the click was still being delivered to it: the screen saver
        # died with SIGSEGV and left its temporary folder behind.
        film = (200, 0, 200)
        ways = {
            "a left click": lambda s: s.click(1),
            "a move": lambda s: (s.move_mouse(210, 200), mqsys.grace(0.2), s.move_mouse(220, 200)),
        }
        for name, act in ways.items():
            with self.subTest(name), mqsys.Session() as s:
                clip = mqsys.raw_avi(os.path.join(s.root, "clip.avi"), SLIDE, film, frames=300, fps=10)
                ini = os.path.join(s.root, "Options.ini")
                mqsys.write_ini(ini, {"Header": {"Number": 1}, "O": {"Caption": "Trip"}, "F": {"0": "clip.avi"}})
                saver = mqsys.build_standalone(os.path.join(s.root, "reel.scr"), mqsys.program("dozeshow.bin"),
                                               {"options.ini": ini, "clip.avi": clip})
                # The pointer waits on the picture: only what the test does ends the show.
                s.move_mouse(200, 200)
                p = s.start(saver, "/s")
                s.wait_window("Trip", pid=p.pid, timeout=30)
                s.wait_screen(lambda img: share(s, img, film) > 0.95, 30, "the film")
                self.assertTrue(p.alive())
                act(s)
                started = time.monotonic()
                s.wait_window("Trip", pid=p.pid, gone=True, timeout=5)
                self.assert_ended_cleanly(s, p, started)
                # Standard error holds only the screen saver's own lines.
                self.assertEqual(p.output()[1], "")

    def test_damaged_media_are_skipped_as_first_and_as_second_slide(self):
        # The screen saver died with SIGSEGV on each of the videos, as the
        # show's first slide and after a picture, and left its folder behind;
        # the panorama gave a black screen for its interval without a word.
        names = list(DAMAGED)
        for first, second in zip(names, names[1:] + names[:1]):
            with self.subTest(first=first, second=second), mqsys.Session() as s:
                files = {name: os.path.join(s.root, name) for name in (first, second)}
                for name, path in files.items():
                    with open(path, "wb") as f:
                        f.write(DAMAGED[name])
                files["red.png"] = mqsys.solid_png(os.path.join(s.root, "red.png"), SLIDE, RED)
                files["blue.png"] = mqsys.solid_png(os.path.join(s.root, "blue.png"), SLIDE, BLUE)
                ini = os.path.join(s.root, "Options.ini")
                mqsys.write_ini(ini, {"Header": {"Number": 4}, "O": {"Caption": "Trip"},
                                      "F": {"0": first, "1": "red.png", "2": second, "3": "blue.png"}})
                files["options.ini"] = ini
                saver = mqsys.build_standalone(os.path.join(s.root, "reel.scr"), mqsys.program("dozeshow.bin"), files)
                p = s.start(saver, "/s")
                s.wait_window("Trip", pid=p.pid, timeout=30)
                s.wait_screen(lambda img: share(s, img, RED) > 0.95 or not p.alive(), 30, "the slide after " + first)
                s.wait_screen(lambda img: share(s, img, BLUE) > 0.95 or not p.alive(), 30, "the slide after " + second)
                self.assertTrue(p.alive(), p.output())
                s.key("a")
                started = time.monotonic()
                s.wait_window("Trip", pid=p.pid, gone=True, timeout=5)
                self.assert_ended_cleanly(s, p, started)
                # One line of the screen saver's own for each skipped video, none of FFmpeg's.
                lines = our_lines(p.output()[1])
                self.assertEqual(len(lines), 2, lines)
                self.assertTrue(all(line.startswith("reel.scr: skipped") for line in lines), lines)
                for name in (first, second):
                    self.assertEqual(len([line for line in lines if "/" + name in line]), 1, (name, lines))

    def test_backgrounds_that_cannot_be_shown_are_told(self):
        # The show's background and a slide's own: each named one that
        # cannot be shown gets its line on standard error, as a slide does.
        with mqsys.Session() as s:
            files = {"back.png": os.path.join(s.root, "back.png"), "rowback.png": os.path.join(s.root, "rowback.png")}
            with open(files["back.png"], "wb") as f:
                f.write(huge_png(30000, 4000))
            with open(files["rowback.png"], "wb") as f:
                f.write(b"not a picture")
            files["red.png"] = mqsys.solid_png(os.path.join(s.root, "red.png"), SLIDE, RED)
            ini = os.path.join(s.root, "Options.ini")
            mqsys.write_ini(ini, {"Header": {"Number": 1}, "O": {"Caption": "Trip", "Background": "back.png"},
                                  "F": {"0": "red.png"}, "B": {"0": "rowback.png"}})
            files["options.ini"] = ini
            saver = mqsys.build_standalone(os.path.join(s.root, "reel.scr"), mqsys.program("dozeshow.bin"), files)
            p = s.start(saver, "/s")
            s.wait_window("Trip", pid=p.pid, timeout=30)
            names = ("/back.png", "/rowback.png")
            mqsys.wait_for(lambda: all(n in p.output()[1] for n in names) or not p.alive(), 30,
                           what="a line for each background that cannot be shown")
            lines = our_lines(p.output()[1])
            for name in names:
                self.assertEqual(len([line for line in lines if name in line and line.startswith("reel.scr: ")]), 1,
                                 (name, lines))
            p.kill()

    def test_a_show_with_nothing_to_show_says_so(self):
        # Rows that name only missing files, or files of kinds no slide
        # shows, gave a black screen for ever.
        with mqsys.Session() as s:
            notes = os.path.join(s.root, "notes.qsa")
            with open(notes, "w") as f:
                f.write("SLIDE 1\n")
            ini = os.path.join(s.root, "Options.ini")
            mqsys.write_ini(ini, {"Header": {"Number": 3}, "O": {"Caption": "Trip"},
                                  "F": {"0": "gone.png", "1": "notes.qsa", "2": "gone.avi"}})
            saver = mqsys.build_standalone(os.path.join(s.root, "empty.scr"), mqsys.program("dozeshow.bin"),
                                           {"options.ini": ini, "notes.qsa": notes})
            p = s.start(saver, "/s")
            box = s.wait_window("Error", pid=p.pid, timeout=30)
            s.key("Return", win=box)
            self.assertEqual(p.wait_exit(10), 1)
            err = p.output()[1]
            self.assertRegex(err, r'^empty\.scr: Nothing to play: none of the show\'s slides can be shown: "gone\.png" is '
                                  r'not there, "notes\.qsa" is of a kind no slide shows, "gone\.avi" is not there\.\n$')
            self.assertEqual(s.temp_entries(), [])

    def test_a_show_whose_every_slide_is_damaged_says_so_once_each_has_been_tried(self):
        # Slides that are there but damaged gave a black screen for ever.
        damaged = {"words.png": b"not a picture\n", "empty.jpg": b"", "words.avi": DAMAGED["words.avi"]}
        with mqsys.Session() as s:
            files = {}
            for name, data in damaged.items():
                files[name] = os.path.join(s.root, name)
                with open(files[name], "wb") as f:
                    f.write(data)
            ini = os.path.join(s.root, "Options.ini")
            mqsys.write_ini(ini, {"Header": {"Number": 3}, "O": {"Caption": "Trip"},
                                  "F": {str(i): name for i, name in enumerate(damaged)}})
            files["options.ini"] = ini
            saver = mqsys.build_standalone(os.path.join(s.root, "torn.scr"), mqsys.program("dozeshow.bin"), files)
            p = s.start(saver, "/s")
            mqsys.told_every_slide_is_damaged(self, s, p, "torn.scr", list(damaged), "the show's slides")
            self.assertEqual(s.temp_entries(), [])

    def test_only_a_left_click_on_a_video_ends_the_show(self):
        # Any button's release on a playing video ended the show; on a
        # picture only the left button's click does.
        film = (200, 0, 200)
        with mqsys.Session() as s:
            clip = mqsys.raw_avi(os.path.join(s.root, "clip.avi"), SLIDE, film, frames=300, fps=10)
            ini = os.path.join(s.root, "Options.ini")
            mqsys.write_ini(ini, {"Header": {"Number": 1}, "O": {"Caption": "Trip"}, "F": {"0": "clip.avi"}})
            saver = mqsys.build_standalone(os.path.join(s.root, "reel.scr"), mqsys.program("dozeshow.bin"),
                                           {"options.ini": ini, "clip.avi": clip})
            s.move_mouse(200, 200)
            p = s.start(saver, "/s")
            s.wait_window("Trip", pid=p.pid, timeout=30)
            s.wait_screen(lambda img: share(s, img, film) > 0.95, 30, "the film")
            for button in (3, 2):
                s.click(button)
            mqsys.grace(0.5)
            self.assertTrue(p.alive(), "the right and the middle button end nothing")
            s.click(1)
            started = time.monotonic()
            s.wait_window("Trip", pid=p.pid, gone=True, timeout=5)
            self.assert_ended_cleanly(s, p, started)

    def test_the_first_slide_gets_its_whole_interval_on_screen(self):
        # The first slide's second began when its transition ended, during
        # start-up, before the window manager had put the window up.
        interval = 2.0
        with mqsys.Session() as s:
            saver = make_saver(s.root)
            settings = os.path.join(s.config, "Orbenware", "Software", "Orbenware", "MovraQuindle")
            os.makedirs(settings)
            with open(os.path.join(settings, "trip.scr.ini"), "w") as f:
                f.write("[Options]\nShowSpeed=%d\n" % interval)
            p = s.start(saver, "/s")
            (red, blue), error = mqsys.colour_times(s, (200, 200, 208, 208), [RED, BLUE], 60)
            shown = blue - red
            self.assertLess(abs(shown - interval), 0.2 * interval,
                            "the first slide was on the screen for %.2f s (each time within %.2f s)" % (shown, error))
            s.key("a", win=s.wait_window("Trip", pid=p.pid))
            started = time.monotonic()
            s.wait_window("Trip", pid=p.pid, gone=True, timeout=10)
            self.assert_ended_cleanly(s, p, started)

    def test_the_player_alone_says_it_has_nothing_to_play(self):
        # The screen-saver player without a show, started from a shell: "/s"
        # tells in a box and on standard error; the settings open as ever,
        # with a note.
        with mqsys.Session() as s:
            player = os.path.join(s.root, "dozeshow")
            shutil.copy2(mqsys.program("dozeshow"), player)
            p = s.start(player, "/s")
            box = s.wait_window("Error", pid=p.pid, timeout=30)
            s.key("Return", win=box)
            self.assertEqual(p.wait_exit(10), 1)
            self.assertIn("dozeshow: Nothing to play: no show follows the program %s" % player, p.output()[1])
            self.assertEqual(s.temp_entries(), [])
            p = s.start(player)
            dlg = s.wait_window("Movra Quindle Screen Saver", pid=p.pid, timeout=30)
            # Started without an argument: nothing it says names a switch that was not given.
            self.assertIn("dozeshow: no show follows this program, so it has nothing to play", p.output()[1])
            self.assertNotIn('"/s"', p.output()[1])
            s.key("Escape", win=dlg)
            self.assertEqual(p.wait_exit(10), 0)

    def test_settings_dialog_stores_the_settings(self):
        with mqsys.Session() as s:
            saver = make_saver(s.root)
            p = s.start(saver, "/c")
            dlg = s.wait_window("Movra Quindle Screen Saver", pid=p.pid, timeout=30)
            s.key("Return", win=dlg)
            self.assertEqual(p.wait_exit(5), 0)
            stored = []
            for folder, _, names in os.walk(s.config):
                stored += [open(os.path.join(folder, n)).read() for n in names if n.endswith(".ini")]
            self.assertEqual(len(stored), 1, stored)
            for line in ("ShowCaptions=1", "BGMusic=1", "ShowSpeed=1", "BGColor=Black", "Transition=129"):
                self.assertIn(line, stored[0])


if __name__ == "__main__":
    mqsys.main()
