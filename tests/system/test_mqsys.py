#!/usr/bin/python3
"""The helpers' own promises: deadlines stretch with MQ_TIMEOUT_SCALE, and a
wait that times out leaves the screen of that moment in the test's output
folder and names it."""
import os
import re
import subprocess
import time
import unittest

import mqsys
from PIL import Image


class Deadlines(unittest.TestCase):
    def test_the_scale_comes_from_the_environment(self):
        script = "import mqsys; print(mqsys.scaled(2.0))"
        here = os.path.dirname(os.path.abspath(__file__))
        for value, sanitized, want in (("", "0", "6.0"), ("", "1", "18.0"), ("1", "1", "2.0"), ("2.5", "0", "5.0")):
            env = dict(os.environ, MQ_TIMEOUT_SCALE=value, MQ_SANITIZED=sanitized, PYTHONPATH=here)
            out = subprocess.run(["/usr/bin/python3", "-c", script], env=env, capture_output=True, text=True)
            self.assertEqual(out.stdout.strip(), want, out.stderr)
        for bad in ("fast", "0", "-1"):
            env = dict(os.environ, MQ_TIMEOUT_SCALE=bad, PYTHONPATH=here)
            out = subprocess.run(["/usr/bin/python3", "-c", script], env=env, capture_output=True, text=True)
            self.assertNotEqual(out.returncode, 0)
            self.assertIn("MQ_TIMEOUT_SCALE", out.stderr)

    def test_a_timed_out_wait_keeps_the_screen_and_says_where(self):
        with mqsys.Session(320, 240, wm=False) as s:
            # A known picture on the screen: a red window over all of it.
            s.start("/usr/bin/xmessage", "-bg", "#ff0000", "-fg", "#ff0000", "-geometry", "320x240+0+0", " ")
            s.wait_screen(lambda im: mqsys.near(im.getpixel((100, 100)), (255, 0, 0)), 10, "the red window")
            started = time.monotonic()
            with self.assertRaises(TimeoutError) as caught:
                s.wait_for(lambda: False, 0.2, what="nothing at all")
            self.assertGreaterEqual(time.monotonic() - started, mqsys.scaled(0.2))
            message = str(caught.exception)
            self.assertIn("timed out after %.1f s waiting for nothing at all" % mqsys.scaled(0.2), message)
            # The path may hold blanks (a project folder such as "My Projects").
            shot = re.search(r"the screen at that moment: (.+?\.png)$", message, re.M)
            self.assertTrue(shot, message)
            path = shot.group(1)
            self.assertEqual(os.path.dirname(path), mqsys.output_dir())
            self.assertIn("test_a_timed_out_wait_keeps_the_screen_and_says_where", os.path.basename(path))
            img = Image.open(path).convert("RGB")
            self.assertEqual(img.size, (320, 240))
            self.assertEqual(img.getpixel((100, 100)), (255, 0, 0))
            # wait_screen keeps the very shot its condition last judged.
            with self.assertRaises(TimeoutError) as caught:
                s.wait_screen(lambda im: mqsys.near(im.getpixel((100, 100)), (0, 0, 255)), 0.2, "a blue screen")
            path = re.search(r"the screen at that moment: (.+?\.png)$", str(caught.exception), re.M).group(1)
            self.assertEqual(Image.open(path).convert("RGB").getpixel((100, 100)), (255, 0, 0))
        # Without an open session there is no screen to keep.
        with self.assertRaises(TimeoutError) as caught:
            mqsys.wait_for(lambda: False, 0.05, what="no session")
        self.assertNotIn(".png", str(caught.exception))


class Keys(unittest.TestCase):
    def test_keys_reach_the_window_they_name_and_never_another(self):
        with mqsys.Session(640, 480) as s:
            # xmessage names no process on its window: the titles tell them apart.
            first = s.start("/usr/bin/xmessage", "-title", "first", "-default", "okay", "-geometry", "+0+0", "first")
            a = s.wait_window("first")
            second = s.start("/usr/bin/xmessage", "-title", "second", "-default", "okay", "-geometry", "+300+200",
                             "second")
            b = s.wait_window("second")
            # Return presses the default button of the window that takes it.
            s.key("Return", win=a)
            self.assertEqual(first.wait_exit(10), 0)
            self.assertTrue(second.alive(), "the key went to the first window only")
            # A window that can no longer be active: no key is sent, the test
            # is told, with the screen of that moment.
            second.kill()
            s.wait_window("second", gone=True)
            with self.assertRaises(AssertionError) as caught:
                s.activate(b, timeout=0.3)
            self.assertIn("did not become the active window", str(caught.exception))
            self.assertIn("the screen at that moment: ", str(caught.exception))


if __name__ == "__main__":
    mqsys.main()
