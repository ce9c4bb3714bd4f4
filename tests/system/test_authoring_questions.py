#!/usr/bin/python3
"""The authoring program asks before it drops unsaved work, as a user meets
it: a slide added to an opened project survives Alt+F4 and Ctrl+N answered
with Cancel, and a failed Open of a damaged file leaves the project changed,
so closing still asks. What is kept is judged by the project file a later
Ctrl+S writes, read with the tests' own container reader. A plain start shows
the Tip Of The Day unless "Don't Show Tips" was ticked."""
import os
import unittest

import mqsys
from test_authoring_files import bmp, no_start_tips, read_container, write_container

QUESTION = "Confirm"  # the caption of the box that asks about saving
PROJECT_INI = "[Header]\nNumber=1\n\n[F]\n0=red.bmp\n\n[C]\n0=Red\n"


class SaveQuestion(unittest.TestCase):
    def open_and_add(self, s):
        """Opens shows/show.mqp (one slide) and adds green.bmp through Add File."""
        no_start_tips(s)
        shows = os.path.join(s.root, "shows")
        pics = os.path.join(s.root, "pics")
        os.makedirs(shows)
        os.makedirs(pics)
        project = os.path.join(shows, "show.mqp")
        write_container(project, [("project.ini", PROJECT_INI.encode()), ("red.bmp", bmp())])
        green = os.path.join(pics, "green.bmp")
        with open(green, "wb") as f:
            f.write(bmp(rgb=(0, 255, 0)))
        p = s.start("Movra_Quindle", project)
        w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid)
        s.activate(w)
        s.key("Insert", win=w)
        s.enter_path("Add File", green, pid=p.pid)
        # Keys meant for the main window go to it once the dialog has gone:
        # on a loaded machine the focus comes back late.
        s.wait_window("Add File", pid=p.pid, gone=True)
        s.activate(w)
        return p, w, project

    def answer(self, s, p, keys):
        box = s.wait_window(QUESTION, pid=p.pid)
        s.key(keys, win=box)
        s.wait_window(QUESTION, pid=p.pid, gone=True)

    def assert_slide_kept(self, s, p, w, project):
        """The window is still up and Ctrl+S saves the added slide."""
        self.assertTrue(p.alive(), "the program ended")
        self.assertEqual(s.title(w), "show.mqp - Movra Quindle")
        s.activate(w)
        s.key("ctrl+s", win=w)
        files = s.wait_for(lambda: (lambda f: f if "green.bmp" in f else None)(read_container(project)), 15,
                           what="the added slide in the saved project")
        self.assertEqual(files["green.bmp"], bmp(rgb=(0, 255, 0)))
        self.assertIn(b"1=green.bmp", files["project.ini"])

    def quit_without_saving(self, s, p, w):
        s.close_window(w)
        self.answer(s, p, "alt+n")
        self.assertEqual(p.wait_exit(10), 0)

    def test_alt_f4_then_cancel_keeps_the_window_and_the_slide(self):
        with mqsys.Session() as s:
            p, w, project = self.open_and_add(s)
            s.close_window(w)
            self.answer(s, p, "Escape")
            self.assert_slide_kept(s, p, w, project)
            s.close_window(w)  # saved: no question now
            self.assertEqual(p.wait_exit(10), 0)

    def test_ctrl_n_then_cancel_keeps_the_project(self):
        with mqsys.Session() as s:
            p, w, project = self.open_and_add(s)
            s.key("ctrl+n", win=w)
            self.answer(s, p, "Escape")
            self.assert_slide_kept(s, p, w, project)
            # With the changes saved, New asks nothing.
            s.key("ctrl+n", win=w)
            s.wait_for(lambda: s.title(w) == "Movra Quindle", 10, what="the new project's title")
            s.close_window(w)
            self.assertEqual(p.wait_exit(10), 0)

    def test_failed_open_keeps_the_changes_and_closing_asks(self):
        with mqsys.Session() as s:
            p, w, project = self.open_and_add(s)
            damaged = os.path.join(s.root, "shows", "damaged.mqp")
            with open(project, "rb") as f:
                data = bytearray(f.read())
            data[5] ^= 0xFF  # the trailer's CRC no longer matches
            with open(damaged, "wb") as f:
                f.write(data)
            s.key("ctrl+o", win=w)
            self.answer(s, p, "alt+n")  # not saved before opening
            dlg = s.wait_window("Open", pid=p.pid)
            s.type_text(damaged, win=dlg)
            s.key("Return", win=dlg)
            err = s.wait_window("Movra Quindle", pid=p.pid)  # "ERROR" and the container's reason
            s.key("Return", win=err)
            s.wait_window("Movra Quindle", pid=p.pid, gone=True)
            self.assertEqual(s.title(w), "show.mqp - Movra Quindle")
            s.close_window(w)
            self.answer(s, p, "Escape")
            self.assert_slide_kept(s, p, w, project)
            s.close_window(w)
            self.assertEqual(p.wait_exit(10), 0)

    def test_unnamed_project_with_a_slide_is_asked_about(self):
        with mqsys.Session() as s:
            no_start_tips(s)
            pic = os.path.join(s.root, "red.bmp")
            with open(pic, "wb") as f:
                f.write(bmp())
            p = s.start("Movra_Quindle")
            w = s.wait_window("Movra Quindle", pid=p.pid)
            s.activate(w)
            s.key("Insert", win=w)
            s.enter_path("Add File", pic, pid=p.pid)
            s.close_window(w)
            self.answer(s, p, "alt+y")  # Yes: Save As
            save = s.wait_window("Save As", pid=p.pid)
            target = os.path.join(s.root, "first")
            s.type_text(target, win=save)
            s.key("Return", win=save)
            self.assertEqual(p.wait_exit(15), 0)
            self.assertEqual(read_container(target + ".mqp")["red.bmp"], bmp())


class RegionsAreWork(unittest.TestCase):
    def test_a_region_added_then_alt_f4_asks_and_yes_saves_it(self):
        """Ctrl+R, Add, OK, Alt+F4: the save question comes, and Yes writes
        the region into the project file."""
        with mqsys.Session() as s:
            no_start_tips(s)
            shows = os.path.join(s.root, "shows")
            os.makedirs(shows)
            project = os.path.join(shows, "show.mqp")
            write_container(project, [("project.ini", PROJECT_INI.encode()), ("red.bmp", bmp(60, 40))])
            p = s.start("Movra_Quindle", project)
            w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid)
            s.activate(w)
            s.key("ctrl+a", win=w)  # Select All: the one slide
            s.key("ctrl+r", win=w)
            ed = s.wait_window("Region Editor", pid=p.pid)
            s.key("alt+a", win=ed)  # Add: a region of the boxes' values
            s.key("alt+o", win=ed)  # OK writes the region into the working folder's options
            s.wait_window("Region Editor", pid=p.pid, gone=True)
            s.close_window(w)
            box = s.wait_window(QUESTION, pid=p.pid)
            s.key("alt+y", win=box)
            self.assertEqual(p.wait_exit(15), 0)
            ini = read_container(project)["project.ini"].decode()
            self.assertIn("[red.bmp]", ini)
            self.assertIn("Total=1", ini)
            self.assertIn('Region0="0","0","0","0",""', ini)

    def test_a_renamed_slide_keeps_its_regions(self):
        """Ctrl+R, Add, OK, then Edit > Rename to crimson.bmp, Alt+F4, Yes:
        the saved project holds the region under the new name and nothing
        under the old one."""
        with mqsys.Session() as s:
            no_start_tips(s)
            shows = os.path.join(s.root, "shows")
            os.makedirs(shows)
            project = os.path.join(shows, "show.mqp")
            write_container(project, [("project.ini", PROJECT_INI.encode()), ("red.bmp", bmp(60, 40))])
            p = s.start("Movra_Quindle", project)
            w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid)
            s.activate(w)
            s.key("ctrl+a", win=w)
            s.key("ctrl+r", win=w)
            ed = s.wait_window("Region Editor", pid=p.pid)
            s.key("alt+a", win=ed)
            s.key("alt+o", win=ed)
            s.wait_window("Region Editor", pid=p.pid, gone=True)
            s.key("alt+e", win=w)
            s.key("Down", "Down", "Return")  # Edit > Rename
            box = s.wait_window("Movra Quindle", pid=p.pid)
            s.key("ctrl+a", win=box)
            s.type_text("crimson.bmp", win=box)
            s.key("Return", win=box)
            s.wait_window("Movra Quindle", pid=p.pid, gone=True)
            s.close_window(w)
            box = s.wait_window(QUESTION, pid=p.pid)
            s.key("alt+y", win=box)
            self.assertEqual(p.wait_exit(15), 0)
            files = read_container(project)
            self.assertEqual(files.get("crimson.bmp"), bmp(60, 40))
            self.assertNotIn("red.bmp", files)
            ini = files["project.ini"].decode()
            self.assertIn("0=crimson.bmp", ini)
            self.assertNotIn("[red.bmp]", ini)
            section = ini[ini.index("[crimson.bmp]"):].split("\n\n")[0]
            # As the editor wrote it: the regions, then their count.
            self.assertEqual(section.splitlines(), ["[crimson.bmp]", 'Region0="0","0","0","0",""', "Total=1"])


class StartTips(unittest.TestCase):
    def test_tips_open_at_a_plain_start_unless_turned_off(self):
        for turned_off in (False, True):
            with self.subTest(turned_off=turned_off), mqsys.Session() as s:
                if turned_off:
                    no_start_tips(s)
                p = s.start("Movra_Quindle")
                w = s.wait_window("Movra Quindle", pid=p.pid)
                if turned_off:
                    # The window takes keys at once: Ctrl+O reaches it.
                    s.activate(w)
                    s.key("ctrl+o", win=w)
                    dlg = s.wait_window("Open", pid=p.pid)
                    self.assertFalse([x for x in s.windows(pid=p.pid) if x.title == "Tip Of The Day"])
                    s.key("Escape", win=dlg)
                    s.wait_window("Open", pid=p.pid, gone=True)
                else:
                    tips = s.wait_window("Tip Of The Day", pid=p.pid)
                    s.key("Return", win=tips)  # OK
                    s.wait_window("Tip Of The Day", pid=p.pid, gone=True)
                s.close_window(w)
                self.assertEqual(p.wait_exit(10), 0)


if __name__ == "__main__":
    mqsys.main()
