#!/usr/bin/python3
"""Checks that the tests left the machine's /dev and the home folder as they
were: no entry replaced (another inode, type, device number or link target)
or removed. .ci/run uses it around the test run.

  devcheck.py snapshot FILE          records /dev and $HOME into FILE (JSON)
  devcheck.py stamp FILE             copies standard input to standard output
                                     and to FILE, each line after the time it
                                     arrived (seconds since the epoch)
  devcheck.py compare FILE [STAMPED] compares the machine with the record in
                                     FILE; exit 1 on a change. With the stamped
                                     output of a CTest run, names the tests
                                     that ran when each entry changed
  devcheck.py repair FILE            makes device nodes of the record anew that
                                     are missing or replaced (root only)
  devcheck.py suspects FILE STAMPED  prints the names of the tests that ran when
                                     an entry changed, one a line

/dev/pts, /dev/shm, /dev/mqueue and /dev/hugepages come and go with the
programs that run (terminals, shared memory) and are not looked into; of the
home folder three levels are looked at, without ~/.cache (caches that tools
rebuild as they please).
"""
import json
import os
import re
import stat
import sys
import time

DEV_SKIP = {"/dev/pts", "/dev/shm", "/dev/mqueue", "/dev/hugepages"}
HOME_DEPTH = 3


def describe(path):
    st = os.lstat(path)
    kind = stat.S_IFMT(st.st_mode)
    rec = {"ino": st.st_ino, "dev": st.st_dev, "type": kind, "mode": stat.S_IMODE(st.st_mode),
           "uid": st.st_uid, "gid": st.st_gid}
    if stat.S_ISCHR(st.st_mode) or stat.S_ISBLK(st.st_mode):
        rec["rdev"] = [os.major(st.st_rdev), os.minor(st.st_rdev)]
    if stat.S_ISLNK(st.st_mode):
        rec["link"] = os.readlink(path)
    return rec


def walk(root, depth, skip):
    out = {}
    try:
        out[root] = describe(root)
    except OSError:
        return out
    if depth == 0 or root in skip or not stat.S_ISDIR(out[root]["type"]):
        return out
    try:
        names = sorted(os.listdir(root))
    except OSError:
        return out
    for n in names:
        out.update(walk(os.path.join(root, n), depth - 1, skip))
    return out


def home():
    return os.path.realpath(os.environ.get("HOME") or os.path.expanduser("~"))


def snapshot():
    h = home()
    entries = walk("/dev", 8, DEV_SKIP)
    entries.update(walk(h, HOME_DEPTH, {os.path.join(h, ".cache")}))
    return {"home": h, "entries": entries}


def kind_name(t):
    return {stat.S_IFCHR: "character device", stat.S_IFBLK: "block device", stat.S_IFREG: "regular file",
            stat.S_IFDIR: "folder", stat.S_IFLNK: "link", stat.S_IFIFO: "FIFO",
            stat.S_IFSOCK: "socket"}.get(t, "entry of type %o" % t)


def show(rec):
    text = kind_name(rec["type"])
    if "rdev" in rec:
        text += " %d,%d" % tuple(rec["rdev"])
    if "link" in rec:
        text += " to %s" % rec["link"]
    return text


def changes(before):
    """(path, what, when) for every recorded entry that is gone or not the same."""
    found = []
    for path, old in sorted(before["entries"].items()):
        try:
            new = describe(path)
        except FileNotFoundError:
            parent = os.path.dirname(path)
            try:
                when = os.lstat(parent).st_mtime
            except OSError:
                when = None
            found.append((path, "removed (was a %s)" % show(old), when))
            continue
        except OSError as e:
            found.append((path, "cannot be read: %s" % e, None))
            continue
        same = (new["type"] == old["type"] and new.get("rdev") == old.get("rdev")
                and new.get("link") == old.get("link") and new["ino"] == old["ino"] and new["dev"] == old["dev"])
        if not same:
            what = "replaced: was a %s, is a %s" % (show(old), show(new))
            if new["type"] == old["type"] and new.get("rdev") == old.get("rdev") and new.get("link") == old.get("link"):
                what = "replaced by another %s" % show(new)
            found.append((path, what, os.lstat(path).st_ctime))
    return found


# A CTest progress line: "12/97 Test #34: name ....   Passed   3.21 sec".
RESULT = re.compile(r"^\s*\d+/\d+\s+Test\s+#\d+:\s+(\S+)\s.*?([0-9.]+)\s+sec\s*$")


def windows(stamped):
    """(name, start, end) of every test CTest reported, from its stamped output."""
    out = []
    try:
        lines = open(stamped, encoding="utf-8", errors="replace").read().splitlines()
    except OSError:
        return out
    for line in lines:
        at, _, text = line.partition(" ")
        m = RESULT.match(text)
        if not m:
            continue
        try:
            end = float(at)
            took = float(m.group(2))
        except ValueError:
            continue
        out.append((m.group(1), end - took, end))
    return out


def suspects_of(when, spans, slack=2.0):
    if when is None:
        return []
    return sorted({n for n, a, b in spans if a - slack <= when <= b + slack})


def cmd_snapshot(path):
    with open(path, "w") as f:
        json.dump(snapshot(), f)
    return 0


def cmd_stamp(path):
    with open(path, "w", encoding="utf-8", errors="replace") as log:
        for raw in sys.stdin.buffer:
            text = raw.decode("utf-8", "replace")
            sys.stdout.write(text)
            sys.stdout.flush()
            log.write("%.3f %s" % (time.time(), text if text.endswith("\n") else text + "\n"))
            log.flush()
    return 0


def cmd_compare(path, stamped=None):
    before = json.load(open(path))
    found = changes(before)
    if not found:
        return 0
    spans = windows(stamped) if stamped else []
    for p, what, when in found:
        line = "%s %s" % (p, what)
        if spans:
            names = suspects_of(when, spans)
            line += "; while %s ran" % (", ".join(names) if names else "no test")
        print("machine check: " + line, file=sys.stderr)
    return 1


def cmd_suspects(path, stamped):
    before = json.load(open(path))
    spans = windows(stamped)
    names = set()
    for _, _, when in changes(before):
        names.update(suspects_of(when, spans))
    for n in sorted(names):
        print(n)
    return 0


def cmd_repair(path):
    before = json.load(open(path))
    for p, old in sorted(before["entries"].items()):
        if "rdev" not in old or not p.startswith("/dev/"):
            continue
        try:
            now = describe(p)
            if now["type"] == old["type"] and now.get("rdev") == old.get("rdev"):
                continue
            os.unlink(p)
        except FileNotFoundError:
            pass
        except OSError as e:
            print("machine check: cannot remove %s: %s" % (p, e), file=sys.stderr)
            continue
        try:
            os.mknod(p, old["type"] | old["mode"], os.makedev(*old["rdev"]))
            os.chmod(p, old["mode"])
            os.chown(p, old["uid"], old["gid"])
            print("machine check: %s made anew as the %s it was" % (p, show(old)), file=sys.stderr)
        except OSError as e:
            print("machine check: cannot make %s anew: %s" % (p, e), file=sys.stderr)
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "snapshot":
        return cmd_snapshot(argv[1])
    if len(argv) >= 2 and argv[0] == "stamp":
        return cmd_stamp(argv[1])
    if len(argv) >= 2 and argv[0] == "compare":
        return cmd_compare(argv[1], argv[2] if len(argv) > 2 else None)
    if len(argv) >= 3 and argv[0] == "suspects":
        return cmd_suspects(argv[1], argv[2])
    if len(argv) >= 2 and argv[0] == "repair":
        return cmd_repair(argv[1])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
