#!/usr/bin/python3
"""The web export's Finish page after Generate, as the user reads it on the
real display: the status list has followed its lines to the newest, so the
completion message is in view (its scroll bar's handle lies at the bottom),
and the progress bar's percentage reads against the bar. The wizard is shown
by the small test program that reports where its parts lie, on a project of
forty slides, more lines than the list shows at once."""
import collections
import json
import os
import unittest

import mqsys


def luminance(rgb):
    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = rgb[:3]
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


class FinishPage(unittest.TestCase):
    def test_newest_status_line_in_view_and_percentage_readable(self):
        tool = os.path.join(os.path.dirname(mqsys.bin_dir()), "tests", "wizard_on_screen")
        with mqsys.Session() as s:
            p = s.start(tool, "6", "40")
            w = s.wait_window("Export To HTML", pid=p.pid, timeout=20)
            line = mqsys.wait_for(lambda: p.output()[0].strip(), 20, what="the wizard's layout")
            layout = json.loads(line.splitlines()[0])
            x0, y0, ww, wh = mqsys.client_rect(s, w)
            gen = [o for o in layout["others"] if o["text"] == "&Generate"][0]["rect"]
            s.move_mouse(x0 + gen[0] + gen[2] // 2, y0 + gen[1] + gen[3] // 2)
            s.click()
            s.move_mouse(0, 0)
            mqsys.wait_for(lambda: os.path.isfile(layout["page"]), 30, what="the page written")
            img = s.wait_still((x0, y0, x0 + ww, y0 + wh))

            # The list's vertical scroll bar runs down its right edge; its
            # handle is the longest run of rows that differ from the track.
            lx, ly, lw, lh = layout["status"]
            col = x0 + lx + lw - 8
            rows = [img.getpixel((col, y0 + y))[:3] for y in range(ly + 2, ly + lh - 2)]
            track = collections.Counter(rows).most_common(1)[0][0]
            runs, start = [], None
            for i, c in enumerate(rows + [track]):
                off = not mqsys.near(c, track, 8)
                if off and start is None:
                    start = i
                elif not off and start is not None:
                    runs.append((start, i))
                    start = None
            self.assertTrue(runs, "no scroll bar: the list holds fewer lines than it shows")
            handle = max(runs, key=lambda r: r[1] - r[0])
            self.assertGreater((handle[0] + handle[1]) / 2, len(rows) / 2,
                               "the list shows its first lines, not the newest (handle rows %r of %d)" %
                               (handle, len(rows)))

            # The percentage on the progress bar: some of its pixels stand out
            # from the bar's colour as readable text does.
            bx, by, bw, bh = layout["bar"]
            inner = img.crop((x0 + bx + 2, y0 + by + 2, x0 + bx + bw - 2, y0 + by + bh - 2))
            back = collections.Counter(inner.getdata()).most_common(1)[0][0]
            best = max(contrast(px, back) for px in inner.getdata())
            self.assertGreaterEqual(best, 4.5, "the percentage does not stand out from the bar (%r)" % (back,))


if __name__ == "__main__":
    mqsys.main()
