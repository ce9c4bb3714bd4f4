#!/usr/bin/python3
"""The suppressions of system libraries' leaks hide none of ours.

Usage: test_leaks.py LEAK_PROBE RUN_ISOLATED
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

PROBE, RUN_ISOLATED = (os.path.abspath(a) for a in sys.argv[1:3])
del sys.argv[1:3]


def probe(what, wrap=(), **env):
    # Headless, as the tests run their programs outside the system tests.
    e = {k: v for k, v in os.environ.items()
         if k not in ("LSAN_OPTIONS", "ASAN_OPTIONS", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    e.update(env)
    return subprocess.run([*wrap, "/bin/sh", RUN_ISOLATED, PROBE, what], env=e, capture_output=True, text=True,
                          timeout=240)


class Suppressions(unittest.TestCase):
    def test_a_leak_of_ours_is_reported_wherever_it_is_made(self):
        # (mode, a library the leak's stack runs through besides ours)
        for what, through in (("ours", "libQt6Core.so"), ("callback", "libdbus-1.so")):
            with self.subTest(what=what):
                r = probe(what)
                self.assertNotEqual(r.returncode, 0, r.stderr[-3000:])
                self.assertIn("detected memory leaks", r.stderr)
                # The leak is ours: the probe is in its allocation stack, and so
                # is the library that ran our code.
                m = r"Direct leak of 4096 byte\(s\) in 1 object\(s\) allocated from:((?:\n +#.*)*)"
                self.assertRegex(r.stderr, m)
                stack = re.search(m, r.stderr).group(1)
                self.assertIn("leak_probe", stack)
                self.assertIn(through, stack)

    def test_the_system_libraries_alone_end_clean(self):
        with tempfile.TemporaryDirectory() as tmp:
            cases = [("fonts", (), {}),
                     # The session bus as the programs meet it: none set, an
                     # address where none runs, and a running one.
                     ("bus", (), {}),
                     ("bus", (), {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(tmp, "bus")})]
            if shutil.which("dbus-run-session"):
                cases.append(("bus", ("dbus-run-session", "--"), {}))
            for what, wrap, env in cases:
                with self.subTest(what=what, wrap=wrap, env=env):
                    r = probe(what, wrap, **env)
                    self.assertEqual(r.returncode, 0, r.stderr[-3000:])
                    self.assertNotIn("detected memory leaks", r.stderr)
                    if wrap:
                        self.assertRegex(r.stdout, r"^bus [0-9a-f]{32}$")


if __name__ == "__main__":
    unittest.main(verbosity=2)
