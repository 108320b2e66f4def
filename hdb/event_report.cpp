// External event reports: an event published to the other apps as this
// app's "ext_event_rpt" notification, and such notifications received from
// other apps turned into UNION records of the SOE queues.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ttuapp/hdb.h"
#include "ttuapp/mqtt.h"
#include "wire/json.h"
#include "wire/text.h"
#include "osl/console.h"

namespace {

constexpr const char *kReportWord = "ext_event_rpt";

void ReleaseEvent(TEvent *event) {
  if (!event) return;
  cJSON_Delete(event->body);
  free(event);
}

// "%X" of a code that fits 16 bits; nothing else counts.
bool HexCode(const char *text, uint16_t *code) {
  if (!text) return false;
  char *end = nullptr;
  const unsigned long v = strtoul(text, &end, 16);
  if (end == text || v > 0xFFFFu || strchr(text, '-')) return false;
  *code = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

extern "C" {

TTU_API void HDB_PublishEventItem(const TEvent *event) {
  if (!event) return;
  char stamp[32];
  ttu::wire::Json root(cJSON_CreateObject());
  if (!root) return;
  cJSON_AddStringToObject(root.get(), "timestamp", GetTimestampString(stamp, 0));
  char code[8];
  snprintf(code, sizeof code, "%04X", event->eventId);
  cJSON_AddStringToObject(root.get(), "eventId", code);
  if (event->body) cJSON_AddItemToObject(root.get(), "body", cJSON_Duplicate(event->body, 1));
  ttu::wire::JsonText text = ttu::wire::PrintCompact(root.get());
  if (!text) return;
  char token[65];
  GetTokenString(token, sizeof token);
  char topic[128];
  snprintf(topic, sizeof topic, "%.63s/notify/event/*/%s", GetThisAppName(), kReportWord);
  PublishTTURequest(topic, 0, token, text.get());
}

TTU_API int HDB_RT_AddEventJson(const cJSON *json) {
  if (!cJSON_IsObject(json)) return 0;
  TEvent *event = static_cast<TEvent *>(calloc(1, sizeof(TEvent)));
  if (!event) return 0;
  if (const char *stamp = ttu::wire::Text(json, "timestamp")) {
    OslClock clock = event->clock;
    GetTimeStampFromString(&clock, stamp);
    event->clock = clock;
  }
  uint16_t code = 0;
  if (HexCode(ttu::wire::Text(json, "eventId"), &code)) event->eventId = code;
  const cJSON *body = cJSON_GetObjectItem(json, "body");
  if (cJSON_IsArray(body) || cJSON_IsObject(body)) event->body = cJSON_Duplicate(body, 1);
  TSoe soe;
  memset(&soe, 0, sizeof soe);
  TSoe_SetEvent(&soe, event);
  const int queued = RTDB_SOE_AddSoeItem(&soe);
  if (!queued) ReleaseEvent(event);  // not queued: nobody else owns it
  return queued;
}

TTU_API int OnMqttUserCb_Event_ExtEventRpt(const TTitleDef *title, cJSON *json) {
  if (!title || title->count < 5 || !ttu::FieldEquals(title->items[4].tag, kReportWord)) return 0;
  ttu::ConsolePuts("OnMqttUserCb_Event_ExtEventRpt enter... ");
  return HDB_RT_AddEventJson(ttu::wire::Object(json, "body"));
}

}  // extern "C"
