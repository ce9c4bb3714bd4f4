// libFuzzer: option values as the players read them: the show options of
// the CD front-end player ("Options.ini", with its slide rows and colours)
// and the screen saver's settings in the settings layer. The same text feeds
// both; every colour text also goes through the colour helper.
#include <cstddef>
#include <cstdint>

#include <QFileInfo>

#include "FuzzSupport.h"
#include "platform/BigIni.h"
#include "platform/Colors.h"
#include "platform/Registry.h"
#include "player/common/PlayerOptions.h"
#include "saver/SaverSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool env = [] {
    qputenv("XDG_CONFIG_HOME", (mqfuzz::Scratch() + "/config").toLocal8Bit());
    return true;
  }();
  (void)env;
  const QString path = mqfuzz::AsFile(QStringLiteral("Options.ini"), data, size);
  mq::TBigIniFile ini(path);
  ini.Reload();
  const mq::player::TOptionsRec o = mq::player::ReadShowOptions(ini);
  (void)mq::player::CaptionStyleFromText(o.CaptionStyle);
  (void)mq::player::WindowStateFromText(o.WindowState);
  (void)mq::player::BorderFromText(o.FormStyle);
  (void)mq::player::GatherSlides(ini, mqfuzz::Scratch() + u'/', ini.ReadInteger("Header", "Number", 0));
  for (const QString& s : ini.ReadSections())
    for (const auto& kv : ini.ReadSectionValues(s)) {
      (void)mq::ColorFromText(kv.second);
      (void)mq::ColorFromName(kv.second);
      try {
        (void)mq::player::ShowColorFromText(kv.second);
      } catch (const mq::player::PlayerError&) {
      }
    }

  static const QString program = mqfuzz::Scratch() + QStringLiteral("/show.scr");
  static const QString regFile = mq::TRegSettings::FileForKey(mq::saver::SettingsKeyFor(program));
  static const bool dirs = QDir().mkpath(QFileInfo(regFile).absolutePath());
  (void)dirs;
  QFile::remove(regFile);
  if (!QFile::copy(path, regFile)) return 0;
  const mq::saver::SaverOptions so = mq::saver::LoadSaverOptions(program);
  (void)mq::ColorFromText(so.BGColor);
  (void)mq::ColorFromName(so.BGColor);
  return 0;
}
