#!/usr/bin/python3
"""While a compile runs, no key of the main window loads another project or
opens a window that adds files: not the hidden import item (Ctrl+Alt+I), Open,
New, Import Image Package, Add Directory or Add File. Once the compile has
ended, the same keys work again."""
import os
import unittest

import mqsys

MAIN = "trip.mqp - Movra Quindle"
KEYS = ("ctrl+alt+i", "ctrl+o", "ctrl+n", "ctrl+i", "ctrl+Insert", "Insert")


class CompileLock(unittest.TestCase):
    def test_keys_during_a_compile(self):
        with mqsys.Session() as s:
            shows = os.path.join(s.root, "shows")
            os.makedirs(shows)
            picture = mqsys.solid_png(os.path.join(s.root, "red.png"), (40, 30), (255, 0, 0))
            project = os.path.join(shows, "trip.mqp")
            # The compile waits at its "copied" step until the test lets it go.
            release = os.path.join(s.root, "go on")
            p = s.start("Movra_Quindle", project,  # a name with no file yet: an empty project
                        env={"MQ_HOLD_COMPILE": "copied:" + release})
            main = s.wait_window(MAIN, pid=p.pid, timeout=30)

            s.key("Insert", win=main)
            s.enter_path("Add File", picture, pid=p.pid)
            s.key("ctrl+s", win=main)
            s.wait_for(lambda: os.path.isfile(project), 120, what="the saved project")

            temp = os.path.join(shows, "trip.tmp")
            output = os.path.join(shows, "trip.exe")
            s.key("ctrl+F9", win=main)
            s.wait_window("Compiler Progress", pid=p.pid, timeout=60)
            s.wait_for(lambda: os.path.isfile(release + ".held"), 60, what="the compile held at its copied step")
            self.assertTrue(os.path.isdir(temp))
            before = sorted(w.title for w in s.windows(p.pid))
            s.key(*KEYS, win=main)  # one burst, while the compile is held
            mqsys.grace(0.5)  # time for a window the keys would open
            during = sorted(w.title for w in s.windows(p.pid))
            self.assertFalse(os.path.exists(output), "the compile is still held")
            with open(release, "w"):
                pass
            s.wait_for(lambda: os.path.isfile(output) and not os.path.exists(temp), 120, what="the compile's end")
            after = sorted(w.title for w in s.windows(p.pid))
            self.assertEqual(during, before, "no window opened and the caption stayed")
            self.assertEqual(after, before)

            # The same keys reach their commands again.
            s.key("ctrl+alt+i", win=main)
            opened = s.wait_window("Open", pid=p.pid)
            s.key("Escape", win=opened)
            s.wait_window("Open", pid=p.pid, gone=True)
            s.key("ctrl+Insert", win=main)
            s.wait_window("Add Directory", pid=p.pid)
            p.kill()


if __name__ == "__main__":
    mqsys.main()
