#pragma once
// mqtool: developer commands for checks and benchmarks. Each command file
// registers its sub-commands with a static MqCommand object.
#include <QStringList>
#include <functional>

struct MqCommand {
  // args excludes the program and the command word; returns the exit code.
  using Fn = std::function<int(const QStringList& args)>;
  MqCommand(const char* name, const char* usage, Fn fn);
};
