#!/usr/bin/python3
"""The authoring program's own dialogs as a user meets them: a message the
compile shows while its progress window (which stays on top) is up, and a
dialog opened while that window is still shown, open above it, where the
user can read and answer them; the Open dialog takes a project name typed
without its extension."""
import os
import re
import unittest

import mqsys
from test_authoring_files import bmp, no_start_tips, write_container


def stacking(s):
    """The managed windows from bottom to top, as the window manager stacks them."""
    out = s.run_x("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False).stdout
    return [int(x, 16) for x in re.findall(r"0x[0-9a-fA-F]+", out)]


class DialogsOnTop(unittest.TestCase):
    def test_compile_error_box_opens_above_the_progress_window(self):
        with mqsys.Session() as s:
            shows = os.path.join(s.root, "shows")
            os.makedirs(shows)
            blocker = os.path.join(s.root, "not-a-folder")
            with open(blocker, "w") as f:
                f.write("a file where the CD front end's folder should be")
            ini = ("[Header]\nNumber=1\n\n[F]\n0=red.bmp\n\n[O]\nVantelName=Start\nVantelOutDir=%s\n" % blocker)
            project = os.path.join(shows, "trip.mqp")
            write_container(project, [("project.ini", ini.encode()), ("red.bmp", bmp())])
            p = s.start("Movra_Quindle", project)
            main = s.wait_window("trip.mqp - Movra Quindle", pid=p.pid)
            s.activate(main)
            s.key("shift+ctrl+F9", win=main)
            progress = s.wait_window("Compiler Progress", pid=p.pid)
            box = s.wait_window("Error", pid=p.pid)
            order = s.wait_for(lambda: (lambda o: o if box.id in o and progress.id in o else None)(stacking(s)),
                               what="both windows stacked")
            self.assertGreater(order.index(box.id), order.index(progress.id),
                               "the error box lies below the progress window")
            s.key("Return", win=box)
            s.wait_window("Error", pid=p.pid, gone=True)

            # The progress window stays up; a dialog opened now is not hidden by it.
            s.activate(main)
            s.key("F11", win=main)
            props = s.wait_window("Show Properties", pid=p.pid)
            order = s.wait_for(lambda: (lambda o: o if props.id in o else None)(stacking(s)),
                               what="the dialog stacked")
            self.assertGreater(order.index(props.id), order.index(progress.id),
                               "Show Properties lies below the progress window")
            s.key("Escape", win=props)
            s.wait_window("Show Properties", pid=p.pid, gone=True)
            s.close_window(progress)
            s.close_window(main)
            ask = s.wait_window("Confirm", pid=p.pid)  # Show Properties marked the project modified
            s.key("alt+n", win=ask)
            self.assertEqual(p.wait_exit(10), 0)


class OpenDialog(unittest.TestCase):
    def test_name_typed_without_extension_opens_the_project(self):
        with mqsys.Session() as s:
            shows = os.path.join(s.root, "shows")
            os.makedirs(shows)
            ini = "[Header]\nNumber=1\n\n[F]\n0=red.bmp\n\n[C]\n0=Red\n"
            write_container(os.path.join(shows, "trip.mqp"), [("project.ini", ini.encode()), ("red.bmp", bmp())])
            no_start_tips(s)
            p = s.start("Movra_Quindle", cwd=shows)
            main = s.wait_window("Movra Quindle", pid=p.pid)
            s.activate(main)
            s.key("ctrl+o", win=main)
            dlg = s.wait_window("Open", pid=p.pid)
            s.type_text("trip", win=dlg)
            s.key("Return", win=dlg)
            s.wait_window("trip.mqp - Movra Quindle", pid=p.pid)
            s.close_window(main)
            self.assertEqual(p.wait_exit(10), 0)


if __name__ == "__main__":
    mqsys.main()
