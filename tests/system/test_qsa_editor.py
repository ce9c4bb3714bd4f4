#!/usr/bin/python3
"""The script editor's save question as a user meets it: Cancel keeps the
text and the window, and so does Yes followed by Cancel in the save dialog;
the title-bar close asks the question that Exit asks."""
import os
import unittest

import mqsys

TITLE = "QuillScript for Applications Editor"
QUESTION = "Confirm"


def start_editor(s, *args, cwd=None):
    p = s.start("QSAEditor", *args, cwd=cwd)
    w = s.wait_window(TITLE, pid=p.pid, timeout=30)
    s.activate(w)
    return p, w


def read(path):
    with open(path, "rb") as f:
        return f.read()


class SaveQuestion(unittest.TestCase):
    def test_cancel_on_new_keeps_the_text(self):
        with mqsys.Session() as s:
            folder = os.path.join(s.root, "scripts")
            os.makedirs(folder)
            script = os.path.join(folder, "intro.qsa")
            with open(script, "wb") as f:
                f.write(b"SHOWMESSAGE(one)\r\n")
            p, w = start_editor(s, script, cwd=folder)
            s.key("ctrl+End", win=w)
            s.type_text("JUMP(2)", win=w)
            s.key("ctrl+n", win=w)
            box = s.wait_window(QUESTION, pid=p.pid, timeout=20)
            s.key("Escape", win=box)  # Cancel
            s.wait_window(QUESTION, pid=p.pid, gone=True, timeout=10)
            # The text and its name are still there: Ctrl+S writes them
            # back without asking for a name.
            s.key("ctrl+s", win=w)
            mqsys.wait_for(lambda: read(script) != b"SHOWMESSAGE(one)\r\n", 15, what="the script saved")
            self.assertEqual(read(script), b"SHOWMESSAGE(one)JUMP(2)\r\n")
            self.assertEqual([v.title for v in s.windows(pid=p.pid)], [TITLE])
            s.close_window(w)  # saved: no question
            self.assertEqual(p.wait_exit(10), 0)
            self.assertEqual(os.listdir(folder), ["intro.qsa"])

    def test_title_bar_close_asks_and_a_cancelled_save_keeps_the_window(self):
        with mqsys.Session() as s:
            p, w = start_editor(s, cwd=s.root)
            s.type_text("NEXT", win=w)
            s.close_window(w)  # Alt+F4 through openbox
            box = s.wait_window(QUESTION, pid=p.pid, timeout=20)
            s.key("alt+y", win=box)  # Yes: the unnamed script asks for a name
            dlg = s.wait_window("Save File", pid=p.pid, timeout=20)
            s.key("Escape", win=dlg)  # Cancel in the save dialog
            s.wait_window("Save File", pid=p.pid, gone=True, timeout=10)
            self.assertTrue(p.alive())
            self.assertEqual([v.title for v in s.windows(pid=p.pid)], [TITLE])
            # Still open and still holding the unsaved text: the next close
            # asks again, and No ends the program.
            s.close_window(w)
            box = s.wait_window(QUESTION, pid=p.pid, timeout=20)
            s.key("alt+n", win=box)
            self.assertEqual(p.wait_exit(10), 0)
            self.assertEqual(sorted(n for n in os.listdir(s.root) if n.endswith(".qsa")), [])


if __name__ == "__main__":
    mqsys.main()
