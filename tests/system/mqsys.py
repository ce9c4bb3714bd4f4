"""Shared helpers for the system tests: the built programs run as a user runs
them, on a private X server with a real window manager.

Every test file in this folder is a Python unittest script named test_*.py;
tests/system/CMakeLists.txt registers each one with CTest (label "system")
and passes the build's program folder and the source folder as the
environment variables MQ_BIN_DIR and MQ_SOURCE_DIR (also accepted as
"--bin-dir DIR" / "--source-dir DIR" on the command line).

Typical use:

    import unittest, mqsys

    class Titles(unittest.TestCase):
        def test_editor_title(self):
            with mqsys.Session() as s:              # Xvfb + openbox + fresh HOME
                p = s.start("QSAEditor")            # from MQ_BIN_DIR
                w = s.wait_window(pid=p.pid)        # first managed window of p
                self.assertEqual(w.title, "QuillScript for Applications Editor")
                s.close_window(w)                   # Alt+F4 through openbox
                self.assertEqual(p.wait_exit(5), 0)

    if __name__ == "__main__":
        mqsys.main()

API
---
Paths
    bin_dir(), source_dir()        the build's program folder, the source tree
    program(name)                  absolute path of a built program (must exist)

Display(width=1024, height=768, wm=True)   context manager
    Starts Xvfb on a free display (-displayfd) and, unless wm=False, openbox,
    and waits until the window manager manages windows (a probe window).
    Xvfb, openbox and every started program get SIGTERM when the test
    process dies, so a killed test leaves no server behind. Everything it
    started is ended on exit, whatever happened. .name is ":N".

Session(width=1024, height=768, wm=True)   context manager
    A Display plus a fresh home: .root (scratch folder), .home, .config
    (XDG_CONFIG_HOME), .data (XDG_DATA_HOME), .tmp (TMPDIR), .env (the
    environment programs get: DISPLAY, HOME, XDG_*, TMPDIR, QT_QPA_PLATFORM=xcb,
    and DBUS_SESSION_BUS_ADDRESS naming a bus that does not run).
    On exit every process started through it is killed and the scratch
    folder removed.
      start(prog, *args, cwd=None, env=None) -> Proc
            prog: a name in bin_dir() or a path; env: extra variables.
      windows(pid=None) -> [Window]     managed top-level windows
            (openbox's _NET_CLIENT_LIST), optionally only those of one process.
      wait_window(title=None, pid=None, timeout=20, gone=False) -> Window
            title: exact text, compiled regex, or callable(title) -> bool.
            gone=True waits until no such window is left (returns None).
      title(win) -> str                 _NET_WM_NAME (or WM_NAME), read with xprop
      prop(win, name) -> str            raw xprop output of one property
      geometry(win) -> (x, y, w, h)     root-relative client geometry
      activate(win, strict=True)        raise and focus, and wait until win is the
            active window (strict: fail the test when it never is)
      active_window() -> id or None     the window that takes the keys
      key(*keys, win=None, delay=30)    xdotool key names ("a", "Return", "alt+F4"),
            sent once win (when given) is the active window
      type_text(text, win=None)         the same for typed text
      move_mouse(x, y), move_mouse_relative(dx, dy), click(button=1), mouse_pos()
      close_window(win)                 Alt+F4, as a user closes it through openbox
      screenshot(path=None) -> PIL.Image (RGB) of the whole root window
            (ImageMagick's "import -window root"); saved when path is given.
      pixel(x, y, img=None) -> (r, g, b)
      region_colour(box, img=None) -> (r, g, b)  the most common colour of
            box=(left, top, right, bottom); region_share(box, rgb, tol, img)
            the share of pixels within tol of rgb.
      wait_screen(predicate, timeout=20, what="") -> PIL.Image
            screenshots until predicate(img) holds.
      temp_entries(records=True) -> sorted names left in .tmp
      wait_for(...)                     the module's wait_for

Proc (returned by Session.start)
    .pid, .popen, alive(), wait_exit(timeout) -> exit status (fails the test
    with the program's output when it does not end in time), signal(sig),
    kill(), output() -> (stdout, stderr) text so far.

Waiting
    wait_for(predicate, timeout=10, interval=0.05, what="") -> predicate's
    value once truthy; raises TimeoutError naming `what` after the deadline.
    scaled(seconds) -> seconds times the deadline scale (below).
    grace(seconds)   a scaled pause, only for checks that something does NOT
            happen within a while (no condition can show that); everything
            else waits for its condition.

Deadlines
    Every deadline in this module (wait_for, wait_window, wait_screen,
    wait_still, Proc.wait_exit, the X server's and the window manager's start,
    the X tools' run time) and every scaled() figure of a test is multiplied by
    one factor, MQ_TIMEOUT_SCALE (default 3, or 9 for a sanitizer build:
    MQ_SANITIZED=1; a loaded two-core machine passes;
    a quiet machine ends each wait as soon as its condition holds, so a larger
    factor costs nothing there). Figures in messages are the scaled ones.
    A wait that times out while a Session is open saves the screen as it was at
    that moment into the test's output folder (MQ_TEST_OUTPUT, set by CTest to
    <build>/tests/system/output/<test>; a temporary folder when unset) and names
    the file in its message.

Colours
    near(a, b, tol=12) -> bool     two RGB triples within tol per channel.

Show files
    pack_archive(path, files, raw=())  writes a show archive of the given
            files ({entry name: path or bytes}) with the independent writer in
            tests/archive/archive_tool.py; names in raw are stored uncompressed.
    build_standalone(path, stub, files, raw=())  the stub program's bytes
            (e.g. program("stub.bin") or program("dozeshow.bin")) followed by
            an archive of files, mode 0755 (what the compile writes).
    write_ini(path, sections)      {section: {key: value}} as an INI text.
    solid_png(path, size, rgb)     a one-colour picture (PIL).
    picture(rgb, fmt=None, size=(300, 200))  a writer of such a picture, for:
    cd_front_end(root, options, files)  a CD front-end folder (a copy of the
            built Vantel beside IMG/Options.ini and the show files); returns
            the player's path to start.
    raw_avi(path, size, rgb, frames=20, fps=10)  an uncompressed one-colour video.

main()  runs unittest with the script's arguments (after taking --bin-dir /
        --source-dir off them).

Keep the suite quick (it must stay within a few minutes on two cores): a
Session costs about half a second; judge a few pixels of known regions
rather than whole pictures; wait for conditions with deadlines, never with
fixed sleeps where a condition can be watched. A missing window is reported
with the program's state and output, whether openbox still runs, and the
root's windows and the screenshot of that moment.
"""

import collections
import ctypes
import io
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from PIL import Image

_paths = {"bin": os.environ.get("MQ_BIN_DIR", ""), "src": os.environ.get("MQ_SOURCE_DIR", "")}


def bin_dir():
    if not _paths["bin"]:
        raise RuntimeError("MQ_BIN_DIR is not set (the build's bin folder)")
    return _paths["bin"]


def source_dir():
    if not _paths["src"]:
        _paths["src"] = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    return _paths["src"]


def program(name):
    path = os.path.join(bin_dir(), name)
    if not os.path.isfile(path):
        raise FileNotFoundError("no built program %s" % path)
    return path


def _sanitized():
    """Whether the programs are a sanitizer build (CTest sets MQ_SANITIZED)."""
    return os.environ.get("MQ_SANITIZED") == "1"


def _scale():
    raw = os.environ.get("MQ_TIMEOUT_SCALE", "")
    try:
        # A sanitizer build's programs run a few times slower and spend seconds
        # on the leak check at their exit.
        value = float(raw) if raw else (9.0 if _sanitized() else 3.0)
    except ValueError:
        raise RuntimeError("MQ_TIMEOUT_SCALE must be a number, not %r" % raw)
    if not value > 0:
        raise RuntimeError("MQ_TIMEOUT_SCALE must be above 0, not %r" % raw)
    return value


SCALE = _scale()


def scaled(seconds):
    """A deadline of the tests, stretched by MQ_TIMEOUT_SCALE."""
    return seconds * SCALE


def grace(seconds):
    """Waits a scaled while: only for checks that something does not happen."""
    time.sleep(scaled(seconds))


# The innermost open Session: a wait that times out photographs its screen.
_sessions = []


def output_dir():
    """The test's own output folder (screenshots of timed-out waits)."""
    d = os.environ.get("MQ_TEST_OUTPUT")
    if not d:
        d = _paths.setdefault("out", tempfile.mkdtemp(prefix="mqsys-output-"))
    os.makedirs(d, exist_ok=True)
    return d


def _test_name():
    """The id of the unittest test method that runs now, from the stack."""
    frame = sys._getframe(1)
    while frame is not None:
        me = frame.f_locals.get("self")
        if isinstance(me, unittest.TestCase):
            return me.id().split(".")[-1]
        frame = frame.f_back
    return "test"


def _keep_screen(what, img=None):
    """Saves img (by default the screen of the open Session as it is now);
    returns a sentence naming the file, or why there is none."""
    if img is None and not _sessions:
        return ""
    slug = re.sub(r"[^A-Za-z0-9]+", "-", what or "a-condition").strip("-")[:60]
    path = os.path.join(output_dir(), "%s-%s-%d.png" % (_test_name(), slug, int(time.time() * 1000) % 100000000))
    try:
        if img is None:
            _sessions[-1].screenshot(path)
        else:
            img.save(path)
    except Exception as e:  # the X server may be what failed
        return "; no screenshot (%s)" % e
    return "; the screen at that moment: %s" % path


def wait_for(predicate, timeout=10.0, interval=0.05, what=""):
    return _wait(predicate, timeout, interval, what)


def _wait(predicate, timeout, interval, what, last_shot=None):
    timeout = scaled(timeout)
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            img = last_shot() if last_shot else None
            raise TimeoutError("timed out after %.1f s waiting for %s%s" %
                               (timeout, what or "a condition", _keep_screen(what, img)))
        time.sleep(interval)


def near(a, b, tol=12):
    return all(abs(int(x) - int(y)) <= tol for x, y in zip(a[:3], b[:3]))


def lsan_options(given=""):
    """LSAN_OPTIONS with the project's suppressions of system libraries' leaks
    (tests/lsan.supp) added, unless given already names a list."""
    if "suppressions=" in given:
        return given
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lsan.supp")
    # Quoted: the path may hold blanks, which would end the value.
    return ":".join(x for x in (given, "suppressions='%s'" % os.path.normpath(supp), "print_suppressions=0") if x)


def _need(tool):
    path = shutil.which(tool) or ("/usr/bin/" + tool if os.path.exists("/usr/bin/" + tool) else None)
    if not path:
        raise RuntimeError("%s is missing: run tools/setup.sh" % tool)
    return path


# Loaded once here, in the test process: the child runs no loader between fork
# and exec (other threads of the test may hold its locks at the fork).
_prctl = ctypes.CDLL(None, use_errno=True).prctl


def _die_with_parent():
    # Runs in the child before exec and changes only the child: it gets
    # SIGTERM when the test process ends in any way (a CTest timeout kills the
    # script without clean-up).
    _prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def _end(popen, grace=2.0):
    if popen is None or popen.poll() is not None:
        return
    try:
        popen.terminate()
        popen.wait(grace)
    except subprocess.TimeoutExpired:
        popen.kill()
        popen.wait(5)
    except ProcessLookupError:
        pass


class Display:
    def __init__(self, width=1024, height=768, wm=True):
        self.size = (width, height)
        self.wm = wm
        self.name = None
        self._xvfb = None
        self._wm = None
        self._logdir = None

    def env(self):
        return {"DISPLAY": self.name}

    def _own_env(self):
        # The server, the window manager and the X tools keep their caches and
        # settings in the display's scratch folder, never in the user's home.
        d = self._logdir
        return dict(os.environ, HOME=d, XDG_CACHE_HOME=os.path.join(d, "cache"),
                    XDG_CONFIG_HOME=os.path.join(d, "config"), XDG_DATA_HOME=os.path.join(d, "data"))

    def _x(self, *cmd, check=True):
        env = dict(self._own_env(), DISPLAY=self.name)
        return subprocess.run(list(cmd), env=env, capture_output=True, text=True, check=check, timeout=scaled(20))

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        self._logdir = tempfile.mkdtemp(prefix="mqdisplay-")
        r, w = os.pipe()
        cmd = [_need("Xvfb"), "-displayfd", str(w), "-screen", "0", "%dx%dx24" % self.size,
               "-nolisten", "tcp", "-noreset", "+extension", "RANDR"]
        with open(os.path.join(self._logdir, "xvfb.log"), "wb") as log:
            self._xvfb = subprocess.Popen(cmd, pass_fds=(w,), stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                                          env=self._own_env(), start_new_session=True, preexec_fn=_die_with_parent)
        os.close(w)
        number = b""
        deadline = time.monotonic() + scaled(20)
        with os.fdopen(r, "rb") as f:
            os.set_blocking(f.fileno(), False)
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or self._xvfb.poll() is not None:
                    raise RuntimeError("Xvfb did not start: " + open(os.path.join(self._logdir, "xvfb.log")).read())
                try:
                    chunk = f.read()
                except BlockingIOError:
                    chunk = None
                if chunk:
                    number += chunk
                else:
                    time.sleep(0.02)
        self.name = ":" + number.decode().strip()
        if not self.wm:
            return
        env = dict(self._own_env(), DISPLAY=self.name)
        with open(os.path.join(self._logdir, "openbox.log"), "wb") as log:
            self._wm = subprocess.Popen([_need("openbox"), "--sm-disable"], env=env, stdout=log, stderr=log,
                                        stdin=subprocess.DEVNULL, start_new_session=True,
                                        preexec_fn=_die_with_parent)

        def ready():
            if self._wm.poll() is not None:
                raise RuntimeError("openbox ended: " + open(os.path.join(self._logdir, "openbox.log")).read())
            out = self._x(_need("xprop"), "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout
            return "window id" in out

        wait_for(ready, 20, what="openbox to manage the screen")
        self._probe_wm(env)

    def _clients(self):
        out = self._x(_need("xprop"), "-root", "_NET_CLIENT_LIST", check=False).stdout
        return re.findall(r"0x[0-9a-fA-F]+", out)

    def _probe_wm(self, env):
        # openbox announces itself before it manages windows: a window mapped
        # in between stays unmanaged. A probe window shows when it is ready;
        # a new probe is tried until a deadline that holds on a loaded machine.
        deadline = time.monotonic() + scaled(60)
        while time.monotonic() < deadline:
            probe = subprocess.Popen([_need("xmessage"), "-name", "mqprobe", "ready"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                     preexec_fn=_die_with_parent)
            try:
                # Polled here rather than through wait_for: a probe that is not
                # managed yet is no failure to keep a screenshot of.
                until = time.monotonic() + scaled(3)
                managed = bool(self._clients())
                while not managed and time.monotonic() < until:
                    time.sleep(0.02)
                    managed = bool(self._clients())
            finally:
                _end(probe)
            if managed:
                wait_for(lambda: not self._clients(), 5, 0.02, "the probe window to go")
                return
        raise RuntimeError("openbox does not manage windows: " +
                           open(os.path.join(self._logdir, "openbox.log"), errors="replace").read())

    def __exit__(self, *exc):
        _end(self._wm)
        _end(self._xvfb)
        if self._logdir:
            shutil.rmtree(self._logdir, ignore_errors=True)
        return False


class Window:
    def __init__(self, wid, title, pid):
        self.id = wid
        self.title = title
        self.pid = pid

    def __repr__(self):
        return "Window(0x%x, %r, pid=%s)" % (self.id, self.title, self.pid)


class Proc:
    def __init__(self, popen, outdir, name):
        self.popen = popen
        self.pid = popen.pid
        self._out = os.path.join(outdir, "stdout")
        self._err = os.path.join(outdir, "stderr")
        self.name = name

    def alive(self):
        return self.popen.poll() is None

    def output(self):
        def read(p):
            try:
                return open(p, "rb").read().decode("utf-8", "replace")
            except OSError:
                return ""
        return read(self._out), read(self._err)

    def wait_exit(self, timeout=10.0):
        timeout = scaled(timeout)
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            out, err = self.output()
            raise AssertionError("%s still runs after %.1f s%s\nstdout: %s\nstderr: %s%s" %
                                 (self.name, timeout, _keep_screen(self.name + " to end"), out[-2000:], err[-2000:],
                                  self._stacks()))

    def _stacks(self):
        """Where the threads of a process that did not end are, when a debugger is at hand."""
        gdb = shutil.which("gdb")
        if not gdb or not self.alive():
            return ""
        try:
            r = subprocess.run([gdb, "-p", str(self.pid), "-batch", "-ex", "thread apply all bt 20"],
                               capture_output=True, text=True, timeout=60)
        except (OSError, subprocess.TimeoutExpired):
            return ""
        return "\nthreads:\n" + "\n".join(l for l in r.stdout.splitlines() if l.startswith(("#", "Thread")))[-6000:]

    def signal(self, sig):
        if self.alive():
            os.kill(self.pid, sig)

    def kill(self):
        _end(self.popen, grace=1.0)


def _parse_xprop_string(out):
    m = re.search(r'=\s*"((?:[^"\\]|\\.)*)"', out)
    if not m:
        return None
    return re.sub(r"\\(.)", r"\1", m.group(1))


class Session:
    def __init__(self, width=1024, height=768, wm=True):
        self.display = Display(width, height, wm)
        self._procs = []
        self.root = None

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="mqsys-")
        try:
            self.home = os.path.join(self.root, "home")
            self.config = os.path.join(self.home, ".config")
            self.data = os.path.join(self.home, ".local", "share")
            self.tmp = os.path.join(self.root, "tmp")
            self.runtime = os.path.join(self.root, "run")
            self.logs = os.path.join(self.root, "logs")
            for d in (self.config, self.data, self.tmp, self.runtime, self.logs):
                os.makedirs(d, mode=0o700, exist_ok=True)
            os.chmod(self.runtime, 0o700)
            self.display.__enter__()
        except BaseException:
            shutil.rmtree(self.root, ignore_errors=True)
            raise
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "DBUS_", "WAYLAND"))}
        env.update(DISPLAY=self.display.name, HOME=self.home, XDG_CONFIG_HOME=self.config,
                   XDG_DATA_HOME=self.data, TMPDIR=self.tmp, XDG_RUNTIME_DIR=self.runtime,
                   QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", NO_AT_BRIDGE="1")
        # No session bus runs: the programs get the address where a desktop's
        # would be, and find none there at once. With no address at all,
        # libdbus would try to start a bus through the X server (dbus-launch),
        # a road that leaks inside libdbus where no suppression can name it.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + "".join(
            chr(b) if b < 128 and (chr(b).isalnum() or chr(b) in "-_/.") else "%%%02x" % b
            for b in os.fsencode(os.path.join(self.runtime, "bus")))
        # A sanitizer build reports the system libraries' own leaks at exit: not
        # ours. The one list of them (tests/lsan.supp) holds for every program.
        env["LSAN_OPTIONS"] = lsan_options(env.get("LSAN_OPTIONS", ""))
        mesa = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"
        if _sanitized() and os.path.exists(mesa):
            # Mesa's driver (the X server's OpenGL, which video playback uses)
            # is unloaded before the leak check at exit, so blocks that its
            # globals still hold count as leaks of an unknown module that no
            # suppression can name. Loaded from the start it stays to the end.
            env["LD_PRELOAD"] = " ".join(x for x in (mesa, env.get("LD_PRELOAD", "")) if x)
            env["ASAN_OPTIONS"] = ":".join(x for x in (env.get("ASAN_OPTIONS", ""), "verify_asan_link_order=0") if x)
        self.env = env
        _sessions.append(self)
        return self

    def __exit__(self, *exc):
        if self in _sessions:
            _sessions.remove(self)
        for p in self._procs:
            p.kill()
        self.display.__exit__(*exc)
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    wait_for = staticmethod(wait_for)

    # ---- processes ----
    def start(self, prog, *args, cwd=None, env=None):
        path = prog if os.sep in prog else program(prog)
        outdir = tempfile.mkdtemp(prefix=os.path.basename(path) + "-", dir=self.logs)
        e = dict(self.env)
        if env:
            e.update(env)
        with open(os.path.join(outdir, "stdout"), "wb") as o, open(os.path.join(outdir, "stderr"), "wb") as er:
            popen = subprocess.Popen([path, *args], cwd=cwd or self.home, env=e, stdout=o, stderr=er,
                                     stdin=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        p = Proc(popen, outdir, os.path.basename(path))
        self._procs.append(p)
        return p

    def run_x(self, *cmd, check=True):
        return subprocess.run(list(cmd), env=self.env, capture_output=True, text=True, check=check, timeout=scaled(20))

    # ---- windows ----
    def prop(self, win, name):
        wid = win.id if isinstance(win, Window) else win
        return self.run_x("xprop", "-id", str(wid), name, check=False).stdout

    def title(self, win):
        for name in ("_NET_WM_NAME", "WM_NAME"):
            t = _parse_xprop_string(self.prop(win, name))
            if t is not None:
                return t
        return None

    def _pid(self, wid):
        m = re.search(r"=\s*(\d+)", self.prop(wid, "_NET_WM_PID"))
        return int(m.group(1)) if m else None

    def _client_ids(self):
        """The managed top-level windows' ids (openbox's _NET_CLIENT_LIST)."""
        out = self.run_x("xprop", "-root", "_NET_CLIENT_LIST", check=False).stdout
        return [int(x, 16) for x in re.findall(r"0x[0-9a-fA-F]+", out)]

    def windows(self, pid=None):
        result = []
        for wid in self._client_ids():
            wpid = self._pid(wid)
            if pid is not None and wpid != pid:
                continue
            t = self.title(wid)
            if t is None:
                continue
            result.append(Window(wid, t, wpid))
        return result

    @staticmethod
    def _matches(title, want):
        if want is None:
            return True
        if callable(want):
            return bool(want(title))
        if hasattr(want, "search"):
            return bool(want.search(title))
        return title == want

    def wait_window(self, title=None, pid=None, timeout=20.0, gone=False):
        seen = []
        owner = [p for p in self._procs if pid is not None and p.pid == pid]
        ended = object()

        def look():
            ws = self.windows(pid)
            seen[:] = ws
            hits = [w for w in ws if self._matches(w.title, title)]
            if gone:
                return not hits
            if not hits and owner and not owner[0].alive():
                return ended  # an ended program shows no more windows
            return hits[0] if hits else None

        try:
            found = wait_for(look, timeout, 0.1, "window %r" % (title,))
            if found is ended:
                out, err = owner[0].output()
                raise AssertionError("%s ended with %s before a window %r was seen; windows seen: %r%s\nstderr: %s" %
                                     (owner[0].name, owner[0].popen.returncode, title, seen,
                                      _keep_screen("window %r" % (title,)), err[-1500:]))
        except TimeoutError as e:
            detail = ""
            for p in self._procs:
                if p.pid == pid:
                    out, err = p.output()
                    detail = "; %s %s; stderr: %s" % (p.name, "runs" if p.alive() else
                                                      "ended with %s" % p.popen.returncode, err[-1500:])
            wm = self.display._wm
            detail += "; openbox %s" % ("runs" if wm and wm.poll() is None else "has ended")
            tree = self.run_x("xwininfo", "-root", "-children", check=False).stdout
            raise AssertionError("%s; windows seen: %r; all windows: %r%s\n%s" % (e, seen, self.windows(), detail,
                                                                               tree[-2000:]))
        return None if gone else found

    def enter_path(self, title, path, pid=None):
        """Answers a file or folder dialog: waits for the window of that
        title, types the path, presses Return and waits until it is gone."""
        dlg = self.wait_window(title, pid=pid)
        self.type_text(path, win=dlg)
        self.key("Return", win=dlg)
        self.wait_window(title, pid=pid, gone=True)

    def geometry(self, win):
        out = self.run_x("xdotool", "getwindowgeometry", "--shell", str(win.id)).stdout
        v = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])

    def active_window(self):
        """The id of the window that takes the keys (_NET_ACTIVE_WINDOW), or None."""
        out = self.run_x("xdotool", "getactivewindow", check=False).stdout.strip()
        return int(out) if out.isdigit() else None

    def activate(self, win, strict=True, timeout=10.0):
        """Raises and focuses win and waits until it is the active window:
        openbox hands the focus over a while after the request (late on a
        loaded machine, later still just after a dialog of the same program
        has gone). strict: a window that never becomes active (a modal child
        holds the focus, the program ended) fails the test with the screen
        of that moment, for keys must never go to another window."""
        deadline = time.monotonic() + scaled(timeout)
        while True:
            self.run_x("xdotool", "windowactivate", str(win.id), check=False)
            asked = time.monotonic()
            while time.monotonic() - asked < 1.0:
                # openbox may leave a window that has gone named as the active one.
                if self.active_window() == win.id and win.id in self._client_ids():
                    return True
                time.sleep(0.02)
            if time.monotonic() >= deadline:
                if not strict:
                    return False
                active = self.active_window()
                raise AssertionError("%r did not become the active window in %.1f s (active: %s; windows: %r)%s" %
                                     (win, scaled(timeout), "none" if active is None else "0x%x" % active,
                                      self.windows(), _keep_screen("window %r active" % (win.title,))))

    # ---- input ----
    # Keys go to the window that has the focus. Given win, they are sent only
    # once win is the active window; without it, to whatever has the focus
    # (a menu or popup that the keys before opened inside the active window).
    def key(self, *keys, win=None, delay=30):
        if win is not None:
            self.activate(win)
        self.run_x("xdotool", "key", "--delay", str(delay), *keys)

    def type_text(self, text, win=None):
        if win is not None:
            self.activate(win)
        self.run_x("xdotool", "type", "--delay", "30", text)

    def move_mouse(self, x, y):
        self.run_x("xdotool", "mousemove", "--sync", str(x), str(y))

    def move_mouse_relative(self, dx, dy):
        self.run_x("xdotool", "mousemove_relative", "--sync", "--", str(dx), str(dy))

    def mouse_pos(self):
        out = self.run_x("xdotool", "getmouselocation", "--shell").stdout
        v = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(v["X"]), int(v["Y"])

    def click(self, button=1):
        self.run_x("xdotool", "click", str(button))

    def close_window(self, win):
        # openbox closes the window that has the focus: on a loaded machine the
        # activation can take a while, so wait (a bounded while) for the window
        # to be the active one; one that never is (a modal child took the
        # focus) still gets the key, as a user's would go.
        self.activate(win, strict=False, timeout=5)
        self.run_x("xdotool", "key", "alt+F4")
        # A key sent through the X test extension can be lost before openbox
        # acts on it (seen: the program idle in its event loop, its window
        # still up and still the active one 15 s later). Once the window has
        # stayed the active one for a while, nothing of the program took the
        # key (a question it asks would be active instead): send it again.
        deadline = time.monotonic() + scaled(2)
        while time.monotonic() < deadline:
            if win.id not in self._client_ids() or self.active_window() != win.id:
                return
            time.sleep(0.05)
        # Told in the test's output, so a run that needed it shows where the
        # keyboard's focus was (the X server's own, not openbox's word).
        focus = self.run_x("xdotool", "getwindowfocus", check=False).stdout.strip()
        sys.stderr.write("close_window: window %s still up and active %.1f s after Alt+F4, X focus %s: sent again\n"
                         % (win.id, scaled(2), focus or "none"))
        self.run_x("xdotool", "key", "alt+F4")

    # ---- the screen ----
    def screenshot(self, path=None):
        data = subprocess.run(["/usr/bin/import", "-window", "root", "png:-"], env=self.env,
                              capture_output=True, check=True, timeout=scaled(20)).stdout
        img = Image.open(io.BytesIO(data)).convert("RGB")
        if path:
            img.save(path)
        return img

    def pixel(self, x, y, img=None):
        img = img or self.screenshot()
        return img.getpixel((x, y))[:3]

    def region_colour(self, box, img=None):
        img = img or self.screenshot()
        counts = collections.Counter(img.crop(box).getdata())
        return counts.most_common(1)[0][0][:3]

    def region_share(self, box, rgb, tol=12, img=None):
        img = img or self.screenshot()
        data = list(img.crop(box).getdata())
        return sum(1 for p in data if near(p, rgb, tol)) / max(1, len(data))

    def wait_screen(self, predicate, timeout=20.0, what=""):
        last = []

        def look():
            img = self.screenshot()
            last[:] = [img]
            return img if predicate(img) else None

        return _wait(look, timeout, 0.1, what or "the screen", lambda: last[0] if last else None)

    def wait_still(self, box, timeout=10.0, settle=0.3):
        """Waits until the screen inside box stops changing (two shots settle
        seconds apart are the same) and returns the last shot."""
        prev = [self.screenshot()]

        def look():
            time.sleep(settle)
            img = self.screenshot()
            same = img.crop(box).tobytes() == prev[0].crop(box).tobytes()
            prev[0] = img
            return img if same else None

        return _wait(look, timeout, 0.0, "the screen to settle", lambda: prev[0])

    def temp_entries(self, records=True):
        """What is in TMPDIR. records=False leaves out the folder in which a
        running program records the temporaries it made."""
        names = sorted(os.listdir(self.tmp))
        return names if records else [n for n in names if not n.startswith(".movra-quindle-")]


# ---- show files ----
def _archive_tool():
    sys.path.insert(0, os.path.join(source_dir(), "tests", "archive"))
    try:
        import archive_tool
    finally:
        sys.path.pop(0)
    return archive_tool


def pack_archive(path, files, raw=()):
    """files: {entry name: source path or bytes}; entries named in raw are
    stored without compression (quick to write for large test data)."""
    tool = _archive_tool()
    with tempfile.TemporaryDirectory() as d:
        entries = []
        for i, (name, src) in enumerate(files.items()):
            if isinstance(src, (bytes, bytearray)):
                p = os.path.join(d, str(i))
                with open(p, "wb") as f:
                    f.write(src)
                src = p
            entries.append({"name": name, "file": src, "date": 0, "raw": name in raw})
        total = sum(os.path.getsize(e["file"]) for e in entries)
        tool.write(path, {"title": "", "total": total, "count": len(entries), "entries": entries})


def build_standalone(path, stub, files, raw=()):
    arc = path + ".arc"
    pack_archive(arc, files, raw)
    with open(path, "wb") as out, open(stub, "rb") as s, open(arc, "rb") as a:
        shutil.copyfileobj(s, out)
        shutil.copyfileobj(a, out)
    os.remove(arc)
    os.chmod(path, 0o755)
    return path


def write_ini(path, sections):
    lines = []
    for sec, values in sections.items():
        lines.append("[%s]" % sec)
        lines += ["%s=%s" % (k, v) for k, v in values.items()]
        lines.append("")
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines))


def solid_png(path, size, rgb):
    Image.new("RGB", size, rgb).save(path)
    return path


def picture(rgb, fmt=None, size=(300, 200)):
    """A writer of a one-colour picture for cd_front_end: picture(rgb, "TGA")."""
    return lambda path: Image.new("RGB", size, rgb).save(path, format=fmt)


def cd_front_end(root, options, files):
    """A CD front-end folder below root: a copy of the built player "Vantel"
    and IMG/ with "Options.ini" written from options ({section: {key: value}})
    and the show files ({file name: writer(path)}). Returns the player's path."""
    folder = os.path.join(root, "cd")
    img = os.path.join(folder, "IMG")
    os.makedirs(img)
    player = os.path.join(folder, "Vantel")
    shutil.copy2(program("Vantel"), player)
    for name, make in files.items():
        make(os.path.join(img, name))
    write_ini(os.path.join(img, "Options.ini"), options)
    return player


def raw_avi(path, size, rgb, frames=20, fps=10):
    """An uncompressed AVI of one-colour frames (RIFF layout written here, so no
    encoder is needed)."""
    import struct
    w, h = size
    frame = bytes((rgb[2], rgb[1], rgb[0], 0)) * (w * h)  # 32-bit rows: no padding

    def chunk(tag, data):
        return tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")

    def lst(kind, data):
        return chunk(b"LIST", kind + data)

    avih = struct.pack("<14I", 1000000 // fps, len(frame) * fps, 0, 0x10, frames, 0, 1, len(frame), w, h, 0, 0, 0, 0)
    strh = b"vids" + b"DIB " + struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, 1, fps, 0, frames, len(frame), 0xFFFFFFFF,
                                           0, 0, 0, w, h)
    strf = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(frame), 0, 0, 0, 0)
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi_items = b"".join(chunk(b"00db", frame) for _ in range(frames))
    movi = lst(b"movi", movi_items)
    idx = b"".join(struct.pack("<4sIII", b"00db", 0x10, 4 + i * (8 + len(frame)), len(frame)) for i in range(frames))
    body = b"AVI " + hdrl + movi + chunk(b"idx1", idx)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    return path


def main():
    import warnings
    warnings.simplefilter("ignore", ResourceWarning)
    # A warning option of its own keeps unittest from setting the filters anew.
    sys.warnoptions.append("ignore::ResourceWarning")
    # Screenshots of an earlier run would be taken for this run's.
    out = os.environ.get("MQ_TEST_OUTPUT")
    if out and os.path.isdir(out):
        for name in os.listdir(out):
            if name.endswith(".png"):
                os.remove(os.path.join(out, name))
    argv = list(sys.argv)
    for flag, key in (("--bin-dir", "bin"), ("--source-dir", "src")):
        if flag in argv:
            i = argv.index(flag)
            _paths[key] = argv[i + 1]
            del argv[i:i + 2]
    unittest.main(argv=argv, verbosity=2)


def told_every_slide_is_damaged(test, session, proc, program, names, place):
    """Checks the end of a show whose every slide is damaged: only the
    player's error box is left, answered it ends with status 1, and the last
    line of standard error says there is nothing to play, naming each slide
    (names, in order) and why; place is what the text calls the slides."""
    box = session.wait_window("Error", pid=proc.pid, timeout=60)
    test.assertEqual([w.title for w in session.windows(proc.pid)], ["Error"], "the show window has gone")
    session.key("Return", win=box)
    test.assertEqual(proc.wait_exit(10), 1)
    lines = proc.output()[1].splitlines()
    test.assertEqual(len(lines), len(names) + 1, lines)
    test.assertRegex(lines[-1], "^" + re.escape(program + ": Nothing to play: none of ") + place +
                     re.escape(" can be shown: ") +
                     ", ".join(re.escape('"%s" cannot be shown (' % n) + r".+\)" for n in names) + r"\.$")


# ---- compiled shows and project files ----
def show_entries(path, stub):
    """The entries of the show archive behind the stub's bytes in a compiled
    show (path), read with the independent reader: {bare entry name, lower
    case as stored: bytes}. Fails unless the file starts with the stub's bytes
    and the archive ends with its end marker and nothing after it."""
    import contextlib
    import json
    tool = _archive_tool()
    with open(stub, "rb") as f:
        head = f.read()
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(head):
        raise AssertionError("%s does not start with the bytes of %s" % (path, stub))
    with tempfile.TemporaryDirectory() as d:
        arc = os.path.join(d, "archive")
        with open(arc, "wb") as f:
            f.write(data[len(head):])
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            tool.parse(arc, d)
        desc = json.loads(out.getvalue())
        if not desc["end"] or desc["trailing"]:
            raise AssertionError("the archive in %s is not whole" % path)
        entries = {}
        for i, e in enumerate(desc["entries"]):
            with open(os.path.join(d, str(i)), "rb") as f:
                entries[re.split(r"[/\\]", e["name"])[-1]] = f.read()
        return entries


def clipboard_text(session, timeout=10.0):
    """The text a program holds on the X clipboard of the session's display,
    read with xclip (as another program pasting it would)."""
    _need("xclip")

    def read():
        r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=session.env, capture_output=True,
                           timeout=10)
        return r.stdout.decode("utf-8", "replace") if r.returncode == 0 and r.stdout else None
    return wait_for(read, timeout, what="text on the clipboard")


# ---- added helpers ----
def client_rect(session, win):
    """(x, y, w, h) of a window's client area on the screen, as the X server
    places it (xwininfo's absolute position, which a reparenting window
    manager's frame does not shift)."""
    wid = win.id if isinstance(win, Window) else win
    out = session.run_x("xwininfo", "-id", str(wid)).stdout
    v = dict(re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", out))
    return (int(v["Absolute upper-left X"]), int(v["Absolute upper-left Y"]), int(v["Width"]), int(v["Height"]))


def striped_avi(path, size, stripes, frames=20, fps=10):
    """An uncompressed AVI whose every frame is horizontal stripes, from the
    top: stripes = [(rows, rgb), ...]; the last stripe fills what is left."""
    w, h = size
    rows = []
    for n, rgb in stripes:
        rows += [rgb] * n
    rows = (rows + [stripes[-1][1]] * h)[:h]
    # DIB rows are stored bottom-up, 32 bits per pixel.
    frame = b"".join(bytes((r[2], r[1], r[0], 0)) * w for r in reversed(rows))
    raw_avi(path, size, (0, 0, 0), frames, fps)
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        blank = bytes((0, 0, 0, 0)) * (w * h)
        at = data.find(b"00db" + len(blank).to_bytes(4, "little"))
        while at >= 0:
            data[at + 8:at + 8 + len(blank)] = frame
            at = data.find(b"00db" + len(blank).to_bytes(4, "little"), at + 8 + len(blank))
        f.seek(0)
        f.write(data)
    return path


def colour_times(session, box, colours, timeout=30.0, share=0.9, tol=12):
    """Watches box with quick grabs of the screen (a few pixels, no window
    manager round trip) until each of colours has covered it, in turn.
    Returns (times, error): the monotonic time at which each colour came,
    taken halfway between the last grab without it and the first with it,
    and the largest error such a time can have (half the longest gap)."""
    from PIL import ImageGrab
    times, error, last = [], 0.0, None
    deadline = time.monotonic() + timeout
    while len(times) < len(colours):
        if time.monotonic() > deadline:
            raise TimeoutError("colour %r after %r in %r" % (colours[len(times)], times, box))
        before = time.monotonic()
        img = ImageGrab.grab(bbox=box, xdisplay=session.display.name).convert("RGB")
        now = (before + time.monotonic()) / 2
        data = list(img.getdata())
        want = colours[len(times)]
        if sum(1 for p in data if near(p, want, tol)) >= share * len(data):
            came = now if last is None else (last + now) / 2
            error = max(error, now - came)
            times.append(came)
        last = now
    return times, error


def huge_png(width, height):
    """A PNG whose header names a picture beyond what may be allocated; its
    data never get read."""
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))


def torn_png():
    """A whole picture's PNG file cut off halfway through its data, as a
    broken copy leaves it."""
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    rows = b"".join(b"\0" + bytes((x * 9 % 256, 40, 200)) * 1 for x in range(64 * 64))
    whole = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 64, 8, 2, 0, 0, 0)) +
             chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return whole[:len(whole) // 2]


# Files that only look like videos (what a damaged disc or a wrong name
# gives), a panorama too large to be shown, and a picture cut short.
DAMAGED_MEDIA = {
    "empty.avi": b"",
    "words.avi": b"a text file that has been given the name of a video\n" * 20,
    "header.avi": b"RIFF\x04\x00\x00\x00AVI ",
    "panorama.png": huge_png(30000, 4000),
    "torn.png": torn_png(),
}
