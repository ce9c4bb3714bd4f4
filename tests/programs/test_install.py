#!/usr/bin/python3
"""Installs the build into a temporary prefix and checks it as a desktop user
and the package manager see it: launchers that start their programs by name,
valid desktop entries, our file types and the programs xdg-open starts for
them (under GNOME and on a desktop xdg-utils does not know), the readme and
licence files the About box names, what readme.txt says of the programs'
help against the installed programs running on an X display (their menus and
About boxes read through the desktop's accessibility layer, as a screen reader
reads them), and the Debian package that CPack makes of the same tree.

Usage: test_install.py BUILD_DIR
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
PROGRAMS = ["Movra_Quindle", "AlbumEditor", "QSAEditor", "Vantel", "dozeshow"]
ENTRIES = {
    "movra-quindle.desktop": ("Movra_Quindle", "application/x-movra-quindle-project", ".mqp"),
    "movra-quindle-albumeditor.desktop": ("AlbumEditor", "application/x-movra-quindle-image-library", ".qlx"),
    "movra-quindle-qsaeditor.desktop": ("QSAEditor", "application/x-movra-quindle-script", ".qsa"),
}
ICON_SIZES = [16, 32, 48, 64, 128, 256]
# The files the About box names, beside the programs.
NOTES = ["readme.txt", "licence.txt"]
# Variables by which xdg-utils tells one desktop from another.
DESKTOP_VARS = ["XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
                "DBUS_SESSION_BUS_ADDRESS", "BROWSER"]
SCALE = float(os.environ.get("MQ_TIMEOUT_SCALE") or 3)


def cache_value(name):
    """A value of the build's CMake cache."""
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise RuntimeError(f"no {name} in the build's cache")


def source_dir():
    return cache_value("CMAKE_HOME_DIRECTORY")


def project_version():
    """The build's version: the project version of the top CMakeLists.txt."""
    return cache_value("CMAKE_PROJECT_VERSION")


def mqsys():
    """The system tests' helpers: an X server with a window manager."""
    folder = os.path.join(source_dir(), "tests", "system")
    if folder not in sys.path:
        sys.path.insert(0, folder)
    import mqsys as helpers
    return helpers


class Accessibility:
    """The desktop's accessibility layer (AT-SPI) on a private session bus:
    the windows, menus and labels of running programs, as a screen reader
    reads them. Programs started with env() register with it."""

    def __init__(self, tmp):
        import warnings
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", ImportWarning)  # gi's importer on Python 3.11
            from gi.repository import Gio, GLib  # python3-gi
        self.Gio, self.GLib = Gio, GLib
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                       env=dict(os.environ, XDG_RUNTIME_DIR=tmp, HOME=tmp))
        self.address = self.daemon.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("the session bus did not start")
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self.session = Gio.DBusConnection.new_for_address_sync(self.address, flags, None, None)
        a11y = self.session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                      GLib.VariantType("(s)"), 0, int(20000 * SCALE), None).unpack()[0]
        self.bus = Gio.DBusConnection.new_for_address_sync(a11y, flags, None, None)

    def close(self):
        self.bus.close_sync(None)
        self.session.close_sync(None)
        self.daemon.terminate()
        self.daemon.wait(10)
        self.daemon.stdout.close()

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def _call(self, node, iface, method, sig, args=None):
        return self.bus.call_sync(node[0], node[1], iface, method, args, self.GLib.VariantType(sig), 0,
                                  int(10000 * SCALE), None).unpack()

    def _name(self, node):
        return self._call(node, "org.freedesktop.DBus.Properties", "Get", "(v)",
                          self.GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")))[0]

    def tree(self, node, depth=8):
        """(role, name, [children]) of one object and what lies below it."""
        role = self._call(node, "org.a11y.atspi.Accessible", "GetRoleName", "(s)")[0]
        kids = self._call(node, "org.a11y.atspi.Accessible", "GetChildren", "(a(so))")[0] if depth else []
        return role, self._name(node), [self.tree(tuple(k), depth - 1) for k in kids]

    def windows(self, pid):
        """The top-level objects of the program with process id pid."""
        found = []
        root = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
        for app in self._call(root, "org.a11y.atspi.Accessible", "GetChildren", "(a(so))")[0]:
            try:
                owner = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                           "GetConnectionUnixProcessID", self.GLib.Variant("(s)", (app[0],)),
                                           self.GLib.VariantType("(u)"), 0, 5000, None).unpack()[0]
                if owner == pid:
                    found += [self.tree(tuple(w)) for w in self._call(
                        tuple(app), "org.a11y.atspi.Accessible", "GetChildren", "(a(so))")[0]]
            except self.GLib.Error:
                pass  # a program that ended meanwhile
        return found


def walk(tree):
    yield tree
    for child in tree[2]:
        yield from walk(child)


def menu_titles(window):
    """The titles of a window's menu bar."""
    return [c[1] for node in walk(window) if node[0] == "menu bar" for c in node[2] if c[0] == "menu item"]


def readme_help(readme):
    """The programs that readme.txt's Help part says open the manual with
    Help > Contents (F1), and those it says have no Help menu."""
    part = re.search(r"(?ms)^Help\n-+\n(.*?)(?:\n\n[^\n]+\n-+\n|\Z)", readme)
    if not part:
        return None, None
    sentences = re.split(r"(?<=[.;])\s+", " ".join(part.group(1).split()))

    def named(marker):
        hits = [x for x in sentences if marker in x]
        return {p for x in hits for p in PROGRAMS if re.search(rf"\b{p}\b", x)} if hits else None
    return named("Help > Contents (F1)"), named("no Help menu")


_running = {}


def running_programs():
    """Each installed program started by its launcher on an X display with a
    private session bus: its menu bar's titles, the page F1 asked the
    desktop's opener to show (a recording opener, first on PATH) and the
    version line of its About box. Done once for the tests that need it."""
    if _running:
        return _running
    if not shutil.which("dbus-daemon") or not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        raise unittest.SkipTest("dbus-daemon or at-spi2-core is not installed")
    try:
        import gi  # noqa: F401
    except ImportError:
        raise unittest.SkipTest("python3-gi is not installed")
    m = mqsys()
    tmp = tempfile.mkdtemp(prefix="mqrun.")
    try:
        prefix = os.path.join(tmp, "prefix")
        run(["cmake", "--install", BUILD, "--prefix", prefix])
        appdir = os.path.join(prefix, "lib", "movra-quindle")
        # Vantel plays the show in IMG beside it.
        img = os.path.join(appdir, "IMG")
        os.makedirs(img)
        m.solid_png(os.path.join(img, "red.png"), (200, 150), (200, 0, 0))
        m.write_ini(os.path.join(img, "Options.ini"), {
            "Header": {"Number": 1}, "O": {"Caption": "Readme Show", "ShowSpeed": 60, "CaptionsVisible": 0},
            "F": {"0": "red.png"}, "Ignore": {"0": "no"}})
        opener = os.path.join(tmp, "opener")
        os.makedirs(opener)
        with open(os.path.join(opener, "xdg-open"), "w") as f:
            f.write('#!/bin/sh\nprintf \'%s\\n\' "$@" >> "$MQ_OPENED"\n')
        os.chmod(os.path.join(opener, "xdg-open"), 0o755)
        a11y_home = os.path.join(tmp, "bus")
        os.makedirs(a11y_home, mode=0o700)
        a11y = Accessibility(a11y_home)
        try:
            with m.Session() as s:
                tips = os.path.join(s.config, "Orbenware", "Orbenware")
                os.makedirs(tips)
                with open(os.path.join(tips, "Kestrow.ini"), "w") as f:
                    f.write("[Tips]\nCheckBox1.Checked=1\n")
                for program in PROGRAMS:
                    opened = os.path.join(tmp, program + ".opened")
                    env = dict(a11y.env(), PATH=opener + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
                               MQ_OPENED=opened)
                    p = s.start(os.path.join(prefix, "bin", program), env=env)
                    win = s.wait_window(pid=p.pid)
                    windows = m.wait_for(lambda: a11y.windows(p.pid), 20, what=f"{program} on the accessibility bus")
                    seen = {"menus": [t for w in windows for t in menu_titles(w)], "opened": None, "version": None}
                    # F1: the page the program asks the desktop to show, if any.
                    s.key("F1", win=win)
                    if "Help" in seen["menus"]:
                        m.wait_for(lambda: os.path.exists(opened), 10, what=f"{program} opening its help")
                    else:
                        m.grace(1)
                    if os.path.exists(opened):
                        with open(opened) as f:
                            seen["opened"] = f.read().splitlines()
                    # The About box: Help > About... (Ctrl+F1) where there is a
                    # Help menu; the screen saver's settings box is its About box.
                    if "Help" in seen["menus"]:
                        s.key("ctrl+F1", win=win)
                        s.wait_window(re.compile(r"^About"), pid=p.pid)

                    def version():
                        for w in a11y.windows(p.pid):
                            for node in walk(w):
                                if node[0] == "label" and node[1].startswith("Version "):
                                    return node[1]
                        return None
                    if "Help" in seen["menus"] or program == "dozeshow":
                        seen["version"] = m.wait_for(version, 20, what=f"the version in {program}'s About box")
                    _running[program] = seen
                    p.kill()
        finally:
            a11y.close()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return _running


def check_notes(case, folder):
    """readme.txt says what each program is and where the help is; licence.txt
    holds the notices of the libraries the programs use."""
    for name in NOTES:
        case.assertTrue(os.path.isfile(os.path.join(folder, name)), f"{name} in {folder}")
    with open(os.path.join(folder, "readme.txt"), encoding="utf-8") as f:
        readme = f.read()
    for program in PROGRAMS:
        case.assertRegex(readme, rf"(?m)^{program}\s+\S", f"readme.txt says what {program} is")
    flat = " ".join(readme.split())
    for words in ("Movra_Quindle.html", "help/", "Linux x86-64", "libQt6Core.so.6", "AUTORUN.INF", "licence.txt"):
        case.assertIn(words, flat)
    with open(os.path.join(folder, "licence.txt"), encoding="utf-8") as f:
        licence = " ".join(f.read().split())
    for words in ("Qt 6", "Lesser General Public License version 3", "zlib", "Jean-loup Gailly and Mark Adler",
                  "libjpeg-turbo", "based in part on the work of the Independent JPEG Group", "libwmf", "FFmpeg"):
        case.assertIn(words, licence)


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, **kw)


def desktop_value(path, key):
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith(key + "="):
                return line[len(key) + 1:].rstrip("\n")
    return None


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="mqinstall.")
        cls.prefix = os.path.join(cls.tmp, "prefix")
        run(["cmake", "--install", BUILD, "--prefix", cls.prefix])
        cls.home = os.path.join(cls.tmp, "home")
        os.makedirs(cls.home)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def user_env(self, **extra):
        env = dict(os.environ)
        env.update(HOME=self.home, TMPDIR=self.home, QT_QPA_PLATFORM="offscreen",
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_DATA_HOME=os.path.join(self.prefix, "share"),
                   XDG_RUNTIME_DIR=self.home)
        env.update(extra)
        return env

    def start_and_see(self, launcher, program):
        """Starts a launcher and returns the program file its process became."""
        proc = subprocess.Popen([launcher], cwd=self.home, env=self.user_env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        exe = None
        deadline = time.monotonic() + 10 * SCALE
        try:
            while time.monotonic() < deadline:
                try:
                    exe = os.readlink(f"/proc/{proc.pid}/exe")
                except OSError:
                    exe = None
                if exe and os.path.basename(exe) == program:
                    break
                if proc.poll() is not None:
                    break
                time.sleep(0.005)
        finally:
            if proc.poll() is None:
                proc.send_signal(signal.SIGKILL)
            proc.wait(timeout=10)
        return exe

    def test_every_program_starts_by_name(self):
        appdir = os.path.join(self.prefix, "lib", "movra-quindle")
        for program in PROGRAMS:
            with self.subTest(program=program):
                launcher = os.path.join(self.prefix, "bin", program)
                self.assertTrue(os.access(launcher, os.X_OK))
                self.assertEqual(self.start_and_see(launcher, program),
                                 os.path.join(appdir, program))
        # A link to a launcher under another name still starts its program.
        link = os.path.join(self.home, "show-player")
        os.symlink(os.path.join(self.prefix, "bin", "Vantel"), link)
        self.assertEqual(self.start_and_see(link, "Vantel"), os.path.join(appdir, "Vantel"))

    def test_desktop_entries_are_valid_and_name_the_launchers(self):
        apps = os.path.join(self.prefix, "share", "applications")
        for entry, (program, mime, _) in ENTRIES.items():
            with self.subTest(entry=entry):
                path = os.path.join(apps, entry)
                out = subprocess.run(["desktop-file-validate", path], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True)
                self.assertEqual(out.returncode, 0, out.stdout)
                self.assertEqual(desktop_value(path, "Exec"),
                                 os.path.join(self.prefix, "bin", program) + " %f")
                self.assertIn(mime, desktop_value(path, "MimeType").split(";"))
                icon = desktop_value(path, "Icon")
                for size in ICON_SIZES:
                    self.assertTrue(os.path.isfile(os.path.join(
                        self.prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps", icon + ".png")))
                self.assertTrue(os.path.isfile(os.path.join(
                    self.prefix, "share", "icons", "hicolor", "scalable", "apps", icon + ".svg")))

    def test_file_types_open_with_their_programs(self):
        share = os.path.join(self.prefix, "share")
        # The install itself refreshed the file-type database of its prefix.
        self.assertTrue(os.path.isfile(os.path.join(share, "mime", "mime.cache")),
                        "cmake --install runs update-mime-database on the prefix")
        run(["update-desktop-database", os.path.join(share, "applications")])
        env = self.user_env(XDG_CURRENT_DESKTOP="GNOME")
        for entry, (_, mime, ext) in ENTRIES.items():
            with self.subTest(ext=ext):
                # Upper-case extensions are ours too, as on the system the files come from.
                for name in ("show" + ext, "SHOW" + ext.upper()):
                    path = os.path.join(self.home, name)
                    with open(path, "wb") as f:
                        f.write(b"JUMP(1)\r\n" if ext == ".qsa" else os.urandom(600))
                    got = run(["xdg-mime", "query", "filetype", path], env=env).stdout.strip()
                    self.assertEqual(got, mime, name)
                got = run(["xdg-mime", "query", "default", mime], env=env).stdout.strip()
                self.assertEqual(got, entry)

    def test_readme_names_every_library_a_compiled_show_needs(self):
        """The libraries the players that go in front of a show need (their
        NEEDED entries, as readelf reads them) against what readme.txt says a
        compiled show needs: each one is named there, and nothing else is."""
        if not shutil.which("readelf"):
            self.skipTest("readelf (binutils) is not installed")
        appdir = os.path.join(self.prefix, "lib", "movra-quindle")
        with open(os.path.join(appdir, "readme.txt"), encoding="utf-8") as f:
            readme = f.read()
        part = re.search(r"(?ms)^What a compiled show needs\n-+\n(.*?)(?:\n\n[^\n]+\n-+\n|\Z)", readme)
        self.assertIsNotNone(part, "readme.txt has a part on what a compiled show needs")
        named = set(re.findall(r"\blib[\w.+-]*?\.so\.\d+", part.group(1)))
        # The C and C++ run-time libraries every system has.
        runtime = re.compile(r"^(libc|libm|libstdc\+\+|libgcc_s|ld-linux-x86-64|libpthread|libdl|librt)\.so\.")
        needed = set()
        for stub in ("stub.bin", "vantel.bin", "dozeshow.bin"):
            out = run(["readelf", "-d", os.path.join(appdir, stub)]).stdout
            libs = {l for l in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out) if not runtime.match(l)}
            self.assertTrue(libs, stub)
            for lib in sorted(libs):
                with self.subTest(stub=stub, library=lib):
                    self.assertIn(lib, named, f"readme.txt names {lib}, which {stub} needs")
            needed |= libs
        self.assertEqual(named - needed, set(), "readme.txt names only libraries a show needs")

    def test_the_about_box_files_lie_beside_the_programs(self):
        check_notes(self, os.path.join(BUILD, "bin"))
        check_notes(self, os.path.join(self.prefix, "lib", "movra-quindle"))
        self.assertTrue(os.path.isfile(os.path.join(self.prefix, "share", "doc", "movra-quindle", "copyright")))

    def test_xdg_open_starts_our_programs_on_gnome_and_on_other_desktops(self):
        share = os.path.join(self.prefix, "share")
        run(["update-mime-database", os.path.join(share, "mime")])
        run(["update-desktop-database", os.path.join(share, "applications")])
        appdir = os.path.join(self.prefix, "lib", "movra-quindle")
        base = {k: v for k, v in self.user_env().items() if k not in DESKTOP_VARS}
        # xdg-open asks for a display before it looks up a file's program; none
        # is reached (the programs run offscreen), so the desktop stays unknown.
        base["DISPLAY"] = ":65000"
        for desktop in ("GNOME", None):
            env = dict(base, XDG_CURRENT_DESKTOP=desktop) if desktop else base
            for entry, (program, mime, ext) in ENTRIES.items():
                with self.subTest(desktop=desktop or "generic", ext=ext):
                    path = os.path.join(self.home, "open " + (desktop or "generic") + ext)
                    with open(path, "wb") as f:
                        f.write(b"JUMP(1)\r\n" if ext == ".qsa" else os.urandom(600))
                    got = run(["xdg-mime", "query", "filetype", path], env=env).stdout.strip()
                    self.assertEqual(got, mime)
                    self.assertEqual(run(["xdg-mime", "query", "default", mime], env=env).stdout.strip(), entry)
                    exe = os.path.join(appdir, program)
                    self.assertEqual(program_processes(exe), [])
                    with tempfile.TemporaryFile(mode="w+") as log:
                        opener = subprocess.Popen(["xdg-open", path], env=env, cwd=self.home, stdout=log,
                                                  stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
                        try:
                            pids = []
                            deadline = time.monotonic() + 15 * SCALE
                            while not pids and opener.poll() in (None, 0) and time.monotonic() < deadline:
                                pids = program_processes(exe)
                                time.sleep(0.02)
                            log.seek(0)
                            self.assertEqual(len(pids), 1, f"xdg-open did not start {exe}: {log.read()}")
                            with open(f"/proc/{pids[0]}/cmdline", "rb") as f:
                                args = f.read().split(b"\0")[:-1]
                            self.assertEqual([a.decode() for a in args[1:]], [path])
                        finally:
                            for pid in program_processes(exe):
                                os.kill(pid, signal.SIGKILL)
                            if opener.poll() is None:
                                try:
                                    opener.wait(10 * SCALE)
                                except subprocess.TimeoutExpired:
                                    opener.kill()
                                    opener.wait()

    def test_readme_names_the_programs_that_open_the_manual(self):
        """readme.txt's Help part against the programs as they run: the
        programs it says open the manual with Help > Contents (F1) are those
        with a Help menu, whose F1 shows the contents page beside them; those
        it says have no Help menu have none, and F1 shows nothing."""
        with open(os.path.join(self.prefix, "lib", "movra-quindle", "readme.txt"), encoding="utf-8") as f:
            with_help, without = readme_help(f.read())
        self.assertIsNotNone(with_help, "readme.txt says which programs have Help > Contents (F1)")
        self.assertIsNotNone(without, "readme.txt says which programs have no Help menu")
        self.assertEqual(with_help & without, set())
        self.assertEqual(with_help | without, set(PROGRAMS))
        seen = running_programs()
        self.assertEqual({p for p in PROGRAMS if "Help" in seen[p]["menus"]}, with_help,
                         {p: seen[p]["menus"] for p in PROGRAMS})
        for program in PROGRAMS:
            with self.subTest(program=program):
                opened = seen[program]["opened"]
                if program in with_help:
                    self.assertEqual(len(opened), 1, opened)
                    self.assertEqual(os.path.basename(opened[0]), "Movra_Quindle.html")
                    self.assertEqual(os.path.basename(os.path.dirname(opened[0])), "movra-quindle")
                else:
                    self.assertIsNone(opened)

    def test_the_running_about_boxes_show_the_build_version(self):
        seen = running_programs()
        shown = {p: seen[p]["version"] for p in PROGRAMS if seen[p]["version"]}
        self.assertEqual(set(shown), {"Movra_Quindle", "dozeshow"})
        for program, line in shown.items():
            self.assertEqual(line, "Version " + project_version(), program)
        with open(os.path.join(self.prefix, "lib", "movra-quindle", "readme.txt"), encoding="utf-8") as f:
            self.assertEqual(f.readline().strip(), "Movra Quindle " + project_version())

    def test_destdir_stages_the_same_tree(self):
        stage = os.path.join(self.tmp, "stage")
        env = dict(os.environ, DESTDIR=stage)
        run(["cmake", "--install", BUILD, "--prefix", "/usr"], env=env)
        self.assertTrue(os.access(os.path.join(stage, "usr", "bin", "Movra_Quindle"), os.X_OK))
        self.assertTrue(os.path.isfile(os.path.join(stage, "usr", "lib", "movra-quindle", "stub.bin")))
        self.assertEqual(desktop_value(os.path.join(stage, "usr", "share", "applications",
                                                    "movra-quindle.desktop"), "Exec"),
                         "/usr/bin/Movra_Quindle %f")


def program_processes(exe):
    """Pids of the running processes whose program file is exe."""
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                if os.readlink(f"/proc/{pid}/exe") == exe:
                    found.append(int(pid))
            except OSError:
                pass
    return found


class PrefixWithBlanks(unittest.TestCase):
    """A prefix a user may well choose ("/home/o'neil/My Apps"): the entries
    must still start their programs, as the desktop's own reader parses them."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="mqinstall.")
        cls.prefix = os.path.join(cls.tmp, "o'neil's apps", "My Apps $HOME")
        run(["cmake", "--install", BUILD, "--prefix", cls.prefix])
        cls.home = os.path.join(cls.tmp, "home")
        os.makedirs(os.path.join(cls.home, "My Shows"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_entries_start_their_programs_with_a_file_named_with_blanks(self):
        if not shutil.which("gio"):
            self.skipTest("gio is not installed")
        apps = os.path.join(self.prefix, "share", "applications")
        appdir = os.path.join(self.prefix, "lib", "movra-quindle")
        env = dict(os.environ, HOME=self.home, TMPDIR=self.home, QT_QPA_PLATFORM="offscreen",
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_DATA_DIRS=os.path.join(self.prefix, "share") + ":/usr/share",
                   XDG_RUNTIME_DIR=self.home)
        for entry, (program, _, ext) in ENTRIES.items():
            with self.subTest(entry=entry):
                path = os.path.join(apps, entry)
                out = subprocess.run(["desktop-file-validate", path], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True)
                self.assertEqual(out.returncode, 0, out.stdout)
                document = os.path.join(self.home, "My Shows", "Summer Trip" + ext)
                with open(document, "wb") as f:
                    f.write(b"")
                exe = os.path.join(appdir, program)
                # The started program inherits gio's output: a file, not a pipe
                # that would stay open while the program runs.
                with tempfile.TemporaryFile(mode="w+") as log:
                    launched = subprocess.run(["gio", "launch", path, document], env=env, cwd=self.home,
                                              stdout=log, stderr=subprocess.STDOUT, timeout=30 * SCALE)
                    log.seek(0)
                    self.assertEqual(launched.returncode, 0, log.read())
                pids = []
                deadline = time.monotonic() + 15 * SCALE
                while not pids and time.monotonic() < deadline:
                    pids = program_processes(exe)
                    time.sleep(0.02)
                try:
                    self.assertEqual(len(pids), 1, f"{exe} not started")
                    with open(f"/proc/{pids[0]}/cmdline", "rb") as f:
                        args = f.read().split(b"\0")[:-1]
                    self.assertEqual([a.decode() for a in args[1:]], [document])
                finally:
                    for pid in pids:
                        os.kill(pid, signal.SIGKILL)


class DebianPackage(unittest.TestCase):
    def test_package_lists_programs_entries_icons_and_dependencies(self):
        if not shutil.which("dpkg-deb") or not shutil.which("cpack"):
            self.skipTest("dpkg-deb or cpack is not installed")
        out = tempfile.mkdtemp(prefix="mqdeb.")
        try:
            run(["cpack", "-G", "DEB", "-B", out, "--config", os.path.join(BUILD, "CPackConfig.cmake")],
                cwd=BUILD)
            debs = [f for f in os.listdir(out) if f.endswith(".deb")]
            self.assertEqual(len(debs), 1, debs)
            deb = os.path.join(out, debs[0])
            info = run(["dpkg-deb", "--info", deb]).stdout

            def field(name):
                return run(["dpkg-deb", "--field", deb, name]).stdout.strip()
            depends = field("Depends")
            for dep in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libqt6multimedia6",
                        "zlib1g", "libjpeg62-turbo", "qt6-qpa-plugins"):
                self.assertIn(dep, depends)
            recommends = [r.strip() for r in field("Recommends").split(",")]
            self.assertIn("libfile-mimeinfo-perl", recommends)
            self.assertIn("xdg-utils", recommends)
            self.assertRegex(field("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+\.[a-z]+>$", info)
            self.assertEqual(field("Version"), project_version())
            # The version the running About boxes show.
            versions = {v["version"] for v in running_programs().values() if v["version"]}
            self.assertEqual(versions, {"Version " + field("Version")})
            contents = run(["dpkg-deb", "--contents", deb]).stdout
            files = {l.split()[-1] for l in contents.splitlines() if l.strip()}
            expected = [f"./usr/bin/{p}" for p in PROGRAMS]
            expected += [f"./usr/lib/movra-quindle/{p}" for p in PROGRAMS]
            expected += ["./usr/lib/movra-quindle/" + f for f in ("stub.bin", "vantel.bin", "dozeshow.bin", "tips.tpf")]
            expected += [f"./usr/share/applications/{e}" for e in ENTRIES]
            expected += ["./usr/lib/movra-quindle/" + f for f in NOTES]
            expected += ["./usr/share/doc/movra-quindle/copyright",
                         "./usr/share/mime/packages/movra-quindle.xml",
                         "./usr/share/icons/hicolor/48x48/apps/movra-quindle.png",
                         "./usr/share/icons/hicolor/scalable/apps/movra-quindle-qsaeditor.svg"]
            for f in expected:
                self.assertIn(f, files)
            unpacked = os.path.join(out, "root")
            run(["dpkg-deb", "-x", deb, unpacked])
            check_notes(self, os.path.join(unpacked, "usr", "lib", "movra-quindle"))
            with open(os.path.join(unpacked, "usr", "share", "doc", "movra-quindle", "copyright"), encoding="utf-8") as f:
                copyright = f.read()
            self.assertIn("Orbenware", copyright)
            self.assertIn("/usr/lib/movra-quindle/licence.txt", copyright)
        finally:
            shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    if not BUILD:
        sys.exit("usage: test_install.py BUILD_DIR")
    unittest.main(verbosity=2)
