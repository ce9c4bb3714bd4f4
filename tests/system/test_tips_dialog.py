#!/usr/bin/python3
"""The Tip Of The Day that opens at a plain start lies in the middle of the
main window, where the window manager has put that window, on a screen as
large as a user's."""
import unittest

import mqsys


def centre(rect):
    x, y, w, h = rect
    return x + w / 2, y + h / 2


class StartTipsPlace(unittest.TestCase):
    def test_tips_at_start_are_centred_on_the_main_window(self):
        with mqsys.Session(1280, 1024) as s:
            p = s.start("Movra_Quindle")
            main = s.wait_window("Movra Quindle", pid=p.pid)
            tips = s.wait_window("Tip Of The Day", pid=p.pid)

            seen = []

            def centred():
                m, t = mqsys.client_rect(s, main), mqsys.client_rect(s, tips)
                seen[:] = [m, t]
                (mx, my), (tx, ty) = centre(m), centre(t)
                return abs(tx - mx) <= 2 and abs(ty - my) <= 2

            try:
                s.wait_for(centred, 10, what="the tip centred on the main window")
            except TimeoutError:
                self.fail("the tip is not centred on the main window: main %r, tip %r" % tuple(seen))
            s.key("Return", win=tips)
            s.wait_window("Tip Of The Day", pid=p.pid, gone=True)
            s.close_window(main)
            self.assertEqual(p.wait_exit(10), 0)


if __name__ == "__main__":
    mqsys.main()
