// Event definitions: the fixed table of 256 entries that names which points
// of which devices belong to an event code, its lookup and listing, and the
// TIME-column parser both stores use.
#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "ttuapp/hdb.h"
#include "wire/text.h"
#include "osl/console.h"

extern "C" {

TTU_API TEventItemDesc g_EventItemList[HDB_EVENT_ITEMS_MAX] = {{"", nullptr}};
TTU_API TEventListDef g_EventListDef = {0, g_EventItemList};

TTU_API int StringToFdt(const char *text, OslClock *clock) {
  if (!text || !clock) return 0;
  int v[6] = {0, 0, 0, 0, 0, 0};
  const int n = sscanf(text, "%04d-%02d-%02d %02d:%02d:%02d", &v[0], &v[1], &v[2], &v[3], &v[4],
                       &v[5]);
  if (n >= 1) clock->year = static_cast<uint16_t>(v[0]);
  if (n >= 2) clock->month = static_cast<uint8_t>(v[1]);
  if (n >= 3) clock->day = static_cast<uint8_t>(v[2]);
  if (n >= 4) clock->hour = static_cast<uint8_t>(v[3]);
  if (n >= 5) clock->minute = static_cast<uint8_t>(v[4]);
  if (n >= 6) clock->second = static_cast<uint8_t>(v[5]);
  return n < 0 ? 0 : n;
}

// Adders are serialised; readers are not (the app fills the table before
// other threads use it).
TTU_API int HDB_EVT_AddEventItemDesc(const TEventItemDesc *desc) {
  static std::mutex mu;
  std::lock_guard<std::mutex> g(mu);
  const int32_t count = g_EventListDef.count;
  if (!desc || !g_EventListDef.items || count < 0 || count >= HDB_EVENT_ITEMS_MAX) return 0;
  g_EventListDef.items[count] = *desc;
  g_EventListDef.count = count + 1;
  return 1;
}

TTU_API TEventItemDesc *HDB_EVT_GetEventItemDesc(int eventId) {
  TEventItemDesc *items = g_EventListDef.items;
  const uint16_t code = static_cast<uint16_t>(eventId);
  for (int i = 0; items && i < HDB_EVENT_ITEMS_MAX && items[i].def; ++i)
    if (items[i].def->eventId == code) return &items[i];
  return nullptr;
}

TTU_API void HDB_EVT_PrintList(int) {
  const TEventItemDesc *items = g_EventListDef.items;
  for (int i = 0; items && i < HDB_EVENT_ITEMS_MAX && items[i].def; ++i) {
    const TEventDef *def = items[i].def;
    const int32_t count = def->MeasCount;
    ttu::ConsolePrintf("eventId = %04X (%s), MeasCount=%d: \n", def->eventId,
                       items[i].name ? items[i].name : "", count);
    const TMeasDef *meas = def->measDefs;
    for (int32_t k = 0; meas && k < count; ++k) {
      const uintptr_t handle = reinterpret_cast<uintptr_t>(meas[k].devInst);
      ttu::ConsolePrintf("devInst=%04" PRIXPTR " strTag=%s \n", handle,
                         ttu::FieldText(meas[k].strTag).c_str());
    }
    ttu::ConsolePrintf("\n");
  }
}

}  // extern "C"
