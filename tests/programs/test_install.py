#!/usr/bin/python3
"""Installs the build into a temporary prefix and checks it as a desktop user
and the package manager see it: launchers that start their programs by name,
valid desktop entries, our file types and the programs xdg-open starts for
them (under GNOME and on a desktop xdg-utils does not know), the readme and
licence files the About box names, and the Debian package that CPack makes of
the same tree.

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


def source_dir():
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    raise RuntimeError("no CMAKE_HOME_DIRECTORY in the build's cache")


def about_versions():
    """The versions the About boxes show, from their sources."""
    found = set()
    for rel in ("editors/uAbout.cpp", "saver/uAbout.cpp"):
        with open(os.path.join(source_dir(), rel), encoding="utf-8") as f:
            found.update(re.findall(r'"Version ([0-9][0-9.]*)"', f.read()))
    return found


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
    for words in ("Movra_Quindle.html", "help/", "Linux x86-64", "Qt 6", "AUTORUN.INF", "licence.txt"):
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
        run(["update-mime-database", os.path.join(share, "mime")])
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
            versions = about_versions()
            self.assertEqual(len(versions), 1, versions)
            self.assertEqual(field("Version"), versions.pop())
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
