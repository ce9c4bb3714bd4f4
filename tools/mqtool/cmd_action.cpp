// mqtool action parse TEXT: how the interpreter takes an action text apart,
// with the macros expanded against a recording host.
#include "mqtool.h"

#include "player/actions/ActionInterpreter.h"
#include "player/actions/CommaText.h"
#include "player/actions/FakeActionHost.h"

#include <cstdio>

static int action(const QStringList& a) {
  // Exactly two arguments are accepted, the word parse and the text; anything else prints usage
  // and returns 2.
  if (a.size() != 2 || a[0] != "parse") {
    std::fprintf(stderr, "usage: mqtool action parse TEXT\n");
    return 2;
  }
  mq::FakeActionHost host;
  // The host is given two slide paths, so macros expanded during ParameterText have slides to
  // refer to.
  host.slides = {"/img/a.jpg", "/img/b.jpg"};
  mq::TActionInterpreter ai(host, mq::TActionDialect::Player);
  const mq::TParsedAction p = mq::ParseActionText(a[1]);
  // The parameters come from the interpreter with macros expanded, while the name comes from the
  // plain parse of the same text.
  const QString params = ai.ParameterText(a[1]);
  // An unknown verb is still printed, marked as doing nothing.
  const bool known = mq::ActionVerbs().contains(p.name);
  std::printf("name: %s%s\n", p.name.toUtf8().constData(), known ? "" : " (does nothing)");
  std::printf("parameters: %s\n", params.toUtf8().constData());
  const QStringList items = mq::SplitParameterItems(params);
  // Items are numbered from 1.
  for (qsizetype i = 0; i < items.size(); ++i)
    std::printf("item %lld: %s\n", static_cast<long long>(i + 1), items[i].toUtf8().constData());
  return 0;
}

static MqCommand c("action", "parse TEXT", action);
