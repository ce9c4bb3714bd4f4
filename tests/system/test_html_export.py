#!/usr/bin/python3
"""The web export as an author uses it: the project keeps the wizard's
settings (a relative output folder), a CD front end compiled first makes its
own folder the current one, a row names its file in another case than the
project holds it, and the wizard is driven from the keyboard. The pages land
beside the project, every picture and thumbnail they name is there, and
Escape closes the wizard."""
import html.parser
import io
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
            for attempt in range(3):  # keys that reach a window still settling are lost
                # "&Generate" and "&Generate Thumbs Only" share their mnemonic:
                # Alt+G moves the focus to the first, Space presses it.
                s.activate(wz)
                s.run_x("xdotool", "key", "--delay", "80", *["alt+greater"] * 6, "alt+g", "space")
                try:
                    s.wait_for(lambda: os.path.isfile(page), 6, what="the page beside the project")
                    break
                except TimeoutError:
                    if attempt == 2:
                        raise
            s.key("Escape", win=wz)
            s.wait_window("Export To HTML", pid=p.pid, gone=True, timeout=10)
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


if __name__ == "__main__":
    mqsys.main()
