// Small files built to cost gigabytes: each is opened by a child process (the
// authoring program's own roads, through hostile_helper) whose time and peak
// memory come from the kernel (wait4's rusage). Every one must be refused, or
// opened with what it really holds, in under a second of processor time and
// under 100 MB. The table of figures is printed.
#include "tests/container/ContainerPy.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using mqtest::RunPython;
using mqtest::TempFolder;
using mqtest::WriteFile;

namespace {

// python3 -c GEN registry OUT COUNT NAME LEVEL: a container whose compressed
//   registry holds COUNT copies of one entry (all zeros when NAME is "", else
//   an empty file of that name), packed at LEVEL. Made of full-flushed pieces,
//   so gigabytes of registry are packed in a second.
// python3 -c GEN plain OUT COUNT: the same with a plain registry of zeroed entries.
// python3 -c GEN tiff OUT WIDTH HEIGHT BITS BYTES STRIPS: an LZW TIFF file whose
//   STRIPS strips all decode the same BYTES bytes of data.
const QString kGen = QStringLiteral(R"PY(
import sys, zlib, struct
BASE = 65521
def comb(a1, a2, len2):
    rem = len2 % BASE
    s1 = a1 & 0xffff
    s2 = (rem * s1) % BASE
    s1 += (a2 & 0xffff) + BASE - 1
    s2 += ((a1 >> 16) & 0xffff) + ((a2 >> 16) & 0xffff) + BASE - rem
    s1 = s1 - BASE if s1 >= BASE else s1
    s1 = s1 - BASE if s1 >= BASE else s1
    s2 = s2 - 2 * BASE if s2 >= 2 * BASE else s2
    s2 = s2 - BASE if s2 >= BASE else s2
    return s1 | (s2 << 16)
def repeated(a, n, k):
    r, b, bl = 1, a, n
    while k:
        if k & 1: r = comb(r, b, bl)
        b, bl, k = comb(b, b, bl), bl * 2, k >> 1
    return r
def entry(name):
    nb = name.encode()
    if not nb: return b'\0' * 532
    return bytes([len(nb)]) + nb + b'\0' * (255 - len(nb)) + b'\0' * 256 + struct.pack('<iiiIBBH', 0, 0, 0, 0, 1, 0, 0)
def container(out, packed, count, flag):
    tr = struct.pack('<IiiiiB', zlib.crc32(packed) & 0xffffffff, count, 1, len(packed) if flag else 0, 0, flag)
    open(out, 'wb').write(packed + tr + b'\0' * 15)
mode, out = sys.argv[1], sys.argv[2]
if mode == 'registry':
    count, e, level = int(sys.argv[3]), entry(sys.argv[4]), int(sys.argv[5])
    per = 65536
    k, rest = divmod(count, per)
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    piece = c.compress(e * per) + c.flush(zlib.Z_FULL_FLUSH) if k else b''
    tail = c.compress(e * rest) + c.flush()
    adler = comb(repeated(zlib.adler32(e * per), len(e) * per, k), zlib.adler32(e * rest), len(e) * rest)
    container(out, b'\x78\x9c' + piece * k + tail + struct.pack('>I', adler), count, 1)
elif mode == 'plain':
    count = int(sys.argv[3])
    container(out, b'\0' * (532 * count), count, 0)
elif mode == 'tiff':
    w, h, bits, nbytes, strips = map(int, sys.argv[3:8])
    spp, bps = (1, bits) if bits <= 8 else (bits // 8, 8)
    rps = (h + strips - 1) // strips
    ifd = 8
    arrays = ifd + 2 + 9 * 12 + 4
    data = arrays + (8 * strips if strips > 1 else 0)
    def ent(tag, typ, n, v): return struct.pack('<HHII', tag, typ, n, v)
    offs = data if strips == 1 else arrays
    cnts = nbytes if strips == 1 else arrays + 4 * strips
    es = [ent(256, 4, 1, w), ent(257, 4, 1, h), ent(258, 3, 1, bps), ent(259, 3, 1, 5), ent(262, 3, 1, 1),
          ent(273, 4, strips, offs), ent(277, 3, 1, spp), ent(278, 4, 1, rps), ent(279, 4, strips, cnts)]
    b = b'II*\0' + struct.pack('<I', ifd) + struct.pack('<H', len(es)) + b''.join(es) + b'\0' * 4
    if strips > 1: b += struct.pack('<%dI' % strips, *([data] * strips)) + struct.pack('<%dI' % strips, *([nbytes] * strips))
    open(out, 'wb').write(b + b'\0' * nbytes)
)PY");

struct Measured {
  bool killed = false;    // at the deadline
  bool finished = false;  // ended with exit status 0
  QByteArray out;         // the helper's line
  double cpu = 0;         // user + system seconds
  double wall = 0;
  long peakKb = 0;        // ru_maxrss
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The resident size of a running process, 0 when it cannot be read.
long ResidentKb(pid_t pid) {
  FILE* f = std::fopen(QStringLiteral("/proc/%1/statm").arg(pid).toLatin1().constData(), "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}
constexpr long kCeilingKb = 1536 * 1024;

// The bounds a file's cost is judged by. A sanitizer build's helper takes a
// few times the processor time of a plain one, and its memory holds the
// sanitizer's shadow and its quarantine of freed blocks besides: there the
// bounds are the plain build's, scaled as stated in the table's heading,
// still far below what a file built to cost gigabytes takes.
#ifdef MQ_SANITIZED
constexpr double kCpuScale = 5;
constexpr long kPeakScale = 3;
constexpr long kPeakExtraKb = 128 * 1024;
#else
constexpr double kCpuScale = 1;
constexpr long kPeakScale = 1;
constexpr long kPeakExtraKb = 0;
#endif
double CpuBound(double seconds) { return seconds * kCpuScale; }
long PeakBoundKb(long kb) { return kb * kPeakScale + kPeakExtraKb; }
void PrintHeading() {
  if (kCpuScale != 1 || kPeakScale != 1 || kPeakExtraKb != 0)
    std::printf("A sanitizer build: processor time bounds x%g, memory bounds x%ld + %ld MB\n", kCpuScale, kPeakScale,
                kPeakExtraKb / 1024);
  std::printf("%-68s %10s %8s %8s %9s  %s\n", "file", "bytes", "cpu s", "wall s", "peak MB", "outcome");
}

// Runs the helper in a child of its own and takes the kernel's figures for
// that child alone.
// extraEnv ("NAME=value") goes to the child's environment only: the test's
// own is never changed.
Measured RunChild(const QString& helper, const QStringList& args, const QString& outFile, double deadline,
                  const QByteArray& extraEnv = QByteArray()) {
  Measured m;
  std::vector<QByteArray> bytes{QFile::encodeName(helper)};
  for (const QString& a : args) bytes.push_back(a.toUtf8());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  QByteArray extra = extraEnv;
  const QByteArray extraName = extra.left(extra.indexOf('=') + 1);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (extraName.isEmpty() || std::strncmp(*e, extraName.constData(), size_t(extraName.size())) != 0) envp.push_back(*e);
  if (!extra.isEmpty()) envp.push_back(extra.data());
  envp.push_back(nullptr);
  const QByteArray outPath = QFile::encodeName(outFile), errPath = QFile::encodeName(outFile + ".err");
  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, 1);
    if (err >= 0) dup2(err, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) return m;
  int status = 0;
  rusage ru{};
  for (;;) {
    const pid_t got = wait4(pid, &status, WNOHANG, &ru);
    if (got == pid) break;
    // A child that grows without bound is stopped long before it troubles
    // the machine: its figures are then the ceiling's.
    if (Now() - start > deadline || ResidentKb(pid) > kCeilingKb) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &ru);
      m.killed = true;
      m.wall = Now() - start;
      m.cpu = Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
      m.peakKb = ru.ru_maxrss;
      return m;
    }
    usleep(2000);
  }
  m.wall = Now() - start;
  m.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  m.cpu = Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
  m.peakKb = ru.ru_maxrss;
  m.out = mqtest::ReadFile(outFile).trimmed();
  return m;
}

QString Helper() {
  // A helper built from other sources may be named to measure them the same way.
  const QByteArray other = qgetenv("MQ_HOSTILE_HELPER");
  return other.isEmpty() ? QStringLiteral(MQ_HOSTILE_HELPER) : QString::fromLocal8Bit(other);
}

// python3 -c GEN library OUT LINES: an image library whose file-ID list
//   holds LINES lines "a", and one picture.
// python3 -c GEN show OUT ROWS FILES: a show archive of a standalone show:
//   an Options.ini of ROWS slide rows naming files the show lacks, and FILES
//   small files.
// python3 -c GEN names OUT COUNT: a project container of COUNT empty files of
//   distinct names, its registry packed as zlib's default level packs it.
// python3 -c GEN rows OUT ROWS: a project of ROWS slide rows and the one
//   picture they all name.
// python3 -c GEN allrows OUT ROWS: the same with every one of the thirteen
//   row sections set for every row.
// python3 -c GEN sections OUT COUNT: a project of one slide row whose options
//   keep hot regions for COUNT pictures of other names, a section each.
// python3 -c GEN reallib OUT COUNT: an image library of COUNT entries of six
//   kinds of picture, each listed with its date and size as the editor writes them.
// python3 -c GEN foreign|foreigndirs|foreignfiles OUT COUNT: a foreign show
//   of COUNT entries and, beside it, one picture they all name, COUNT
//   sub-folders each holding a.jpg, or COUNT distinct pictures.
// python3 -c GEN scans OUT COUNT: a progressive JPEG of 4000 x 4000 (Pillow's
//   encoder) whose last scan is repeated COUNT times.
const QString kRealShapeGen = QStringLiteral(R"PY(
import sys, zlib, struct
PIECE, DATE = 16384, 0x5A210000
def seg(data):
    out, cache = [b'EC2\0'], {}
    for i in range(0, len(data), PIECE):
        p = data[i:i + PIECE]
        if p not in cache: cache[p] = zlib.compress(p, 9)
        out.append(struct.pack('<i', len(cache[p])) + cache[p])
    out.append(struct.pack('<i', 0))
    return b''.join(out)
def show_archive(out, title, entries, count):
    b = [struct.pack('<i', len(title)), title, struct.pack('<ii', sum(len(d) for _, d in entries), count)]
    for name, data in entries:
        b += [struct.pack('<i', len(name)), name, struct.pack('<i', DATE), seg(data)]
    b.append(struct.pack('<i', 0))
    open(out, 'wb').write(b''.join(b))
def reg_entry(name, usize, ssize, off, crc, raw, level):
    nb = name.encode()
    return bytes([len(nb)]) + nb + b'\0' * (255 - len(nb)) + b'\0' * 256 + struct.pack('<iiiIBBH', usize, ssize, off, crc, raw, level, 0)
def container(out, files, level=9):
    data, reg, off, z = [], [], 0, zlib.compressobj(level)
    for name, body in files:
        packed = zlib.compress(body, 9)
        raw = len(packed) >= len(body)
        stored = body if raw else packed
        reg.append(z.compress(reg_entry(name, len(body), len(stored), off, zlib.crc32(body) & 0xffffffff, int(raw), 0 if raw else 3)))
        data.append(stored)
        off += len(stored)
    preg = b''.join(reg) + z.flush()
    body = b''.join(data) + preg
    tr = struct.pack('<IiiiiB', zlib.crc32(body) & 0xffffffff, len(files), 1, len(preg), off, 1) + b'\0' * 15
    open(out, 'wb').write(body + tr)
mode, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
if mode == 'scans':
    import io
    from PIL import Image
    b = io.BytesIO()
    Image.new('RGB', (4000, 4000), (120, 130, 140)).save(b, 'JPEG', quality=90, progressive=True)
    d = b.getvalue()
    last = d.rindex(b'\xff\xda')
    open(out, 'wb').write(d[:-2] + d[last:-2] * n + b'\xff\xd9')
elif mode == 'library':
    show_archive(out, b'Image Library', [(b'FILE:LIST', b'a\r\n' * n), (b'/home/sam/pics/a.jpg', b'picture')], 1)
elif mode == 'show':
    files = int(sys.argv[4])
    ini = ['[Header]', 'Number=%d' % n, '[F]'] + ['%d=missing%d.jpg' % (i, i) for i in range(n)]
    ini += ['[Ignore]'] + ['%d=No' % i for i in range(n)]
    entries = [(b'/tmp/show/options.ini', '\r\n'.join(ini).encode() + b'\r\n')]
    entries += [(b'/tmp/show/f%d.jpg' % i, b'small file %d' % i) for i in range(files)]
    show_archive(out, b'Movra Quindle Slide Show', entries, len(entries))
elif mode == 'names':
    container(out, [('f%07d.jpg' % i, b'') for i in range(n)], 6)
elif mode == 'rows':
    ini = ['[Header]', 'Number=%d' % n, '[F]'] + ['%d=a.jpg' % i for i in range(n)]
    container(out, [('a.jpg', b'picture'), ('project.ini', ('\n'.join(ini) + '\n').encode())])
elif mode == 'allrows':
    values = {'F': 'a.jpg', 'C': 'Slide', 'T': '', 'I': '10', 'B': '', 'Stretch': 'No', 'Center': 'No',
              'OnLoad': '', 'OnComplete': '', 'OnMouseOver': '', 'OnMouseOut': '', 'OnMouseClick': '', 'Ignore': 'No'}
    ini = ['[Header]', 'Number=%d' % n]
    for section, v in values.items():
        ini += ['[%s]' % section] + ['%d=%s' % (i, v) for i in range(n)]
    container(out, [('a.jpg', b'picture'), ('project.ini', ('\n'.join(ini) + '\n').encode())])
elif mode == 'sections':
    # One slide, and hot regions kept for N pictures of other names.
    ini = ['[Header]', 'Number=1', '[F]', '0=a.jpg']
    for i in range(n): ini += ['[f%06d.jpg]' % i, 'Total=1', 'Region0=1,2,30,40,GOTO_SLIDE 1']
    container(out, [('a.jpg', b'picture'), ('project.ini', ('\n'.join(ini) + '\n').encode())])
elif mode == 'reallib':
    kinds = ['jpg', 'png', 'bmp', 'gif', 'tif', 'pcx']
    names = ['/home/sam/pics/holiday %05d.%s' % (i, kinds[i % len(kinds)]) for i in range(n)]
    ids = ''.join('%s\t%d=%d\r\n' % (nm, DATE + i, 1000 + i) for i, nm in enumerate(names))
    entries = [(b'FILE:LIST', ids.encode())] + [(nm.encode(), b'picture %d' % i) for i, nm in enumerate(names)]
    show_archive(out, b'Image Library', entries, len(entries) - 1)
elif mode in ('foreign', 'foreigndirs', 'foreignfiles'):
    # A foreign show beside the pictures it names: N entries of one picture,
    # of a.jpg in N sub-folders, or of N distinct files.
    import os
    d = os.path.dirname(out)
    if mode == 'foreign':
        entries = ['a.jpg'] * n
        open(os.path.join(d, 'a.jpg'), 'wb').write(b'picture')
    elif mode == 'foreigndirs':
        entries = ['d%05d\\a.jpg' % i for i in range(n)]
        for i in range(n):
            os.makedirs(os.path.join(d, 'd%05d' % i), exist_ok=True)
            open(os.path.join(d, 'd%05d' % i, 'a.jpg'), 'wb').write(b'picture %d' % i)
    else:
        entries = ['f%05d.jpg' % i for i in range(n)]
        for i in range(n): open(os.path.join(d, entries[i]), 'wb').write(b'picture %d' % i)
    ini = ['[Options]', 'Caption=Holiday', '[Header]', 'Number=%d' % n, '[Files]'] + ['%d=%s' % (i, e) for i, e in enumerate(entries)]
    open(out, 'wb').write(('\r\n'.join(ini) + '\r\n').encode())
)PY");

}  // namespace

// Files of the shapes real ones have, far larger than real ones: each is
// opened with what it really holds, or refused, within 2 s of processor time
// and 200 MB, and costs in proportion to what it holds. What the system
// itself costs to create and remove the files a project really holds is not
// counted: it is measured in the same run, the plainest way, and added.
TEST(HostileFiles, FilesOfRealShapeCostWhatTheyHold) {
  TempFolder t;
  struct Case {
    const char* what;
    QStringList make;
    const char* mode;
    const char* outcome;  // how the helper's line begins
    const char* message;  // what its first message holds ("" for no message)
    int files = 0;        // files the opened project really holds
  } cases[] = {
      {"image library, file-ID list of 8 MiB of one-letter lines", {"library", "lib8.qlx", "2796202"}, "library",
       "listed, 1 rows", ""},
      {"image library, file-ID list of 22,000,000 lines", {"library", "lib22.qlx", "22000000"}, "library",
       "listed, 1 rows", ""},
      {"standalone show, 100,000 rows naming missing files, 3,000 files", {"show", "show.arc", "100000", "3000"},
       "show", "gathered, 100000 slides", ""},
      {"the same show as a screen saver", {"show", "show.arc", "100000", "3000"}, "saver", "gathered, 100000 slides",
       ""},
      {"standalone show, 100,001 rows", {"show", "show100001.arc", "100001", "1"}, "show", "refused",
       "holds 100001 slides; at most 100000 are allowed"},
      {"the same show as a screen saver", {"show", "show100001.arc", "100001", "1"}, "saver", "refused",
       "holds 100001 slides; at most 100000 are allowed"},
      {"project, 200,000 empty files of distinct names", {"names", "n200k.mqp", "200000"}, "open", "opened, 0 rows",
       "", 200000},
      {"project, 300,000 empty files of distinct names", {"names", "n300k.mqp", "300000"}, "open", "refused",
       "holds 300000 files; at most 250000 are allowed"},
      {"project, 100,000 rows", {"rows", "r100k.mqp", "100000"}, "open", "opened, 100000 rows", ""},
      {"project, 100,000 rows, opened and saved", {"rows", "r100k.mqp", "100000"}, "save",
       "opened, 100000 rows, saved", ""},
      {"project, 1,000,000 rows", {"rows", "r1m.mqp", "1000000"}, "open", "refused",
       "holds 1000000 slides; at most 100000 are allowed"},
      {"project, 100,000 rows with all thirteen row sections", {"allrows", "all100k.mqp", "100000"}, "open",
       "opened, 100000 rows", ""},
      {"the same project, opened and saved", {"allrows", "all100k.mqp", "100000"}, "save",
       "opened, 100000 rows, saved", ""},
      {"project, hot regions of 100,000 pictures", {"sections", "sections100k.mqp", "100000"}, "open",
       "opened, 1 rows", ""},
      {"image library, 20,000 real entries of six kinds", {"reallib", "lib20k.qlx", "20000"}, "library",
       "listed, 20000 rows", ""},
      {"foreign show, 99,999 entries naming one picture", {"foreign", "one/show.qmvzt", "99999"}, "import",
       "imported, 99999 rows, 0 entries refused", "", 1},
      {"foreign show, a.jpg in each of 5,000 sub-folders", {"foreigndirs", "dirs/show.qmvzt", "5000"}, "import",
       "imported, 5000 rows, 0 entries refused", "", 5000},
      {"progressive JPEG, 4000 x 4000, its last scan repeated 2,000 times", {"scans", "scans.jpg", "2000"},
       "picture", "refused: The JPEG picture holds more scans than a picture of its size may", ""},
  };
  PrintHeading();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList make = c.make;
    const QString file = t.file(make[1]);
    make[1] = file;
    QDir().mkpath(QFileInfo(file).path());
    if (!QFileInfo::exists(file)) {
      // Packing a registry of 300,000 entries takes a while on a loaded machine.
      const mqtest::ProcessResult made =
          mqtest::Run(QStringLiteral("/usr/bin/python3"), QStringList{"-c", kRealShapeGen} + make, {}, 600000);
      ASSERT_EQ(made.exitCode, 0) << c.what << made.err.toStdString();
    }
    double system = 0;
    if (c.files > 0) {
      const Measured plain = RunChild(Helper(), {"files", QString::number(c.files)}, t.file("helper.out"), 120);
      ASSERT_TRUE(plain.finished) << plain.out.toStdString();
      system = plain.cpu;
      std::printf("%-68s %10s %8.2f %8.2f %9.1f  %s\n", "  (the system alone, the same files)", "", plain.cpu,
                  plain.wall, double(plain.peakKb) / 1024.0, plain.out.constData());
    }
    // Processor time grows on a busy machine (other tests share its cores and
    // caches): a run over the bound is measured again, and the least of three
    // counts. What the file really costs shows in every run.
    Measured m = RunChild(Helper(), {c.mode, file}, t.file("helper.out"), 60);
    for (int again = 0; again < 2 && m.finished && m.cpu >= CpuBound(2.0 + system); ++again) {
      std::printf("%-68s %10s %8.2f  (measured again)\n", c.what, "", m.cpu);
      const Measured next = RunChild(Helper(), {c.mode, file}, t.file("helper.out"), 60);
      if (!next.finished || next.cpu < m.cpu) m = next;
    }
    std::printf("%-68s %10lld %8.2f %8.2f %9.1f  %s\n", c.what, QFileInfo(file).size(), m.cpu, m.wall,
                double(m.peakKb) / 1024.0,
                m.killed ? "(stopped at 60 s or 1.5 GB)" : m.finished ? m.out.constData() : "(failed)");
    std::fflush(stdout);
    EXPECT_TRUE(m.finished) << m.out.toStdString();
    EXPECT_TRUE(m.out.startsWith(c.outcome)) << m.out.toStdString();
    EXPECT_TRUE(m.out.contains(c.message)) << m.out.toStdString();
    EXPECT_LT(m.cpu, CpuBound(2.0 + system));
    EXPECT_LT(m.peakKb, PeakBoundKb(200 * 1024));
  }
}

TEST(HostileFiles, EachIsRefusedOrOpensInLittleTimeAndMemory) {
  TempFolder t;
  auto gen = [&](const QStringList& args) { ASSERT_EQ(RunPython(kGen, args).exitCode, 0) << args.join(u' ').toStdString(); };

  // A project whose options declare two thousand million rows and hold one.
  WriteFile(t.file("src/a.jpg"), "picture");
  WriteFile(t.file("src/project.ini"), "[Header]\nNumber=2000000000\n[F]\n0=a.jpg\n[C]\n0=One\n");
  ASSERT_EQ(RunPython(mqtest::kContainerWriter, {t.file("rows.mqp"), "zlib", "a.jpg=" + t.file("src/a.jpg"),
                                                 "project.ini=" + t.file("src/project.ini")})
                .exitCode,
            0);
  // A foreign show that declares 300,000 rows and names one file.
  WriteFile(t.file("shows/a.jpg"), "picture");
  WriteFile(t.file("shows/long.qmvzt"), "[Header]\nNumber=300000\n[Files]\n0=a.jpg\n");

  struct Case {
    const char* what;
    QStringList make;  // generator arguments; empty: made above
    const char* mode;
    QString file;
    const char* outcome;  // how the helper's line begins
  } cases[] = {
      {"container, 1,000,000 zeroed entries", {"registry", t.file("z1m.mqp"), "1000000", "", "9"}, "open",
       t.file("z1m.mqp"), "refused"},
      {"container, 8,000,000 zeroed entries", {"registry", t.file("z8m.mqp"), "8000000", "", "9"}, "open",
       t.file("z8m.mqp"), "refused"},
      {"container, 1,000,000 zeroed entries packed loosely", {"registry", t.file("z1m1.mqp"), "1000000", "", "1"},
       "open", t.file("z1m1.mqp"), "refused"},
      {"container, 20,000 zeroed entries, plain registry", {"plain", t.file("plain.mqp"), "20000"}, "open",
       t.file("plain.mqp"), "refused"},
      {"container, 1,000,000 copies of one named entry", {"registry", t.file("same.mqp"), "1000000", "a.jpg", "9"},
       "open", t.file("same.mqp"), "refused"},
      {"project, Number=2000000000, opened", {}, "open", t.file("rows.mqp"), "opened, 1 rows"},
      {"project, Number=2000000000, opened and saved", {}, "save", t.file("rows.mqp"), "opened, 1 rows, saved"},
      {"foreign show, Number=300000, imported", {}, "import", t.file("shows/long.qmvzt"), "imported, 1 rows"},
      {"TIFF, LZW, 16000 x 16000 x 8 bits", {"tiff", t.file("big.tif"), "16000", "16000", "8", "100000", "1"},
       "tiff", t.file("big.tif"), "refused"},
      {"TIFF, LZW, 16000 x 16000 x 8 bits, 16000 strips sharing their data",
       {"tiff", t.file("shared.tif"), "16000", "16000", "8", "100000", "16000"}, "tiff", t.file("shared.tif"),
       "refused"},
  };
  PrintHeading();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.make.isEmpty()) gen(c.make);
    const Measured m = RunChild(Helper(), {c.mode, c.file}, t.file("helper.out"), 120);
    std::printf("%-68s %10lld %8.2f %8.2f %9.1f  %s\n", c.what, QFileInfo(c.file).size(), m.cpu, m.wall,
                double(m.peakKb) / 1024.0,
                m.killed ? "(killed after 120 s)" : m.finished ? m.out.constData() : "(failed)");
    std::fflush(stdout);
    EXPECT_TRUE(m.finished) << m.out.toStdString();
    EXPECT_TRUE(m.out.startsWith(c.outcome)) << m.out.toStdString();
    EXPECT_LT(m.cpu, CpuBound(1.0));
    EXPECT_LT(m.peakKb, PeakBoundKb(100 * 1024));
  }
}

namespace {

// python3 -c LZW OUT WIDTH HEIGHT BITS: the one valid LZW strip of a picture
// of zero bytes (runs growing by a byte a code, the table cleared before it
// fills), as a writer that packs a plain picture well would make it.
const QString kLzwStrip = QStringLiteral(R"PY(
import sys
w, h, bits = map(int, sys.argv[2:5])
left = (w * bits + 7) // 8 * h
out, acc, nacc = bytearray(), 0, 0
def put(code, last):
    global acc, nacc
    width = 9 if last < 510 else 10 if last < 1022 else 11 if last < 2046 else 12
    acc = (acc << width) | code
    nacc += width
    while nacc >= 8:
        nacc -= 8
        out.append((acc >> nacc) & 255)
    acc &= (1 << nacc) - 1
put(256, 257)
last, run = 257, 0
while left > 0:
    run += 1
    take = min(run, left)
    put(0 if take == 1 else 256 + take, last)
    if run > 1: last += 1
    left -= take
    if last >= 4000 and left > 0:
        put(256, last)
        last, run = 257, 0
put(257, last)
if nacc: out.append((acc << (8 - nacc)) & 255)
open(sys.argv[1], 'wb').write(bytes(out))
)PY");

// python3 -c CHECK FILE: Pillow (through libtiff) reads the picture; prints
// its size and its extremes.
const QString kPillowReads = QStringLiteral(R"PY(
import sys
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
im = Image.open(sys.argv[1])
im.load()
print(im.size[0], im.size[1], *im.getextrema())
)PY");

}  // namespace

// Valid LZW TIFF files of real shape: a plain picture packs a thousand to one
// and more, within what its data can fill, yet its 32-bit bitmap is far above
// the allocation limit. Each is refused with its size before anything is
// decoded; under a limit lowered through the environment a smaller one is
// refused or opens at the boundary.
TEST(HostileFiles, PicturesAboveTheAllocationLimitAreRefused) {
  if (qEnvironmentVariableIsSet("QT_IMAGEIO_MAXALLOC")) GTEST_SKIP() << "QT_IMAGEIO_MAXALLOC is set";
  TempFolder t;
  // The strip is made first, then the generator's header is written for its
  // length and the strip put in place of the header's zero data.
  auto make = [&](const QString& file, int w, int h, int bits) {
    const QString strip = file + ".lzw";
    ASSERT_EQ(RunPython(kLzwStrip, {strip, QString::number(w), QString::number(h), QString::number(bits)}).exitCode, 0);
    const QByteArray data = mqtest::ReadFile(strip);
    ASSERT_FALSE(data.isEmpty());
    ASSERT_EQ(RunPython(kGen, {"tiff", file, QString::number(w), QString::number(h), QString::number(bits),
                               QString::number(data.size()), "1"})
                  .exitCode,
              0);
    QByteArray tiff = mqtest::ReadFile(file);
    tiff.replace(tiff.size() - data.size(), data.size(), data);
    ASSERT_TRUE(WriteFile(file, tiff));
    const mqtest::ProcessResult read = RunPython(kPillowReads, {file});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed(), QStringLiteral("%1 %2 0 0").arg(w).arg(h).toUtf8());
  };
  struct Case {
    const char* what;
    int w, h, bits;
    const char* limit;    // QT_IMAGEIO_MAXALLOC for the child; nullptr: the default
    const char* outcome;  // how the helper's line begins
  } cases[] = {
      {"TIFF, valid LZW, 16000 x 16000 x 1 bit", 16000, 16000, 1, nullptr,
       "refused: The picture is too large (16000 x 16000 pixels need 1008 MB, more than the 256 MB allowed)"},
      {"TIFF, valid LZW, 11000 x 11000 x 8 bits", 11000, 11000, 8, nullptr,
       "refused: The picture is too large (11000 x 11000 pixels need 578 MB, more than the 256 MB allowed)"},
      // 61 MB of bitmap and 15 MB of strip: 76.3 MB.
      {"TIFF, valid LZW, 4000 x 4000 x 8 bits, limit 76 MB", 4000, 4000, 8, "76",
       "refused: The picture is too large (4000 x 4000 pixels need 77 MB, more than the 76 MB allowed)"},
      {"TIFF, valid LZW, 4000 x 4000 x 8 bits, limit 77 MB", 4000, 4000, 8, "77", "opened, 4000 x 4000, 4000 rows placed"},
  };
  PrintHeading();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = t.file(QStringLiteral("%1x%2x%3.tif").arg(c.w).arg(c.h).arg(c.bits));
    if (!QFileInfo::exists(file)) make(file, c.w, c.h, c.bits);
    const Measured m = RunChild(Helper(), {"tiff", file}, t.file("helper.out"), 120,
                                c.limit ? QByteArray("QT_IMAGEIO_MAXALLOC=") + c.limit : QByteArray());
    std::printf("%-68s %10lld %8.2f %8.2f %9.1f  %s\n", c.what, QFileInfo(file).size(), m.cpu, m.wall,
                double(m.peakKb) / 1024.0,
                m.killed ? "(killed after 120 s)" : m.finished ? m.out.constData() : "(failed)");
    std::fflush(stdout);
    EXPECT_TRUE(m.finished) << m.out.toStdString();
    EXPECT_TRUE(m.out.startsWith(c.outcome)) << m.out.toStdString();
    EXPECT_LT(m.cpu, CpuBound(2.0));
    EXPECT_LT(m.peakKb, PeakBoundKb(200 * 1024));
  }
}
