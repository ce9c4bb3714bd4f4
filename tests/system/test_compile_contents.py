#!/usr/bin/python3
"""What a compile of the authoring program packs, read back from the compiled
show with the tests' independent archive reader: the slides and captions the
window shows, saved or not; and of a received project's media names only the
files of its own folder and of the types the pickers offer, the log naming
what was left out and why."""
import configparser
import io
import os
import signal
import unittest

from PIL import Image

import mqsys
from test_authoring_files import write_container

CAPTION = "Changed after the save"


def options_of(text):
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str
    ini.read_string(text.decode("utf-8"))
    return ini


def ini_text(sections):
    lines = []
    for sec, values in sections.items():
        lines.append("[%s]" % sec)
        lines += ["%s=%s" % kv for kv in values.items()]
        lines.append("")
    return "\n".join(lines).encode()


def png_bytes(rgb, size=(40, 30), kind="PNG"):
    b = io.BytesIO()
    Image.new("RGB", size, rgb).save(b, kind)
    return b.getvalue()


class CompileContents(unittest.TestCase):
    def add_file(self, s, p, main, path):
        s.key("Insert", win=main)
        dlg = s.wait_window("Add File", pid=p.pid)
        s.type_text(path, win=dlg)
        s.key("Return", win=dlg)
        s.wait_window("Add File", pid=p.pid, gone=True)

    def wait_compiled(self, s, exe):
        tmp = os.path.splitext(exe)[0] + ".tmp"
        s.wait_for(lambda: os.path.isfile(exe) and not os.path.exists(tmp), 60, what="the compiled show")

    def open_and_compile(self, s, project, renamed=False):
        """The project opened in the authoring program and compiled as a
        standalone show: the program, its main window and the show's entries.
        renamed: the open first tells of names given to slide files whose
        names differ only in capitals."""
        p = s.start("Movra_Quindle", project)
        if renamed:
            box = s.wait_window("Movra Quindle", pid=p.pid, timeout=30)
            s.key("Return", win=box)
        main = s.wait_window("trip.mqp - Movra Quindle", pid=p.pid, timeout=30)
        s.key("ctrl+F9", win=main)
        exe = os.path.splitext(project)[0] + ".exe"
        self.wait_compiled(s, exe)
        return p, main, mqsys.show_entries(exe, mqsys.program("stub.bin"))

    def compile_log(self, s, p):
        """The progress window's log as a user copies it: a click into it,
        Ctrl+A, Ctrl+C; read from the clipboard by another program."""
        progress = s.wait_window("Compiler Progress", pid=p.pid)
        s.activate(progress)
        x, y, w, h = s.geometry(progress)
        s.move_mouse(x + w // 2, y + 100)  # below the 45-pixel panel, above the bar
        s.click(1)
        s.key("ctrl+a", "ctrl+c", win=progress)
        return mqsys.clipboard_text(s).splitlines()

    def test_names_outside_the_project_folder_are_left_out_and_logged(self):
        with mqsys.Session() as s:
            proj = os.path.join(s.root, "a", "b")
            outside = os.path.join(s.root, "outside")
            os.makedirs(proj)
            os.makedirs(outside)
            mqsys.solid_png(os.path.join(outside, "x.png"), (20, 20), (0, 255, 0))
            notes = os.path.join(outside, "notes.txt")  # no sound, though the project names it as music
            with open(notes, "w") as f:
                f.write("PRIVATE NOTES")
            tune = os.path.join(outside, "tune.wav")
            with open(tune, "wb") as f:
                f.write(b"RIFF\0\0\0\0WAVE")
            project = os.path.join(proj, "trip.mqp")
            write_container(project, [
                ("project.ini", ini_text({"Header": {"Number": "1"}, "F": {"0": "red.png"},
                                          "B": {"0": "../../outside/x.png"},
                                          "BGMusic": {"Count": "2", "1": notes, "2": tune}})),
                ("red.png", png_bytes((255, 0, 0)))])
            p, _, entries = self.open_and_compile(s, project)
            self.assertEqual(sorted(entries), ["FILE:LIST", "options.ini", "red.png", "tune.wav"])
            for name, data in entries.items():
                self.assertNotIn(b"PRIVATE NOTES", data, name)
            log = self.compile_log(s, p)
            self.assertIn("Left out ../../outside/x.png: the name leaves the project's folder", log)
            self.assertIn("Left out %s: not a sound file" % notes, log)
            self.assertIn("Taken from outside the project's folder: %s" % tune, log)
            p.kill()

    def test_a_killed_compile_leaves_the_older_show(self):
        """The program itself killed with SIGKILL while it compiles, once while
        its files lie in its temporary folder and once while the new show is
        whole beside the older one, not yet in its place (the compile held at
        each step): the older show is byte for byte what it was, and the next
        start removes what the killed run left."""
        with mqsys.Session() as s:
            shows = os.path.join(s.root, "shows")
            os.makedirs(shows)
            project = os.path.join(shows, "trip.mqp")
            exe = os.path.join(shows, "trip.exe")
            # An older compile's show (the stub's bytes first), so no question comes.
            with open(mqsys.program("stub.bin"), "rb") as f:
                older = f.read() + b"an older show " * 1000
            write_container(project, [
                ("project.ini", ini_text({"Header": {"Number": "1"}, "F": {"0": "red.png"}})),
                ("red.png", png_bytes((255, 0, 0)))])

            def temporary_beside():
                return [n for n in os.listdir(shows) if n.startswith(".mqtmp")]

            def beside_holds_a_show():
                # Any of them: the compile may make more than one beside the show.
                with open(mqsys.program("stub.bin"), "rb") as f:
                    stub = f.read()
                for n in temporary_beside():
                    with open(os.path.join(shows, n), "rb") as f:
                        if f.read(len(stub)) == stub:
                            return True
                return False

            moments = (("copied", lambda: os.path.isdir(os.path.join(shows, "trip.tmp"))),
                       ("written", beside_holds_a_show))
            for step, there in moments:
                with self.subTest(killed=step):
                    with open(exe, "wb") as f:
                        f.write(older)
                    release = os.path.join(s.root, "never")  # the test never lets the compile go on
                    held = release + ".held"
                    if os.path.exists(held):
                        os.remove(held)
                    p = s.start("Movra_Quindle", project, env={"MQ_HOLD_COMPILE": step + ":" + release})
                    main = s.wait_window("trip.mqp - Movra Quindle", pid=p.pid, timeout=30)
                    s.key("ctrl+F9", win=main)
                    s.wait_for(lambda: os.path.isfile(held), 120, what="the compile held at its %s step" % step)
                    self.assertTrue(there(), "what the compile has made by its %s step" % step)
                    p.signal(signal.SIGKILL)
                    p.wait_exit(10)
                    with open(exe, "rb") as f:
                        self.assertEqual(f.read(), older)
                    again = s.start("Movra_Quindle", project)
                    try:
                        s.wait_window("trip.mqp - Movra Quindle", pid=again.pid, timeout=30)
                        self.assertEqual(sorted(os.listdir(shows)), ["trip.exe", "trip.mqp"])
                    finally:
                        again.kill()
                        again.wait_exit(10)

    def test_unsaved_rows_and_captions_reach_the_show(self):
        with mqsys.Session() as s:
            shows = os.path.join(s.root, "shows")
            os.makedirs(shows)
            red = mqsys.solid_png(os.path.join(s.root, "red.png"), (40, 30), (255, 0, 0))
            blue = mqsys.solid_png(os.path.join(s.root, "blue.png"), (40, 30), (0, 0, 255))
            project = os.path.join(shows, "trip.mqp")
            exe = os.path.join(shows, "trip.exe")
            p = s.start("Movra_Quindle", project)  # a name with no file yet: an empty project
            main = s.wait_window("trip.mqp - Movra Quindle", pid=p.pid, timeout=30)
            self.add_file(s, p, main, red)
            s.key("ctrl+s", win=main)
            s.wait_for(lambda: os.path.isfile(project), 30, what="the saved project")
            with open(project, "rb") as f:
                saved = f.read()

            # A second slide and a caption for both, not saved.
            self.add_file(s, p, main, blue)
            s.key("ctrl+a", win=main)
            s.key("alt+e", win=main)
            s.key(*(["Down"] * 7), "Right", "Return")  # Edit > Change Selected > Captions
            change = s.wait_window("Change Selected", pid=p.pid)
            s.type_text(CAPTION, win=change)
            s.key("Return", win=change)
            s.wait_window("Change Selected", pid=p.pid, gone=True)

            s.key("ctrl+F9", win=main)
            self.wait_compiled(s, exe)
            entries = mqsys.show_entries(exe, mqsys.program("stub.bin"))
            with open(blue, "rb") as f:
                self.assertEqual(entries.get("blue.png"), f.read())
            ini = options_of(entries["options.ini"])
            self.assertEqual(ini["Header"]["Number"], "2")
            self.assertEqual(ini["F"]["1"], "blue.png")
            self.assertEqual(ini["C"]["0"], CAPTION)
            self.assertEqual(ini["C"]["1"], CAPTION)
            with open(project, "rb") as f:
                self.assertEqual(f.read(), saved, "the compile does not save the project")
            p.kill()

    def test_names_in_other_capitals_stay_two_slides(self):
        """IMG_0001.JPG (red) and img_0001.jpg (blue) compiled as a standalone
        show and as a CD front end: two entries and two files, under names
        that differ in any capitals ("img_0001 (2).jpg" since the open), and
        the options name each slide's own."""
        def colour(data):
            """Red or blue, as the picture's middle shows."""
            r, g, b = Image.open(io.BytesIO(data)).convert("RGB").getpixel((150, 100))
            return "red" if r > 200 and b < 50 else "blue" if b > 200 and r < 50 else (r, g, b)

        def named(files, ini):
            by_lower = {n.lower(): d for n, d in files.items()}
            return [colour(by_lower[ini["F"][k].lower()]) for k in ("0", "1")]

        def plays_red_then_blue(s, program):
            """The compiled show on the screen: the red slide, then the blue one."""
            show = s.start(program)
            win = s.wait_window("Capitals", pid=show.pid, timeout=30)
            x, y, w, h = s.geometry(win)
            probe = (x + 60, y + 60, x + 240, y + 140)
            for rgb in ((255, 0, 0), (0, 0, 255)):
                s.wait_screen(lambda img: s.region_share(probe, rgb, img=img) > 0.95, 30, "slide %r" % (rgb,))
            show.kill()
            show.wait_exit(10)

        with mqsys.Session() as s:
            shows = os.path.join(s.root, "shows")
            os.makedirs(shows)
            cd = os.path.join(s.root, "cd")
            project = os.path.join(shows, "trip.mqp")
            write_container(project, [
                ("project.ini", ini_text({"Header": {"Number": "2"}, "F": {"0": "IMG_0001.JPG", "1": "img_0001.jpg"},
                                          "I": {"0": "1", "1": "1"}, "Ignore": {"0": "no", "1": "no"},
                                          "O": {"VantelOutDir": cd, "VantelName": "Start", "Caption": "Capitals",
                                                "BookTitle": "Capitals", "ShowSpeed": "1", "CaptionsVisible": "0"}})),
                ("IMG_0001.JPG", png_bytes((255, 0, 0), (300, 200), "JPEG")),
                ("img_0001.jpg", png_bytes((0, 0, 255), (300, 200), "JPEG"))])
            # Written where names carry case: the open gives the second a name of its own.
            p, main, entries = self.open_and_compile(s, project, renamed=True)
            pictures = sorted(n for n in entries if n not in ("FILE:LIST", "options.ini"))
            self.assertEqual(len(pictures), 2, sorted(entries))
            self.assertEqual(named(entries, options_of(entries["options.ini"])), ["red", "blue"])
            plays_red_then_blue(s, os.path.join(shows, "trip.exe"))

            s.key("shift+ctrl+F9", win=main)
            img = os.path.join(cd, "img")
            s.wait_for(lambda: os.path.isfile(os.path.join(img, "Options.ini"))
                       and not [n for n in os.listdir(cd) if n.startswith(".")], 60, what="the CD front end")
            files = {}
            for n in os.listdir(img):
                with open(os.path.join(img, n), "rb") as f:
                    files[n] = f.read()
            self.assertEqual(len({n.lower() for n in files}), 3, sorted(files))
            self.assertEqual(named(files, options_of(files["Options.ini"])), ["red", "blue"])
            plays_red_then_blue(s, os.path.join(cd, "Start.exe"))
            p.kill()


if __name__ == "__main__":
    mqsys.main()
