#!/usr/bin/python3
"""Roads beside the usual ones, tried as a user tries them: a compile of a
project written elsewhere changes nothing, so closing asks nothing; a project
written elsewhere whose A.jpg and a.jpg each have hot regions of their own
keeps each picture's regions once a.jpg is renamed at the open; a picture
added in the capitals of a slide whose file another program deleted is a
slide of its own. Project files
are read with the tests' own container reader and Python's configparser."""
import configparser
import os
import unittest

import mqsys
from test_authoring_files import bmp, read_container
from test_authoring_state import jpeg, new_project, start_project


def options(data):
    """The sections of an options text, their names as written (in their
    capitals), keys in any capitals."""
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.read_string(data.decode("utf-8"))
    return ini


class NothingChanged(unittest.TestCase):
    def test_a_compile_of_a_project_written_elsewhere_asks_nothing_at_alt_f4(self):
        """The options hold no show section, and their sections lie otherwise
        than this program writes them; Ctrl+F9 writes the rows in its own
        layout, which a save would keep just as well."""
        layouts = {
            "no show section": "[Header]\nNumber=1\n\n[F]\n0=red.bmp\n\n[C]\n0=Red\n",
            "rows before the header": "[C]\n0=Red\n\n[F]\n0=red.bmp\n\n[Header]\nNumber=1\n",
        }
        for what, ini in layouts.items():
            with self.subTest(layout=what), mqsys.Session() as s:
                project = new_project(s, "show.mqp", [("project.ini", ini.encode()), ("red.bmp", bmp())])
                p, w = start_project(s, project, "show.mqp - Movra Quindle")
                s.key("ctrl+F9", win=w)
                exe = os.path.join(os.path.dirname(project), "show.exe")
                s.wait_for(lambda: os.path.isfile(exe) and not [n for n in os.listdir(os.path.dirname(exe))
                                                                 if n.startswith(".") or n.endswith(".tmp")],
                           90, what="the compiled show")
                s.activate(w)
                s.close_window(w)
                self.assertEqual(p.wait_exit(30), 0)


class EachCapitalsKeepTheirRegions(unittest.TestCase):
    def test_a_jpg_renamed_at_the_open_keeps_its_own_regions(self):
        ini = ("[Header]\nNumber=2\n\n[F]\n0=A.jpg\n1=a.jpg\n\n"
               "[A.jpg]\nRegion0=\"0\",\"0\",\"10\",\"10\",\"NEXT()\"\nTotal=1\n\n"
               "[a.jpg]\nRegion0=\"5\",\"5\",\"50\",\"50\",\"PREV()\"\n"
               "Region1=\"60\",\"60\",\"90\",\"90\",\"HOME()\"\nTotal=2\n")
        with mqsys.Session() as s:
            project = new_project(s, "caps.mqp", [("project.ini", ini.encode()), ("A.jpg", jpeg((255, 0, 0))),
                                                  ("a.jpg", jpeg((0, 0, 255)))])
            with open(project, "rb") as f:
                before = f.read()
            p = s.start("Movra_Quindle", project)
            box = s.wait_window("Movra Quindle", pid=p.pid, timeout=60)  # "... a.jpg -> a (2).jpg"
            s.key("Return", win=box)
            w = s.wait_window("caps.mqp - Movra Quindle", pid=p.pid, timeout=30)
            s.activate(w)
            s.key("ctrl+s", win=w)
            s.wait_for(lambda: open(project, "rb").read() != before, 30, what="the project saved")
            files = read_container(project)
            self.assertEqual(sorted(files), ["A.jpg", "a (2).jpg", "project.ini"])
            opts = options(files["project.ini"])
            self.assertEqual([opts["F"]["0"], opts["F"]["1"]], ["A.jpg", "a (2).jpg"])
            self.assertEqual(dict(opts["A.jpg"]), {"region0": '"0","0","10","10","NEXT()"', "total": "1"})
            self.assertEqual(dict(opts["a (2).jpg"]), {"region0": '"5","5","50","50","PREV()"',
                                                       "region1": '"60","60","90","90","HOME()"', "total": "2"})
            self.assertNotIn("a.jpg", opts.sections())
            s.close_window(w)
            self.assertEqual(p.wait_exit(30), 0)


class AGoneFilesCapitals(unittest.TestCase):
    def test_a_picture_added_in_the_capitals_of_a_deleted_slide_file_is_a_slide_of_its_own(self):
        """A.jpg (red, one region) is removed from the working folder by
        another program; a.jpg (blue) is then added with Add File. Saved, the
        project holds the blue picture under a name of its own, so no reader
        takes it for A.jpg's row or gives it A.jpg's region."""
        ini = ("[Header]\nNumber=1\n\n[F]\n0=A.jpg\n\n"
               "[A.jpg]\nRegion0=\"0\",\"0\",\"10\",\"10\",\"NEXT()\"\nTotal=1\n")
        with mqsys.Session() as s:
            project = new_project(s, "gone.mqp", [("project.ini", ini.encode()), ("A.jpg", jpeg((255, 0, 0)))])
            blue = os.path.join(s.root, "a.jpg")
            with open(blue, "wb") as f:
                f.write(jpeg((0, 0, 255)))
            p, w = start_project(s, project, "gone.mqp - Movra Quindle")
            working = [os.path.join(d, "A.jpg") for d, _dirs, names in os.walk(s.tmp) if "A.jpg" in names]
            self.assertEqual(len(working), 1, working)
            os.remove(working[0])  # another program
            with open(project, "rb") as f:
                before = f.read()
            s.key("Insert", win=w)
            s.enter_path("Add File", blue, pid=p.pid)
            s.wait_window("Add File", pid=p.pid, gone=True)
            s.activate(w)
            s.key("ctrl+s", win=w)
            s.wait_for(lambda: open(project, "rb").read() != before, 30, what="the project saved")
            files = read_container(project)
            self.assertEqual(sorted(files), ["a (2).jpg", "project.ini"])
            opts = options(files["project.ini"])
            self.assertEqual([opts["F"]["0"], opts["F"]["1"]], ["A.jpg", "a (2).jpg"])
            self.assertEqual([n for n in opts.sections() if n.lower().endswith(".jpg")], ["A.jpg"])
            s.close_window(w)
            self.assertEqual(p.wait_exit(30), 0)


    def test_a_slide_is_not_renamed_into_the_capitals_of_a_slide_whose_file_is_gone(self):
        """b.jpg renamed to a.jpg beside a row A.jpg whose file is not in the
        project: refused in a box, and nothing is left to ask about."""
        ini = "[Header]\nNumber=2\n\n[F]\n0=b.jpg\n1=A.jpg\n"
        with mqsys.Session() as s:
            project = new_project(s, "gone.mqp", [("project.ini", ini.encode()), ("b.jpg", jpeg((0, 0, 255)))])
            p, w = start_project(s, project, "gone.mqp - Movra Quindle")
            s.key("ctrl+a", win=w)  # the selected row is the first: b.jpg
            s.key("alt+e", win=w)
            s.key("Down", "Down", "Return")  # Edit > Rename
            box = s.wait_window("Movra Quindle", pid=p.pid)
            s.key("ctrl+a", win=box)
            s.type_text("a.jpg", win=box)
            s.key("Return", win=box)
            err = s.wait_window("Error", pid=p.pid, timeout=20)  # "...a slide of the project is named A.jpg already"
            s.key("Return", win=err)
            s.wait_window("Error", pid=p.pid, gone=True)
            s.activate(w)
            s.close_window(w)
            self.assertEqual(p.wait_exit(30), 0)
            self.assertEqual(sorted(read_container(project)), ["b.jpg", "project.ini"])


if __name__ == "__main__":
    mqsys.main()
