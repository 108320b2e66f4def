// Point files of the local database: the input is the text of a file. The
// items made are then set, read and reported in their storage formats.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "rdb/items.h"
#include "rdb/point_files.h"
#include "rdb/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TDevInst inst;
  memset(&inst, 0, sizeof inst);
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  ttu::rdb::LoadPoints(inst, 1, 1, text);
  char val[64];
  uint8_t raw[64];
  memset(raw, 0, sizeof raw);
  memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
  for (int32_t i = 0; i < inst.ycCount; ++i) {
    TYcItem &it = inst.ycItems[i];
    ttu::rdb::SetYcValue(it, static_cast<float>(i) * 1.5e9f - 3.0f);
    (void)ttu::rdb::YcValue(it);
    ttu::rdb::ReportText(it, val, sizeof val);
    ttu::rdb::SetYcRaw(it, raw);
    ttu::rdb::ReportText(it, val, sizeof val);
  }
  for (int32_t i = 0; i < inst.yxCount; ++i)
    ttu::rdb::SetYxValue(inst, inst.yxItems[i], static_cast<uint8_t>(i), false);
  free(inst.ycItems);
  free(inst.yxItems);
  return 0;
}
