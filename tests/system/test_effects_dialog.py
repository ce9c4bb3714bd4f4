#!/usr/bin/python3
"""The Picture Effects dialog on the real display while a long recompute runs:
its buttons are drawn at the same place before and while the progress bar
shows, the window keeps its size, and OK or Cancel pressed meanwhile leave
the window live (OK closes once the picture is there, Cancel at once).

The dialog is shown by a small test program on a picture of its own; it
holds every recompute at its start until the test creates a file, so the
recompute lasts as long as the test needs, and it reports where the dialog's
parts lie in its client area. What they draw is judged on screenshots."""
import json
import os
import re
import unittest

import mqsys


def crop(img, origin, rect):
    x0, y0 = origin
    x, y, w, h = rect
    return img.crop((x0 + x, y0 + y, x0 + x + w, y0 + y + h))


class EffectsDialog(unittest.TestCase):
    def open(self, s, release):
        tool = os.path.join(os.path.dirname(mqsys.bin_dir()), "tests", "effects_on_screen")
        p = s.start(tool, release)
        w = s.wait_window("Picture Effects", pid=p.pid, timeout=20)
        line = mqsys.wait_for(lambda: p.output()[0].strip(), 20, what="the dialog's layout")
        layout = json.loads(line.splitlines()[0])
        x0, y0, ww, wh = mqsys.client_rect(s, w)
        self.assertEqual([ww, wh], layout["window"][2:])
        s.move_mouse(0, 0)  # no button under the pointer
        before = s.wait_still((x0, y0, x0 + ww, y0 + wh))
        return p, w, layout, (x0, y0), before

    def start_long_recompute(self, s, origin, layout, before, size):
        """Moves the brightness bar (its recompute is held) and waits until,
        past half a second, the window shows more than the moved slider."""
        x0, y0 = origin
        sx, sy, sw, sh = layout["brightness"]
        s.move_mouse(x0 + sx + sw - 6, y0 + sy + sh // 2)
        s.click()
        s.move_mouse(0, 0)

        def changed(img):
            for yy in range(0, size[1], 2):
                if sy - 2 <= yy <= sy + sh + 2:
                    continue
                line = (x0, y0 + yy, x0 + size[0], y0 + yy + 1)
                if img.crop(line).tobytes() != before.crop(line).tobytes():
                    return True
            return False

        return s.wait_screen(changed, what="the progress bar to show")

    def test_buttons_stay_put_while_the_progress_bar_shows(self):
        with mqsys.Session() as s:
            release = os.path.join(s.root, "release")
            p, w, layout, origin, before = self.open(s, release)
            size = mqsys.client_rect(s, w)[2:]
            x0, y0 = origin
            bar_before = crop(before, origin, layout["bar"]).tobytes()
            during = self.start_long_recompute(s, origin, layout, before, size)
            for name, rect in layout["buttons"].items():
                with self.subTest(button=name):
                    # Two pixels around each button: a button moved by even a
                    # little draws its frame elsewhere.
                    x, y, bw, bh = rect
                    box = [x - 2, y - 2, bw + 4, bh + 4]
                    self.assertEqual(crop(during, origin, box).tobytes(), crop(before, origin, box).tobytes(),
                                     "%s is not drawn where it was" % name)
            self.assertEqual(mqsys.client_rect(s, w)[2:], size, "the dialog changed its size")
            self.assertNotEqual(crop(during, origin, layout["bar"]).tobytes(), bar_before,
                                "no progress bar in its place")

            # OK while the recompute runs: the window stays live (its busy bar
            # goes on moving) until the picture is there, then closes.
            ox, oy, obw, obh = layout["buttons"]["ButtonOK"]
            s.move_mouse(x0 + ox + obw // 2, y0 + oy + obh // 2)
            s.click()
            s.move_mouse(0, 0)
            first = crop(s.screenshot(), origin, layout["bar"]).tobytes()
            s.wait_screen(lambda img: crop(img, origin, layout["bar"]).tobytes() != first,
                          what="the busy bar to move after OK")
            self.assertTrue(p.alive())
            with open(release, "w"):
                pass
            s.wait_window("Picture Effects", pid=p.pid, gone=True, timeout=10)
            self.assertEqual(p.wait_exit(10), 0)
            self.assertIn('{"result":"accepted"}', p.output()[0])

    def test_cancel_during_a_long_recompute_closes_at_once(self):
        with mqsys.Session() as s:
            release = os.path.join(s.root, "release")
            p, w, layout, origin, before = self.open(s, release)
            self.start_long_recompute(s, origin, layout, before, mqsys.client_rect(s, w)[2:])
            x, y, bw, bh = layout["buttons"]["ButtonCancel"]
            s.move_mouse(origin[0] + x + bw // 2, origin[1] + y + bh // 2)
            s.click()
            # The recompute is still held: the window goes all the same.
            s.wait_window("Picture Effects", pid=p.pid, gone=True, timeout=10)
            self.assertIn('{"result":"rejected"}', mqsys.wait_for(lambda: p.output()[0].count("\n") >= 2 and
                                                                   p.output()[0], 10, what="the result"))
            with open(release, "w"):
                pass
            self.assertEqual(p.wait_exit(10), 0)

    def test_a_titled_tool_window_the_user_cannot_minimise_or_maximise(self):
        """The window's own hints and what the window manager makes of them:
        a title bar, and no minimise, maximise or close among its functions."""
        with mqsys.Session() as s:
            release = os.path.join(s.root, "release")
            p, w, layout, origin, before = self.open(s, release)
            raw = s.prop(w, "_MOTIF_WM_HINTS")
            values = [int(v, 0) for v in re.findall(r"0x[0-9a-fA-F]+|\d+", raw.partition("=")[2])]
            self.assertGreaterEqual(len(values), 3, raw)
            flags, functions, decorations = values[:3]
            # Functions: 1 all, 8 minimise, 16 maximise, 32 close; decorations:
            # 1 all, 8 title, 32 minimise, 64 maximise, 16 window menu.
            self.assertEqual(flags & 3, 3, "functions and decorations both given: %s" % raw)
            self.assertEqual(functions & (1 | 8 | 16 | 32), 0, raw)
            self.assertEqual(decorations & (1 | 32 | 64), 0, raw)
            self.assertTrue(decorations & 8, "a title bar: %s" % raw)
            allowed = s.prop(w, "_NET_WM_ALLOWED_ACTIONS")
            self.assertIn("_NET_WM_ACTION_MOVE", allowed)
            for action in ("MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
                self.assertNotIn("_NET_WM_ACTION_" + action, allowed)
            # The frame holds a title bar above the client area.
            extents = [int(v) for v in re.findall(r"\d+", s.prop(w, "_NET_FRAME_EXTENTS").partition("=")[2])]
            self.assertEqual(len(extents), 4)
            self.assertGreater(extents[2], extents[0] + 8, "no title bar above the window")
            # The window cannot be resized either: its smallest and largest
            # sizes, as the program gives them, are its size.
            hints = s.prop(w, "WM_NORMAL_HINTS")
            sizes = {kind: [int(v) for v in re.findall(r"\d+", m)]
                     for kind, m in re.findall(r"program specified (minimum|maximum) size: (\d+ by \d+)", hints)}
            self.assertEqual(sizes.get("minimum"), sizes.get("maximum"), hints)
            self.assertEqual(sizes.get("minimum"), layout["window"][2:], hints)
            self.assertIn("_NET_WM_WINDOW_TYPE_TOOLBAR", s.prop(w, "_NET_WM_WINDOW_TYPE"))
            with open(release, "w"):
                pass
            x, y, bw, bh = layout["buttons"]["ButtonCancel"]
            s.move_mouse(origin[0] + x + bw // 2, origin[1] + y + bh // 2)
            s.click()
            s.wait_window("Picture Effects", pid=p.pid, gone=True, timeout=10)
            self.assertEqual(p.wait_exit(10), 0)

    def test_the_close_button_the_window_manager_keeps_is_cancel(self):
        """A window manager may draw a close button though the window asks
        for none (openbox keeps one on every titled window). Pressed after a
        change, it is Cancel: the viewer the dialog came from shows its
        picture as it was read, and nothing else is lost; OK, for the same
        change, keeps it."""
        rows = [("the close button", "rejected", "as loaded"), ("Alt+F4", "rejected", "as loaded"),
                ("OK", "accepted", "changed")]
        for how, result, viewer in rows:
            with self.subTest(how), mqsys.Session() as s:
                picture = os.path.join(s.root, "grey.png")
                mqsys.solid_png(picture, (320, 240), (100, 100, 100))
                with open(picture, "rb") as f:
                    on_disk = f.read()
                release = os.path.join(s.root, "release")
                with open(release, "w"):
                    pass  # recomputes run freely
                tool = os.path.join(os.path.dirname(mqsys.bin_dir()), "tests", "effects_on_screen")
                p = s.start(tool, release, "--viewer", picture)
                w = s.wait_window("Picture Effects", pid=p.pid, timeout=20)
                line = mqsys.wait_for(lambda: p.output()[0].strip(), 20, what="the dialog's layout")
                layout = json.loads(line.splitlines()[0])
                x0, y0, ww, wh = mqsys.client_rect(s, w)
                sx, sy, sw, sh = layout["brightness"]
                s.move_mouse(x0 + sx + sw - 6, y0 + sy + sh // 2)
                s.click()
                mqsys.wait_for(lambda: '{"picture":"changed"}' in p.output()[0], 20, what="the picture to change")
                if how == "OK":
                    bx, by, bw, bh = layout["buttons"]["ButtonOK"]
                    s.move_mouse(x0 + bx + bw // 2, y0 + by + bh // 2)
                    s.click()
                elif how == "Alt+F4":
                    # The window manager's close key asks the window to close, as the button does.
                    s.close_window(w)
                else:
                    # The close button sits at the right end of the title bar.
                    extents = [int(v) for v in
                               re.findall(r"\d+", s.prop(w, "_NET_FRAME_EXTENTS").partition("=")[2])]
                    title = extents[2]
                    self.assertGreater(title, 8, "no title bar")
                    s.move_mouse(x0 + ww - title // 2 - 1, y0 - title // 2 - 1)
                    s.click()
                s.wait_window("Picture Effects", pid=p.pid, gone=True, timeout=10)
                out = mqsys.wait_for(lambda: '"viewer"' in p.output()[0] and p.output()[0], 10,
                                     what="what the viewer shows")
                self.assertIn('{"result":"%s"}' % result, out)
                self.assertIn('{"viewer":"%s"}' % viewer, out)
                self.assertEqual(p.wait_exit(10), 0)
                with open(picture, "rb") as f:
                    self.assertEqual(f.read(), on_disk, "the picture's file changed")


if __name__ == "__main__":
    mqsys.main()
