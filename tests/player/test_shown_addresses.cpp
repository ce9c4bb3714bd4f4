// No web address that a user can see or click names a domain reserved for
// examples and tests: the programs' sources and the resources installed with
// them (tips, help pages, desktop files) hold none. Tests may use such names
// as input; they are not looked at.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Every reserved name found in a text: hosts of addresses (with a scheme or
// "www."), and bare example.com-style names anywhere.
QStringList ReservedNames(const QString& text) {
  static const QRegularExpression address(
      QStringLiteral(R"((?:\b[a-z][a-z0-9+.-]*://|\bwww\.)([a-z0-9.-]+))"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression reservedHost(
      QStringLiteral(R"((?:^|\.)(?:example|test|invalid|localhost)$|(?:^|\.)example\.(?:com|net|org|edu)$)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression bare(
      QStringLiteral(R"(\b(?:[a-z0-9-]+\.)*example\.(?:com|net|org|edu)\b|\b[a-z0-9-]{2,}\.example(?=[/:"'\s<]|$))"),
      QRegularExpression::CaseInsensitiveOption);
  QStringList found;
  for (auto it = address.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    QString host = m.captured(1);
    if (m.captured(0).startsWith(QLatin1String("www."), Qt::CaseInsensitive)) host.prepend(QLatin1String("www."));
    while (host.endsWith(u'.')) host.chop(1);
    if (reservedHost.match(host).hasMatch()) found << m.captured(0);
  }
  for (auto it = bare.globalMatch(text); it.hasNext();) found << it.next().captured(0);
  return found;
}

TEST(ShownAddresses, ThePatternFindsReservedNamesOnly) {
  const struct {
    const char* text;
    bool reserved;
  } cases[] = {
      {"QStringLiteral(\"https://www.corvane.example/\")", true},
      {"<a href=\"https://orbenware.example.com/movraquindle/\">", true},
      {"OwnerWebSite=http://example.org/", true},
      {"Visit www.example.net today", true},
      {"http://shows.test/a.html", true},
      {"http://localhost:8080/", true},
      {"http://x.invalid", true},
      {"see orbenware.example/ for more", true},
      {"for example.  Or example.txt", false},
      {"if (re.test(name)) return;", false},
      {"xmlns=\"http://www.w3.org/2000/svg\"", false},
      {"file:///usr/lib/movra-quindle/Movra_Quindle.html", false},
      {"http://www.movraquindle-shows.org/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!ReservedNames(QString::fromUtf8(c.text)).isEmpty(), c.reserved) << c.text;
}

TEST(ShownAddresses, NoneInTheProgramsOrTheirResources) {
  const QString root = QStringLiteral(MQ_SOURCE_DIR);
  // Everything that builds a program or is installed with one.
  const QStringList folders = {"archive", "editors", "htmlexport", "imagetools", "imaging", "platform",
                               "player",  "programs", "resources", "saver",     "shell",   "transitions"};
  const QSet<QString> kinds = {"cpp", "h", "tpf", "html", "htm", "css", "js", "in", "desktop", "xml", "txt", "ini",
                               "svg", "json", "qrc"};
  int files = 0;
  for (const QString& folder : folders) {
    ASSERT_TRUE(QFileInfo(root + u'/' + folder).isDir()) << folder.toStdString();
    QDirIterator it(root + u'/' + folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (!kinds.contains(QFileInfo(path).suffix().toLower())) continue;
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
      ++files;
      const QStringList names = ReservedNames(QString::fromUtf8(f.readAll()));
      EXPECT_TRUE(names.isEmpty()) << path.mid(root.size() + 1).toStdString() << ": "
                                   << names.join(QStringLiteral(", ")).toStdString();
    }
  }
  EXPECT_GT(files, 100) << "the sources were not found below " << root.toStdString();
}

}  // namespace
