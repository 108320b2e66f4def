// Change upload of one device instance: active reports of telemetry and
// telesignals selected by status bits, sent in batches of 256 whose bits are
// cleared once the data center accepted them, and change reports of the
// points marked for reporting.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "rdb/point_index.h"
#include "rdb/storage.h"
#include "wire/text.h"
#include "osl/console.h"

namespace ttu::rdb {
namespace {

constexpr uint8_t kReportBits = RDB_STATUS_UPDATED | RDB_STATUS_CHANGED | RDB_STATUS_DEADZONE;
constexpr uint8_t kChangeBits = RDB_STATUS_CHANGED | RDB_STATUS_DEADZONE;
constexpr const char *kQuality = "1";

struct FreeDeleter {
  void operator()(void *p) const { free(p); }
};

// A zero-filled request record on the heap (they are tens of kilobytes).
template <class T>
std::unique_ptr<T, FreeDeleter> Zeroed() {
  return std::unique_ptr<T, FreeDeleter>(static_cast<T *>(calloc(1, sizeof(T))));
}

// The model/device pair that names the report topics.
struct ModelDev {
  char text[128];
  explicit ModelDev(const TDevInst &inst) {
    std::memcpy(text, inst.model, 64);
    std::memcpy(text + 64, inst.dev, 64);
  }
};

void ValueText(const TYcItem &item, char *out, size_t size) { ReportText(item, out, size); }
void ValueText(const TYxItem &item, char *out, size_t size) {
  std::snprintf(out, size, "%d", item.value);
}

template <class Item>
void FillPoint(TDbcRtPoint &p, const Item &item) {
  CopyTerminated(p.szName, item.name);
  ValueText(item, p.szVal, sizeof p.szVal);
  CopyTerminated(p.szQuality, kQuality);
  GetUpdateTimestampString(p.szTimestamp, item.updateSecond, 1);
}

template <class Item>
void FillChange(TDbcChangeItem &c, const Item &item) {
  CopyTerminated(c.szName, item.name);
  std::snprintf(c.szId, sizeof c.szId, "%d", item.id);
  ValueText(item, c.szVal, sizeof c.szVal);
  CopyTerminated(c.szQuality, kQuality);
  GetUpdateTimestampString(c.szTimestamp, item.updateSecond, 1);
}

// Active reports of the selected items; a batch's status bits are cleared
// only when its report returned 0.
template <class Item>
void ActiveReport(const TDevInst &inst, Item *items, int32_t count, uint8_t mask) {
  auto report = Zeroed<TDbcActiveReport>();
  if (!report) return;
  CopyTerminated(report->szDataRow, "single");
  const ModelDev pair(inst);
  std::vector<Item *> batch;
  batch.reserve(DBC_REPORT_ITEMS_MAX);
  auto send = [&] {
    if (DBC_active_report(report.get(), pair.text, DBC_GetGlobalTimeout()) == 0)
      for (Item *item : batch) item->status = static_cast<uint8_t>(item->status & ~kReportBits);
    report->nCount = 0;
    batch.clear();
  };
  for (int32_t i = 0; items && i < count; ++i) {
    if (report->nCount == DBC_REPORT_ITEMS_MAX) send();
    Item &item = items[i];
    if (mask != 0 && (item.status & mask) == 0) continue;
    FillPoint(report->items[report->nCount++], item);
    batch.push_back(&item);
  }
  if (report->nCount > 0) send();
}

// Change reports of the items marked for reporting (only the changed ones
// with onlyChanged); status is left as it is.
template <class Item>
void ChangeReport(const TDevInst &inst, Item *items, int32_t count, bool onlyChanged,
                  const char *dataType) {
  auto report = Zeroed<TDbcChangeReport>();
  if (!report) return;
  CopyTerminated(report->szDataType, dataType);
  const ModelDev pair(inst);
  auto send = [&] {
    DBC_change_report(report.get(), pair.text, DBC_GetGlobalTimeout());
    report->nCount = 0;
  };
  for (int32_t i = 0; items && i < count; ++i) {
    if (report->nCount == DBC_CHANGE_ITEMS_MAX) send();
    const Item &item = items[i];
    if ((item.attr & RDB_ATTR_REPORT) == 0) continue;
    if (onlyChanged && (item.status & kChangeBits) == 0) continue;
    FillChange(report->items[report->nCount++], item);
  }
  if (report->nCount > 0) send();
}

}  // namespace
}  // namespace ttu::rdb

extern "C" {

TTU_API void RDB_UpdateYcToDB(int32_t devNo, int32_t instNo, uint8_t mask) {
  if (const TDevInst *inst = ttu::rdb::FindInstance(devNo, instNo))
    ttu::rdb::ActiveReport(*inst, inst->ycItems, inst->ycCount, mask);
}

TTU_API void RDB_UpdateYxToDB(int32_t devNo, int32_t instNo, uint8_t mask) {
  if (const TDevInst *inst = ttu::rdb::FindInstance(devNo, instNo))
    ttu::rdb::ActiveReport(*inst, inst->yxItems, inst->yxCount, mask);
}

TTU_API void RDB_NotifyYc(int32_t devNo, int32_t instNo, uint8_t onlyChanged) {
  if (const TDevInst *inst = ttu::rdb::FindInstance(devNo, instNo))
    ttu::rdb::ChangeReport(*inst, inst->ycItems, inst->ycCount, onlyChanged != 0, "0");
}

TTU_API void RDB_NotifyYx(int32_t devNo, int32_t instNo, uint8_t onlyChanged) {
  if (const TDevInst *inst = ttu::rdb::FindInstance(devNo, instNo))
    ttu::rdb::ChangeReport(*inst, inst->yxItems, inst->yxCount, onlyChanged != 0, "1");
}

TTU_API void RDB_NotifySingleYx(int32_t devNo, int32_t instNo, int32_t id) {
  const auto f = ttu::rdb::FindYx(devNo, instNo, id);
  if (!f) return;
  auto report = ttu::rdb::Zeroed<TDbcChangeReport>();
  if (!report) return;
  ttu::CopyTerminated(report->szDataType, "1");
  report->nCount = 1;
  ttu::rdb::FillChange(report->items[0], *f.item);
  const ttu::rdb::ModelDev pair(*f.inst);
  DBC_change_report(report.get(), pair.text, DBC_GetGlobalTimeout());
  ttu::ConsolePrintf("RDB_NotifySingleYx\xEF\xBC\x9A %d, %d, %d \n", static_cast<int>(devNo),
                     static_cast<int>(instNo), static_cast<int>(id));
}

}  // extern "C"
