#!/usr/bin/python3
"""A signal at a moment picked at random while the authoring program saves a
large project: the folder then holds the project file alone, whole (the old
one or the new one, never a part), and the temporary folder holds nothing."""
import os
import random
import signal
import time
import unittest

import mqsys
from test_authoring_files import PROJECT_INI, bmp, read_container, write_container

RUNS = 6


class SaveUnderSignals(unittest.TestCase):
    def test_a_signal_during_a_save_leaves_the_project_whole(self):
        rng = random.Random(int(os.environ.get("MQ_STRESS_SEED", "40")))
        sigs = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
        for run in range(RUNS):
            sig = sigs[run % len(sigs)]
            with self.subTest(run=run, signal=sig.name), mqsys.Session() as s:
                proj = os.path.join(s.root, "proj")
                os.makedirs(proj)
                project = os.path.join(proj, "show.mqp")
                ini = PROJECT_INI.replace("Number=1", "Number=2").replace("0=red.bmp", "0=red.bmp\n1=noise.bin")
                write_container(project, [("project.ini", ini.encode()), ("red.bmp", bmp()),
                                          ("noise.bin", os.urandom(16 << 20))])
                with open(project, "rb") as f:
                    old = f.read()
                p = s.start("Movra_Quindle", "show.mqp", cwd=proj)
                w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid, timeout=30)
                s.key("ctrl+s", win=w)
                mqsys.wait_for(lambda: len(os.listdir(proj)) > 1 or not p.alive(), 30, 0.002, "the save to begin")
                time.sleep(rng.uniform(0, 0.6))
                p.signal(sig)
                self.assertIn(p.wait_exit(20), (-sig, 0))
                self.assertEqual(os.listdir(proj), ["show.mqp"])
                with open(project, "rb") as f:
                    now = f.read()
                if now != old:
                    self.assertIn("noise.bin", read_container(project))
                self.assertEqual(s.temp_entries(), [])


if __name__ == "__main__":
    mqsys.main()
