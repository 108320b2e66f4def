// Thresholds and ratios of the 104 database's telemetry and counter points:
// the texts parsed at load, and the effective ratio computed on request from
// constants and from parameter items of the same database.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wire/numbers.h"
#include "wire/text.h"
#include "ttuapp/rdb.h"

namespace ttu::rdb {
namespace {

constexpr size_t kTextMax = 255;       // characters of a text that are read
constexpr double kNoThreshold = 1e-6;  // a threshold below this is none
constexpr float kNoFactor = 1e-5f;     // a factor up to this changes nothing

// The fields of a text separated by ","; empty fields do not count.
std::vector<std::string> Fields(const char *text) {
  std::vector<std::string> out;
  if (!text) return out;
  const std::string cut(text, strnlen(text, kTextMax));
  size_t at = 0;
  while (at <= cut.size()) {
    size_t end = cut.find(',', at);
    if (end == std::string::npos) end = cut.size();
    if (end > at) out.push_back(cut.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

float LeadingNumber(const char *text) { return wire::NarrowFloat(std::atof(text)); }

// The value of the parameter item at addr, when there is one.
bool ParameterValue(T104Db *db, uint16_t addr, float *value) {
  const T104ParamItem *p = RDB104_GetParamItemByAddr(db, addr);
  if (!p) return false;
  *value = LeadingNumber(FieldText(p->val).c_str());
  return true;
}

}  // namespace
}  // namespace ttu::rdb

extern "C" {

TTU_API int32_t GetThresholdType(const char *text) {
  if (!text) return RDB104_THR_NONE;
  const std::string cut(text, strnlen(text, ttu::rdb::kTextMax));
  if (std::fabs(std::atof(cut.c_str())) < ttu::rdb::kNoThreshold) return RDB104_THR_NONE;
  return cut.find('%') != std::string::npos ? RDB104_THR_PERCENT : RDB104_THR_ABSOLUTE;
}

TTU_API void GetThresholdSettingFromString(const char *text, uint8_t *thrType, uint16_t *thrAddr,
                                           uint8_t *thrArg) {
  const std::vector<std::string> f = ttu::rdb::Fields(text);
  if (f.size() > 0 && thrType) *thrType = static_cast<uint8_t>(GetThresholdType(f[0].c_str()));
  if (f.size() > 1 && thrAddr) {
    const uint16_t addr = ttu::wire::Hex4(f[1].c_str()).value_or(0);
    std::memcpy(thrAddr, &addr, sizeof addr);
  }
  if (f.size() > 2 && thrArg) *thrArg = ttu::wire::TextLowBits<uint8_t>(f[2].c_str());
}

TTU_API void GetRefArg(const char *text, TRatioRef *ref) {
  if (!text || !ref) return;
  const std::string cut(text, strnlen(text, ttu::rdb::kTextMax));
  ref->factor = ttu::rdb::LeadingNumber(cut.c_str());
  ref->set = 1;
  const size_t at = cut.find('@');
  if (at == std::string::npos) return;
  ref->paramAddr = ttu::wire::Hex4(cut.c_str() + at + 1).value_or(0);
  ref->factor = 1.0f;
}

TTU_API void GetRatioSettingFromString(const char *text, TRatioRef *ratioNum, TRatioRef *ratioDen) {
  if (ratioNum) ratioNum->set = 0;
  if (ratioDen) ratioDen->set = 0;
  const std::vector<std::string> f = ttu::rdb::Fields(text);
  if (f.size() > 1) GetRefArg(f[1].c_str(), ratioNum);
  if (f.size() > 2) GetRefArg(f[2].c_str(), ratioDen);
}

// A parameter at or below 1e-5, a missing parameter item and a constant
// divisor within 1e-5 of 0 leave x as it is (no infinite ratio).
TTU_API float GetRealRatioValue(T104Db *db, TRatioRef ratioNum, TRatioRef ratioDen, float x) {
  float v = 0;
  if (ratioNum.set) {
    if (ratioNum.paramAddr) {
      if (ttu::rdb::ParameterValue(db, ratioNum.paramAddr, &v) && v > ttu::rdb::kNoFactor) x *= v;
    } else {
      x *= ratioNum.factor;
    }
  }
  if (ratioDen.set) {
    if (ratioDen.paramAddr) {
      if (ttu::rdb::ParameterValue(db, ratioDen.paramAddr, &v) && v > ttu::rdb::kNoFactor) x /= v;
    } else if (std::fabs(ratioDen.factor) > ttu::rdb::kNoFactor) {
      x /= ratioDen.factor;
    }
  }
  return x;
}

TTU_API float GetYcRealRatioValue(T104Db *db, T104YcItem *item) {
  if (!item) return 0;
  item->realRatio = GetRealRatioValue(db, item->ratioNum, item->ratioDen, item->ratio);
  return item->realRatio;
}

TTU_API float GetYmRealRatioValue(T104Db *db, T104YmItem *item) {
  if (!item) return 0;
  item->realRatio = GetRealRatioValue(db, item->ratioNum, item->ratioDen, item->ratio);
  return item->realRatio;
}

// Every device with the number triggers the same recomputation; once is
// enough for the same result.
TTU_API float RDB104_UpdateRealRadio(T104Db *db, int16_t devNo, float value) {
  if (!db || !db->devItems) return value;
  bool known = false;
  for (int32_t i = 0; i < db->devCount && !known; ++i)
    known = static_cast<int16_t>(db->devItems[i].devNo) == devNo;
  if (!known) return value;
  for (int32_t i = 0; db->ycItems && i < db->ycCount; ++i) {
    T104YcItem &it = db->ycItems[i];
    if (it.ratioNum.set || it.ratioDen.set) value = GetYcRealRatioValue(db, &it);
  }
  for (int32_t i = 0; db->ymItems && i < db->ymCount; ++i) {
    T104YmItem &it = db->ymItems[i];
    if (it.ratioNum.set || it.ratioDen.set) value = GetYmRealRatioValue(db, &it);
  }
  return value;
}

}  // extern "C"
