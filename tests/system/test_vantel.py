#!/usr/bin/python3
"""The CD front-end player run from a front-end folder, as a disc's user runs it."""
import math
import os
import shutil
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


huge_png = mqsys.huge_png
DAMAGED = mqsys.DAMAGED_MEDIA


def raw_bytes(data):
    return lambda path: open(path, "wb").write(data)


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

                def laid_out(img):
                    # The window manager may still be placing the window when
                    # the film first shows: its place is read with each look.
                    x, y, w, h = s.geometry(win)
                    inside = (x + 20, y + 20, x + 140, y + 100)
                    beyond = (x + 300, y + 300, x + 500, y + 400)
                    return (s.region_share(inside, film, img=img) > 0.95 and
                            s.region_share(beyond, film if stretch else navy, img=img) > 0.95)

                s.wait_screen(laid_out, 20, "the film, %s" % ("stretched" if stretch else "at its own size on the navy backdrop"))
                p.kill()

    def test_an_own_size_video_sits_whole_below_the_tools_and_the_caption(self):
        # With the tool bar and the caption strip above the slide area, the
        # video landed lower by their height and lost as many bottom rows.
        top, body, bottom, navy, tools = (255, 255, 0), (0, 200, 0), (255, 0, 255), (0, 0, 128), (117, 117, 255)
        width, height, band = 240, 180, 6
        options = {
            "Header": {"Number": 2},
            "O": {"Caption": "Strips", "HideTools": 1, "ShowSpeed": 1, "BGColor": "navy"},
            "F": {"0": "red.png", "1": "clip.avi"},
            "C": {"0": "first", "1": "the film"},
            "Ignore": {"0": "no", "1": "no"},
        }
        files = {"red.png": picture(RED, "PNG"),
                 "clip.avi": lambda path: mqsys.striped_avi(path, (width, height),
                                                            [(band, top), (height - 2 * band, body), (band, bottom)],
                                                            frames=100, fps=5)}
        with mqsys.Session() as s:
            p = s.start(front_end(s.root, options, files))
            win = s.wait_window("Strips", pid=p.pid, timeout=30)
            x, y, w, h = mqsys.client_rect(s, win)
            column = x + width // 2

            def film_rows(img):
                return [r for r in range(y, y + h) if mqsys.near(img.getpixel((column, r)), body, 20)]

            s.wait_screen(lambda img: film_rows(img), 30, "the film")
            img = s.wait_still((x, y, x + width + 20, y + h))
            # The slide area begins below the tool bar and the 44-pixel caption strip.
            tool_rows = [r for r in range(y, y + h) if mqsys.near(img.getpixel((x + w - 10, r)), tools, 12)]
            self.assertTrue(tool_rows, "the tool bar is shown")
            area_top = max(tool_rows) + 1 + 44
            self.assertTrue(mqsys.near(img.getpixel((x + w - 10, area_top)), navy), "the slide area below the strip")

            def colour(px, py):
                return img.getpixel((px, py))

            # Top left: the video's first row and column are the area's.
            self.assertTrue(mqsys.near(colour(x, area_top), top, 20), (area_top, colour(x, area_top)))
            self.assertTrue(mqsys.near(colour(x + width - 1, area_top), top, 20))
            self.assertFalse(mqsys.near(colour(x, area_top - 1), top, 20), "nothing of the film above the area")
            # Bottom: the last band whole, then the area's colour.
            last = area_top + height - 1
            for r in range(last - band + 1, last + 1):
                self.assertTrue(mqsys.near(colour(column, r), bottom, 20), (r, colour(column, r)))
            self.assertTrue(mqsys.near(colour(column, last + 1), navy, 20), colour(column, last + 1))
            self.assertTrue(mqsys.near(colour(x + width, area_top + 10), navy, 20), "the film at its own width")
            s.close_window(win)
            self.assertEqual(p.wait_exit(10), 0)

    def test_a_video_larger_than_the_area_shows_whole_inside_it(self):
        # Played at its own size, a video taller than the slide area covered
        # the caption strip below it; it now shows whole, scaled into the area.
        top, body, bottom, navy = (255, 255, 0), (0, 200, 0), (255, 0, 255), (0, 0, 128)
        options = {
            "Header": {"Number": 1},
            "O": {"Caption": "Large", "CaptionPosition": "cpbottom", "BGColor": "navy", "FormWidth": 400,
                  "FormHeight": 300},
            "F": {"0": "clip.avi"},
            "C": {"0": "below"},
            "Ignore": {"0": "no"},
        }
        files = {"clip.avi": lambda path: mqsys.striped_avi(path, (480, 360), [(8, top), (344, body), (8, bottom)],
                                                            frames=60, fps=5)}
        with mqsys.Session() as s:
            p = s.start(front_end(s.root, options, files))
            win = s.wait_window("Large", pid=p.pid, timeout=30)
            x, y, w, h = mqsys.client_rect(s, win)
            column = x + 100

            def rows(img, colour):
                return [r for r in range(y, y + h) if mqsys.near(img.getpixel((column, r)), colour, 20)]

            s.wait_screen(lambda img: rows(img, bottom), 30, "the film's last rows")
            img = s.wait_still((x, y, x + w, y + h))
            self.assertEqual(min(rows(img, top)), y, "the film begins at the area's top")
            # Below its last band lies the caption strip, uncovered.
            self.assertLessEqual(max(rows(img, bottom)), y + h - 44)
            self.assertFalse(rows(img, body)[-1] > y + h - 44)
            self.assertTrue(all(mqsys.near(img.getpixel((x + 5, r)), navy, 20) for r in range(y + h - 40, y + h)))
            s.close_window(win)
            self.assertEqual(p.wait_exit(10), 0)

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

    def test_a_click_on_a_playing_video_runs_its_action(self):
        # The click's action closed the video and deleted its picture widget
        # while the click was still being delivered to it: the player died
        # with SIGSEGV on NEXT(), JUMP(n) and EXIT() alike.
        film = (0, 200, 0)
        for action in ("NEXT()", "JUMP(1)", "EXIT()"):
            options = {
                "Header": {"Number": 2},
                "O": {"Caption": "Clicks", "CaptionsVisible": 0, "ShowSpeed": 240, "BGColor": "navy"},
                "F": {"0": "clip.avi", "1": "red.png"},
                "Ignore": {"0": "no", "1": "no"},
                "OnMouseClick": {"0": action},
            }
            files = {"clip.avi": lambda path: mqsys.raw_avi(path, (240, 180), film, frames=300, fps=10),
                     "red.png": picture(RED, "PNG")}
            with self.subTest(action), mqsys.Session() as s:
                p = s.start(front_end(s.root, options, files))
                win = s.wait_window("Clicks", pid=p.pid, timeout=30)
                x, y, w, h = mqsys.client_rect(s, win)
                inside = (x + 20, y + 20, x + 140, y + 100)
                s.wait_screen(lambda img: s.region_share(inside, film, img=img) > 0.95, 30, "the film")
                s.move_mouse(x + 100, y + 60)
                s.click(1)
                if action == "EXIT()":
                    self.assertEqual(p.wait_exit(10), 0, p.output())
                    continue
                s.wait_screen(lambda img: s.region_share(inside, RED, img=img) > 0.95 or not p.alive(), 20,
                              "the next slide")
                self.assertTrue(p.alive(), p.output())
                s.close_window(win)
                self.assertEqual(p.wait_exit(10), 0, p.output())
                # Standard error holds only the player's own lines: none of Qt Multimedia's chatter.
                self.assertEqual(p.output()[1], "")

    def test_damaged_media_are_skipped_as_first_and_as_second_slide(self):
        # Each goes by with one line of the player's own on standard error,
        # and none of FFmpeg's; so does a sound that PLAYWAV cannot play.
        names = list(DAMAGED)
        for first, second in zip(names, names[1:] + names[:1]):
            options = {
                "Header": {"Number": 4},
                "O": {"Caption": "Reel", "CaptionsVisible": 0, "ShowSpeed": 1, "BGColor": "navy"},
                "F": {"0": first, "1": "red.png", "2": second, "3": "blue.png"},
                "Ignore": {"0": "no", "1": "no", "2": "no", "3": "no"},
                "Events": {"OnLoadShow": "PLAYWAV(gone.wav)"},
            }
            files = {first: raw_bytes(DAMAGED[first]), second: raw_bytes(DAMAGED[second]),
                     "red.png": picture(RED, "PNG"), "blue.png": picture(BLUE, "PNG")}
            with self.subTest(first=first, second=second), mqsys.Session() as s:
                p = s.start(front_end(s.root, options, files))
                win = s.wait_window("Reel", pid=p.pid, timeout=30)
                x, y, w, h = s.geometry(win)
                inside = (x + 20, y + 20, x + 140, y + 100)
                for colour, after in ((RED, first), (BLUE, second)):
                    s.wait_screen(lambda img: s.region_share(inside, colour, img=img) > 0.95 or not p.alive(), 30,
                                  "the slide after " + after)
                    self.assertTrue(p.alive(), p.output())
                s.close_window(win)
                self.assertEqual(p.wait_exit(10), 0, p.output())
                lines = [line for line in p.output()[1].splitlines() if line]
                self.assertEqual(len(lines), 3, lines)
                self.assertTrue(all(line.startswith("Vantel: skipped") for line in lines), lines)
                self.assertIn("/gone.wav\" is not there", lines[0])
                for name in (first, second):
                    self.assertEqual(len([line for line in lines if "/" + name in line]), 1, (name, lines))

    def test_pictures_beside_the_slides_that_cannot_be_shown_are_told(self):
        # The show's background, a slide's own background and a popup's
        # picture: each one that is named but cannot be shown gets its line
        # on standard error, as a slide does.
        options = {
            "Header": {"Number": 1},
            "O": {"Caption": "Beside", "CaptionsVisible": 0, "ShowSpeed": 1, "Background": "back.png"},
            "F": {"0": "red.png"},
            "B": {"0": "rowback.png"},
            "Ignore": {"0": "no"},
            "Events": {"OnLoadShow": "POPUP(300,500,200,150,single,pop.png)"},
        }
        files = {"back.png": raw_bytes(huge_png(30000, 4000)), "rowback.png": raw_bytes(b"not a picture"),
                 "pop.png": raw_bytes(huge_png(12000, 9000)), "red.png": picture(RED, "PNG")}
        with mqsys.Session() as s:
            p = s.start(front_end(s.root, options, files))
            s.wait_window("Beside", pid=p.pid, timeout=30)
            names = ("/back.png", "/rowback.png", "/pop.png")
            mqsys.wait_for(lambda: all(n in p.output()[1] for n in names) or not p.alive(), 30,
                       what="a line for each picture that cannot be shown")
            self.assertTrue(p.alive(), p.output())
            lines = [line for line in p.output()[1].splitlines() if line]
            for name in names:
                self.assertEqual(len([line for line in lines if name in line and line.startswith("Vantel: ")]), 1,
                                 (name, lines))
            p.kill()

    def test_a_show_with_nothing_to_show_says_so(self):
        # Rows that name only missing files, a folder, or files of kinds no
        # slide shows opened an empty window that ticked for ever (a script
        # row is no slide at all).
        options = {
            "Header": {"Number": 4},
            "O": {"Caption": "Gone"},
            "F": {"0": "gone.png", "1": "notes.qsa", "2": "setup.exe", "3": "pics.jpg"},
            "Ignore": {"0": "no", "1": "no", "2": "no", "3": "no"},
        }
        files = {"notes.qsa": raw_bytes(b"SLIDE 1\n"), "setup.exe": raw_bytes(b"MZ"), "pics.jpg": os.makedirs}
        with mqsys.Session() as s:
            p = s.start(front_end(s.root, options, files))
            box = s.wait_window("Error", pid=p.pid, timeout=30)
            self.assertEqual([w.title for w in s.windows(p.pid)], ["Error"], "no show window")
            s.key("Return", win=box)
            self.assertEqual(p.wait_exit(10), 1)
            self.assertRegex(p.output()[1], r'^Vantel: Nothing to play: none of the slides of the show in .* can be '
                                            r'shown: "gone\.png" is not there, "setup\.exe" is of a kind no slide '
                                            r'shows, "pics\.jpg" is no file\.\n$')

    def test_a_show_whose_every_slide_is_damaged_says_so_once_each_has_been_tried(self):
        # Slides that are there but damaged (a text named .png, an empty
        # .jpg, a text named .avi) gave an empty window that ticked for ever.
        damaged = {"words.png": b"not a picture\n", "empty.jpg": b"", "words.avi": DAMAGED["words.avi"]}
        options = {
            "Header": {"Number": 3},
            "O": {"Caption": "Torn", "ShowSpeed": 1},
            "F": {str(i): name for i, name in enumerate(damaged)},
            "Ignore": {str(i): "no" for i in range(3)},
        }
        with mqsys.Session() as s:
            p = s.start(front_end(s.root, options, {n: raw_bytes(d) for n, d in damaged.items()}))
            mqsys.told_every_slide_is_damaged(self, s, p, "Vantel", list(damaged), "the slides of the show in .*")

    def test_only_a_left_click_on_a_video_runs_its_action(self):
        # A right or a middle click, or a press dragged off the video, ran
        # the slide's OnMouseClick as a click does.
        film = (0, 200, 0)
        options = {
            "Header": {"Number": 2},
            "O": {"Caption": "Clicks", "CaptionsVisible": 0, "ShowSpeed": 240, "BGColor": "navy"},
            "F": {"0": "clip.avi", "1": "red.png"},
            "Ignore": {"0": "no", "1": "no"},
            "OnMouseClick": {"0": "JUMP(1)"},
        }
        files = {"clip.avi": lambda path: mqsys.raw_avi(path, (240, 180), film, frames=300, fps=10),
                 "red.png": picture(RED, "PNG")}
        with mqsys.Session() as s:
            p = s.start(front_end(s.root, options, files))
            win = s.wait_window("Clicks", pid=p.pid, timeout=30)
            x, y, w, h = mqsys.client_rect(s, win)
            inside = (x + 20, y + 20, x + 140, y + 100)
            s.wait_screen(lambda img: s.region_share(inside, film, img=img) > 0.95, 30, "the film")
            s.move_mouse(x + 100, y + 60)
            s.click(3)
            s.click(2)
            s.run_x("xdotool", "mousedown", "1")
            s.move_mouse(x + 100, y + 400)
            s.run_x("xdotool", "mouseup", "1")
            mqsys.grace(0.5)
            self.assertGreater(s.region_share(inside, film), 0.95, "still the film")
            s.move_mouse(x + 100, y + 60)
            s.click(1)
            s.wait_screen(lambda img: s.region_share(inside, RED, img=img) > 0.95, 20, "the slide the click jumps to")
            s.close_window(win)
            self.assertEqual(p.wait_exit(10), 0, p.output())

    def test_nothing_playable_is_told_and_only_that_reaches_standard_error(self):
        # Rows, but none that shows: an empty window waited for ever. Qt
        # Multimedia's start-up chatter went to standard error before it.
        options = {
            "Header": {"Number": 2},
            "O": {"Caption": "Sounds"},
            "F": {"0": "intro.wav", "1": "notes.txt"},
            "Ignore": {"0": "no", "1": "no"},
            "BGMusic": {"Count": 1, "1": "intro.wav"},
        }
        with mqsys.Session() as s:
            p = s.start(front_end(s.root, options, {"intro.wav": write_wav,
                                                    "notes.txt": lambda path: open(path, "w").write("notes")}))
            box = s.wait_window("Error", pid=p.pid, timeout=30)
            self.assertEqual([w.title for w in s.windows(p.pid)], ["Error"], "no show window")
            s.key("Return", win=box)
            self.assertEqual(p.wait_exit(10), 1)
            err = p.output()[1]
            self.assertRegex(err, r"^Vantel: Nothing to play: none of the rows of the show in .*\n$")

    def test_the_about_window_starts_every_line_at_its_left_edge(self):
        # The comments' line breaks are a line feed and a carriage return:
        # the carriage return drew as a blank at the start of the next line.
        green = (0, 128, 0)
        options = {
            "Header": {"Number": 1},
            "O": {"Caption": "Walks", "HideTools": 1, "ShowSpeed": 240, "OwnerWebSite": "Coast walks"},
            "F": {"0": "red.png"},
            "Ignore": {"0": "no"},
        }
        with mqsys.Session() as s:
            p = s.start(front_end(s.root, options, {"red.png": picture(RED, "PNG")}))
            win = s.wait_window("Walks", pid=p.pid, timeout=30)
            x, y, w, h = mqsys.client_rect(s, win)
            tools = (117, 117, 255)
            # The about button is the third of the tool bar's buttons.
            s.wait_screen(lambda img: mqsys.near(img.getpixel((x + 5, y + 5)), tools), 20, "the tool bar")
            s.move_mouse(x + 1 + 30 * 3 + 25, y + 15)
            s.click(1)
            about = s.wait_window("AboutWalks", pid=p.pid, timeout=20)
            ax, ay, aw, ah = mqsys.client_rect(s, about)
            box = (ax, ay, ax + aw, ay + ah)

            def lines(img):
                rows = {}
                for r in range(ay, ay + ah):
                    xs = [c for c in range(ax, ax + aw) if mqsys.near(img.getpixel((c, r)), green, 40)]
                    if xs:
                        rows[r] = min(xs)
                found, start = [], None
                for r in range(ay, ay + ah + 1):
                    if r in rows and start is None:
                        start = r
                    elif r not in rows and start is not None:
                        found.append(min(rows[q] for q in range(start, r)))
                        start = None
                return found

            img = s.wait_screen(lambda img: len(lines(img)) >= 3, 20, "the comments' three lines")
            img = s.wait_still(box)
            lefts = lines(img)
            self.assertEqual(len(lefts), 3, lefts)
            # "Coast walks" and "Compiled By Movra Quindle" begin with the same
            # letter; the closing line within a pixel of them.
            self.assertEqual(lefts[1], lefts[0], lefts)
            self.assertLessEqual(abs(lefts[2] - lefts[0]), 1, lefts)
            s.key("Return", win=about)
            s.wait_window("AboutWalks", pid=p.pid, gone=True, timeout=10)
            s.close_window(win)
            self.assertEqual(p.wait_exit(10), 0)

    def test_the_first_slide_gets_its_whole_interval_on_screen(self):
        # The first slide's wait began during start-up, before the window
        # manager had put the window up.
        interval = 2
        options = {
            "Header": {"Number": 2},
            "O": {"Caption": "Timed", "ShowSpeed": interval, "CaptionsVisible": 0},
            "F": {"0": "red.png", "1": "blue.png"},
            "Ignore": {"0": "no", "1": "no"},
        }
        files = {"red.png": picture(RED, "PNG", (400, 300)), "blue.png": picture(BLUE, "PNG", (400, 300))}
        with mqsys.Session() as s:
            player = front_end(s.root, options, files)
            p = s.start(player)
            # The window opens at the screen's top left; its slide area's top
            # left corner is within the frame's few pixels of it.
            box = (200, 200, 208, 208)
            (red, blue), error = mqsys.colour_times(s, box, [RED, BLUE], 60)
            shown = blue - red
            self.assertLess(abs(shown - interval), 0.2 * interval,
                            "the first slide was on the screen for %.2f s (each time within %.2f s)" % (shown, error))
            win = s.wait_window("Timed", pid=p.pid, timeout=10)
            s.close_window(win)
            self.assertEqual(p.wait_exit(10), 0)

    def test_started_with_nothing_to_play_it_says_so(self):
        # Started from a menu or a shell where no show folder lies beside it,
        # the player ended without a word.
        with mqsys.Session() as s:
            folder = os.path.join(s.root, "programs")
            os.makedirs(folder)
            player = os.path.join(folder, "Vantel")
            shutil.copy2(mqsys.program("Vantel"), player)
            p = s.start(player)
            box = s.wait_window("Error", pid=p.pid, timeout=30)
            self.assertTrue(p.alive(), "the player waits until the message is read")
            s.key("Return", win=box)
            self.assertEqual(p.wait_exit(10), 1)
            err = p.output()[1]
            self.assertIn('Vantel: Nothing to play: there is no show folder "IMG" beside the program in %s' % folder,
                          err)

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
        # A count that is no number reads as 0: the player ends, as for an empty show, and says so.
        with self.subTest("a huge slide count"), mqsys.Session() as s:
            options = {"Header": {"Number": huge}, "F": {"0": "red.png"}, "Ignore": {"0": "no"}}
            p = s.start(front_end(s.root, options, {"red.png": picture(RED, "PNG")}))
            box = s.wait_window("Error", pid=p.pid, timeout=30)
            s.key("Return", win=box)
            self.assertEqual(p.wait_exit(10), 1)
            self.assertIn("Nothing to play: the show in", p.output()[1])
        for name, options in cases.items():
            with self.subTest(name), mqsys.Session() as s:
                p = s.start(front_end(s.root, options, {"red.png": picture(RED, "PNG")}))
                # Either a main window or an error box, never a silent live process.
                w = s.wait_window(lambda t: t != "Vantel", pid=p.pid, timeout=30)
                if w.title == "Error":
                    self.assertEqual(name, "a bad colour")
                    s.key("Return", win=w)
                    # A start-up that failed ends with a failure status, for a launcher or a shell,
                    # and tells why on standard error too.
                    self.assertEqual(p.wait_exit(5), 1)
                    self.assertEqual(p.output()[1], "Vantel: '$nothex' is not a valid integer value\n")
                else:
                    self.assertEqual(w.title, "Untitled Slide Show")
                    mqsys.grace(1)
                    self.assertTrue(p.alive())
                    s.close_window(w)
                    self.assertEqual(p.wait_exit(5), 0)


class NamesMadeOnWindows(unittest.TestCase):
    def test_windows_1252_names_find_their_files(self):
        """Options.ini written in Windows-1252 names "café.bmp", "café.avi" and
        the music "café.wav"; on the disc the files carry those bytes
        (b"caf\\xe9..."), not UTF-8. The picture shows, then the film, then
        the next picture, and nothing is skipped."""
        film = (0, 200, 0)
        with mqsys.Session() as s:
            folder = os.path.join(s.root, "cd")
            img = os.path.join(folder, "IMG")
            os.makedirs(img)
            player = os.path.join(folder, "Vantel")
            shutil.copy2(mqsys.program("Vantel"), player)
            raw = img.encode()
            picture(RED, "BMP")(os.fsdecode(os.path.join(raw, b"caf\xe9.bmp")))
            mqsys.raw_avi(os.fsdecode(os.path.join(raw, b"caf\xe9.avi")), (160, 120), film,
                          frames=20, fps=10)
            write_wav(os.fsdecode(os.path.join(raw, b"caf\xe9.wav")))
            picture(BLUE, "PNG")(os.path.join(img, "blue.png"))
            self.assertIn(b"caf\xe9.bmp", os.listdir(raw))
            text = ("[Header]\r\nNumber=3\r\n\r\n[O]\r\nCaption=Caf\u00e9\r\nCaptionsVisible=0\r\nShowSpeed=1\r\n"
                    "BGColor=navy\r\n\r\n[F]\r\n0=caf\u00e9.bmp\r\n1=Caf\u00e9.AVI\r\n2=blue.png\r\n\r\n"
                    "[Ignore]\r\n0=no\r\n1=no\r\n2=no\r\n\r\n[BGMusic]\r\nCount=1\r\n1=caf\u00e9.wav\r\n")
            with open(os.path.join(img, "Options.ini"), "wb") as f:
                f.write(text.encode("cp1252"))
            p = s.start(player)
            win = s.wait_window(lambda t: t.startswith("Caf"), pid=p.pid, timeout=30)
            x, y, w, h = s.geometry(win)
            inside = (x + 20, y + 20, x + 140, y + 100)
            for colour, what in ((RED, "caf\xe9.bmp"), (film, "caf\xe9.avi"), (BLUE, "blue.png")):
                s.wait_screen(lambda img: s.region_share(inside, colour, img=img) > 0.95 or not p.alive(), 30,
                              "the slide " + what)
                self.assertTrue(p.alive(), p.output())
            s.close_window(win)
            self.assertEqual(p.wait_exit(10), 0, p.output())
            self.assertEqual(p.output()[1], "")


if __name__ == "__main__":
    mqsys.main()
