// The event store: events built from their definitions with the points'
// current values, one SQLite file per store name holding table EVTDATA
// (TIME, MS, CODE and the body as compact JSON), inserted with bound values
// and searched by time range and code with a row callback.
#include <cstdio>
#include <cstring>

#include "hdb/hooks.h"
#include "hdb/store_sql.h"
#include "wire/json.h"
#include "wire/text.h"
#include "osl/console.h"

using ttu::hdb::kEventStore;

extern "C" {

TTU_API int HDB_CreateEventItem(TEvent *event, const TEventDef *def, THdbDevInst defaultDev,
                                OslClock time, uint8_t flag) {
  if (!event) return 1;
  const TOperateFunc hooks = ttu::hdb::Hooks();
  uint16_t code = def ? def->eventId : 0;
  if (flag) code = static_cast<uint16_t>(code | 0x0008);
  event->eventId = code;
  event->clock = time;
  cJSON *body = cJSON_CreateArray();
  const TMeasDef *meas = def ? def->measDefs : nullptr;
  const int32_t count = def ? def->MeasCount : 0;
  for (int32_t i = 0; meas && i < count; ++i) {
    THdbDevInst dev = meas[i].devInst ? meas[i].devInst : defaultDev;
    const std::string tag = ttu::FieldText(meas[i].strTag);
    cJSON *item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "dev", ttu::hdb::DevName(hooks, dev, 63).c_str());
    cJSON_AddStringToObject(item, "tag", tag.c_str());
    cJSON_AddStringToObject(item, "val", ttu::hdb::ReadValue(hooks, dev, tag, 1024).c_str());
    cJSON_AddItemToArray(body, item);
  }
  event->body = body;
  return 1;
}

TTU_API int CreateEventDBFile(const char *store) { return ttu::hdb::CreateTable(kEventStore, store); }

TTU_API int DeleteEventDBData(const char *store) { return ttu::hdb::DeleteRows(kEventStore, store); }

TTU_API int InsertEventItem(const TEvent *event, const char *store) {
  if (!event) return -1;
  ttu::wire::JsonText value = ttu::wire::PrintCompact(event->body);
  ttu::hdb::RowValues row;
  const OslClock clock = event->clock;
  row.time = ttu::hdb::TimeText(clock);
  row.ms = clock.millisecond;
  row.thirdIsInt = true;
  row.thirdInt = event->eventId;
  row.fourthText = value.get();
  return ttu::hdb::InsertRow(kEventStore, store, row);
}

// The table is created with the file; InsertEventItem also mends a file
// that exists without it.
TTU_API int HDB_InsertEventItem(const TEvent *event, const char *store) {
  const auto path = ttu::hdb::StorePath(kEventStore, store);
  if (!path || !FileExist(path->c_str())) {
    if (CreateEventDBFile(store) < 0) {
      ttu::ConsolePrintf("CreateEventDBFile %s fail!!! \n", store ? store : "(null)");
      return 0;
    }
  }
  return InsertEventItem(event, store) >= 0 ? 1 : 0;
}

TTU_API int HDB_Event_Search(const char *store, uint16_t eventId, const OslClock *from,
                             const OslClock *to, THdbEventCallback callback, void *arg) {
  std::function<bool(sqlite3_stmt *)> row;
  if (callback) {
    row = [callback, arg](sqlite3_stmt *s) {
      TEvent event;
      memset(&event, 0, sizeof event);
      OslClock clock = event.clock;
      StringToFdt(ttu::hdb::ColumnText(s, 1), &clock);
      clock.millisecond = static_cast<uint16_t>(sqlite3_column_int(s, 2));
      event.clock = clock;
      event.eventId = static_cast<uint16_t>(sqlite3_column_int(s, 3));
      event.body = ttu::hdb::ColumnJson(s, 4);
      const int stop = callback(&event, arg);
      cJSON_Delete(event.body);
      return stop != 0;
    };
  }
  return ttu::hdb::SearchRows(kEventStore, store, from, to, eventId, row);
}

TTU_API int USR_CB_EventDB_Print(TEvent *event, void *) {
  if (!event) return 0;
  const OslClock c = event->clock;
  ttu::wire::JsonText body = ttu::wire::PrintCompact(event->body);
  ttu::ConsolePrintf("EvtCode=0x%04X TIME:[%04d-%02d-%02d %02d:%02d:%02d.%03d] DATA:%s \n",
                     event->eventId, c.year, c.month, c.day, c.hour, c.minute, c.second,
                     c.millisecond, body ? body.get() : "");
  return 0;
}

}  // extern "C"
