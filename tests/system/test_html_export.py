#!/usr/bin/python3
"""The web export as an author uses it: the project keeps the wizard's
settings (a relative output folder), a CD front end compiled first makes its
own folder the current one, a row names its file in another case than the
project holds it, and the wizard is driven from the keyboard. The pages land
beside the project, every picture and thumbnail they name is there, and
Escape closes the wizard. Slides of one stem (a.jpg, a.png) or of one name
in other capitals keep their own pages and pictures. The Thumbnails page
shows every caption whole."""
import html.parser
import io
import json
import os
import unittest
import urllib.parse

from PIL import Image

import mqsys
from test_authoring_files import write_container


def jpeg(rgb, size=(160, 120)):
    b = io.BytesIO()
    Image.new("RGB", size, rgb).save(b, "JPEG")
    return b.getvalue()


def generate(s, p, wz, page, what):
    """The wizard to its last page and Generate, until page is written; the
    wizard is closed after."""
    for attempt in range(3):  # keys that reach a window still settling are lost
        # "&Generate" and "&Generate Thumbs Only" share their mnemonic:
        # Alt+G moves the focus to the first, Space presses it.
        s.key(*["alt+greater"] * 6, "alt+g", "space", win=wz, delay=80)
        try:
            s.wait_for(lambda: os.path.isfile(page), 6, what=what)
            break
        except TimeoutError:
            if attempt == 2:
                raise
    s.key("Escape", win=wz)
    s.wait_window("Export To HTML", pid=p.pid, gone=True, timeout=10)


class References(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.refs = []

    def handle_starttag(self, tag, attrs):
        for k, v in attrs:
            if k in ("href", "src") and v and ":" not in v and not v.startswith("#"):
                self.refs.append(urllib.parse.unquote(v))


class HtmlExport(unittest.TestCase):
    def test_relative_output_folder_after_a_cd_compile_and_a_row_in_another_case(self):
        with mqsys.Session() as s:
            proj = os.path.join(s.root, "my shows")
            cd = os.path.join(s.root, "cd")
            os.makedirs(proj)
            os.makedirs(cd)
            ini = ("[Header]\nNumber=2\n\n[F]\n0=beach day.jpg\n1=Café été.jpg\n\n[C]\n0=Beach\n1=Café\n\n"
                   "[O]\nCaption=Trip\nVantelOutDir=%s\n" % cd)
            settings = ("[H]\nOutputDir=web site\nOutputFilename=index.html\nImageSub=images\n"
                        "ThumbSub=thumbs\nType=0\nThumbPrefix=tn_\n")
            write_container(os.path.join(proj, "show.mqp"),
                            [("project.ini", ini.encode()), ("HTMLExport.ini", settings.encode()),
                             ("Beach Day.JPG", jpeg((200, 40, 40))), ("Café été.jpg", jpeg((40, 200, 40)))])
            p = s.start("Movra_Quindle", "show.mqp", cwd=proj)
            w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid, timeout=20)
            # A CD front end first: its folder becomes the current one.
            s.key("shift+ctrl+F9", win=w)
            prompt = s.wait_window("Movra Quindle", pid=p.pid, timeout=10)
            s.type_text("front", win=prompt)
            s.key("Return", win=prompt)
            progress = s.wait_window("Compiler Progress", pid=p.pid, timeout=20)
            s.wait_for(lambda: os.path.isfile(os.path.join(cd, "AUTORUN.INF")), 20, what="the CD front end")
            s.close_window(progress)
            s.wait_window("Compiler Progress", pid=p.pid, gone=True, timeout=10)
            # The wizard, as stored in the project; Next to its last page, Generate.
            s.key("ctrl+F5", win=w)
            wz = s.wait_window("Export To HTML", pid=p.pid, timeout=10)
            out = os.path.join(proj, "web site")
            page = os.path.join(out, "index.html")
            generate(s, p, wz, page, "the page beside the project")
            self.assertFalse(os.path.exists(os.path.join(cd, "web site")))
            parser = References()
            with open(page, encoding="utf-8") as f:
                parser.feed(f.read())
            self.assertEqual(len(parser.refs), 4, parser.refs)
            for ref in parser.refs:
                self.assertTrue(os.path.isfile(os.path.join(out, ref)), ref)
            with Image.open(os.path.join(out, "thumbs", "tn_Beach Day.jpg")) as t:
                self.assertEqual(t.format, "JPEG")
            # Closing asks about the project the wizard marked modified.
            s.close_window(w)
            box = s.wait_window(lambda t: t != "show.mqp - Movra Quindle", pid=p.pid, timeout=10)
            s.key("n", win=box)
            self.assertEqual(p.wait_exit(10), 0)

    def test_slides_of_one_stem_or_in_other_capitals_keep_their_own_pages_and_pictures(self):
        """a.jpg, a.png and A.jpg would share the page a.html and one picture
        on a server that ignores capitals: each keeps its own page, and the
        page shows its own picture."""
        slides = [("a.jpg", (220, 30, 30)), ("a.png", (30, 200, 30)), ("A.jpg", (30, 30, 220)),
                  ("my pic.png", (230, 220, 40)), ("my pic.jpg", (200, 40, 200))]

        def picture(name, rgb):
            if name.endswith(".png"):
                b = io.BytesIO()
                Image.new("RGB", (160, 120), rgb).save(b, "PNG")
                return b.getvalue()
            return jpeg(rgb)

        with mqsys.Session() as s:
            proj = os.path.join(s.root, "shows")
            os.makedirs(proj)
            ini = "[Header]\nNumber=%d\n\n[F]\n%s\n" % (
                len(slides), "".join("%d=%s\n" % (i, n) for i, (n, _) in enumerate(slides)))
            settings = "[H]\nOutputDir=web site\nOutputFilename=index.html\nImageSub=full size\nType=1\n"
            write_container(os.path.join(proj, "show.mqp"),
                            [("project.ini", ini.encode()), ("HTMLExport.ini", settings.encode())] +
                            [(n, picture(n, rgb)) for n, rgb in slides])
            p = s.start("Movra_Quindle", "show.mqp", cwd=proj)
            # Written where names carry case: the open gives A.jpg a name of its own, and says so.
            box = s.wait_window("Movra Quindle", pid=p.pid, timeout=20)
            s.key("Return", win=box)
            w = s.wait_window("show.mqp - Movra Quindle", pid=p.pid, timeout=20)
            s.key("ctrl+F5", win=w)
            wz = s.wait_window("Export To HTML", pid=p.pid, timeout=10)
            out = os.path.join(proj, "web site")
            index = os.path.join(out, "index.html")
            generate(s, p, wz, index, "the index page")

            class Listed(html.parser.HTMLParser):
                def __init__(self):
                    super().__init__()
                    self.in_list, self.pages, self.images = False, [], []

                def handle_starttag(self, tag, attrs):
                    a = dict(attrs)
                    if tag == "ol":
                        self.in_list = True
                    elif tag == "a" and self.in_list:
                        self.pages.append(urllib.parse.unquote(a["href"]))
                    elif tag == "img":
                        self.images.append(urllib.parse.unquote(a["src"]))

            listed = Listed()
            with open(index, encoding="utf-8") as f:
                listed.feed(f.read())
            self.assertEqual(len(listed.pages), len(slides), listed.pages)
            self.assertEqual(len({n.lower() for n in listed.pages}), len(slides), listed.pages)
            for (name, rgb), page in zip(slides, listed.pages):
                with self.subTest(slide=name, page=page):
                    shown = Listed()
                    with open(os.path.join(out, page), encoding="utf-8") as f:
                        shown.feed(f.read())
                    self.assertEqual(len(shown.images), 1)
                    with Image.open(os.path.join(out, shown.images[0])) as im:
                        mean = [sum(c) / len(c) for c in zip(*im.convert("RGB").getdata())]
                    for got, want in zip(mean, rgb):
                        self.assertLess(abs(got - want), 24, (shown.images[0], mean, rgb))
            s.close_window(w)
            box = s.wait_window(lambda t: t != "show.mqp - Movra Quindle", pid=p.pid, timeout=10)
            s.key("n", win=box)
            self.assertEqual(p.wait_exit(10), 0)


STYLES = ["Add Drop Highlight", "Buttonise (Soft)", "Buttonise (Hard)", "Frame", "Trace", "Mandleframe", "Invert",
          "Oval Buttonise (Rimmed)", "Oval Buttonise (Round)", "Oval Buttonise (Double Round)", "Plain (No Effect)"]
INK = 150  # a text pixel differs from the button's background by more than this (sum of channels)


class ThumbnailsPage(unittest.TestCase):
    """The wizard's Thumbnails page in its fixed 525 x 329 window on the real
    display: every style caption (and every other caption of the page) reads
    whole. The wizard itself is shown by a small test program that reports
    where its buttons lie; the screenshot shows what they draw."""

    def test_every_caption_is_whole_inside_its_control(self):
        tool = os.path.join(os.path.dirname(mqsys.bin_dir()), "tests", "wizard_on_screen")
        with mqsys.Session() as s:
            p = s.start(tool, "3")
            w = s.wait_window("Export To HTML", pid=p.pid, timeout=20)
            line = mqsys.wait_for(lambda: p.output()[0].strip(), 20, what="the wizard's layout")
            layout = json.loads(line.splitlines()[0])
            self.assertEqual(layout["window"][2:], [525, 329])
            # The client's place on the root window (xdotool's geometry counts
            # the frame's offset twice under openbox).
            info = dict(l.strip().split(": ", 1) for l in s.run_x("xwininfo", "-id", str(w.id)).stdout.splitlines()
                        if ": " in l)
            x0, y0 = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
            ww, wh = int(info["Width"]), int(info["Height"])
            self.assertEqual((ww, wh), (525, 329))
            img = s.wait_still((x0, y0, x0 + ww, y0 + wh))
            buttons = layout["buttons"]
            self.assertEqual([b["text"] for b in buttons if b["text"] in STYLES], STYLES)
            for c in buttons + layout["others"]:
                with self.subTest(caption=c["text"]):
                    x, y, bw, bh = c["rect"]
                    self.assertTrue(c["visible"])
                    self.assertTrue(0 <= x and 0 <= y and x + bw <= ww and y + bh <= wh, c["rect"])
                    # What the control asks for, it has.
                    self.assertLessEqual(c["hint"][0], bw, c)
                    self.assertLessEqual(c["hint"][1], bh, c)
            for b in buttons:
                with self.subTest(caption=b["text"]):
                    x, y, bw, bh = b["rect"]
                    cx, cy, cw, ch = b["contents"]
                    box = (x0 + x, y0 + y, x0 + x + bw, y0 + y + bh)
                    background = s.region_colour(box, img)
                    cols = [i for i in range(x0 + cx, x0 + x + bw + 4)
                            if any(sum(abs(a - q) for a, q in zip(img.getpixel((i, j)), background)) > INK
                                   for j in range(y0 + cy, y0 + cy + ch))]
                    self.assertTrue(cols, "no caption drawn")
                    # The caption's ink ends inside the button, and spans the
                    # caption's whole width: a cut caption is shorter.
                    self.assertLess(cols[-1], box[2] - 1, (cols[0], cols[-1], box))
                    self.assertGreaterEqual(cols[-1] - cols[0] + 1, b["advance"] - 6,
                                            (cols[0], cols[-1], b["advance"]))


if __name__ == "__main__":
    mqsys.main()
