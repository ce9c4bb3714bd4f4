#!/usr/bin/python3
"""The temporary folder as the environment names it: with blanks in its
name, missing, a file. A show plays from a private folder inside it, or says
which folder it could not use and why; nothing ever lands in the folder the
program was started in. The authoring program makes a missing one."""
import os
import signal
import unittest

import mqsys
from test_authoring_files import no_start_tips
from test_saver import make_saver
from test_standalone import show_files


class TempFolder(unittest.TestCase):
    def test_a_show_plays_inside_it_or_names_it(self):
        # (case, TMPDIR below the session root, whether the show plays, the reason told)
        cases = (("blanks", "t m p", True, None),
                 ("missing", "gone/tmp", False, "No such file or directory"),
                 ("a file", "tmpfile", False, "Not a directory"))
        # (show, its making below a folder, its arguments)
        shows = (("standalone", lambda d: mqsys.build_standalone(os.path.join(d, "alone"), mqsys.program("stub.bin"),
                                                                 show_files(d)), ()),
                 ("screen saver", make_saver, ("/s",)))
        for show, make, args in shows:
            for case, rel, plays, reason in cases:
                with self.subTest(show=show, case=case), mqsys.Session() as s:
                    made = os.path.join(s.root, "show")
                    os.makedirs(made)
                    exe = make(made)
                    tmp = os.path.join(s.root, rel)
                    if case == "blanks":
                        os.makedirs(tmp)
                    elif case == "a file":
                        with open(tmp, "w") as f:
                            f.write("not a folder")
                    here = os.path.join(s.root, "started here")
                    os.makedirs(here)
                    p = s.start(exe, *args, cwd=here, env={"TMPDIR": tmp})
                    if plays:
                        s.wait_for(lambda: [n for n in os.listdir(tmp) if not n.startswith(".")] or not p.alive(), 30,
                                   what="the show's folder")
                        self.assertTrue(p.alive(), p.output())
                        self.assertEqual(len([n for n in os.listdir(tmp) if not n.startswith(".")]), 1)
                        self.assertEqual(os.listdir(here), [])
                        p.signal(signal.SIGTERM)
                        self.assertEqual(p.wait_exit(10), -signal.SIGTERM)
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
