// The device/measurement hooks of the event and freeze stores: the table
// g_OperateFunc, its default functions (a device handle is its name text, a
// measurement definition its tag text, values come from the data center's
// real-time read) and the bounded reads the stores make through it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hdb/hooks.h"
#include "ttuapp/dbc.h"
#include "wire/text.h"

extern "C" {

TTU_API TOperateFunc g_OperateFunc = {
    HDB_CmpDevInst_ValueString, HDB_GetMeasDefTag,    HDB_GetMeasItemDef,
    HDB_GetDevInst,             HDB_GetMeasItemValue, HDB_SetMeasItemValue,
};

TTU_API int HDB_CmpDevInst_ValueString(THdbDevInst a, THdbDevInst b) {
  if (!a || !b) return a == b;
  return strcmp(static_cast<const char *>(a), static_cast<const char *>(b)) == 0;
}

TTU_API int HDB_CmpMeasDefInst_ValueString(const void *a, const void *b) {
  if (!a || !b) return a == b;
  return strcmp(static_cast<const char *>(a), static_cast<const char *>(b)) == 0;
}

TTU_API const char *HDB_GetMeasDefTag(const void *measDef) {
  return static_cast<const char *>(measDef);
}

TTU_API const void *HDB_GetMeasItemDef(THdbDevInst, const void *measDef, int *valueSize) {
  if (valueSize) *valueSize = 64;
  return measDef;
}

TTU_API const char *HDB_GetDevInst(THdbDevInst dev) { return static_cast<const char *>(dev); }

// One device ("dev": name, "totalcall" "0") with the one point asked for.
// The request arrays come from calloc, as DBC_free_realtimedata_v2 frees them.
TTU_API int HDB_GetMeasItemValue(THdbDevInst dev, const char *tag, char *value) {
  if (!value) return 0;
  value[0] = '\0';
  const char *name = HDB_GetDevInst(dev);
  if (!name || !tag) return 0;
  TDbcRtDataV2 req{0, static_cast<TDbcRtDevV2 *>(calloc(1, sizeof(TDbcRtDevV2)))};
  TDbcRtDataV2 out{0, nullptr};
  if (!req.pDevs) return 0;
  req.nCount = 1;
  TDbcRtDevV2 &d = req.pDevs[0];
  ttu::CopyTerminated(d.szKey, "dev");
  ttu::CopyField(d.szValue, name);
  ttu::CopyTerminated(d.szTotalCall, "0");
  d.pPoints = static_cast<TDbcRtPoint *>(calloc(1, sizeof(TDbcRtPoint)));
  int ok = 0;
  if (d.pPoints) {
    d.nCount = 1;
    ttu::CopyField(d.pPoints[0].szName, tag);
    if (DBC_get_realtimedata_v2_mask_2(&req, &out, 0, DBC_GetGlobalTimeout()) == 0 &&
        out.nCount > 0 && out.pDevs && out.pDevs[0].nCount > 0 && out.pDevs[0].pPoints) {
      // The answer's field may be full without a terminator.
      const std::string text = ttu::FieldText(out.pDevs[0].pPoints[0].szVal);
      memcpy(value, text.c_str(), text.size() + 1);
      ok = 1;
    }
  }
  DBC_free_realtimedata_v2(&req);
  DBC_free_realtimedata_v2(&out);
  return ok;
}

// Copies at most the buffer's size - 1 characters when the library made
// the buffer; a buffer of the app's takes the whole text.
TTU_API int HDB_SetMeasItemValue(TRptDataItem *item, const char *value) {
  if (!item || !value) return 1;
  char *buffer = item->value;
  if (!buffer) return 1;
  const size_t capacity = ttu::hdb::ValueCapacity(buffer);
  if (capacity > 0)
    ttu::CopyTerminated(buffer, capacity, value);
  else
    memcpy(buffer, value, strlen(value) + 1);
  return 1;
}

}  // extern "C"

namespace ttu::hdb {

TOperateFunc Hooks() {
  TOperateFunc h = g_OperateFunc;
  if (!h.cmpDevInst) h.cmpDevInst = HDB_CmpDevInst_ValueString;
  if (!h.getMeasDefTag) h.getMeasDefTag = HDB_GetMeasDefTag;
  if (!h.getMeasItemDef) h.getMeasItemDef = HDB_GetMeasItemDef;
  if (!h.getDevInst) h.getDevInst = HDB_GetDevInst;
  if (!h.getMeasItemValue) h.getMeasItemValue = HDB_GetMeasItemValue;
  if (!h.setMeasItemValue) h.setMeasItemValue = HDB_SetMeasItemValue;
  return h;
}

std::string DevName(const TOperateFunc &hooks, THdbDevInst dev, size_t limit) {
  const char *name = hooks.getDevInst(dev);
  return name ? std::string(name, strnlen(name, limit)) : std::string();
}

std::string TagText(const TOperateFunc &hooks, const void *measDef) {
  const char *tag = hooks.getMeasDefTag(measDef);
  return tag ? std::string(tag, strnlen(tag, HDB_TAG_LEN)) : std::string();
}

std::string ReadValue(const TOperateFunc &hooks, THdbDevInst dev, const std::string &tag,
                      size_t size) {
  std::vector<char> buffer(size, '\0');
  hooks.getMeasItemValue(dev, tag.c_str(), buffer.data());
  return std::string(buffer.data(), strnlen(buffer.data(), size - 1));
}

}  // namespace ttu::hdb
