// mqtool ini ... and mqtool elf-end FILE
#include "mqtool.h"

#include "platform/BigIni.h"
#include "platform/ElfImage.h"

#include <cstdio>

// Each sub-command is chosen by the argument count together with the first word; any other shape
// prints the usage and exits with 2.
static int ini(const QStringList& a) {
  if (a.size() == 4 && a[0] == "get") {
    mq::TBigIniFile f(a[1]);
    const QString v = f.ReadString(a[2], a[3], QString());
    // The default passed above is a null string, so exit 1 with no output means the read returned
    // that default; an empty but non-null value still prints a blank line.
    if (v.isNull()) return 1;
    std::printf("%s\n", v.toUtf8().constData());
    return 0;
  }
  if (a.size() == 5 && a[0] == "set") {
    mq::TBigIniFile f(a[1]);
    f.WriteString(a[2], a[3], a[4]);
    QString err;
    // The set is reported as failed only through UpdateFile, whose error text goes to stderr
    // before exit 1.
    if (!f.UpdateFile(&err)) {
      std::fprintf(stderr, "%s\n", err.toUtf8().constData());
      return 1;
    }
    return 0;
  }
  if (a.size() == 2 && a[0] == "sections") {
    mq::TBigIniFile f(a[1]);
    for (const QString& s : f.ReadSections()) std::printf("%s\n", s.toUtf8().constData());
    return 0;
  }
  std::fprintf(stderr, "usage: mqtool ini get FILE SECTION KEY | set FILE SECTION KEY VALUE | sections FILE\n");
  return 2;
}

static int elfEnd(const QStringList& a) {
  // Anything other than exactly one path exits with 2 and prints nothing.
  if (a.size() != 1) return 2;
  std::printf("%lld\n", static_cast<long long>(mq::ExecutableImageEnd(a[0])));
  return 0;
}

// These static objects register both commands in main's table before main runs.
static MqCommand c1("ini", "get FILE SECTION KEY | set FILE SECTION KEY VALUE | sections FILE", ini);
static MqCommand c2("elf-end", "FILE", elfEnd);
