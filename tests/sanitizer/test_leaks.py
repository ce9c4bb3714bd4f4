#!/usr/bin/python3
"""The suppressions of system libraries' leaks hide none of ours.

Usage: test_leaks.py LEAK_PROBE RUN_ISOLATED
"""
import os
import subprocess
import sys
import unittest

PROBE, RUN_ISOLATED = (os.path.abspath(a) for a in sys.argv[1:3])
del sys.argv[1:3]


def probe(what, **env):
    e = {k: v for k, v in os.environ.items() if k not in ("LSAN_OPTIONS", "ASAN_OPTIONS")}
    e.update(env)
    return subprocess.run(["/bin/sh", RUN_ISOLATED, PROBE, what], env=e, capture_output=True, text=True, timeout=240)


class Suppressions(unittest.TestCase):
    def test_a_leak_of_ours_under_the_event_loop_is_reported(self):
        r = probe("ours")
        self.assertNotEqual(r.returncode, 0, r.stderr[-3000:])
        self.assertIn("detected memory leaks", r.stderr)
        # The leak is ours: the probe is in its allocation stack.
        self.assertRegex(r.stderr, r"Direct leak of 4096 byte\(s\) in 1 object\(s\) allocated from:(\n +#.*)*leak_probe")

    def test_the_system_libraries_alone_end_clean(self):
        r = probe("fonts")
        self.assertEqual(r.returncode, 0, r.stderr[-3000:])
        self.assertNotIn("detected memory leaks", r.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
