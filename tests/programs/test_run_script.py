#!/usr/bin/python3
"""tools/run.sh without a display: it says so, in the words the program
itself uses, and ends with status 1 before it installs, configures or builds
anything. Stand-ins for the package and build tools, first on PATH, record
whether the script got that far; none of the real ones is ever run.

    test_run_script.py BUILD_DIR"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.path.join(SOURCE, "build")
PROGRAM = os.path.join(BUILD, "bin", "Movra_Quindle")
TOOLS = ("dpkg-query", "apt-get", "sudo", "cmake", "ninja", "ccache")


def free_display_number():
    """A display number with no server socket beside it."""
    for n in range(4711, 4811):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n):
            return n
    raise unittest.SkipTest("no free display number")


class RunScript(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="mq_run_script_")
        self.shims = os.path.join(self.tmp.name, "shims")
        self.calls = os.path.join(self.tmp.name, "calls")
        os.mkdir(self.shims)
        for tool in TOOLS:
            path = os.path.join(self.shims, tool)
            with open(path, "w") as f:
                f.write('#!/bin/sh\necho "%s $*" >> "%s"\nexit 97\n' % (tool, self.calls))
            os.chmod(path, 0o755)

    def tearDown(self):
        self.tmp.cleanup()

    def env(self, **values):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_PLUGIN_PATH")}
        env.update({k: v for k, v in values.items() if v is not None})
        env["PATH"] = self.shims + os.pathsep + env.get("PATH", "/usr/bin:/bin")
        env["MQ_BUILD_DIR"] = os.path.join(self.tmp.name, "build")
        env["TMPDIR"] = self.tmp.name
        env["XDG_CONFIG_HOME"] = os.path.join(self.tmp.name, "config")
        env["XDG_DATA_HOME"] = os.path.join(self.tmp.name, "data")
        return env

    def calls_made(self):
        if not os.path.exists(self.calls):
            return ""
        with open(self.calls) as f:
            return f.read()

    def test_no_display_is_told_as_the_program_tells_it_before_anything_is_built(self):
        n = free_display_number()
        no_plugins = os.path.join(self.tmp.name, "no-plugins")
        os.mkdir(no_plugins)
        rows = [
            ("DISPLAY not set", {}),
            ("no server on the display", {"DISPLAY": ":%d" % n}),
            ("no server on a screen of it", {"DISPLAY": "unix:%d.0" % n}),
            ("the X platform asked for", {"DISPLAY": ":%d" % n, "QT_QPA_PLATFORM": "xcb"}),
        ]
        wayland_plugin = any(os.path.isdir(d) and any(f.startswith("libqwayland") for f in os.listdir(d))
                             for d in ["/usr/lib/%s/qt6/plugins/platforms" % a for a in os.listdir("/usr/lib")
                                       if os.path.isdir("/usr/lib/%s/qt6" % a)])
        if not wayland_plugin:
            rows.append(("a Wayland session this Qt cannot use",
                         {"WAYLAND_DISPLAY": "wayland-mq-test", "QT_PLUGIN_PATH": no_plugins}))
        for name, values in rows:
            with self.subTest(name):
                if os.path.exists(self.calls):
                    os.remove(self.calls)
                env = self.env(**values)
                program = subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=60)
                self.assertEqual(program.returncode, 1, program.stderr)
                script = subprocess.run(["bash", os.path.join(SOURCE, "tools", "run.sh")], env=env,
                                        capture_output=True, text=True, timeout=60, cwd=self.tmp.name)
                self.assertEqual(script.returncode, 1, script.stderr)
                self.assertEqual(script.stderr, program.stderr)
                self.assertTrue(script.stderr.startswith("Movra_Quindle: no display: "), script.stderr)
                self.assertEqual(self.calls_made(), "", "the script went on to install or build")
                self.assertFalse(os.path.exists(env["MQ_BUILD_DIR"]))

    def test_with_a_platform_that_needs_no_display_the_script_goes_on_to_build(self):
        # What the stand-ins do then (status 97) ends the script.
        env = self.env(QT_QPA_PLATFORM="offscreen")
        script = subprocess.run(["bash", os.path.join(SOURCE, "tools", "run.sh")], env=env,
                                capture_output=True, text=True, timeout=60, cwd=self.tmp.name)
        self.assertNotEqual(script.returncode, 0)
        self.assertNotIn("no display", script.stderr)
        self.assertNotEqual(self.calls_made(), "")


if __name__ == "__main__":
    unittest.main()
