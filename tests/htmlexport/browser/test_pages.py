#!/usr/bin/python3
"""Every page kind of the web export, opened in headless Chromium.

The pages come from our own export (the page maker drives the main window and
the export wizard); the test then visits them as a visitor would and checks
what shows: no console error, no script dialog (also after clicking every link
and thumbnail), every picture loaded, every link leading to a file that
exists, the charset declared, and for each kind its own behaviour. Slides
whose names collide (one stem with other extensions, one name in other
capitals) each show their own picture, judged by its colour.

    test_pages.py --maker PATH_TO_make_pages     (writes fresh pages)
    test_pages.py --pages FOLDER                 (pages made earlier)

Prints one line per failed check and a summary; exits 1 when any failed.
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

from PIL import Image, ImageStat
from selenium import webdriver
from selenium.common.exceptions import (NoAlertPresentException, NoSuchWindowException,
                                        UnexpectedAlertPresentException, WebDriverException)
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

KINDS = {0: "thumbnail gallery", 1: "linked gallery", 2: "conveyor belt", 3: "drop-in show",
         4: "fading thumbnails", 5: "popup gallery", 6: "random transition", "empty6": "random show, no slides",
         "backslash0": "thumbnail gallery, subfolders typed with a backslash",
         "backslash6": "random show, subfolders stored with a backslash",
         "names0": "thumbnail gallery, slides whose names collide",
         "names1": "linked gallery, slides whose names collide"}


class Suite:
    def __init__(self, root, driver):
        self.root = root
        self.d = driver
        self.failed = []  # (kind, check, detail)
        self.kind = ""
        self.clicked = set()  # addresses already followed for this kind
        self.slides = []
        with open(os.path.join(root, "slides.tsv"), encoding="utf-8") as f:
            for line in f:
                name, caption, w, h = line.rstrip("\n").split("\t")
                self.slides.append({"file": name, "caption": caption, "w": int(w), "h": int(h)})
        self.named = []  # slides whose names collide: file name and colour
        with open(os.path.join(root, "names.tsv"), encoding="utf-8") as f:
            for line in f:
                name, rgb = line.rstrip("\n").split("\t")
                self.named.append({"file": name, "rgb": [int(v) for v in rgb.split(",")]})

    # ------------------------------------------------------------ plumbing

    def fail(self, check, detail):
        self.failed.append((self.kind, check, detail))
        print(f"FAIL [{self.kind}] {check}: {detail}", flush=True)

    def dialogs(self):
        """Closes and reports any open script dialog."""
        seen = False
        for _ in range(5):
            try:
                a = self.d.switch_to.alert
                text = a.text
                a.dismiss()
                self.fail("no script dialog", f"a dialog opened: {text!r}")
                seen = True
            except NoAlertPresentException:
                break
            except NoSuchWindowException:
                break
        return seen

    def js(self, script, *args):
        for _ in range(3):
            try:
                return self.d.execute_script(script, *args)
            except UnexpectedAlertPresentException:
                self.dialogs()
        return None

    def console(self):
        try:
            entries = self.d.get_log("browser")
        except UnexpectedAlertPresentException:
            self.dialogs()
            entries = self.d.get_log("browser")
        for e in entries:
            if e.get("level") == "SEVERE":
                self.fail("no console error", e.get("message", ""))

    def wait(self, cond, timeout=5.0, step=0.05):
        end = time.time() + timeout
        while True:
            v = self.js(cond)
            if v or time.time() > end:
                return v
            time.sleep(step)

    def open(self, path):
        self.d.get(pathlib.Path(path).as_uri())
        self.dialogs()
        self.wait("return document.readyState=='complete' && "
                  "Array.from(document.images).every(i => i.complete)")
        self.dialogs()

    def thumb_name(self, i):
        return "tn_" + os.path.splitext(self.slides[i]["file"])[0] + ".jpg"

    def title(self, i):
        s = self.slides[i]
        return s["caption"] or s["file"]

    @staticmethod
    def file_of(url):
        """The local file a file: URL names, or None."""
        u = urllib.parse.urlsplit(url)
        if u.scheme != "file":
            return None
        return urllib.parse.unquote(u.path, encoding="utf-8", errors="strict")

    # ------------------------------------------------------------ checks every page gets

    def common(self, path, click=True):
        self.open(path)
        self.console()
        cs = self.js("return [document.characterSet, Array.from(document.querySelectorAll('meta')).some(m =>"
                     " /^utf-8$/i.test(m.getAttribute('charset')||'') ||"
                     " /charset=utf-8/i.test(m.getAttribute('content')||''))]")
        if not cs or cs[0] != "UTF-8" or not cs[1]:
            self.fail("charset declared", f"{os.path.basename(path)}: {cs}")
        for src, ok in self.js("return Array.from(document.images).map(i => [i.getAttribute('src'),"
                               " i.complete && i.naturalWidth > 0 && i.naturalHeight > 0])") or []:
            if not ok:
                self.fail("every img loaded", f"{os.path.basename(path)}: {src!r}")
        # The project's stylesheet sets the headings' font (a file page may not
        # read another file's rules, so its effect is what tells).
        font = self.js("var h=document.querySelector('h1,h2'); return h ? getComputedStyle(h).fontFamily : 'sans-serif'")
        if font != "sans-serif" or not self.js("return document.querySelectorAll('link[rel=stylesheet]').length"):
            self.fail("stylesheet loaded", f"{os.path.basename(path)}: headings in {font!r}")
        links = self.js("return Array.from(document.querySelectorAll('a[href]')).map(a =>"
                        " [a.getAttribute('href'), a.href])") or []
        for raw, url in links:
            if raw.startswith("#") or url.startswith("javascript:"):
                continue
            f = self.file_of(url)
            if f is None:
                continue  # a link to the web
            if not os.path.isfile(f):
                self.fail("every link resolves", f"{os.path.basename(path)}: {raw!r} -> {f}")
        if click:
            self.click_all(path, len(links))

    def click_all(self, path, count):
        """Clicks every link and thumbnail in turn: no dialog may open, and a
        link that leads away must reach a file that exists."""
        page_url = pathlib.Path(path).as_uri()
        for i in range(count):
            if self.d.current_url != page_url:
                self.open(path)
            main = self.d.current_window_handle
            before = set(self.d.window_handles)
            els = self.d.find_elements(By.CSS_SELECTOR, "a[href]")
            if i >= len(els):
                break
            el = els[i]
            href = self.js("return arguments[0].href", el) or ""
            if not href.startswith("javascript:") and "#" not in href:
                if href in self.clicked:
                    continue  # one visit per address tells all
                self.clicked.add(href)
            try:
                self.js("arguments[0].scrollIntoView({block:'center'})", el)
                ActionChains(self.d).move_to_element(el).click().perform()
            except UnexpectedAlertPresentException:
                pass
            except WebDriverException as e:
                self.fail("click every link", f"{os.path.basename(path)} link {i}: {e.msg}")
                continue
            time.sleep(0.15)
            self.dialogs()
            for h in set(self.d.window_handles) - before:
                try:
                    self.d.switch_to.window(h)
                    self.dialogs()
                    self.d.close()
                except (NoSuchWindowException, WebDriverException):
                    pass
                self.d.switch_to.window(main)
            self.dialogs()
            now = self.d.current_url
            if now != page_url and not now.startswith(page_url + "#"):
                f = self.file_of(now)
                if f is not None and not os.path.isfile(f):
                    self.fail("every link resolves", f"clicking link {i} led to missing {f}")
        self.console()

    def heading(self, tag):
        got = self.js(f"var i=document.querySelector('{tag} i'); return i ? i.textContent : null")
        if got != "holiday":
            self.fail("heading as typed", repr(self.js(f"var h=document.querySelector('{tag}');"
                                                       " return h ? h.innerHTML : null")))

    def captions(self):
        got = self.js("return Array.from(document.querySelectorAll('td > b')).map(b => b.textContent)")
        want = [s["caption"] for s in self.slides]
        if got != want:
            self.fail("captions as typed", f"{got!r}")

    # ------------------------------------------------------------ the kinds

    def kind_dir(self, k):
        return os.path.join(self.root, f"type{k}" if isinstance(k, int) else k)

    def thumbnail_gallery(self, k=0):
        p = os.path.join(self.kind_dir(k), "index.html")
        self.common(p)
        self.open(p)
        self.captions()
        self.heading("h1")

    def linked_gallery(self):
        d = self.kind_dir(1)
        index = os.path.join(d, "index.html")
        self.common(index)
        self.open(index)
        items = self.js("return Array.from(document.querySelectorAll('li')).map(l => l.textContent)")
        want = [self.title(i) for i in range(len(self.slides))]
        if items != want:
            self.fail("linked captions read back", f"index lists {items!r}")
        if self.js("return document.title") != "Site été":
            self.fail("linked captions read back", f"title {self.js('return document.title')!r}")
        h1 = self.js("return document.querySelector('h1').textContent")
        if h1 != "Book é":
            self.fail("linked captions read back", f"index heading {h1!r}")
        # The list's anchors are left open, so an item's own link is the
        # innermost (last) anchor in it.
        pages = [self.file_of(u or "") for u in
                 (self.js("return Array.from(document.querySelectorAll('li')).map(l =>"
                          " { var a=l.querySelectorAll('a'); return a.length ? a[a.length-1].href : null })") or [])]
        for i, page in enumerate(pages):
            if page is None or not os.path.isfile(page):
                continue  # reported by the link check
            self.common(page)
            self.open(page)
            h1 = self.js("return document.querySelector('h1').textContent")
            if h1 != self.title(i):
                self.fail("linked captions read back", f"page {i} heading {h1!r}")
            src = self.file_of(self.js("return document.images[0] ? document.images[0].src : ''") or "")
            if src is None or os.path.basename(src) != self.slides[i]["file"]:
                self.fail("linked captions read back", f"page {i} shows {src!r}")
            nxt = self.js("var a=Array.from(document.links).find(a => a.textContent=='Next'); return a ? a.href : null")
            if i + 1 < len(pages) and (nxt is None or self.file_of(nxt) != pages[i + 1]):
                self.fail("linked captions read back", f"page {i} Next leads to {nxt!r}")

    def conveyor(self):
        p = os.path.join(self.kind_dir(2), "index.html")
        self.common(p, click=False)
        self.open(p)
        self.heading("h2")
        imgs = self.d.find_elements(By.CSS_SELECTOR, "a img")
        if len(imgs) != len(self.slides):
            self.fail("strip moves", f"{len(imgs)} thumbnails in the strip")
            return
        pos = "return Array.from(document.querySelectorAll('a img')).map(i => i.getBoundingClientRect().left)"
        a = self.js(pos)
        time.sleep(0.5)
        b = self.js(pos)
        if a == b:
            self.fail("strip moves", f"left edges stay at {a}")
            return
        # Wait for a thumbnail that lies wholly inside the strip's window.
        vis = ("var r=[]; document.querySelectorAll('a img').forEach((im,k) => {"
               " var c=im.parentElement; while (c && c.tagName!='MARQUEE' && c!=document.body &&"
               " getComputedStyle(c).overflow=='visible') c=c.parentElement;"
               " var b=im.getBoundingClientRect(), cb=(c||document.body).getBoundingClientRect();"
               " if (b.left>=cb.left+10 && b.right<=cb.right-10 && b.width>0) r.push(k) }); return r")
        inside = self.wait(vis, timeout=8)
        if not inside:
            self.fail("strip stops under the pointer", "no thumbnail came into view")
            return
        target = imgs[inside[0]]
        ActionChains(self.d).move_to_element(target).perform()
        time.sleep(0.3)
        a = self.js(pos)
        time.sleep(0.5)
        b = self.js(pos)
        if a != b:
            self.fail("strip stops under the pointer", f"{a} -> {b}")
        ActionChains(self.d).move_to_element(self.d.find_element(By.TAG_NAME, "h2")).perform()
        time.sleep(0.5)
        c = self.js(pos)
        if c == b:
            self.fail("strip moves on when the pointer leaves", f"stays at {c}")
        # Once the whole strip has passed the left edge it starts again at the
        # right edge of its window.
        edge = ("var im=document.querySelector('a img'), c=im.parentElement;"
                " while (c && c.tagName!='MARQUEE' && c!=document.body && getComputedStyle(c).overflow=='visible')"
                " c=c.parentElement; return (c||document.body).getBoundingClientRect().right")
        right = self.js(edge)
        prev = self.js(pos)[0]
        end = time.time() + 25
        restarted = None
        while time.time() < end and restarted is None:
            time.sleep(0.1)
            now = self.js(pos)[0]
            if now > prev + 50:
                restarted = now
            prev = now
        if restarted is None or restarted < right - 40:
            self.fail("strip restarts at the far edge", f"first thumbnail back at {restarted}, window ends at {right}")
        self.click_all(p, len(imgs))

    def drop_in(self):
        p = os.path.join(self.kind_dir(3), "index.html")
        self.common(p)
        self.open(p)
        self.heading("h1")
        shown = []
        end = time.time() + 15  # three pauses of 3 s and the drops between
        want = [self.thumb_name(i) for i in range(3)]
        while time.time() < end and len(shown) < 3:
            src = self.js("var c=['canvas0','canvas1'].map(id => document.getElementById(id)).filter(x => x);"
                          " c.sort((x,y) => (+y.style.zIndex||0)-(+x.style.zIndex||0));"
                          " var im=c.length ? c[0].querySelector('img') : null;"
                          " return im && im.complete && im.naturalWidth>0 && c[0].offsetTop>=0 ? im.src : null")
            f = self.file_of(src) if src else None
            name = os.path.basename(f) if f else None
            if name and (not shown or shown[-1] != name):
                shown.append(name)
            time.sleep(0.1)
        if shown != want:
            self.fail("drop-in steps through its pictures", f"showed {shown!r}, wanted {want!r}")
        self.console()

    def fading(self):
        p = os.path.join(self.kind_dir(4), "index.html")
        self.common(p)
        self.open(p)
        self.captions()
        self.heading("h1")
        op = "return Array.from(document.querySelectorAll('img')).map(i => parseFloat(getComputedStyle(i).opacity))"
        start = self.js(op) or []
        if len(start) != len(self.slides) or any(abs(o - 0.5) > 0.01 for o in start):
            self.fail("fading starts at opacity 0.5", f"{start}")
        imgs = self.d.find_elements(By.TAG_NAME, "img")
        if len(imgs) < 2:
            return
        for round_ in range(2):  # a second hover starts from where the first left it
            ActionChains(self.d).move_to_element(imgs[1]).perform()
            # Ten steps of 25 ms; a busy machine may take longer.
            self.wait("return parseFloat(getComputedStyle(document.images[1]).opacity) >= 1", timeout=3)
            hot = self.js(op)
            if abs(hot[1] - 1.0) > 0.01:
                self.fail("fading reaches 1 on hover", f"round {round_}: {hot}")
            if any(abs(o - 0.5) > 0.01 for k, o in enumerate(hot) if k != 1):
                self.fail("fading starts at opacity 0.5", f"neighbours while hovering: {hot}")
            ActionChains(self.d).move_to_element(self.d.find_element(By.TAG_NAME, "h1")).perform()
            self.wait("return parseFloat(getComputedStyle(document.images[1]).opacity) <= 0.5", timeout=1)
            cold = self.js(op)
            if any(abs(o - 0.5) > 0.01 for o in cold):
                self.fail("fading back to 0.5 when the pointer leaves", f"round {round_}: {cold}")

    def popup(self):
        p = os.path.join(self.kind_dir(5), "index.html")
        self.common(p, click=False)
        self.open(p)
        self.captions()
        self.heading("h1")
        main = self.d.current_window_handle
        n = len(self.d.find_elements(By.CSS_SELECTOR, "a[href^='javascript:']"))
        if n != len(self.slides):
            self.fail("popup opens with the picture", f"{n} popup links")
        for i in range(n):
            link = self.d.find_elements(By.CSS_SELECTOR, "a[href^='javascript:']")[i]
            before = set(self.d.window_handles)
            self.js("arguments[0].scrollIntoView({block:'center'})", link)
            try:
                ActionChains(self.d).move_to_element(link).click().perform()
            except UnexpectedAlertPresentException:
                pass
            time.sleep(0.3)
            self.dialogs()
            new = set(self.d.window_handles) - before
            if not new:
                self.fail("popup opens with the picture", f"slide {i}: no window opened")
                continue
            self.d.switch_to.window(new.pop())
            self.dialogs()
            self.wait("return document.readyState=='complete' && Array.from(document.images).every(i => i.complete)")
            s = self.slides[i]
            # Headless Chromium counts part of a popup's frame in the height
            # it was asked for: the asked height lies between the inner and
            # the outer height, the width is exact.
            size = self.js("return [innerWidth, innerHeight, outerWidth, outerHeight]")
            if not size or size[0] != s["w"] or not size[1] <= s["h"] <= size[3]:
                self.fail("popup size", f"slide {i}: inner and outer {size}, wanted {[s['w'], s['h']]}")
            pic = self.js("var i=document.images[0]; return i ? [i.src, i.complete, i.naturalWidth, i.naturalHeight] : null")
            if not pic or not pic[1] or pic[2:] != [s["w"], s["h"]] or \
                    os.path.basename(self.file_of(pic[0]) or "") != s["file"]:
                self.fail("popup opens with the picture", f"slide {i}: {pic}")
            self.console()
            try:
                self.d.close()
            except WebDriverException:
                pass
            self.d.switch_to.window(main)
            self.dialogs()
        self.console()

    def random(self, k=6):
        p = os.path.join(self.kind_dir(k), "index.html")
        self.common(p)
        self.open(p)
        self.heading("h1")
        cur = ("var i=document.images['photoslider']; return i ? [i.src, i.complete && i.naturalWidth>0] : null")

        def shown():
            self.wait("var i=document.images['photoslider']; return !i || i.complete")
            v = self.js(cur)
            if not v:
                return None, False
            f = self.file_of(v[0])
            return (os.path.basename(f) if f else v[0]), v[1]

        def press(text):
            el = self.d.find_element(By.LINK_TEXT, text)
            ActionChains(self.d).move_to_element(el).click().perform()
            time.sleep(0.1)
            self.dialogs()

        seq = [shown()]
        press("Previous Slide")
        seq.append(shown())
        for _ in range(len(self.slides)):
            press("Next Slide")
            seq.append(shown())
        want = [self.thumb_name(0), self.thumb_name(0)] + \
               [self.thumb_name(i) for i in range(1, len(self.slides))] + [self.thumb_name(len(self.slides) - 1)]
        if [n for n, _ in seq] != want or not all(ok for _, ok in seq):
            self.fail("random show steps through its pictures", f"{seq}")
        # The picture leads to the full picture of the one shown.
        try:
            ActionChains(self.d).move_to_element(self.d.find_element(By.NAME, "photoslider")).click().perform()
            time.sleep(0.3)
            self.dialogs()
            f = self.file_of(self.d.current_url)
            if f is None or os.path.basename(f) != self.slides[-1]["file"] or not os.path.isfile(f):
                self.fail("random show steps through its pictures", f"the picture leads to {self.d.current_url}")
        except WebDriverException as e:
            self.fail("random show steps through its pictures", f"no picture to click: {e.msg}")
        self.console()

    def random_empty(self):
        p = os.path.join(self.kind_dir("empty6"), "index.html")
        self.common(p)

    def backslash(self, k, check, images, thumbs):
        """Subfolders given as "pics\\..." are the folders "pics/...": the pages
        find every picture, thumbnail and the stylesheet there."""
        d = self.kind_dir(k)
        for root, dirs, files in os.walk(d):
            for n in dirs + files:
                if "\\" in n:
                    self.fail("one folder per subfolder", f"{os.path.join(root, n)} holds a backslash")
        for sub, names in ((images, [s["file"] for s in self.slides]),
                           (thumbs, [self.thumb_name(i) for i in range(len(self.slides))])):
            for n in names:
                if not os.path.isfile(os.path.join(d, sub, n)):
                    self.fail("one folder per subfolder", f"{sub}/{n} is missing")
        with open(os.path.join(d, "index.html"), encoding="utf-8") as f:
            page = f.read()
        if "%5C" in page.upper() or "\\u005c" in page.lower():
            self.fail("references with /", "the page holds an encoded backslash")
        check(k)
        self.open(os.path.join(d, "index.html"))
        # Every thumbnail of the page loads (the random show holds them in its
        # script arrays, and shows one at a time).
        got = self.js("var a = window.photos || Array.from(document.images).map(i => i.getAttribute('src'));"
                      " return Promise.all(a.map(u => new Promise(r => { var i = new Image();"
                      " i.onload = () => r(i.naturalWidth > 0); i.onerror = () => r(false); i.src = u; })))")
        if not got or len(got) != len(self.slides) or not all(got):
            self.fail("every thumbnail loads", f"{got}")

    def colour_of(self, what, url, want):
        """The picture file the browser loaded shows the colour wanted."""
        f = self.file_of(url or "")
        if f is None or not os.path.isfile(f):
            self.fail(what, f"{url!r} names no file")
            return
        with Image.open(f) as im:
            got = [round(v) for v in ImageStat.Stat(im.convert("RGB")).mean]
        if any(abs(g - w) > 24 for g, w in zip(got, want)):
            self.fail(what, f"{os.path.basename(f)} shows {got}, wanted {want}")

    def loaded(self, what, selector):
        """[src, loaded] of the pictures of the page, as the browser resolved them."""
        got = self.js(f"return Array.from(document.querySelectorAll('{selector}')).map(i =>"
                      " [i.src, i.complete && i.naturalWidth > 0])") or []
        for src, ok in got:
            if not ok:
                self.fail(what, f"{src!r} did not load")
        return [src for src, _ in got]

    def named_thumbnails(self):
        """Each cell links to its slide's picture and shows its own thumbnail."""
        p = os.path.join(self.kind_dir("names0"), "index.html")
        self.common(p)
        self.open(p)
        links = self.js("return Array.from(document.querySelectorAll('td a')).map(a => a.href)") or []
        thumbs = self.loaded("each cell shows its own thumbnail", "td img")
        if len(links) != len(self.named) or len(thumbs) != len(self.named):
            self.fail("one cell per slide", f"{len(links)} links, {len(thumbs)} thumbnails")
            return
        for s, link, thumb in zip(self.named, links, thumbs):
            self.colour_of("each cell links to its own picture", link, s["rgb"])
            self.colour_of("each cell shows its own thumbnail", thumb, s["rgb"])
        if len({l.lower() for l in links}) != len(links) or len({t.lower() for t in thumbs}) != len(thumbs):
            self.fail("names distinct in any capitals", f"{links} {thumbs}")

    def named_pages(self):
        """Each slide has its own page, which shows its own picture, and Next
        walks the slides in order."""
        index = os.path.join(self.kind_dir("names1"), "index.html")
        self.common(index)
        self.open(index)
        pages = self.js("return Array.from(document.querySelectorAll('li')).map(l =>"
                        " { var a=l.querySelectorAll('a'); return a.length ? a[a.length-1].href : null })") or []
        if len(pages) != len(self.named) or len({(u or "").lower() for u in pages}) != len(pages):
            self.fail("each slide has its own page", f"{pages}")
            return
        for i, (s, url) in enumerate(zip(self.named, pages)):
            page = self.file_of(url or "")
            if page is None or not os.path.isfile(page):
                self.fail("each slide has its own page", f"{url!r} names no file")
                continue
            self.open(page)
            shown = self.loaded("each page shows its own picture", "img")
            if len(shown) != 1:
                self.fail("each page shows its own picture", f"page {i}: {shown}")
                continue
            self.colour_of("each page shows its own picture", shown[0], s["rgb"])
            nxt = self.js("var a=Array.from(document.links).find(a => a.textContent=='Next'); return a ? a.href : null")
            if i + 1 < len(pages) and nxt != pages[i + 1]:
                self.fail("Next leads to the next slide's page", f"page {i}: {nxt!r}")
        self.console()

    def run(self):
        for kind, fn in [(0, self.thumbnail_gallery), (1, self.linked_gallery), (2, self.conveyor),
                         (3, self.drop_in), (4, self.fading), (5, self.popup), (6, self.random),
                         ("empty6", self.random_empty),
                         ("backslash0", lambda: self.backslash("backslash0", self.thumbnail_gallery,
                                                               "pics/full size é", "pics/thumbs #1")),
                         ("backslash6", lambda: self.backslash("backslash6", self.random, "pics/full",
                                                               "pics/small")),
                         ("names0", self.named_thumbnails), ("names1", self.named_pages)]:
            self.kind = KINDS[kind]
            self.clicked = set()
            t = time.time()
            try:
                fn()
            except Exception as e:  # a broken page must not hide the other kinds
                self.fail("page could be checked", f"{type(e).__name__}: {e}")
                traceback.print_exc()
            print(f"checked {self.kind} in {time.time() - t:.1f} s", flush=True)


def start_browser(profile):
    o = webdriver.ChromeOptions()
    o.binary_location = "/usr/bin/chromium"
    for a in ("--headless=new", "--no-sandbox", f"--user-data-dir={profile}", "--disable-gpu",
              "--disable-dev-shm-usage", "--screen-info={1920x1200}", "--no-first-run",
              "--disable-background-networking", "--disable-extensions"):
        o.add_argument(a)
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    o.set_capability("unhandledPromptBehavior", "ignore")
    d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)
    # A --window-size would size the popups too; the main window is sized here.
    d.set_window_size(1200, 900)
    return d


def main():
    ap = argparse.ArgumentParser()
    g = ap.add_mutually_exclusive_group(required=True)
    g.add_argument("--maker")
    g.add_argument("--pages")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="mqbrowser")
    try:
        root = args.pages
        if args.maker:
            root = os.path.join(work, "site")
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            r = subprocess.run([args.maker, root], env=env, capture_output=True, text=True, timeout=60)
            if r.returncode != 0:
                print(r.stdout, r.stderr)
                print("the page maker failed")
                return 1
        t0 = time.time()
        driver = start_browser(os.path.join(work, "profile"))
        try:
            suite = Suite(os.path.abspath(root), driver)
            suite.run()
        finally:
            driver.quit()
        print(f"browser checks took {time.time() - t0:.1f} s")
        if suite.failed:
            print("\nfailed checks:")
            for kind, check in sorted({(k, c) for k, c, _ in suite.failed}):
                print(f"  {kind}: {check}")
            return 1
        print("all browser checks passed")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
