// Setting files of the local database: the input is the text of a file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "rdb/point_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TDevInst inst;
  memset(&inst, 0, sizeof inst);
  ttu::rdb::LoadSettings(inst, 1, 1, std::string_view(reinterpret_cast<const char *>(data), size));
  for (int32_t i = 0; i < inst.settingCount; ++i) {
    const TSettingItem &s = inst.settingItems[i];
    if (strnlen(s.name, sizeof s.name) == sizeof s.name || strnlen(s.val, sizeof s.val) == sizeof s.val ||
        strnlen(s.unit, sizeof s.unit) == sizeof s.unit)
      abort();  // texts must stay terminated within their fields
    (void)GetDataType104String(s.dataType);
  }
  free(inst.settingItems);
  return 0;
}
