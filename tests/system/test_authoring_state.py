#!/usr/bin/python3
"""The authoring program keeps one truth, as a user meets it: a script or an
image library saved in the editor a slide opened is asked about at Alt+F4 and
Yes writes it into the project file; a project of the most slides a show may hold refuses an
added picture with a message and still opens after Ctrl+S; A.jpg with a
region and a.jpg added beside it stay two pictures with one region, on the
right one, in every compiled show and in the web export; Add Directory names
what it could not list, over its own window; a show on a read-only folder
is imported into a place the user picks. Compiled shows and project files
are read with the tests' own readers."""
import contextlib
import html.parser
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import urllib.parse

from PIL import Image

import mqsys
from test_authoring_files import bmp, no_start_tips, read_container, write_container
from test_compile_contents import options_of

QUESTION = "Confirm"
HIGHLIGHT = lambda rgb: rgb[2] > 150 and rgb[0] < 120  # the selected row of the slide list


def jpeg(rgb, size=(300, 200)):
    b = io.BytesIO()
    Image.new("RGB", size, rgb).save(b, "JPEG")
    return b.getvalue()


def colour(data):
    r, g, b = Image.open(io.BytesIO(data)).convert("RGB").getpixel((10, 10))
    return "red" if r > 200 and b < 60 else "blue" if b > 200 and r < 60 else (r, g, b)


def new_project(s, name, files):
    """A project file shows/<name> of the given (entry, bytes) files, in a
    session whose start shows no tips."""
    no_start_tips(s)
    shows = os.path.join(s.root, "shows")
    os.makedirs(shows, exist_ok=True)
    project = os.path.join(shows, name)
    write_container(project, files)
    return project


def start_project(s, project, title):
    p = s.start("Movra_Quindle", project)
    w = s.wait_window(title, pid=p.pid, timeout=60)
    s.activate(w)
    return p, w


def add_file(s, p, w, path):
    s.activate(w)
    s.key("Insert", win=w)
    s.enter_path("Add File", path, pid=p.pid)
    s.wait_window("Add File", pid=p.pid, gone=True)


def double_click_first_row(s, w):
    """Ctrl+A selects the one slide; the double-click lands on its row, found
    on the screen by its highlight."""
    s.key("ctrl+a", win=w)
    x, y, width, height = s.geometry(w)

    def row(img):
        for yy in range(y + 40, y + height - 20, 2):
            if all(HIGHLIGHT(s.pixel(xx, yy, img)) for xx in range(x + 30, x + 120, 15)):
                return yy + 3
        return None

    img = s.wait_screen(lambda i: row(i) is not None, 20, "the selected row")
    s.move_mouse(x + 60, row(img))
    s.run_x("xdotool", "click", "--repeat", "2", "--delay", "80", "1")


def library_entries(s, data):
    """The entry names of an image library, read by the tests' archive reader."""
    tool = mqsys._archive_tool()
    folder = tempfile.mkdtemp(dir=s.root)
    path = os.path.join(folder, "lib.qlx")
    with open(path, "wb") as f:
        f.write(data)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        tool.parse(path, folder)
    return [e["name"] for e in json.loads(out.getvalue())["entries"]]


class EveryChangeCounts(unittest.TestCase):
    def test_a_script_saved_in_its_editor_is_asked_about_and_yes_saves_it(self):
        with mqsys.Session() as s:
            ini = "[Header]\nNumber=1\n\n[F]\n0=intro.qsa\n"
            project = new_project(s, "show.mqp", [("project.ini", ini.encode()), ("intro.qsa", b"SHOWMESSAGE(one)\r\n")])
            p, w = start_project(s, project, "show.mqp - Movra Quindle")
            double_click_first_row(s, w)
            ed = s.wait_window("QuillScript for Applications Editor", pid=p.pid, timeout=20)
            s.key("ctrl+End", win=ed)
            s.type_text("JUMP(2)", win=ed)
            s.key("ctrl+s", win=ed)

            def edited():
                for folder, _dirs, files in os.walk(s.tmp):
                    if "intro.qsa" in files:
                        with open(os.path.join(folder, "intro.qsa"), "rb") as f:
                            if b"JUMP(2)" in f.read():
                                return True
                return False

            s.wait_for(edited, 15, what="the script saved into the working folder")
            s.close_window(ed)
            s.wait_window("QuillScript for Applications Editor", pid=p.pid, gone=True)
            s.close_window(w)
            box = s.wait_window(QUESTION, pid=p.pid, timeout=15)
            s.key("alt+y", win=box)
            self.assertEqual(p.wait_exit(20), 0)
            self.assertEqual(read_container(project)["intro.qsa"], b"SHOWMESSAGE(one)JUMP(2)\r\n")

    def test_a_library_saved_in_its_editor_is_asked_about_and_yes_saves_it(self):
        """The project's image library, opened from its row, is saved anew by
        its editor (New, then Save over the same file in the working folder):
        Alt+F4 asks, and Yes writes the new library into the project file."""
        with mqsys.Session() as s:
            entry = "c:\\pics\\holiday.jpg"
            picture = jpeg((255, 0, 0))
            made = os.path.join(s.root, "made.qlx")
            mqsys.pack_archive(made, {"FILE:LIST": ("%s\t0=%d\r\n" % (entry, len(picture))).encode(),
                                      entry: picture})
            with open(made, "rb") as f:
                original = f.read()
            ini = "[Header]\nNumber=1\n\n[F]\n0=pics.qlx\n"
            project = new_project(s, "show.mqp", [("project.ini", ini.encode()), ("pics.qlx", original)])
            p, w = start_project(s, project, "show.mqp - Movra Quindle")
            double_click_first_row(s, w)
            ed = s.wait_window("Image Library", pid=p.pid, timeout=20)

            def working_copy():
                for folder, _dirs, files in os.walk(s.tmp):
                    if "pics.qlx" in files:
                        return os.path.join(folder, "pics.qlx")
                return None

            library = s.wait_for(working_copy, 15, what="the library in the working folder")
            s.activate(ed)
            x0, y0, _ww, _wh = mqsys.client_rect(s, ed)
            others = lambda t: t not in ("Image Library", "show.mqp - Movra Quindle")
            # New (the first tool button) and its message.
            s.move_mouse(x0 + 25, y0 + 14)
            s.click()
            box = s.wait_window(others, pid=p.pid)
            s.key("Return", win=box)
            s.wait_window(others, pid=p.pid, gone=True)
            # Save (the third) over the library the row opened.
            s.activate(ed)
            s.move_mouse(x0 + 125, y0 + 14)
            s.click()
            dlg = s.wait_window("Save Image Library", pid=p.pid)
            s.type_text(library, win=dlg)
            s.key("Return", win=dlg)
            # The dialog asks, under its own title, whether to replace the file.
            box = s.wait_for(lambda: next((x for x in s.windows(pid=p.pid)
                                           if x.title == "Save Image Library" and x.id != dlg.id), None),
                             15, what="the question to replace the library")
            s.key("alt+y", win=box)
            s.wait_window("Save Image Library", pid=p.pid, gone=True)

            def saved():
                with open(library, "rb") as f:
                    data = f.read()
                return data if data != original else None

            edited = s.wait_for(saved, 15, what="the library saved in place")
            # The editor shows what it saved: a library of no files, which it
            # says has no file list.
            box = s.wait_window(others, pid=p.pid, timeout=15)
            s.key("Return", win=box)
            s.wait_window(others, pid=p.pid, gone=True)
            s.close_window(ed)
            s.wait_window("Image Library", pid=p.pid, gone=True)
            s.close_window(w)
            box = s.wait_window(QUESTION, pid=p.pid, timeout=15)
            s.key("alt+y", win=box)
            self.assertEqual(p.wait_exit(20), 0)
            stored = read_container(project)["pics.qlx"]
            self.assertNotEqual(stored, original)
            self.assertEqual(stored, edited)
            # Read by the tests' own archive reader: the picture has left the
            # library, which holds only its file list.
            self.assertEqual(library_entries(s, original), ["FILE:LIST", entry])
            self.assertEqual(library_entries(s, stored), ["FILE:LIST"])


class EveryLimitHolds(unittest.TestCase):
    def test_a_full_project_refuses_the_add_and_reopens_after_ctrl_s(self):
        with mqsys.Session() as s:
            rows = "".join("%d=red.bmp\n" % i for i in range(100000))
            ini = "[Header]\nNumber=100000\n\n[F]\n" + rows
            project = new_project(s, "full.mqp", [("project.ini", ini.encode()), ("red.bmp", bmp())])
            with open(project, "rb") as f:
                before = f.read()
            green = os.path.join(s.root, "green.bmp")
            with open(green, "wb") as f:
                f.write(bmp(rgb=(0, 255, 0)))
            p, w = start_project(s, project, "full.mqp - Movra Quindle")
            add_file(s, p, w, green)
            err = s.wait_window("Error", pid=p.pid, timeout=20)  # "...was not added: the project holds 100000 slides..."
            s.key("Return", win=err)
            s.wait_window("Error", pid=p.pid, gone=True)
            s.activate(w)
            s.key("ctrl+s", win=w)
            s.wait_for(lambda: open(project, "rb").read() != before, 60, what="the project saved")
            files = read_container(project)
            self.assertNotIn("green.bmp", files)
            self.assertIn(b"Number=100000", files["project.ini"])
            s.close_window(w)
            self.assertEqual(p.wait_exit(30), 0)
            # It opens again with no complaint.
            p, w = start_project(s, project, "full.mqp - Movra Quindle")
            self.assertEqual([x.title for x in s.windows(pid=p.pid)], ["full.mqp - Movra Quindle"])
            s.close_window(w)
            self.assertEqual(p.wait_exit(30), 0)


class EveryNameStaysDistinct(unittest.TestCase):
    def test_a_jpg_beside_A_jpg_is_a_picture_of_its_own_in_every_output(self):
        """A.jpg (red, one region) is in the project; a.jpg (blue) is added.
        The standalone show, the screen saver, the CD front end and the web
        export hold two pictures; the options give the region to the red one
        only."""
        with mqsys.Session() as s:
            no_start_tips(s)
            shows = os.path.join(s.root, "shows")
            pics = os.path.join(s.root, "pics")
            cd = os.path.join(s.root, "cd")
            os.makedirs(shows)
            os.makedirs(pics)
            project = os.path.join(shows, "trip.mqp")
            ini = ("[Header]\nNumber=1\n\n[F]\n0=A.jpg\n\n[I]\n0=1\n\n"
                   "[O]\nVantelOutDir=%s\nVantelName=Start\nCaption=Capitals\n\n"
                   "[A.jpg]\nRegion0=\"0\",\"0\",\"100\",\"100\",\"NEXT()\"\nTotal=1\n" % cd)
            web = "[H]\nOutputDir=web site\nOutputFilename=index.html\nImageSub=full size\nType=1\n"
            write_container(project, [("project.ini", ini.encode()), ("HTMLExport.ini", web.encode()),
                                      ("A.jpg", jpeg((255, 0, 0)))])
            blue = os.path.join(pics, "a.jpg")
            with open(blue, "wb") as f:
                f.write(jpeg((0, 0, 255)))
            p, w = start_project(s, project, "trip.mqp - Movra Quindle")
            add_file(s, p, w, blue)

            def judge(files, options, what):
                with self.subTest(output=what):
                    by_lower = {n.lower(): d for n, d in files.items()}
                    pictures = [n for n in by_lower if n.endswith(".jpg")]
                    self.assertEqual(len(pictures), 2, sorted(files))
                    names = [options["F"][k] for k in ("0", "1")]
                    self.assertEqual(len({n.lower() for n in names}), 2, names)
                    self.assertEqual([colour(by_lower[n.lower()]) for n in names], ["red", "blue"])
                    sections = {sec.lower(): sec for sec in options.sections()}
                    with_regions = [n for n in names if n.lower() in sections
                                    and int(options[sections[n.lower()]].get("Total", "0")) > 0]
                    self.assertEqual(with_regions, [names[0]])

            def compiled(keys, path, stub):
                s.activate(w)
                s.key(keys, win=w)
                s.wait_for(lambda: os.path.isfile(path) and not [n for n in os.listdir(os.path.dirname(path))
                                                                  if n.startswith(".") or n.endswith(".tmp")],
                           90, what=path)
                entries = mqsys.show_entries(path, mqsys.program(stub))
                judge(entries, options_of(entries["options.ini"]), os.path.basename(path))

            compiled("ctrl+F9", os.path.join(shows, "trip.exe"), "stub.bin")
            compiled("shift+ctrl+alt+F9", os.path.join(shows, "trip.scr"), "dozeshow.bin")
            s.activate(w)
            s.key("shift+ctrl+F9", win=w)
            img = os.path.join(cd, "img")
            s.wait_for(lambda: os.path.isfile(os.path.join(img, "Options.ini"))
                       and not [n for n in os.listdir(cd) if n.startswith(".")], 90, what="the CD front end")
            files = {}
            for n in os.listdir(img):
                with open(os.path.join(img, n), "rb") as f:
                    files[n] = f.read()
            judge(files, options_of(files["Options.ini"]), "CD front end")

            # The web export: a page of its own for each, showing its own picture.
            s.activate(w)
            s.key("ctrl+F5", win=w)
            from test_html_export import generate
            wz = s.wait_window("Export To HTML", pid=p.pid, timeout=20)
            out = os.path.join(shows, "web site")
            generate(s, p, wz, os.path.join(out, "index.html"), "the index page")

            class Images(html.parser.HTMLParser):
                def __init__(self):
                    super().__init__()
                    self.links = []

                def handle_starttag(self, tag, attrs):
                    a = dict(attrs)
                    if tag == "a" and a.get("href", "").endswith(".html"):
                        self.links.append(urllib.parse.unquote(a["href"]))
                    if tag == "img":
                        self.links.append(urllib.parse.unquote(a["src"]))

            index = Images()
            with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
                index.feed(f.read())
            shown = []
            for page in [l for l in index.links if l.endswith(".html") and l != "index.html"]:
                pg = Images()
                with open(os.path.join(out, page), encoding="utf-8") as f:
                    pg.feed(f.read())
                for src in pg.links:
                    if src.lower().endswith(".jpg"):
                        with open(os.path.join(out, src), "rb") as f:
                            shown.append(colour(f.read()))
            self.assertEqual(sorted(shown), ["blue", "red"], index.links)
            s.close_window(w)
            box = s.wait_window(QUESTION, pid=p.pid, timeout=15)
            s.key("alt+n", win=box)
            self.assertEqual(p.wait_exit(20), 0)


class EveryRefusalIsSeen(unittest.TestCase):
    def test_add_directory_refuses_over_its_own_window(self):
        """A folder named in bytes that are not UTF-8 and a .tif file: the
        search lists the folder's picture like any other, Add To Project says
        the .tif was not added, in a box that has the keyboard over the
        stay-on-top window."""
        with mqsys.Session() as s:
            no_start_tips(s)
            pics = os.path.join(s.root, "pics")
            os.makedirs(pics)
            with open(os.path.join(pics, "photo.tif"), "wb") as f:
                f.write(b"II*\0")
            odd = os.path.join(pics.encode(), b"d\xe9j\xe0")
            os.makedirs(odd)
            with open(os.path.join(odd, b"caf\xe9.bmp"), "wb") as f:
                f.write(bmp())
            p = s.start("Movra_Quindle")
            w = s.wait_window("Movra Quindle", pid=p.pid)
            s.activate(w)
            s.key("ctrl+Insert", win=w)
            ad = s.wait_window("Add Directory", pid=p.pid)
            s.activate(ad)
            s.type_text(pics, win=ad)
            s.key("Return", win=ad)

            def stacking():
                out = s.run_x("xprop", "-root", "_NET_CLIENT_LIST_STACKING").stdout
                return [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", out)]  # bottom to top

            def box_on_top(title):
                """The box has the keyboard and lies above the stay-on-top window."""
                box = s.wait_window(title, pid=p.pid, timeout=20)
                s.wait_for(lambda: s.run_x("xdotool", "getactivewindow", check=False).stdout.strip() == str(box.id),
                           10, what="the box %s has the keyboard" % title)
                s.wait_for(lambda: box.id in stacking() and stacking().index(box.id) > stacking().index(ad.id), 10,
                           what="the box %s above Add Directory (%r)" % (title, stacking()))
                return box

            # Add To Project, again until it comes after the search: a press
            # while the search runs does nothing, one after it empties the list.
            def refused():
                if any(x.title == "Error" for x in s.windows(pid=p.pid)):
                    return True
                s.activate(ad)
                s.key("alt+a", win=ad)
                return False
            s.wait_for(refused, 30, interval=0.5, what="photo.tif refused")
            box = box_on_top("Error")  # photo.tif was not added
            s.key("Return", win=box)
            s.wait_window("Error", pid=p.pid, gone=True)
            s.key("Escape", win=ad)
            s.close_window(w)
            box = s.wait_window(QUESTION, pid=p.pid, timeout=15)  # caf\xe9.bmp came in
            s.key("alt+n", win=box)
            self.assertEqual(p.wait_exit(20), 0)


class NamesStayTheUsers(unittest.TestCase):
    def test_names_not_utf8_keep_their_bytes_through_add_save_open_and_compile(self):
        """pics/ holds caf\\xe9.bmp and d\\xe9j\\xe0/p.jpg (names in bytes that are
        not UTF-8). Add Directory lists and adds both; Ctrl+S saves; the
        project opened again holds both files under their own bytes, and the
        CD front end compiled from it holds them too, byte for byte, read
        with Python's own listing of bytes."""
        with mqsys.Session() as s:
            cd = os.path.join(s.root, "cd")
            ini = "[Header]\nNumber=0\n\n[O]\nVantelOutDir=%s\nVantelName=Start\nCaption=Bytes\n" % cd
            project = new_project(s, "trip.mqp", [("project.ini", ini.encode())])
            pics = os.path.join(s.root, "pics").encode()
            os.makedirs(os.path.join(pics, b"d\xe9j\xe0"))
            originals = {b"caf\xe9.bmp": bmp(rgb=(255, 0, 0)), b"p.jpg": jpeg((0, 0, 255))}
            with open(os.path.join(pics, b"caf\xe9.bmp"), "wb") as f:
                f.write(originals[b"caf\xe9.bmp"])
            with open(os.path.join(pics, b"d\xe9j\xe0", b"p.jpg"), "wb") as f:
                f.write(originals[b"p.jpg"])
            p, w = start_project(s, project, "trip.mqp - Movra Quindle")
            s.key("ctrl+Insert", win=w)
            ad = s.wait_window("Add Directory", pid=p.pid)
            s.activate(ad)
            s.type_text(os.fsdecode(pics), win=ad)
            s.key("Return", win=ad)

            # Add To Project, then Ctrl+S, until the saved project holds both
            # files: a press while the search runs does nothing, one after it
            # adds the list and empties it.
            def saved_with_both():
                s.activate(ad)
                s.key("alt+a", win=ad)
                s.activate(w)
                s.key("ctrl+s", win=w)
                try:
                    entries = read_container(project)
                except Exception:
                    return False
                return len([n for n in entries if n != "project.ini"]) == 2

            s.wait_for(saved_with_both, 60, interval=1.0, what="the project saved with both files")
            self.assertFalse([x.title for x in s.windows(pid=p.pid) if x.title == "Error"])
            s.activate(ad)
            s.key("Escape", win=ad)
            s.wait_window("Add Directory", pid=p.pid, gone=True)
            s.close_window(w)
            self.assertEqual(p.wait_exit(30), 0)

            # Opened again: the working folder holds the files under their own bytes.
            p, w = start_project(s, project, "trip.mqp - Movra Quindle")

            def working_files():
                found = {}
                for folder, _dirs, files in os.walk(s.tmp.encode()):
                    if b"project.ini" in files:
                        for n in files:
                            if n in originals:
                                with open(os.path.join(folder, n), "rb") as f:
                                    found[n] = f.read()
                return found

            s.wait_for(lambda: len(working_files()) == 2, 20, what="the working folder")
            self.assertEqual(working_files(), originals)
            s.key("shift+ctrl+F9", win=w)
            img = os.path.join(cd, "img").encode()
            s.wait_for(lambda: os.path.isfile(os.path.join(img, b"Options.ini"))
                       and not [n for n in os.listdir(cd) if n.startswith(".")], 90, what="the CD front end")
            got = {}
            for n in os.listdir(img):
                if n != b"Options.ini":
                    with open(os.path.join(img, n), "rb") as f:
                        got[n] = f.read()
            self.assertEqual(got, originals)
            s.close_window(w)
            box = s.wait_window(QUESTION, pid=p.pid, timeout=15)  # the compile wrote the show's options
            s.key("alt+n", win=box)
            self.assertEqual(p.wait_exit(30), 0)


class SeveralFilesAtOnce(unittest.TestCase):
    def test_a_kind_the_filter_hides_is_refused_with_its_reason(self):
        """Add File with "photo.tif" "red.bmp" typed in the folder the dialog
        shows: red.bmp comes in and photo.tif is refused in a box, as it is
        alone."""
        with mqsys.Session() as s:
            no_start_tips(s)
            pics = os.path.join(s.root, "pics")
            os.makedirs(pics)
            with open(os.path.join(pics, "photo.tif"), "wb") as f:
                f.write(b"II*\0")
            with open(os.path.join(pics, "red.bmp"), "wb") as f:
                f.write(bmp())
            p = s.start("Movra_Quindle", cwd=pics)
            w = s.wait_window("Movra Quindle", pid=p.pid)
            s.activate(w)
            s.key("Insert", win=w)
            s.enter_path("Add File", '"photo.tif" "red.bmp"', pid=p.pid)
            err = s.wait_window("Error", pid=p.pid, timeout=20)  # photo.tif was not added: files of the kind ".tif"...
            s.key("Return", win=err)
            s.wait_window("Error", pid=p.pid, gone=True)
            s.close_window(w)
            box = s.wait_window(QUESTION, pid=p.pid, timeout=15)  # red.bmp came in
            s.key("alt+n", win=box)
            self.assertEqual(p.wait_exit(20), 0)


class ReadOnlyMedia(unittest.TestCase):
    def test_a_show_on_a_read_only_folder_is_saved_where_the_user_picks(self):
        if shutil.which("unshare") is None or subprocess.run(
                ["unshare", "-m", "true"], capture_output=True).returncode != 0:
            self.skipTest("no mount namespace to make a read-only folder in")
        with mqsys.Session() as s:
            no_start_tips(s)
            cdrom = os.path.join(s.root, "cd")
            os.makedirs(cdrom)
            with open(os.path.join(cdrom, "red.bmp"), "wb") as f:
                f.write(bmp())
            with open(os.path.join(cdrom, "show.qmvzt"), "w") as f:
                f.write("[Options]\nCaption=Disc\n\n[Header]\nNumber=1\n\n[Files]\n0=red.bmp\n")
            # The folder read-only for the program, as a CD is.
            prog = mqsys.program("Movra_Quindle")
            p = s.start(shutil.which("unshare"), "-m", "sh", "-c",
                        'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$1"', cdrom, prog)
            w = s.wait_window("Movra Quindle", pid=p.pid, timeout=30)
            s.activate(w)
            s.key("ctrl+alt+i", win=w)
            s.enter_path("Open", os.path.join(cdrom, "show.qmvzt"), pid=p.pid)
            # "The project of ... cannot be saved beside it (Read-only file system)."
            box = s.wait_for(lambda: next((x for x in s.windows(pid=p.pid)
                                           if x.title == "Movra Quindle" and x.id != w.id), None), 20,
                             what="the box that says why")
            s.key("Return", win=box)
            target = os.path.join(s.root, "mine")
            s.enter_path("Save As", target, pid=p.pid)
            s.wait_window("mine.mqp - Movra Quindle", pid=p.pid, timeout=30)
            files = read_container(target + ".mqp")
            self.assertEqual(files["red.bmp"], bmp())
            self.assertFalse(os.path.exists(os.path.join(cdrom, "show.mqp")))
            p.kill()


if __name__ == "__main__":
    mqsys.main()
