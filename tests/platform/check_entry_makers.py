#!/usr/bin/env python3
"""Every file, folder or link the programs make is made by the entry makers of
platform/FileOps (OpenNewEntry, MakeOneFolder, MakeFolderPath,
MakeSymbolicLink, MakeHardLink, RenameEntry) or by a maker built on them: those
hold the lock the signal path takes, so a signal at any moment finds what was
made there to remove. This check reads every source file of the programs and
their libraries (all but tests/ and bench/) and fails on any other making: a
system call that makes an entry, a Qt class or call that makes one, a file
opened for writing by name.

The few places that may make an entry otherwise are listed in ALLOWED with the
reason; an entry of the list that no longer matches fails too, so the list
never outlives the code it speaks for.

Usage: check_entry_makers.py SOURCE_DIR
"""
import os
import re
import sys

# What makes an entry, as it is written in C++ (open(2) without O_CREAT makes
# nothing: the flags are looked for on their own).
FORBIDDEN = [
    ("a system call that makes an entry",
     re.compile(r"(?<![\w.>:])(?:::)?(?:creat|mkdir|mkdirat|mkdtemp|mkstemps?|mkostemps?|mkfifo|mknod|"
                r"symlink|symlinkat|linkat|rename|renameat2?|fopen|freopen|tmpfile)\s*\(|::link\s*\(")),
    ("a Qt call that makes, copies, links or renames an entry",
     re.compile(r"\b(?:QFile|QDir|QFileDevice)::(?:rename|copy|link)\s*\(|"
                r"\.(?:rename|mkpath|mkdir|link)\s*\(|\bQDir\s*\(\s*\)\s*\.\s*mkpath")),
    ("a Qt class that makes files of its own",
     re.compile(r"\b(?:QSaveFile|QTemporaryFile|QTemporaryDir|QLockFile|QSettings|QPdfWriter)\b")),
    ("a C++ stream or filesystem call that makes an entry",
     re.compile(r"\b(?:std::)?(?:o|)fstream\b|std::filesystem::(?:create_\w+|copy\w*|rename)")),
    ("a device opened for writing (by name it makes the file)",
     re.compile(r"\bopen\s*\([^;]*(?:WriteOnly|ReadWrite|Append)")),
    ("a picture saved by name", re.compile(r"\.save\s*\(|\bQImageWriter(?:\s+\w+)?\s*\(\s*(?!&)[^)\s]")),
    ("open flags that make a file", re.compile(r"\bO_CREAT\b|\bO_TMPFILE\b")),
]

# The makers themselves, which make under the lock
# (RunUninterruptedBySignals), and the few places that make otherwise.
# (file, text of the statement, reason)
MAKERS = "the entry maker itself: it makes under the signal lock"
ALLOWED = [
    ("platform/FileOps.cpp", "::mkdir(p.constData(), mode_t(mode))", MAKERS),
    ("platform/FileOps.cpp", "::mkdir(p.constData(), 0777)", MAKERS),
    ("platform/BytePath.cpp", "flags |= O_RDWR | O_CREAT", "the flags of an open for writing, made through OpenNewEntry"),
    ("platform/BytePath.cpp", "flags |= O_WRONLY | O_CREAT", "the flags of an open for writing, made through OpenNewEntry"),
    ("platform/FileOps.cpp", "::symlink(t.constData(), l.constData())", MAKERS),
    ("platform/FileOps.cpp", "::link(f.constData(), t.constData())", MAKERS),
    ("platform/FileOps.cpp", "::rename(f.constData(), t.constData())", MAKERS),
    ("platform/FileOps.cpp", "::mkdtemp(templ.data())", MAKERS),
    ("platform/Paths.cpp", "int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC",
     "OpenTarget's flags, which it hands to OpenNewEntry"),
    ("platform/System.cpp", "::rename(folder.constData(), aside.constData())",
     "the signal path: it holds the signal lock and never gives it back"),
    ("platform/System.cpp", "::open(folder.constData(), O_WRONLY | O_CREAT | O_EXCL",
     "the signal path's placeholder, removed by the signal path before the process ends"),
    # Devices over memory or over a descriptor already made: nothing is made by name.
    ("imaging/PlatformGraphics.cpp", "buf.open(QIODevice::WriteOnly)", "a QBuffer in memory"),
    ("imaging/TargaImage.cpp", "buf.open(QIODevice::WriteOnly)", "a QBuffer in memory"),
    ("imaging/WBMPImage.cpp", "buf.open(QIODevice::WriteOnly)", "a QBuffer in memory"),
    ("archive/Reader.cpp", "file->open(fd, QIODevice::WriteOnly", "a descriptor of a recorded temporary"),
    ("archive/Writer.cpp", "archive.open(fd, QIODevice::WriteOnly", "a descriptor OpenNewEntry made"),
    ("shell/compile/Compiler.cpp", "open(QIODevice::WriteOnly | QIODevice::Unbuffered)",
     "the device over a TAtomicFile, which makes its file with the makers"),
    ("shell/packages/ImagePackage.cpp", "open(QIODevice::WriteOnly)",
     "the device over a TAtomicFile, which makes its file with the makers"),
]

# Calls of the makers: a statement that hands its flags to one of them is fine.
MAKER_CALL = re.compile(r"\b(?:OpenNewEntry|MakeOneFolder|MakeFolderPath|MakeSymbolicLink|MakeHardLink|RenameEntry)\s*\(")


def strip(text):
    """The code without comments and the insides of literals, same length and lines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('R"' + re.sub(r"[^\n]", " ", text[i + 2:j - 1]) + '"')
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + (c if j - i >= 2 else ""))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def statement_at(code, pos):
    start = max(code.rfind(";", 0, pos), code.rfind("{", 0, pos), code.rfind("}", 0, pos)) + 1
    end = code.find(";", pos)
    return code[start:(len(code) if end < 0 else end + 1)]


def squeeze(s):
    return re.sub(r"\s+", " ", s).strip()


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    skip = {"tests", "bench", ".git"}
    used = set()
    faults = []
    files = 0
    for top, dirs, names in os.walk(root):
        rel_top = os.path.relpath(top, root)
        if rel_top == ".":
            dirs[:] = [d for d in dirs if d not in skip and not d.startswith("build") and not d.startswith(".")]
        for name in sorted(names):
            if not name.endswith((".cpp", ".h", ".hpp", ".c", ".cc")):
                continue
            rel = os.path.normpath(os.path.join(rel_top, name))
            with open(os.path.join(top, name), encoding="utf-8", errors="replace") as f:
                code = strip(f.read())
            files += 1
            for what, rx in FORBIDDEN:
                for m in rx.finditer(code):
                    stmt = squeeze(statement_at(code, m.start()))
                    if what.startswith("open flags") and MAKER_CALL.search(stmt):
                        continue
                    allowed = [k for k, (p, text, _) in enumerate(ALLOWED) if p == rel and squeeze(text) in stmt]
                    if allowed:
                        used.update(allowed)
                        continue
                    line = code.count("\n", 0, m.start()) + 1
                    faults.append(f"{rel}:{line}: {what}, not through an entry maker: {stmt[:160]}")
    for k, (p, text, reason) in enumerate(ALLOWED):
        if k not in used:
            faults.append(f"{p}: the allowed making \"{text}\" ({reason}) is no longer there: drop it from the list")
    if files < 50:
        faults.append(f"only {files} source files found below {root}: wrong folder?")
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} making(s) outside the entry makers (platform/FileOps.h)")
        return 1
    print(f"{files} source files: every entry is made through the entry makers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
