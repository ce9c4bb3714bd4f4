#!/usr/bin/python3
"""Every road that writes into a folder the user chose, as a user meets it:
the folder already holds the user's own file of the name the road would
write. The road asks (the one Confirm box of Yes / Yes to All / No / No to
All / Cancel); the user's file keeps its bytes unless the answer is Yes;
after No the new file lies beside it under a numbered name, after Cancel
nothing is written.

Roads: AlbumEditor's Extract; the players' XTRACT_IL and SAVE_FILE actions
(Vantel, a hot region pressed); the thumbnail export (two pictures of one
stem as well); the web export (a picture and a thumbnail of the user's)."""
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


if __name__ == "__main__":
    mqsys.main()
