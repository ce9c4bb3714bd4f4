#!/usr/bin/python3
"""A standalone show ended by SIGTERM at a few hundred moments picked at
random, from its start through the restore of its show into its private
folder to the first slide: whatever the moment, it ends as the signal says
and leaves nothing in the temporary folder, neither its folder nor any file
of it nor its record of temporaries."""
import os
import random
import signal
import threading
import time
import unittest

import mqsys
from test_standalone import show_files

RUNS = 200
SLOTS = 4  # shows run side by side, each with a temporary folder of its own
SMALL_FILES = 120


class SignalsDuringTheRestore(unittest.TestCase):
    def test_sigterm_at_random_moments_leaves_nothing(self):
        seed = int(os.environ.get("MQ_STRESS_SEED", "40"))
        with mqsys.Session() as s:
            extra = {"pad%03d.bin" % i: os.urandom(2048) for i in range(SMALL_FILES)}
            big = os.path.join(s.root, "big.bin")
            with open(big, "wb") as f:
                f.write(os.urandom(1 << 20))
            extra["big.bin"] = big
            files = show_files(s.root, extra)
            exe = mqsys.build_standalone(os.path.join(s.root, "alone"), mqsys.program("stub.bin"), files,
                                         raw=("big.bin",))

            def slot_env(k):
                tmp = os.path.join(s.tmp, "slot%d" % k)
                os.makedirs(tmp, exist_ok=True)
                return tmp, {"QT_QPA_PLATFORM": "offscreen", "TMPDIR": tmp}

            def folders(tmp):
                return [n for n in os.listdir(tmp) if n.startswith("mqshow-")]

            def left_in(tmp):
                return {n: sorted(os.listdir(os.path.join(tmp, n))) if os.path.isdir(os.path.join(tmp, n)) else "file"
                        for n in os.listdir(tmp)}

            # How long the restore takes here: from its folder's making until
            # every file is in it.
            tmp, env = slot_env(0)
            p = s.start(exe, env=env)
            mqsys.wait_for(lambda: folders(tmp) or not p.alive(), 30, 0.002, "the restore to begin")
            began = time.monotonic()
            self.assertTrue(p.alive(), p.output())
            folder = os.path.join(tmp, folders(tmp)[0])
            mqsys.wait_for(lambda: len(os.listdir(folder)) >= len(files), 60, 0.002, "the restore to end")
            span = max(time.monotonic() - began, 0.02)
            p.signal(signal.SIGTERM)
            self.assertEqual(p.wait_exit(10), -signal.SIGTERM)
            self.assertEqual(left_in(tmp), {})

            failures = []

            def slot(k):
                rng = random.Random(seed * 100 + k)
                tmp, env = slot_env(k)
                for run in range(k, RUNS, SLOTS):
                    # Most moments fall inside the restore, counted from its
                    # folder's making; some in the start-up before it.
                    during = run % 4 != 0
                    delay = rng.uniform(0, span * 1.2) if during else rng.uniform(0, 0.3)
                    p = s.start(exe, env=env)
                    try:
                        if during:
                            mqsys.wait_for(lambda: folders(tmp) or not p.alive(), 30, 0.001, "the restore to begin")
                        time.sleep(delay)
                        p.signal(signal.SIGTERM)
                        rc = p.wait_exit(10)
                    except Exception as e:  # told with the others below
                        failures.append("run %d: %s" % (run, e))
                        return
                    left = left_in(tmp)
                    if (rc, left) != (-signal.SIGTERM, {}):
                        failures.append("run %d, %.4f s after %s: exit status %r, left %r, output %r" %
                                        (run, delay, "the folder was made" if during else "the start", rc, left,
                                         p.output()))
                        return

            threads = [threading.Thread(target=slot, args=(k,)) for k in range(SLOTS)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            self.assertEqual(failures, [])


if __name__ == "__main__":
    mqsys.main()
