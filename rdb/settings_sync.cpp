// Settings of one device instance to and from the data center: all or the
// locally written ones up in requests of at most 101, one setting or all of
// them down by name. Texts of answers may fill their fields without a
// terminator, so they are read within their widths.
#include <cstdlib>
#include <memory>
#include <string>

#include "rdb/point_index.h"
#include "wire/lists.h"
#include "wire/text.h"

namespace ttu::rdb {
namespace {

constexpr int kParamBatch = 100;        // a request goes out once it holds more
constexpr int kReadAllTimeoutMs = 3000; // RDB_UpdateParamFromDB

struct FreeDeleter {
  void operator()(void *p) const { free(p); }
};
using ParamRecord = std::unique_ptr<TDbcParam, FreeDeleter>;

ParamRecord NewParam() { return ParamRecord(static_cast<TDbcParam *>(calloc(1, sizeof(TDbcParam)))); }

// One device block naming the instance's dev.
TDbcParamDev &OneDevice(TDbcParam &p, const TDevInst &inst, const char *totalCall) {
  p.nCount = 1;
  TDbcParamDev &d = p.devs[0];
  CopyTerminated(d.szDev, inst.dev);
  CopyTerminated(d.szTotalCall, totalCall);
  d.nCount = 0;
  return d;
}

// The first setting of the instance whose name is the answer's name.
TSettingItem *SettingNamed(const TDevInst &inst, const char (&answerName)[64]) {
  const std::string name = FieldText(answerName);
  for (int32_t i = 0; inst.settingItems && i < inst.settingCount; ++i)
    if (FieldEquals(inst.settingItems[i].name, name.c_str())) return &inst.settingItems[i];
  return nullptr;
}

TSettingItem *SettingWithId(const TDevInst &inst, int32_t id) {
  for (int32_t i = 0; inst.settingItems && i < inst.settingCount; ++i)
    if (inst.settingItems[i].id == id) return &inst.settingItems[i];
  return nullptr;
}

// The answer holds exactly one device block.
bool OneDeviceAnswer(const TDbcParam &answer) { return answer.nCount == 1; }

}  // namespace
}  // namespace ttu::rdb

extern "C" {

TTU_API void RDB_UpdateParamToDB(int32_t devNo, int32_t instNo, uint8_t mask) {
  ttu::rdb::ParamRecord param = ttu::rdb::NewParam();
  const TDevInst *inst = ttu::rdb::FindInstance(devNo, instNo);
  if (!param || !inst) return;
  TDbcParamDev &dev = ttu::rdb::OneDevice(*param, *inst, "0");
  const int timeout = DBC_GetGlobalTimeout();
  for (int32_t i = 0; inst->settingItems && i < inst->settingCount; ++i) {
    const TSettingItem &s = inst->settingItems[i];
    if (mask == 0 || ((mask & RDB_SETTING_LOCAL) && (s.flag & RDB_SETTING_LOCAL))) {
      TDbcParamItem &p = dev.params[dev.nCount++];
      ttu::CopyTerminated(p.szName, s.name);
      ttu::CopyTerminated(p.szVal, s.val);
      ttu::CopyTerminated(p.szDataType, GetDataType104String(s.dataType));
      ttu::CopyTerminated(p.szUnit, s.unit);
    }
    if (dev.nCount > ttu::rdb::kParamBatch) {
      DBC_set_parameter(param.get(), timeout);
      dev.nCount = 0;
    }
  }
  if (dev.nCount > 0) DBC_set_parameter(param.get(), timeout);
}

// An instance without a setting of that id is passed over (nothing is asked
// for it).
TTU_API int32_t RDB_UpdateSingleParam(int32_t devNo, int32_t instNo, int32_t id) {
  ttu::rdb::ParamRecord req = ttu::rdb::NewParam();
  ttu::rdb::ParamRecord answer = ttu::rdb::NewParam();
  if (!req || !answer || !g_localDB.items) return 0;
  const int timeout = DBC_GetGlobalTimeout();
  for (int32_t i = 0; i < g_localDB.count; ++i) {
    const TDevInst &inst = g_localDB.items[i];
    if (inst.devNo != devNo || inst.instNo != instNo) continue;
    const TSettingItem *asked = ttu::rdb::SettingWithId(inst, id);
    if (!asked) continue;
    TDbcParamDev &dev = ttu::rdb::OneDevice(*req, inst, "0");
    dev.nCount = 1;
    ttu::CopyTerminated(dev.params[0].szName, asked->name);
    memset(answer.get(), 0, sizeof(TDbcParam));
    if (DBC_get_parameter(req.get(), answer.get(), timeout) != 0 ||
        !ttu::rdb::OneDeviceAnswer(*answer) || answer->devs[0].nCount != 1)
      continue;
    const TDbcParamItem &got = answer->devs[0].params[0];
    if (TSettingItem *s = ttu::rdb::SettingNamed(inst, got.szName)) {
      ttu::CopyTerminated(s->val, got.szVal);
      return 1;
    }
  }
  return 0;
}

TTU_API void RDB_UpdateParamFromDB(int32_t devNo, int32_t instNo) {
  ttu::rdb::ParamRecord req = ttu::rdb::NewParam();
  ttu::rdb::ParamRecord answer = ttu::rdb::NewParam();
  const TDevInst *inst = ttu::rdb::FindInstance(devNo, instNo);
  if (!req || !answer || !inst) return;
  ttu::rdb::OneDevice(*req, *inst, "1");
  if (DBC_get_parameter(req.get(), answer.get(), ttu::rdb::kReadAllTimeoutMs) != 0 ||
      !ttu::rdb::OneDeviceAnswer(*answer))
    return;
  const TDbcParamDev &dev = answer->devs[0];
  const int n = ttu::wire::Clamp(dev.nCount, DBC_PARAM_ITEMS_MAX);
  for (int k = 0; k < n; ++k)
    if (TSettingItem *s = ttu::rdb::SettingNamed(*inst, dev.params[k].szName))
      ttu::CopyTerminated(s->val, dev.params[k].szVal);
}

}  // extern "C"
