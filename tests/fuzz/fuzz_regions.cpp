// libFuzzer: the region texts of a slide as both readers see them: the
// player's hot regions and the authoring program's region rows. The input is
// the body of the slide's section.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/BigIni.h"
#include "player/actions/CommaText.h"
#include "player/common/HotRegions.h"
#include "shell/dialogs/RegionStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString picture = QStringLiteral("a.jpg");
  const QString section = mq::RegionSection(picture);
  mq::TBigIniFile ini;
  ini.LoadFromText(u'[' + picture + QStringLiteral("]\n") + body + QStringLiteral("\n[") + section +
                   QStringLiteral("]\n") + body);
  mq::player::THotRegions hot;
  hot.Load(ini, QStringLiteral("/some/folder/") + picture);
  for (int i = 0; i < hot.EntryCount(); ++i) (void)hot.Entry(i)->Hits(10, 10);
  (void)mq::player::ParseRegionEntry(body);
  const std::vector<mq::TRegionRec> rows = mq::ReadRegions(ini, section);
  mq::TBigIniFile out;
  mq::WriteRegions(out, section, rows);
  (void)mq::SplitRegionFields(body);
  (void)mq::SplitParameterItems(body);
  return 0;
}
