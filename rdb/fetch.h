// Values of one device's points pulled from the data center by name, and
// its parameter values read and written, shared by the 104 and reference
// databases. A device is usable when it exists and has a data-center name
// (devInst). Requests that would not fit their records are refused before
// anything is sent; failed requests change nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "rdb/devlist.h"
#include "osl/console.h"

namespace ttu::rdb {

constexpr int kParamReadTimeoutMs = 3000;

template <class Dev>
bool Usable(const Dev *d) {
  return d && FieldLength(d->devInst, sizeof d->devInst) > 0;
}

// The points of one kind that belong to a device, in array order.
template <class Item>
std::vector<Item *> PointsOf(Item *items, int32_t count, int16_t devNo) {
  std::vector<Item *> v;
  for (int32_t i = 0; items && i < count; ++i)
    if (items[i].devNo == devNo) v.push_back(&items[i]);
  return v;
}

// An answered value text into a point: integers like atoi for telesignals,
// like atof otherwise; a tag of the second reference form keeps the text and
// is marked. An empty text (no value asked or given) changes nothing.
template <class Item>
void StoreValue(Item &item, const std::string &text) {
  if (text.empty()) return;
  if constexpr (std::is_integral_v<decltype(Item::value)>) {
    if (auto v = wire::TextToInt32(text.c_str())) item.value = *v;
  } else {
    item.value = std::atof(text.c_str());
  }
}
inline void StoreValue(TRefV2Tag &tag, const std::string &text) {
  if (text.empty()) return;
  CopyTerminated(tag.val, text.c_str());
  tag.flag |= 1;
}

// Answered points applied by name to the first point of that name.
template <class Item>
void ApplyValues(const std::vector<Item *> &points, const TDbcRtPoint *answered, int count) {
  std::unordered_map<std::string, Item *> byName;
  for (Item *p : points) byName.emplace(FieldText(p->name), p);
  for (int k = 0; answered && k < count; ++k) {
    auto it = byName.find(FieldText(answered[k].szName));
    if (it != byName.end()) StoreValue(*it->second, FieldText(answered[k].szVal));
  }
}

// The selecting members of one device's read: key "dev", its name, "0".
template <class RtDev, class Dev>
void SelectDevice(RtDev &r, const Dev &d) {
  CopyTerminated(r.szKey, "dev");
  CopyField(r.szValue, FieldText(d.devInst).c_str());
  CopyTerminated(r.szTotalCall, "0");
}

// One read of the named points of a device (at most DBC_RT_POINTS_MAX) with
// the global time-out, the answer applied; false when it failed.
template <class Dev, class Item>
bool ReadPoints(const Dev &dev, const std::vector<Item *> &points, int32_t mask) {
  auto req = Zeroed<TDbcRtData>();
  auto answer = Zeroed<TDbcRtData>();
  if (!req || !answer) return false;
  req->nCount = 1;
  TDbcRtDev &r = req->devs[0];
  SelectDevice(r, dev);
  r.nCount = static_cast<int32_t>(points.size());
  for (size_t i = 0; i < points.size(); ++i) CopyFieldText(r.points[i].szName, points[i]->name);
  if (DBC_get_realtimedata_mask(req.get(), answer.get(), mask, DBC_GetGlobalTimeout()) != 0)
    return false;
  if (answer->nCount >= 1)
    ApplyValues(points, answer->devs[0].points,
                wire::Clamp(answer->devs[0].nCount, DBC_RT_POINTS_MAX));
  return true;
}

// The single-device read of one kind of point: 0 when the device is not
// usable or has more points than one read holds (nothing is sent); else 1,
// also when it has none (nothing is sent) or the read failed.
template <class Dev, class Item>
int32_t FetchDevice(const Dev *dev, const std::vector<Item *> &points, int32_t mask) {
  if (!Usable(dev)) return 0;
  if (points.empty()) return 1;
  if (points.size() > static_cast<size_t>(DBC_RT_POINTS_MAX)) return 0;
  ReadPoints(*dev, points, mask);
  return 1;
}

// One read of several devices' points of one kind: the usable devices of
// devNos in order, answer block k for the k-th. find(devNo) gives a device.
template <class Item, class Find>
int32_t FetchDevices(const int16_t *devNos, int32_t count, Item *items, int32_t itemCount,
                     int32_t mask, Find find) {
  if (!devNos || count <= 0 || count > RDB104_ARRAY_DEVS_MAX) return 0;
  struct Kept {
    int16_t devNo;
    std::vector<Item *> points;
  };
  std::vector<Kept> kept;
  TDbcRtDataV2 req = {0, nullptr};
  TDbcRtDataV2 answer = {0, nullptr};
  for (int32_t i = 0; i < count; ++i) {
    const auto *dev = find(devNos[i]);
    if (!Usable(dev)) continue;
    kept.push_back({devNos[i], PointsOf(items, itemCount, devNos[i])});
    if (kept.back().points.size() > static_cast<size_t>(DBC_RT_NAMES_SENT_MAX)) return 0;
  }
  if (kept.empty()) return 0;
  req.pDevs = static_cast<TDbcRtDevV2 *>(calloc(kept.size(), sizeof(TDbcRtDevV2)));
  if (!req.pDevs) return 0;
  req.nCount = static_cast<int32_t>(kept.size());
  bool ok = true;
  for (size_t k = 0; k < kept.size() && ok; ++k) {
    TDbcRtDevV2 &r = req.pDevs[k];
    SelectDevice(r, *find(kept[k].devNo));
    const size_t n = kept[k].points.size();
    if (n == 0) continue;
    r.pPoints = static_cast<TDbcRtPoint *>(calloc(n, sizeof(TDbcRtPoint)));
    ok = r.pPoints != nullptr;
    if (!ok) break;
    r.nCount = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i) CopyFieldText(r.pPoints[i].szName, kept[k].points[i]->name);
  }
  ok = ok && DBC_get_realtimedata_v2_mask_2(&req, &answer, mask, DBC_GetGlobalTimeout()) == 0;
  if (ok) {
    const size_t blocks = answer.pDevs && answer.nCount > 0 ? static_cast<size_t>(answer.nCount) : 0;
    for (size_t k = 0; k < blocks && k < kept.size(); ++k)
      ApplyValues(kept[k].points, answer.pDevs[k].pPoints,
                  answer.pDevs[k].pPoints ? answer.pDevs[k].nCount : 0);
  }
  DBC_free_realtimedata_v2(&req);
  DBC_free_realtimedata_v2(&answer);
  return ok ? 1 : 0;
}

// ---- Parameters -------------------------------------------------------------

// A parameter request naming the device, with the names given.
template <class Dev, class Param>
void NameParams(TDbcParam &req, const Dev &dev, const std::vector<Param *> &params) {
  req.nCount = 1;
  TDbcParamDev &d = req.devs[0];
  CopyField(d.szDev, FieldText(dev.devInst).c_str());
  CopyTerminated(d.szTotalCall, "0");
  d.nCount = static_cast<int32_t>(params.size());
  for (size_t i = 0; i < params.size(); ++i) CopyFieldText(d.params[i].szName, params[i]->name);
}

// The answered entries of the one device block of a parameter answer.
inline int OneDeviceEntries(const TDbcParam &answer) {
  return answer.nCount == 1 ? wire::Clamp(answer.devs[0].nCount, DBC_PARAM_ITEMS_MAX) : 0;
}

inline void MarkArrived(TRefV2Tag &tag) { tag.flag |= 1; }
template <class Param>
void MarkArrived(Param &) {}

// Reads the named parameters of a device (at most DBC_PARAM_ITEMS_MAX,
// 3000 ms); with one device block answered, each entry sets the val of the
// first parameter of its name. False when the request failed.
template <class Dev, class Param>
bool ReadParams(const Dev &dev, const std::vector<Param *> &params) {
  auto req = Zeroed<TDbcParam>();
  auto answer = Zeroed<TDbcParam>();
  if (!req || !answer) return false;
  NameParams(*req, dev, params);
  if (DBC_get_parameter(req.get(), answer.get(), kParamReadTimeoutMs) != 0) return false;
  const int n = OneDeviceEntries(*answer);
  std::unordered_map<std::string, Param *> byName;
  for (Param *p : params) byName.emplace(FieldText(p->name), p);
  for (int k = 0; k < n; ++k) {
    const TDbcParamItem &got = answer->devs[0].params[k];
    auto it = byName.find(FieldText(got.szName));
    if (it == byName.end()) continue;
    CopyFieldText(it->second->val, got.szVal);
    MarkArrived(*it->second);
  }
  return true;
}

// Every parameter of the device: 0 when the device is not usable or has
// more parameters than one request holds (nothing is sent); else 1.
template <class Dev, class Param>
int32_t FetchParams(const Dev *dev, int16_t devNo, Param *items, int32_t count) {
  if (!Usable(dev)) return 0;
  const std::vector<Param *> params = PointsOf(items, count, devNo);
  if (params.size() > static_cast<size_t>(DBC_PARAM_ITEMS_MAX)) return 0;
  if (ReadParams(*dev, params))
    ttu::ConsolePrintf("RDB104_GetParmValuesByDevNo devNo=%d OK. \n", static_cast<int>(devNo));
  return 1;
}

// One parameter read (3000 ms): 1 when the answer refreshed its val.
template <class Dev, class Param>
int32_t FetchParam(const Dev *dev, Param *item) {
  if (!Usable(dev) || !item) return 0;
  auto req = Zeroed<TDbcParam>();
  auto answer = Zeroed<TDbcParam>();
  if (!req || !answer) return 0;
  NameParams(*req, *dev, std::vector<Param *>{item});
  if (DBC_get_parameter(req.get(), answer.get(), kParamReadTimeoutMs) != 0) return 0;
  const std::string name = FieldText(item->name);
  ttu::ConsolePrintf("RDB104_GetParmItemValueFromDB devNo=%d name=%s OK. \n",
                     static_cast<int>(item->devNo), name.c_str());
  const int n = OneDeviceEntries(*answer);
  for (int k = 0; k < n; ++k) {
    const TDbcParamItem &got = answer->devs[0].params[k];
    if (FieldText(got.szName) != name) continue;
    CopyFieldText(item->val, got.szVal);
    return 1;
  }
  return 0;
}

// One parameter written with the global time-out: 1 when accepted.
template <class Dev>
int32_t WriteParam(const Dev *dev, const char (&name)[64], const char (&val)[64],
                   const char *dataType) {
  if (!Usable(dev)) return 0;
  auto req = Zeroed<TDbcParam>();
  if (!req) return 0;
  req->nCount = 1;
  TDbcParamDev &d = req->devs[0];
  CopyField(d.szDev, FieldText(dev->devInst).c_str());
  CopyTerminated(d.szTotalCall, "0");
  d.nCount = 1;
  CopyFieldText(d.params[0].szName, name);
  CopyFieldText(d.params[0].szVal, val);
  CopyTerminated(d.params[0].szDataType, dataType);
  return DBC_set_parameter(req.get(), DBC_GetGlobalTimeout()) == 0 ? 1 : 0;
}

}  // namespace ttu::rdb
