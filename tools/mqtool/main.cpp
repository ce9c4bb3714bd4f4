/*
 * Dispatches mqtool's first argument to a command that a static MqCommand object registered,
 * passing on the remaining arguments and returning that command's exit code.
 */
#include "mqtool.h"

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <string>

namespace {
struct Entry {
  std::string usage;
  MqCommand::Fn fn;
};
// A function-local static, so registrations made from other files' static initialisers find the
// map already constructed, whatever the order of initialisation.
std::map<std::string, Entry>& commands() {
  static std::map<std::string, Entry> c;
  return c;
}
}  // namespace

// Registering a name a second time replaces the earlier entry.
MqCommand::MqCommand(const char* name, const char* usage, Fn fn) { commands()[name] = {usage, std::move(fn)}; }

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  // The map is ordered, so the usage list comes out sorted by command name.
  if (args.isEmpty() || !commands().count(args[0].toStdString())) {
    std::fprintf(stderr, "usage: mqtool COMMAND ...\n");
    for (const auto& [name, e] : commands()) std::fprintf(stderr, "  %s %s\n", name.c_str(), e.usage.c_str());
    return 2;
  }
  const std::string cmd = args.takeFirst().toStdString();
  return commands()[cmd].fn(args);
}
