// The freeze store: a snapshot of a task's points, read now through the
// measurement hooks, appended to the task's SQLite file (table FRZDATA,
// created on demand by every insert) and searched by time range.
#include <cstdio>
#include <cstring>

#include "hdb/freeze_tasks.h"
#include "hdb/hooks.h"
#include "hdb/store_sql.h"
#include "wire/json.h"
#include "osl/console.h"

using ttu::hdb::kFreezeStore;

namespace {

constexpr size_t kFreezeValueSize = 256;

// [{"dev", "items": [{"tag", "val"}]}], one object per device item.
cJSON *Snapshot(const TRptData *rpt) {
  cJSON *body = cJSON_CreateArray();
  if (!rpt || !rpt->m_pRptDevItems) return body;
  const TOperateFunc hooks = ttu::hdb::Hooks();
  TRptDevItem **devs = rpt->m_pRptDevItems;
  for (int32_t d = 0; d < rpt->m_nRptDevItemCount; ++d) {
    const TRptDevItem *dev = devs[d];
    if (!dev) continue;
    cJSON *obj = cJSON_CreateObject();
    cJSON_AddStringToObject(obj, "dev", ttu::hdb::DevName(hooks, dev->devInst, 255).c_str());
    cJSON *items = cJSON_AddArrayToObject(obj, "items");
    TRptDataItem **data = dev->dataItems;
    for (int32_t i = 0; data && i < dev->tagCount; ++i) {
      if (!data[i]) continue;
      const std::string tag = ttu::hdb::TagText(hooks, data[i]->def);
      cJSON *item = cJSON_CreateObject();
      cJSON_AddStringToObject(item, "tag", tag.c_str());
      const std::string val = ttu::hdb::ReadValue(hooks, dev->devInst, tag, kFreezeValueSize);
      cJSON_AddStringToObject(item, "val", val.c_str());
      cJSON_AddItemToArray(items, item);
    }
    cJSON_AddItemToArray(body, obj);
  }
  return body;
}

}  // namespace

extern "C" {

TTU_API int createTaskFrzDbFile(const char *name) {
  return ttu::hdb::CreateTable(kFreezeStore, name);
}

TTU_API int deleteAllDataItemOfTaskFrzDbFile(const char *name) {
  return ttu::hdb::DeleteRows(kFreezeStore, name);
}

TTU_API int insertDataItemIntoTaskFrzDbFile(const char *name, const TFrzData *data) {
  if (!data) return -1;
  ttu::wire::JsonText value = ttu::wire::PrintCompact(data->body);
  const OslClock clock = data->time;
  ttu::hdb::RowValues row;
  row.time = ttu::hdb::TimeText(clock);
  row.ms = clock.millisecond;
  row.thirdText = value.get();
  row.fourthText = "";
  return ttu::hdb::InsertRow(kFreezeStore, name, row);
}

TTU_API int HDB_Freeze_Task(const char *name) {
  TFrzData data;
  memset(&data, 0, sizeof data);
  OslClock now;
  Osl_Get_Real_Clock(&now);
  data.time = now;
  const char *shown = name ? name : "(null)";
  TTaskDealEntry *entry = ttu::hdb::FindFreezeEntry(name);
  if (!entry) {
    ttu::ConsolePrintf("Get Freeze Task: %s FAIL!\n", shown);
    return 0;
  }
  ttu::ConsolePrintf("Get Freeze Task: %s Success.\n", shown);
  ttu::wire::Json body(Snapshot(entry->rptData));
  data.body = body.get();
  if (insertDataItemIntoTaskFrzDbFile(name, &data) < 0) {
    ttu::ConsolePrintf("Insert FreezeData Task: %s FAIL!\n", shown);
    return 0;
  }
  ttu::ConsolePrintf("Insert FreezeData Task: %s Success.\n", shown);
  return 1;
}

TTU_API int HDB_Freeze_Search(const char *name, const OslClock *from, const OslClock *to,
                              THdbFreezeCallback callback, void *arg) {
  std::function<bool(sqlite3_stmt *)> row;
  if (callback) {
    row = [name, callback, arg](sqlite3_stmt *s) {
      TFrzData data;
      memset(&data, 0, sizeof data);
      data.id = sqlite3_column_int(s, 0);
      OslClock clock = data.time;
      StringToFdt(ttu::hdb::ColumnText(s, 1), &clock);
      clock.millisecond = static_cast<uint16_t>(sqlite3_column_int(s, 2));
      data.time = clock;
      data.body = ttu::hdb::ColumnJson(s, 3);
      const int stop = callback(name, &data, arg);
      cJSON_Delete(data.body);
      return stop != 0;
    };
  }
  return ttu::hdb::SearchRows(kFreezeStore, name, from, to, 0, row);
}

}  // extern "C"
