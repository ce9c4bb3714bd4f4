#!/usr/bin/python3
"""The standalone show (the stub program followed by a show archive) and the
screen saver's private folders under signals."""
import os
import signal
import time
import unittest

import mqsys
from test_saver import make_saver

RED, BLUE = (255, 0, 0), (0, 0, 255)
SLIDE = (300, 200)


def show_files(folder, extra=None):
    red = mqsys.solid_png(os.path.join(folder, "red.png"), SLIDE, RED)
    blue = mqsys.solid_png(os.path.join(folder, "blue.png"), SLIDE, BLUE)
    ini = os.path.join(folder, "Options.ini")
    mqsys.write_ini(ini, {
        "Header": {"Number": 2},
        "O": {"Caption": "Alone", "BookTitle": "Alone", "ShowSpeed": 1, "CaptionsVisible": 0},
        "F": {"0": "red.png", "1": "blue.png"},
        "Ignore": {"0": "no", "1": "no"},
    })
    files = {"options.ini": ini, "red.png": red, "blue.png": blue}
    files.update(extra or {})
    return files


class Standalone(unittest.TestCase):
    def test_plays_closes_through_the_window_manager_and_leaves_nothing(self):
        with mqsys.Session() as s:
            exe = mqsys.build_standalone(os.path.join(s.root, "alone"), mqsys.program("stub.bin"), show_files(s.root))
            p = s.start(exe)
            win = s.wait_window("Alone", pid=p.pid, timeout=30)
            x, y, w, h = s.geometry(win)
            probe = (x + 50, y + 50, x + 250, y + 150)
            for colour in (RED, BLUE):
                s.wait_screen(lambda img: s.region_share(probe, colour, img=img) > 0.95, 20, "slide %r" % (colour,))
            self.assertEqual(len(s.temp_entries(records=False)), 1, "the show plays from one private folder")
            s.close_window(win)
            self.assertEqual(p.wait_exit(5), 0)
            self.assertEqual(s.temp_entries(), [])

    def test_a_show_whose_every_slide_is_damaged_says_so_and_leaves_nothing(self):
        with mqsys.Session() as s:
            files = {}
            for name, data in (("words.png", b"not a picture\n"), ("words.avi", mqsys.DAMAGED_MEDIA["words.avi"])):
                files[name] = os.path.join(s.root, name)
                with open(files[name], "wb") as f:
                    f.write(data)
            ini = os.path.join(s.root, "Options.ini")
            mqsys.write_ini(ini, {"Header": {"Number": 2}, "O": {"Caption": "Alone", "ShowSpeed": 1},
                                  "F": {"0": "words.png", "1": "words.avi"}, "Ignore": {"0": "no", "1": "no"}})
            files["options.ini"] = ini
            p = s.start(mqsys.build_standalone(os.path.join(s.root, "alone"), mqsys.program("stub.bin"), files))
            mqsys.told_every_slide_is_damaged(self, s, p, "alone", ["words.png", "words.avi"], "the slides of .*")
            self.assertEqual(s.temp_entries(), [])

    def test_music_whose_name_is_not_plain_ascii_plays_like_any_other(self):
        # A name beyond ASCII reached FFmpeg percent-encoded: "Could not open
        # file", and the show ended at its splash.
        from test_vantel import write_wav
        for name in ("song.wav", "t\u00fcne.wav", "Caf\u00e9.mp3"):
            with self.subTest(name), mqsys.Session() as s:
                tune = os.path.join(s.root, "tune")
                write_wav(tune)
                files = show_files(s.root, {name: tune})
                mqsys.write_ini(files["options.ini"], {
                    "Header": {"Number": 2},
                    "O": {"Caption": "Alone", "BookTitle": "Alone", "ShowSpeed": 1, "CaptionsVisible": 0},
                    "F": {"0": "red.png", "1": "blue.png"},
                    "Ignore": {"0": "no", "1": "no"},
                    "BGMusic": {"Count": 1, "1": "C:\\Music\\" + name},
                })
                exe = mqsys.build_standalone(os.path.join(s.root, "alone"), mqsys.program("stub.bin"), files)
                p = s.start(exe)
                win = s.wait_window(lambda t: t in ("Alone", "Error"), pid=p.pid, timeout=30)
                self.assertEqual(win.title, "Alone", p.output())
                x, y, w, h = s.geometry(win)
                probe = (x + 50, y + 50, x + 250, y + 150)
                for colour in (RED, BLUE):
                    s.wait_screen(lambda img: s.region_share(probe, colour, img=img) > 0.95, 20, "slide %r" % (colour,))
                self.assertTrue(p.alive())
                s.close_window(win)
                self.assertEqual(p.wait_exit(5), 0)
                self.assertEqual(p.output()[1], "")
                self.assertEqual(s.temp_entries(), [])

    def test_sigterm_during_the_restore_of_a_large_show_ends_it_at_once(self):
        with mqsys.Session() as s:
            big = os.path.join(s.root, "big.bin")
            with open(big, "wb") as f:
                for _ in range(120):
                    f.write(os.urandom(1 << 20))
            files = show_files(s.root, {"big.bin": big})
            exe = mqsys.build_standalone(os.path.join(s.root, "alone"), mqsys.program("stub.bin"), files,
                                         raw=("big.bin",))
            os.remove(big)
            p = s.start(exe)
            mqsys.wait_for(lambda: s.temp_entries(records=False) or not p.alive(), 15, 0.005, "the restore to begin")
            self.assertTrue(p.alive(), "the restore ended before the signal: %r" % (p.output(),))
            p.signal(signal.SIGTERM)
            started = time.monotonic()
            rc = p.wait_exit(5)
            self.assertLess(time.monotonic() - started, mqsys.scaled(2.0))
            left = {n: sorted(os.listdir(os.path.join(s.tmp, n))) if os.path.isdir(os.path.join(s.tmp, n)) else "file"
                    for n in s.temp_entries()}
            self.assertEqual(left, {}, "exit status %r, output %r" % (rc, p.output()))
            self.assertEqual([w for w in s.windows() if w.title == "Alone"], [], "the show never played")

    def test_a_failed_restore_leaves_nothing_whether_the_box_is_answered_or_signalled(self):
        for kind, answer in (("stub", "Return"), ("stub", signal.SIGTERM), ("saver", "Return"),
                             ("saver", signal.SIGTERM)):
            with self.subTest(kind=kind, answer=answer), mqsys.Session() as s:
                if kind == "stub":
                    exe = mqsys.build_standalone(os.path.join(s.root, "alone"), mqsys.program("stub.bin"),
                                                 show_files(s.root))
                    args = ()
                else:
                    exe = make_saver(s.root)
                    args = ("/s",)
                # A damaged archive: the restore fails with a box while the folder exists.
                with open(exe, "r+b") as f:
                    f.seek(-60, os.SEEK_END)
                    f.write(b"\x55" * 60)
                p = s.start(exe, *args)
                box = s.wait_window("Error", pid=p.pid, timeout=30)
                self.assertEqual(len(s.temp_entries(records=False)), 1)
                if answer == "Return":
                    s.key("Return", win=box)
                else:
                    p.signal(answer)
                p.wait_exit(3)
                self.assertEqual(s.temp_entries(), [])

    def test_a_restore_that_cannot_write_says_so_once_and_fails(self):
        # Files may not grow past 16 KiB while the show is restored, as on a
        # disk that fills up: the one box is the player's, and standard error
        # names the file and the system's reason, never "Cannot read file".
        limit = 16384
        with mqsys.Session() as s:
            files = show_files(s.root, {"big.bin": bytes(range(256)) * 256})
            exe = mqsys.build_standalone(os.path.join(s.root, "alone"), mqsys.program("stub.bin"), files,
                                         raw=("big.bin",))
            p = s.start("/usr/bin/prlimit", "--fsize=%d" % limit, exe)
            box = s.wait_window("Error", pid=p.pid, timeout=30)
            self.assertEqual([w.title for w in s.windows(pid=p.pid)], ["Error"])
            s.key("Return", win=box)
            self.assertEqual(p.wait_exit(10), 1)
            err = p.output()[1]
            told = [line for line in err.splitlines() if "Cannot write the show's files: " in line]
            self.assertEqual(len(told), 1, err)
            self.assertRegex(told[0], r"^alone: Cannot write the show's files: .*/mqshow-[^/]+/big\.bin: File too large$")
            self.assertNotIn("Cannot read file", err)
            self.assertEqual([w for w in s.windows() if w.title == "Alone"], [], "the show never played")
            self.assertEqual(s.temp_entries(), [])


if __name__ == "__main__":
    mqsys.main()
