#!/usr/bin/python3
"""The modes of what the programs write, started from a shell under umask
022, 077 and 002: every new file 0666 less that mask, every program 0777
less it, every folder 0777 less it; a replaced file keeps its own mode. With
umask 077 nothing is left readable by others."""
import os
import stat
import unittest

import mqsys
from test_authoring_files import PROJECT_INI, bmp, write_container

MASKS = (0o022, 0o077, 0o002)


def under_umask(mask, prog):
    return ("/bin/sh", "-c", 'umask %03o && exec "$0" "$@"' % mask, mqsys.program(prog))


def wrong_modes(root, mask, skip=()):
    """Every entry below root whose mode is not what a new entry of its kind
    gets under mask: 'path mode' lines."""
    wrong = []
    for folder, dirs, files in os.walk(root):
        for d in dirs:
            path = os.path.join(folder, d)
            mode = stat.S_IMODE(os.lstat(path).st_mode)
            if mode != 0o777 & ~mask:
                wrong.append("%s/ %o" % (os.path.relpath(path, root), mode))
        for f in files:
            path = os.path.join(folder, f)
            if os.path.relpath(path, root) in skip:
                continue
            with open(path, "rb") as fh:
                program = fh.read(4) == b"\x7fELF"
            mode = stat.S_IMODE(os.lstat(path).st_mode)
            if mode != (0o777 if program else 0o666) & ~mask:
                wrong.append("%s %o" % (os.path.relpath(path, root), mode))
    return wrong


class OutputModes(unittest.TestCase):
    def test_compiles_and_saves_follow_the_start_up_umask(self):
        # (menu keys, what the compile leaves beside the project)
        roads = (("ctrl+F9", "show.exe"),
                 ("shift+ctrl+alt+F9", "show.scr"),
                 ("shift+ctrl+F9", os.path.join("cd", "img", "Options.ini")))
        for mask in MASKS:
            with self.subTest(umask="%03o" % mask), mqsys.Session() as s:
                proj = os.path.join(s.root, "proj")
                os.makedirs(proj)
                project = os.path.join(proj, "show.mqp")
                ini = PROJECT_INI.rstrip("\n") + "\nVantelOutDir=%s\nVantelName=Start\n" % os.path.join(proj, "cd")
                write_container(project, [("project.ini", ini.encode()), ("red.bmp", bmp())])
                os.chmod(project, 0o640)  # a mode of the user's own, which a save keeps
                p = s.start(*under_umask(mask, "Movra_Quindle"), "show.mqp", cwd=proj)
                w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid, timeout=30)
                for keys, made in roads:
                    s.key(keys, win=w)
                    out = os.path.join(proj, made)
                    s.wait_for(lambda: os.path.isfile(out) and not [
                        n for folder, dirs, files in os.walk(proj) for n in dirs + files if n.startswith(".")],
                               30, what=made)
                    progress = s.wait_window("Compiler Progress", pid=p.pid, timeout=10)
                    s.close_window(progress)
                    s.wait_window("Compiler Progress", pid=p.pid, gone=True, timeout=10)
                before = os.stat(project).st_mtime_ns
                s.key("ctrl+s", win=w)
                s.wait_for(lambda: os.stat(project).st_mtime_ns != before and
                           not [n for n in os.listdir(proj) if n.startswith(".")], 10, what="the save")
                self.assertEqual(stat.S_IMODE(os.stat(project).st_mode), 0o640, "the saved project")
                self.assertEqual(wrong_modes(proj, mask, skip=("show.mqp",)), [])
                s.close_window(w)
                self.assertEqual(p.wait_exit(10), 0)


if __name__ == "__main__":
    mqsys.main()
