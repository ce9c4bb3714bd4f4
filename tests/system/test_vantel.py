#!/usr/bin/python3
"""The CD front-end player run from a front-end folder, as a disc's user runs it."""
import math
import struct
import unittest
import wave


import mqsys

RED, BLUE, GREEN, YELLOW = (255, 0, 0), (0, 0, 255), (0, 160, 0), (255, 255, 0)


def write_wav(path, seconds=4.0, rate=8000):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i * 0.2))) for i in range(int(rate * seconds))))


front_end = mqsys.cd_front_end
picture = mqsys.picture


class FrontEnd(unittest.TestCase):
    def test_names_in_any_case_play_every_slide_and_the_first_track(self):
        options = {
            "Header": {"Number": 3},
            "O": {"Caption": "Trip Show", "BookTitle": "Trip Book", "ShowSpeed": 1, "Background": "C:\\Art\\BACK.PNG",
                  "CaptionsVisible": 0},
            "F": {"0": "C:\\Shows\\RED.TGA", "1": "blue.PCX", "2": "img\\Green.Png"},
            "Ignore": {"0": "no", "1": "no", "2": "no"},
            "BGMusic": {"Count": 1, "1": "D:\\Music\\SONG.Wav"},
        }
        files = {
            "red.tga": picture(RED, "TGA"),
            "Blue.pcx": picture(BLUE, "PCX"),
            "green.PNG": picture(GREEN, "PNG"),
            "back.png": picture(YELLOW, "PNG", (900, 700)),
            "song.wav": write_wav,
        }
        with mqsys.Session() as s:
            player = front_end(s.root, options, files)
            p = s.start(player)
            win = s.wait_window(lambda t: t.startswith("Trip Show"), pid=p.pid, timeout=30)
            self.assertEqual(win.title, "Trip Show")
            x, y, w, h = s.geometry(win)
            probe = (x + 50, y + 50, x + 250, y + 150)
            backdrop = (x + 450, y + 100, x + 550, y + 200)
            for colour, what in ((RED, "red.tga"), (BLUE, "Blue.pcx"), (GREEN, "green.PNG")):
                s.wait_screen(lambda img: s.region_share(probe, colour, img=img) > 0.95, 20, "the slide " + what)
                self.assertTrue(p.alive(), "the player ended while showing " + what)
            shot = s.screenshot()
            self.assertGreater(s.region_share(backdrop, YELLOW, img=shot), 0.95, "the show's backdrop")
            s.close_window(win)
            self.assertEqual(p.wait_exit(10), 0)

    def test_video_plays_at_its_own_size_unless_stretched(self):
        film, navy = (0, 200, 0), (0, 0, 128)
        for stretch in (0, 1):
            options = {
                "Header": {"Number": 1},
                "O": {"Caption": "Film", "CaptionsVisible": 0, "StretchToWindowSize": stretch, "BGColor": "navy"},
                "F": {"0": "clip.avi"},
                "Ignore": {"0": "no"},
            }
            files = {"CLIP.AVI": lambda path: mqsys.raw_avi(path, (160, 120), film, frames=100, fps=10)}
            with self.subTest(stretch=stretch), mqsys.Session() as s:
                p = s.start(front_end(s.root, options, files))
                win = s.wait_window("Film", pid=p.pid, timeout=30)
                x, y, w, h = s.geometry(win)
                inside = (x + 20, y + 20, x + 140, y + 100)
                beyond = (x + 300, y + 300, x + 500, y + 400)
                img = s.wait_screen(lambda img: s.region_share(inside, film, img=img) > 0.95, 20, "the film")
                self.assertGreater(s.region_share(beyond, film if stretch else navy, img=img), 0.95)
                p.kill()

    def test_a_video_that_plays_to_its_end_hands_over_to_the_next_slide(self):
        # Stopping a video at its end announced its size again: the player
        # hung there, with no slide after it and no way to close it.
        film = (200, 0, 200)
        options = {
            "Header": {"Number": 2},
            "O": {"Caption": "Reel", "CaptionsVisible": 0, "ShowSpeed": 1, "BGColor": "navy"},
            "F": {"0": "clip.avi", "1": "red.png"},
            "Ignore": {"0": "no", "1": "no"},
        }
        files = {"clip.avi": lambda path: mqsys.raw_avi(path, (160, 120), film, frames=10, fps=10),
                 "red.png": picture(RED, "PNG")}
        with mqsys.Session() as s:
            p = s.start(front_end(s.root, options, files))
            win = s.wait_window("Reel", pid=p.pid, timeout=30)
            x, y, w, h = s.geometry(win)
            inside = (x + 20, y + 20, x + 140, y + 100)
            s.wait_screen(lambda img: s.region_share(inside, film, img=img) > 0.95, 20, "the film")
            s.wait_screen(lambda img: s.region_share(inside, RED, img=img) > 0.95, 20, "the slide after the film")
            s.close_window(win)
            self.assertEqual(p.wait_exit(5), 0, p.output())

    def test_borders_the_user_cannot_drag(self):
        # FormStyle of the main window, and the border of a popup, each with
        # whether the window manager offers to resize it.
        for style, popup, sizeable in (("single", "single", False), ("dialog", "dialog", False),
                                       ("normal", "normal", True), ("thin", "thin", True)):
            options = {
                "Header": {"Number": 1},
                "O": {"Caption": "Frame", "ShowSpeed": 240, "FormStyle": style},
                "F": {"0": "red.png"},
                "Ignore": {"0": "no"},
                "Events": {"OnLoadShow": "POPUP(300,500,200,150,%s,red.png)" % popup},
            }
            with self.subTest(style), mqsys.Session() as s:
                p = s.start(front_end(s.root, options, {"red.png": picture(RED, "PNG")}))
                s.wait_for(lambda: len([w for w in s.windows(p.pid) if w.title == "Frame"]) == 2, 15,
                           what="the main window and the popup")
                for w in s.windows(p.pid):
                    actions = s.prop(w, "_NET_WM_ALLOWED_ACTIONS")
                    # An unknown border keeps the design border: sizeable for the
                    # main window, single for a popup.
                    want = sizeable and not (style == "thin" and w.id != self.main_window(s, p).id)
                    self.assertEqual("_NET_WM_ACTION_RESIZE" in actions, want, (style, w, actions))
                p.kill()

    @staticmethod
    def main_window(s, p):
        ws = sorted((w for w in s.windows(p.pid) if w.title == "Frame"), key=lambda w: s.geometry(w)[2])
        return ws[-1]  # the 800-pixel main window is wider than the popup

    def test_bad_options_start_the_player_or_end_it_with_a_message(self):
        huge = "99999999999999999999"
        cases = {
            "huge numbers": {"Header": {"Number": 1},
                             "O": {"FormWidth": huge, "FormHeight": "-5", "ShowSpeed": huge, "Transition": huge,
                                   "TransitionSpeed": huge, "Top": huge, "Left": "-" + huge},
                             "F": {"0": "red.png"}, "Ignore": {"0": "no"}, "I": {"0": huge}},
            "missing files": {"Header": {"Number": 3},
                              "O": {"Background": "nothere.png"},
                              "F": {"0": "gone.png", "1": "red.png", "2": "gone.avi"},
                              "Ignore": {"0": "no", "1": "no", "2": "no"}, "B": {"1": "nobg.png"}},
            "a bad colour": {"Header": {"Number": 1}, "O": {"BGColor": "$nothex"}, "F": {"0": "red.png"},
                             "Ignore": {"0": "no"}},
        }
        # A count that is no number reads as 0: the player ends at once, as for an empty show.
        with self.subTest("a huge slide count"), mqsys.Session() as s:
            options = {"Header": {"Number": huge}, "F": {"0": "red.png"}, "Ignore": {"0": "no"}}
            p = s.start(front_end(s.root, options, {"red.png": picture(RED, "PNG")}))
            self.assertEqual(p.wait_exit(10), 0)
        for name, options in cases.items():
            with self.subTest(name), mqsys.Session() as s:
                p = s.start(front_end(s.root, options, {"red.png": picture(RED, "PNG")}))
                # Either a main window or an error box, never a silent live process.
                w = s.wait_window(lambda t: t != "Vantel", pid=p.pid, timeout=30)
                if w.title == "Error":
                    self.assertEqual(name, "a bad colour")
                    s.key("Return", win=w)
                    self.assertEqual(p.wait_exit(5), 0)
                else:
                    self.assertEqual(w.title, "Untitled Slide Show")
                    mqsys.grace(1)
                    self.assertTrue(p.alive())
                    s.close_window(w)
                    self.assertEqual(p.wait_exit(5), 0)


if __name__ == "__main__":
    mqsys.main()
