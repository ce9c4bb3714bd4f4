#!/usr/bin/python3
"""The temporary folder as the environment names it: with blanks in its
name, missing, a file. A show plays from a private folder inside it, or says
which folder it could not use and why; nothing ever lands in the folder the
program was started in. The authoring program makes a missing one."""
import os
import unittest

import mqsys
from test_authoring_files import no_start_tips
from test_standalone import show_files


class TempFolder(unittest.TestCase):
    def test_a_standalone_show_plays_inside_it_or_names_it(self):
        # (case, TMPDIR below the session root, whether the show plays, the reason told)
        cases = (("blanks", "t m p", True, None),
                 ("missing", "gone/tmp", False, "No such file or directory"),
                 ("a file", "tmpfile", False, "Not a directory"))
        for case, rel, plays, reason in cases:
            with self.subTest(case), mqsys.Session() as s:
                exe = mqsys.build_standalone(os.path.join(s.root, "alone"), mqsys.program("stub.bin"),
                                             show_files(s.root))
                tmp = os.path.join(s.root, rel)
                if case == "blanks":
                    os.makedirs(tmp)
                elif case == "a file":
                    with open(tmp, "w") as f:
                        f.write("not a folder")
                here = os.path.join(s.root, "started here")
                os.makedirs(here)
                p = s.start(exe, cwd=here, env={"TMPDIR": tmp})
                if plays:
                    win = s.wait_window("Alone", pid=p.pid, timeout=30)
                    self.assertEqual(len([n for n in os.listdir(tmp) if n.startswith("mqshow-")]), 1)
                    self.assertEqual(os.listdir(here), [])
                    s.close_window(win)
                    self.assertEqual(p.wait_exit(10), 0)
                    self.assertEqual(os.listdir(tmp), [])
                else:
                    box = s.wait_window("Error", pid=p.pid, timeout=30)
                    self.assertEqual(os.listdir(here), [])
                    s.key("Return", win=box)
                    self.assertEqual(p.wait_exit(10), 1)
                    err = p.output()[1]
                    self.assertIn(tmp, err)
                    self.assertIn(reason, err)
                self.assertEqual(os.listdir(here), [])

    def test_the_authoring_program_makes_a_missing_one(self):
        with mqsys.Session() as s:
            no_start_tips(s)
            tmp = os.path.join(s.root, "gone", "tmp")
            p = s.start("Movra_Quindle", env={"TMPDIR": tmp})
            w = s.wait_window(lambda t: t in ("Movra Quindle", "Error"), pid=p.pid, timeout=30)
            self.assertEqual(w.title, "Movra Quindle")
            self.assertNotEqual(os.listdir(tmp), [], "the scratch folder inside it")
            s.close_window(w)
            self.assertEqual(p.wait_exit(10), 0)
            self.assertEqual(os.listdir(tmp), [])


if __name__ == "__main__":
    mqsys.main()
