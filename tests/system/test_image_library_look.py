#!/usr/bin/python3
"""The standalone image-library editor as the user reads it on the real
display: the percentage on its progress bar stands out from the bar, and
New's message shows its two lines one under the other, with no blank line
between them."""
import collections
import unittest

import mqsys
from test_authoring_look import row_bands
from test_html_export_status import contrast

class ImageLibraryLook(unittest.TestCase):
    def test_percentage_and_new_message(self):
        with mqsys.Session() as s:
            p = s.start("AlbumEditor")
            w = s.wait_window("Image Library", pid=p.pid)
            x0, y0, ww, wh = mqsys.client_rect(s, w)
            img = s.wait_still((x0, y0, x0 + ww, y0 + wh))
            # The bar runs along the bottom, 18 pixels high.
            inner = img.crop((x0 + 3, y0 + wh - 16, x0 + ww - 3, y0 + wh - 3))
            back = collections.Counter(inner.getdata()).most_common(1)[0][0]
            best = max(contrast(px, back) for px in inner.getdata())
            self.assertGreaterEqual(best, 4.5, "the percentage does not stand out from the bar (%r)" % (back,))

            # New (the first tool button) and its message.
            s.move_mouse(x0 + 25, y0 + 14)
            s.click()
            box = s.wait_window(lambda t: t != "Image Library", pid=p.pid)
            bx, by, bw, bh = mqsys.client_rect(s, box)
            shot = s.wait_still((bx, by, bx + bw, by + bh))
            # The text lies above the OK button, which takes the last 45 pixels.
            lines = row_bands(shot, bx + 10, by + 5, bx + bw - 10, by + bh - 45)
            self.assertEqual(len(lines), 2, lines)
            height = lines[0][1] - lines[0][0]
            gap = lines[1][0] - lines[0][1]
            self.assertLess(gap, height, "a blank line between the two lines: %r" % (lines,))
            s.key("Return", win=box)
            s.wait_window(lambda t: t != "Image Library", pid=p.pid, gone=True)
            s.close_window(w)
            self.assertEqual(p.wait_exit(10), 0)


if __name__ == "__main__":
    mqsys.main()
