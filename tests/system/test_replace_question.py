#!/usr/bin/python3
"""Every road that writes into a folder the user chose, as a user meets it:
the folder already holds the user's own file of the name the road would
write. The road asks (the one Confirm box of Yes / Yes to All / No / No to
All / Cancel); the user's file keeps its bytes unless the answer is Yes;
after No the new file lies beside it under a numbered name, after Cancel
nothing is written.

Roads: AlbumEditor's Extract; the players' XTRACT_IL and SAVE_FILE actions
(Vantel, a hot region pressed); the thumbnail export (two pictures of one
stem as well); the web export (a picture and a thumbnail of the user's); the
compile into a CD front-end folder (the user's program, AUTORUN.INF and
img/a.jpg there), the standalone show and the screen saver beside the
project (the user's program of the output's name). A compile over the
program's own earlier output asks nothing."""
import configparser
import html.parser
import io
import os
import unittest
import urllib.parse

from PIL import Image

import mqsys
from test_album_editor import extract_here, write_library
from test_authoring_files import no_start_tips, write_container


def jpeg(rgb, size=(60, 40)):
    out = io.BytesIO()
    Image.new("RGB", size, rgb).save(out, format="JPEG")
    return out.getvalue()


def png(rgb, size=(60, 40)):
    out = io.BytesIO()
    Image.new("RGB", size, rgb).save(out, format="PNG")
    return out.getvalue()


MINE = jpeg((0, 0, 255))
NEW = jpeg((255, 0, 0))
RED = (255, 0, 0)

# The answer keys and what the folder holds afterwards, for a road that writes
# holiday.jpg into a folder holding the user's holiday.jpg.
TABLE = (
    ("alt+n", {"holiday.jpg": MINE, "holiday (2).jpg": NEW}),
    ("Escape", {"holiday.jpg": MINE}),
    ("alt+y", {"holiday.jpg": NEW}),
)


def files_of(folder):
    found = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                found[name] = f.read()
    return found


def answer(s, p, key):
    box = s.wait_window("Confirm", pid=p.pid, timeout=20)
    s.key(key, win=box)
    # This box going, not every box of the title: the next question may come
    # up before a look at the screen finds none.
    s.wait_for(lambda: all(w.id != box.id for w in s.windows(p.pid)), 10, what="the answered question to go")


class AlbumEditorExtract(unittest.TestCase):
    def test_the_users_file_keeps_its_bytes_unless_the_answer_is_yes(self):
        for key, expected in TABLE:
            with self.subTest(answer=key), mqsys.Session() as s:
                out = os.path.join(s.root, "out")
                os.makedirs(out)
                with open(os.path.join(out, "holiday.jpg"), "wb") as f:
                    f.write(MINE)
                write_library(os.path.join(s.root, "trip.qlx"), [("c:\\pics\\holiday.jpg", NEW)])
                p = s.start("AlbumEditor", "../trip.qlx", cwd=out)
                s.key("Return", win=s.wait_window("Image Library Editor", pid=p.pid, timeout=30))  # no file list
                win = extract_here(s, p)
                answer(s, p, key)
                s.close_window(win)
                self.assertEqual(p.wait_exit(10), 0)
                self.assertEqual(files_of(out), expected)


class PlayerActions(unittest.TestCase):
    """A hot region over the whole picture runs the action on a press; the
    folder browser opens, the chosen folder holds the user's holiday.jpg."""

    def run_action(self, s, action, key):
        options = {
            "Header": {"Number": 1},
            "O": {"Caption": "Actions", "CaptionsVisible": 0, "ShowSpeed": 240, "AutoPlay": 0},
            "F": {"0": "red.png"},
            "Ignore": {"0": "no"},
            "red.png": {"Total": 1, "Region0": '"0","0","299","199","%s"' % action},
        }
        files = {
            "red.png": mqsys.picture(RED, "PNG"),
            "holiday.jpg": lambda path: open(path, "wb").write(NEW),
            "trip.qlx": lambda path: mqsys.pack_archive(path, {"c:\\pics\\holiday.jpg": NEW}),
        }
        chosen = os.path.join(s.root, "chosen")
        os.makedirs(chosen)
        with open(os.path.join(chosen, "holiday.jpg"), "wb") as f:
            f.write(MINE)
        p = s.start(mqsys.cd_front_end(s.root, options, files))
        win = s.wait_window("Actions", pid=p.pid, timeout=30)
        x, y, w, h = mqsys.client_rect(s, win)
        img = s.wait_screen(lambda im: any(im.getpixel((x + dx, y + dy))[:3] == RED
                                           for dy in range(0, min(h, 400), 5) for dx in range(0, min(w, 400), 5)),
                            20, "the red slide")
        spots = [(x + dx, y + dy) for dy in range(0, min(h, 400), 2) for dx in range(0, min(w, 400), 2)
                 if img.getpixel((x + dx, y + dy))[:3] == RED]
        ox, oy = min(a for a, _ in spots), min(b for _, b in spots)
        s.move_mouse(ox + 30, oy + 30)
        s.click()
        browser = s.wait_window(lambda t: t not in ("Actions", ""), pid=p.pid, timeout=20)
        s.type_text(chosen, win=browser)
        s.key("Return", win=browser)
        s.wait_window(browser.title, pid=p.pid, gone=True, timeout=10)
        answer(s, p, key)
        s.close_window(win)
        self.assertEqual(p.wait_exit(10), 0, p.output())
        return files_of(chosen)

    def test_xtract_il_and_save_file_keep_the_users_file_unless_the_answer_is_yes(self):
        for action in ("XTRACT_IL(trip.qlx)", "SAVE_FILE(holiday.jpg)"):
            for key, expected in TABLE:
                with self.subTest(action=action, answer=key), mqsys.Session() as s:
                    self.assertEqual(self.run_action(s, action, key), expected)


class ThumbnailExport(unittest.TestCase):
    def test_two_pictures_of_one_stem_and_the_users_file_stay_apart(self):
        """cam50mp.jpg and cam50mp.png both give tn_cam50mp.jpg; the folder
        holds the user's tn_cam50mp.jpg."""
        table = (
            ("alt+n", {"tn_cam50mp.jpg": "mine", "tn_cam50mp (2).jpg": (255, 0, 0), "tn_cam50mp (3).jpg": (0, 160, 0)}),
            ("Escape", {"tn_cam50mp.jpg": "mine"}),
            ("alt+y", {"tn_cam50mp.jpg": (255, 0, 0), "tn_cam50mp (2).jpg": (0, 160, 0)}),
        )
        for key, expected in table:
            with self.subTest(answer=key), mqsys.Session() as s:
                no_start_tips(s)
                proj = os.path.join(s.root, "shows")
                thumbs = os.path.join(s.root, "thumbs")
                os.makedirs(proj)
                os.makedirs(thumbs)
                with open(os.path.join(thumbs, "tn_cam50mp.jpg"), "wb") as f:
                    f.write(MINE)
                project = os.path.join(proj, "cam.mqp")
                write_container(project, [
                    ("project.ini", b"[Header]\nNumber=2\n\n[F]\n0=cam50mp.jpg\n1=cam50mp.png\n"),
                    ("cam50mp.jpg", jpeg((255, 0, 0))), ("cam50mp.png", png((0, 160, 0)))])
                p = s.start("Movra_Quindle", project)
                w = s.wait_window("cam.mqp - Movra Quindle", pid=p.pid)
                s.key("F5", win=w)
                form = s.wait_window("Thumbnail Export", pid=p.pid, timeout=10)
                s.type_text(thumbs, win=form)  # the folder field has the focus
                s.key("alt+c", win=form)
                answer(s, p, key)
                want = set(expected)
                s.wait_for(lambda: set(os.listdir(thumbs)) == want, 20, what="the thumbnails")
                s.key("Escape", win=form)
                s.wait_window("Thumbnail Export", pid=p.pid, gone=True, timeout=10)
                s.close_window(w)
                self.assertEqual(p.wait_exit(10), 0)
                for name, what in expected.items():
                    path = os.path.join(thumbs, name)
                    if what == "mine":
                        with open(path, "rb") as f:
                            self.assertEqual(f.read(), MINE, name)
                    else:
                        with Image.open(path) as im:
                            self.assertTrue(mqsys.near(im.convert("RGB").getpixel((im.width // 2, im.height // 2)),
                                                       what, 40), name)


class References(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.refs = []

    def handle_starttag(self, tag, attrs):
        for k, v in attrs:
            if k in ("href", "src") and v and ":" not in v and not v.startswith("#"):
                self.refs.append(urllib.parse.unquote(v))


class WebExport(unittest.TestCase):
    def test_the_users_file_of_the_stylesheets_name_keeps_its_bytes_unless_the_answer_is_yes(self):
        """The image folder holds the user's site.css, the name of the
        stylesheet the export copies there. No: the user's file stays and the
        page links the copy under a numbered name; Yes: it is replaced."""
        sheet = b"body { color: navy }"
        for key, linked in (("alt+n", "images/site (2).css"), ("alt+y", "images/site.css")):
            with self.subTest(answer=key), mqsys.Session() as s:
                proj = os.path.join(s.root, "shows")
                web = os.path.join(proj, "web")
                os.makedirs(os.path.join(web, "images"))
                os.makedirs(os.path.join(proj, "style"))
                with open(os.path.join(proj, "style", "site.css"), "wb") as f:
                    f.write(sheet)
                with open(os.path.join(web, "images", "site.css"), "wb") as f:
                    f.write(MINE)
                ini = "[Header]\nNumber=1\n\n[F]\n0=a.jpg\n\n[O]\nCaption=Trip\n"
                settings = ("[H]\nOutputDir=web\nOutputFilename=index.html\nImageSub=images\n"
                            "ThumbSub=thumbs\nType=0\nThumbPrefix=tb_\nCSS=style/site.css\n")
                write_container(os.path.join(proj, "show.mqp"),
                                [("project.ini", ini.encode()), ("HTMLExport.ini", settings.encode()),
                                 ("a.jpg", jpeg((200, 30, 30)))])
                p = s.start("Movra_Quindle", "show.mqp", cwd=proj)
                w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid, timeout=20)
                s.key("ctrl+F5", win=w)
                wz = s.wait_window("Export To HTML", pid=p.pid, timeout=10)
                s.activate(wz)
                s.run_x("xdotool", "key", "--delay", "80", *["alt+greater"] * 6, "alt+g", "space")
                page = os.path.join(web, "index.html")
                answer(s, p, key)
                s.wait_for(lambda: os.path.isfile(page), 20, what="the page")
                s.key("Escape", win=wz)
                s.wait_window("Export To HTML", pid=p.pid, gone=True, timeout=10)
                s.close_window(w)
                box = s.wait_window(lambda t: t != "show.mqp - Movra Quindle", pid=p.pid, timeout=10)
                s.key("n", win=box)
                self.assertEqual(p.wait_exit(10), 0)
                parser = References()
                with open(page, encoding="utf-8") as f:
                    parser.feed(f.read())
                self.assertIn(linked, parser.refs)
                with open(os.path.join(web, linked), "rb") as f:
                    self.assertEqual(f.read(), sheet)
                with open(os.path.join(web, "images", "site.css"), "rb") as f:
                    self.assertEqual(f.read(), sheet if key == "alt+y" else MINE)

    def test_the_users_picture_and_thumbnail_keep_their_bytes_unless_the_answer_is_yes(self):
        """The output folder holds the user's images/a.jpg, thumbs/tb_b.jpg,
        b.html and notes.txt. No: the slides are exported under numbered
        names and the page names only the export's files; Cancel: nothing is
        written; Yes: both are replaced."""
        new_a, new_b = jpeg((200, 30, 30)), jpeg((30, 200, 30))
        for key in ("alt+n", "Escape", "alt+y"):
            with self.subTest(answer=key), mqsys.Session() as s:
                proj = os.path.join(s.root, "shows")
                web = os.path.join(proj, "web")
                for sub in ("images", "thumbs"):
                    os.makedirs(os.path.join(web, sub))
                own = {"images/a.jpg": MINE, "thumbs/tb_b.jpg": MINE, "b.html": b"<p>my page</p>",
                       "notes.txt": b"my notes"}
                for name, data in own.items():
                    with open(os.path.join(web, name), "wb") as f:
                        f.write(data)
                ini = "[Header]\nNumber=2\n\n[F]\n0=a.jpg\n1=b.jpg\n\n[O]\nCaption=Trip\n"
                settings = ("[H]\nOutputDir=web\nOutputFilename=index.html\nImageSub=images\n"
                            "ThumbSub=thumbs\nType=0\nThumbPrefix=tb_\n")
                write_container(os.path.join(proj, "show.mqp"),
                                [("project.ini", ini.encode()), ("HTMLExport.ini", settings.encode()),
                                 ("a.jpg", new_a), ("b.jpg", new_b)])
                p = s.start("Movra_Quindle", "show.mqp", cwd=proj)
                w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid, timeout=20)
                s.key("ctrl+F5", win=w)
                wz = s.wait_window("Export To HTML", pid=p.pid, timeout=10)
                s.activate(wz)
                s.run_x("xdotool", "key", "--delay", "80", *["alt+greater"] * 6, "alt+g", "space")
                page = os.path.join(web, "index.html")
                answer(s, p, key)
                if key != "Escape":
                    answer(s, p, key)  # the thumbnail
                    s.wait_for(lambda: os.path.isfile(page), 20, what="the page")
                s.key("Escape", win=wz)
                s.wait_window("Export To HTML", pid=p.pid, gone=True, timeout=10)
                s.close_window(w)
                box = s.wait_window(lambda t: t != "show.mqp - Movra Quindle", pid=p.pid, timeout=10)
                s.key("n", win=box)
                self.assertEqual(p.wait_exit(10), 0)

                def read(name):
                    with open(os.path.join(web, name), "rb") as f:
                        return f.read()
                self.assertEqual(read("b.html"), own["b.html"])
                self.assertEqual(read("notes.txt"), own["notes.txt"])
                if key == "Escape":
                    self.assertFalse(os.path.exists(page))
                    self.assertEqual(os.listdir(os.path.join(web, "images")), ["a.jpg"])
                    self.assertEqual(os.listdir(os.path.join(web, "thumbs")), ["tb_b.jpg"])
                    self.assertEqual(read("images/a.jpg"), MINE)
                    self.assertEqual(read("thumbs/tb_b.jpg"), MINE)
                    continue
                parser = References()
                with open(page, encoding="utf-8") as f:
                    parser.feed(f.read())
                for ref in parser.refs:
                    self.assertTrue(os.path.isfile(os.path.join(web, ref)), ref)
                if key == "alt+y":
                    self.assertEqual(read("images/a.jpg"), new_a)
                    self.assertNotEqual(read("thumbs/tb_b.jpg"), MINE)
                    self.assertEqual(sorted(parser.refs), ["images/a.jpg", "images/b.jpg", "thumbs/tb_a.jpg",
                                                           "thumbs/tb_b.jpg"])
                else:
                    self.assertEqual(read("images/a.jpg"), MINE)
                    self.assertEqual(read("thumbs/tb_b.jpg"), MINE)
                    self.assertEqual(read("images/a (2).jpg"), new_a)
                    self.assertEqual(read("images/b (2).jpg"), new_b)
                    self.assertEqual(sorted(parser.refs), ["images/a (2).jpg", "images/b (2).jpg",
                                                           "thumbs/tb_a (2).jpg", "thumbs/tb_b (2).jpg"])

    def test_generate_thumbs_only_keeps_the_users_thumbnail_unless_the_answer_is_yes(self):
        """The thumbnail folder holds the user's tb_a.jpg and notes.txt;
        "Generate Thumbs Only" asks through the thumbnail form. No: the
        new thumbnail lies beside it as "tb_a (2).jpg"; Cancel: nothing is
        written; Yes: it is replaced."""
        table = (("alt+n", {"tb_a.jpg": MINE, "tb_a (2).jpg": (200, 30, 30), "tb_b.jpg": (30, 200, 30)}),
                 ("Escape", {"tb_a.jpg": MINE}),
                 ("alt+y", {"tb_a.jpg": (200, 30, 30), "tb_b.jpg": (30, 200, 30)}))
        for key, expected in table:
            with self.subTest(answer=key), mqsys.Session() as s:
                proj = os.path.join(s.root, "shows")
                thumbs = os.path.join(proj, "web", "thumbs")
                os.makedirs(thumbs)
                with open(os.path.join(thumbs, "tb_a.jpg"), "wb") as f:
                    f.write(MINE)
                with open(os.path.join(thumbs, "notes.txt"), "wb") as f:
                    f.write(b"my notes")
                ini = "[Header]\nNumber=2\n\n[F]\n0=a.jpg\n1=b.jpg\n\n[O]\nCaption=Trip\n"
                settings = ("[H]\nOutputDir=web\nOutputFilename=index.html\nImageSub=images\n"
                            "ThumbSub=thumbs\nType=0\nThumbPrefix=tb_\n")
                write_container(os.path.join(proj, "show.mqp"),
                                [("project.ini", ini.encode()), ("HTMLExport.ini", settings.encode()),
                                 ("a.jpg", jpeg((200, 30, 30))), ("b.jpg", jpeg((30, 200, 30)))])
                p = s.start("Movra_Quindle", "show.mqp", cwd=proj)
                w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid, timeout=20)
                s.key("ctrl+F5", win=w)
                wz = s.wait_window("Export To HTML", pid=p.pid, timeout=10)
                s.activate(wz)
                # "&Generate" and "&Generate Thumbs Only" share their key: the second press takes the second.
                s.run_x("xdotool", "key", "--delay", "80", *["alt+greater"] * 6, "alt+g", "alt+g", "space")
                answer(s, p, key)
                s.wait_window("Thumbnail Export", pid=p.pid, gone=True, timeout=30)
                p.kill()
                got = files_of(thumbs)
                self.assertEqual(got.pop("notes.txt"), b"my notes")
                self.assertEqual(sorted(got), sorted(expected))
                self.assertFalse(os.path.exists(os.path.join(proj, "web", "index.html")))
                for name, what in expected.items():
                    if what is MINE:
                        self.assertEqual(got[name], MINE, name)
                        continue
                    with Image.open(os.path.join(thumbs, name)) as im:
                        self.assertTrue(mqsys.near(im.convert("RGB").getpixel((im.width // 2, im.height // 2)),
                                                   what, 40), name)


def tree_of(folder):
    """Every entry below folder: files with their bytes, folders as None."""
    found = {}
    for base, dirs, files in os.walk(folder):
        for d in dirs:
            found[os.path.relpath(os.path.join(base, d), folder) + "/"] = None
        for n in files:
            with open(os.path.join(base, n), "rb") as f:
                found[os.path.relpath(os.path.join(base, n), folder)] = f.read()
    return found


def options_of(data):
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str
    ini.read_string(data.decode("utf-8"))
    return ini


class Compile(unittest.TestCase):
    """trip.mqp (slides a.jpg and b.jpg) compiled from the Project menu's keys."""
    A, B = jpeg((200, 30, 30)), jpeg((30, 200, 30))
    PROGRAM = b"#!/bin/sh\necho the user's own program\n"

    def start(self, s):
        no_start_tips(s)
        shows, cd = os.path.join(s.root, "shows"), os.path.join(s.root, "cd")
        os.makedirs(shows, exist_ok=True)
        ini = ("[Header]\nNumber=2\n\n[F]\n0=a.jpg\n1=b.jpg\n\n[O]\nVantelOutDir=%s\nVantelName=Start\n"
               "Caption=Trip\n" % cd)
        write_container(os.path.join(shows, "trip.mqp"),
                        [("project.ini", ini.encode()), ("a.jpg", self.A), ("b.jpg", self.B)])
        p = s.start("Movra_Quindle", "trip.mqp", cwd=shows)
        w = s.wait_window("trip.mqp - Movra Quindle", pid=p.pid, timeout=20)
        return p, w, shows, cd

    def compile(self, s, w, keys):
        s.activate(w)
        s.key(keys, win=w)

    def finished(self, s, folder, what):
        s.wait_for(lambda: not [n for n in os.listdir(folder) if n.startswith(".") or n.endswith(".tmp")],
                   60, what=what)

    def front_end_compiled_once(self, s):
        p, w, shows, cd = self.start(s)
        img = os.path.join(cd, "img")
        self.compile(s, w, "shift+ctrl+F9")
        s.wait_for(lambda: os.path.isfile(os.path.join(img, "Options.ini")), 60, what="the front end")
        self.finished(s, cd, "the front end")
        return p, w, shows, cd, img

    def no_question(self, s, p):
        self.assertEqual([w for w in s.windows(p.pid) if w.title == "Confirm"], [])

    def end(self, s, p):
        progress = s.wait_window("Compiler Progress", pid=p.pid, timeout=10)
        s.close_window(progress)
        s.wait_window("Compiler Progress", pid=p.pid, gone=True, timeout=20)
        p.kill()

    def test_cd_front_end_over_the_users_files(self):
        """The folder holds the user's Start.exe, AUTORUN.INF, img/a.jpg and
        img/notes.txt. The three questions come in that order."""
        vantel = open(mqsys.program("vantel.bin"), "rb").read()
        own = {"Start.exe": self.PROGRAM, "AUTORUN.INF": b"[AUTORUN]\r\nOPEN=mine.exe\r\n",
               "img/a.jpg": MINE, "img/notes.txt": b"my notes"}
        for key in ("alt+n", "Escape", "alt+y"):
            with self.subTest(answer=key), mqsys.Session() as s:
                p, w, shows, cd = self.start(s)
                for name, data in own.items():
                    os.makedirs(os.path.dirname(os.path.join(cd, name)), exist_ok=True)
                    with open(os.path.join(cd, name), "wb") as f:
                        f.write(data)
                before = tree_of(cd)
                self.compile(s, w, "shift+ctrl+F9")
                answer(s, p, key)
                if key == "Escape":
                    self.end(s, p)
                    self.assertEqual(tree_of(cd), before)
                    continue
                answer(s, p, key)
                answer(s, p, key)
                s.wait_for(lambda: os.path.isfile(os.path.join(cd, "img", "Options.ini")), 60, what="the front end")
                self.finished(s, cd, "the front end")
                self.end(s, p)
                got = tree_of(cd)
                options = options_of(got["img/Options.ini"])
                self.assertEqual(got["img/notes.txt"], b"my notes")
                self.assertEqual(got["img/b.jpg"], self.B)
                if key == "alt+y":
                    self.assertEqual(got["Start.exe"], vantel)
                    self.assertTrue(got["AUTORUN.INF"].startswith(b"[AUTORUN]\r\nOPEN=" +
                                                                  os.path.join(cd, "Start.exe").encode()))
                    self.assertEqual(got["img/a.jpg"], self.A)
                    self.assertEqual(options["F"]["0"], "a.jpg")
                    self.assertNotIn("img/a (2).jpg", got)
                else:
                    for name, data in own.items():
                        self.assertEqual(got[name], data, name)
                    self.assertEqual(got["Start (2).exe"], vantel)
                    self.assertTrue(os.access(os.path.join(cd, "Start (2).exe"), os.X_OK))
                    self.assertEqual(got["img/a (2).jpg"], self.A)
                    self.assertEqual(options["F"]["0"], "a (2).jpg")

    def test_standalone_and_screen_saver_over_the_users_program(self):
        for keys, out, stub in (("ctrl+F9", "trip.exe", "stub.bin"), ("shift+ctrl+alt+F9", "trip.scr", "dozeshow.bin")):
            numbered = out.replace("trip.", "trip (2).")
            for key in ("alt+n", "Escape", "alt+y"):
                with self.subTest(output=out, answer=key), mqsys.Session() as s:
                    p, w, shows, cd = self.start(s)
                    with open(os.path.join(shows, out), "wb") as f:
                        f.write(self.PROGRAM)
                    before = tree_of(shows)
                    self.compile(s, w, keys)
                    answer(s, p, key)
                    if key == "Escape":
                        self.end(s, p)
                        self.assertEqual(tree_of(shows), before)
                        continue
                    written = os.path.join(shows, numbered if key == "alt+n" else out)
                    s.wait_for(lambda: os.path.isfile(written) and os.path.getsize(written) > len(self.PROGRAM),
                               60, what=written)
                    self.finished(s, shows, written)
                    self.end(s, p)
                    entries = mqsys.show_entries(written, mqsys.program(stub))
                    self.assertEqual(entries["a.jpg"], self.A)
                    with open(os.path.join(shows, out), "rb") as f:
                        self.assertEqual(f.read() == self.PROGRAM, key == "alt+n")

    def test_a_compile_over_its_own_earlier_output_asks_nothing(self):
        """Compiled once, the slide a.jpg of the front end stands as an older
        compile left it and the user put notes.txt and B.JPG (the name of
        the front end's b.jpg in other capitals) beside it; compiled again,
        no question comes, the front end's files are the new ones and the
        user's files stay. The standalone show and the screen saver, compiled
        twice, are replaced without a question."""
        with mqsys.Session() as s:
            p, w, shows, cd, img = self.front_end_compiled_once(s)
            with open(os.path.join(img, "notes.txt"), "wb") as f:
                f.write(b"my notes")
            with open(os.path.join(img, "B.JPG"), "wb") as f:  # the front end's b.jpg in other capitals
                f.write(MINE)
            program = os.path.join(cd, "Start.exe")
            older = {n: os.stat(n).st_ino for n in (program, os.path.join(img, "a.jpg"))}
            self.compile(s, w, "shift+ctrl+F9")
            s.wait_for(lambda: all(os.path.exists(n) and os.stat(n).st_ino != i for n, i in older.items()), 60,
                       what="the new front end")
            self.finished(s, cd, "the front end")
            self.no_question(s, p)
            got = tree_of(cd)
            self.assertEqual(got["img/notes.txt"], b"my notes")
            self.assertEqual(got["img/B.JPG"], MINE)
            self.assertEqual(got["img/b.jpg"], self.B)
            self.assertEqual(got["Start.exe"], open(mqsys.program("vantel.bin"), "rb").read())
            self.assertEqual(sorted(got), ["AUTORUN.INF", "Start.exe", "img/", "img/B.JPG", "img/Options.ini",
                                           "img/a.jpg", "img/b.jpg", "img/notes.txt"])
            for keys, out in (("ctrl+F9", "trip.exe"), ("shift+ctrl+alt+F9", "trip.scr")):
                path = os.path.join(shows, out)
                for _ in range(2):
                    was = os.stat(path).st_ino if os.path.exists(path) else None
                    self.compile(s, w, keys)
                    s.wait_for(lambda: os.path.exists(path) and os.stat(path).st_ino != was, 60, what=path)
                    self.finished(s, shows, path)
                    self.no_question(s, p)
            self.assertEqual(sorted(os.listdir(shows)), ["trip.exe", "trip.mqp", "trip.scr"])
            self.end(s, p)

    def test_the_users_files_put_over_the_older_front_ends_are_asked_about(self):
        """Compiled once; the user then copies a photo of theirs over the
        front end's img/a.jpg and a program of theirs over Start.exe. The
        names are the older front end's, the bytes are the user's: compiled
        again, both are asked about, and No keeps them; the front end's
        files are written beside them and its options and autorun file name
        those."""
        with mqsys.Session() as s:
            p, w, shows, cd, img = self.front_end_compiled_once(s)
            for name, data in (("img/a.jpg", MINE), ("Start.exe", self.PROGRAM)):
                with open(os.path.join(cd, name), "wb") as f:
                    f.write(data)
            self.compile(s, w, "shift+ctrl+F9")
            answer(s, p, "alt+n")
            answer(s, p, "alt+n")
            s.wait_for(lambda: os.path.isfile(os.path.join(img, "a (2).jpg")), 60, what="the new front end")
            self.finished(s, cd, "the front end")
            self.no_question(s, p)
            self.end(s, p)
            got = tree_of(cd)
            self.assertEqual(got["img/a.jpg"], MINE)
            self.assertEqual(got["Start.exe"], self.PROGRAM)
            self.assertEqual(got["img/a (2).jpg"], self.A)
            self.assertEqual(got["Start (2).exe"], open(mqsys.program("vantel.bin"), "rb").read())
            options = options_of(got["img/Options.ini"])
            self.assertEqual(options["F"]["0"], "a (2).jpg")
            self.assertEqual(options["O"]["VantelName"], "Start (2).exe")
            self.assertTrue(got["AUTORUN.INF"].startswith(b"[AUTORUN]\r\nOPEN=" +
                                                          os.path.join(cd, "Start (2).exe").encode()))


if __name__ == "__main__":
    mqsys.main()
