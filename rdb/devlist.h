// Registration of device lists with the data center, shared by the 104
// database, device lists and the reference database: devices go as one 104
// list request (whole, by pages, or only those without a name), and each
// acknowledged device number names the list's first device with that number.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ttuapp/rdb.h"
#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/text.h"
#include "osl/console.h"

namespace ttu::rdb {

struct FreeDeleter {
  void operator()(void *p) const { free(p); }
};

// A zero-filled request or answer record on the heap (they are up to
// hundreds of kilobytes); null when memory runs out.
template <class T>
std::unique_ptr<T, FreeDeleter> Zeroed() {
  return std::unique_ptr<T, FreeDeleter>(static_cast<T *>(calloc(1, sizeof(T))));
}

// A device list as registration sees it: its name at the data center and
// its devices (T104DevItem or TRefDevItem).
template <class Dev>
struct DeviceList {
  std::string name;
  Dev *items = nullptr;
  int32_t count = 0;

  std::vector<Dev *> all() const {
    std::vector<Dev *> v;
    for (int32_t i = 0; items && i < count; ++i) v.push_back(&items[i]);
    return v;
  }
  std::vector<Dev *> unnamed() const {
    std::vector<Dev *> v;
    for (int32_t i = 0; items && i < count; ++i)
      if (FieldLength(items[i].devInst, sizeof items[i].devInst) == 0) v.push_back(&items[i]);
    return v;
  }
};

// The answer of a registration names devices by number: each number names
// the list's first device with it (an empty or unknown number names none).
template <class Dev>
void ApplyNames(const DeviceList<Dev> &list, const TDbcDevList104Result &answer) {
  const int n = wire::Clamp(answer.nCount, DBC_DEVLIST104_DEVS_MAX);
  for (int k = 0; k < n; ++k) {
    const TDbcDevList104Ack &ack = answer.entries[k];
    const std::string no = FieldText(ack.szDevNo);
    const std::optional<int32_t> devNo = no.empty() ? std::nullopt : wire::TextToInt32(no.c_str());
    if (!devNo) continue;
    for (int32_t i = 0; list.items && i < list.count; ++i) {
      Dev &d = list.items[i];
      if (static_cast<int32_t>(d.devNo) != *devNo) continue;
      CopyFieldText(d.devInst, ack.szDev);
      break;
    }
  }
}

// One registration request of devs; false when it is too large for the
// record (nothing sent) or fails. The names answered are applied.
template <class Dev>
bool RegisterOnce(const DeviceList<Dev> &list, const std::vector<Dev *> &devs, int timeoutMs) {
  if (devs.size() > static_cast<size_t>(DBC_DEVLIST104_DEVS_MAX)) return false;
  auto req = Zeroed<TDbcDevList104Req>();
  auto answer = Zeroed<TDbcDevList104Result>();
  if (!req || !answer) return false;
  req->nCount = 1;
  TDbcDevList104 &l = req->lists[0];
  CopyTerminated(l.szDevList, list.name.c_str());
  l.nCount = static_cast<int32_t>(devs.size());
  for (size_t i = 0; i < devs.size(); ++i) {
    const Dev &d = *devs[i];
    TDbcDevList104Dev &o = l.devs[i];
    snprintf(o.szDevNo, sizeof o.szDevNo, "%d", static_cast<int>(d.devNo));
    CopyFieldText(o.szPort, d.port);
    CopyFieldText(o.szAddr, d.addr);
    CopyFieldText(o.szModel, d.model);
    CopyFieldText(o.szDesc, d.desc);
    CopyFieldText(o.szProtocol, d.protocol);
  }
  if (DBC_set_104Register(req.get(), answer.get(), timeoutMs) != 0) return false;
  ApplyNames(list, *answer);
  return true;
}

// All devs in one request, printing the list's OK line on success.
template <class Dev>
int32_t RegisterAll(const DeviceList<Dev> &list, const std::vector<Dev *> &devs, int timeoutMs) {
  if (!RegisterOnce(list, devs, timeoutMs)) return 0;
  ttu::ConsolePrintf("DBC_set_104Register devListName=%s OK. \n", list.name.c_str());
  return 1;
}

// Pages of pageSize devices (the last one with the rest), each printing its
// OK or FAIL line; 1 when every page succeeded. A page larger than one
// request holds refuses the whole call before anything is sent.
template <class Dev>
int32_t RegisterPages(const DeviceList<Dev> &list, int timeoutMs, int32_t pageSize) {
  const std::vector<Dev *> devs = list.all();
  if (pageSize <= 0) return RegisterAll(list, devs, timeoutMs);
  const size_t page = static_cast<size_t>(pageSize);
  if (std::min(page, devs.size()) > static_cast<size_t>(DBC_DEVLIST104_DEVS_MAX)) return 0;
  int32_t result = 1;
  int index = 0;
  for (size_t first = 0; first < devs.size(); first += page, ++index) {
    const size_t n = std::min(page, devs.size() - first);
    const std::vector<Dev *> part(devs.begin() + static_cast<std::ptrdiff_t>(first),
                                  devs.begin() + static_cast<std::ptrdiff_t>(first + n));
    const bool ok = RegisterOnce(list, part, timeoutMs);
    ttu::ConsolePrintf("DBC_set_104Register devListName=%s PageIndex=%d %s. \n", list.name.c_str(),
                       index, ok ? "OK" : "FAIL");
    if (!ok) result = 0;
  }
  return result;
}

// The devices without a name, in one request; 1 at once when there are none.
template <class Dev>
int32_t RegisterUnnamed(const DeviceList<Dev> &list, int timeoutMs) {
  const std::vector<Dev *> devs = list.unnamed();
  if (devs.empty()) return 1;
  return RegisterAll(list, devs, timeoutMs);
}

}  // namespace ttu::rdb
