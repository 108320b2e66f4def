// Received event reports: the input is the payload of an "ext_event_rpt"
// message, handed to the event callback as the framework would, and its
// "body" to HDB_RT_AddEventJson; queued events are read back and released
// as the UNION ring overwrites them.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ttuapp/hdb.h"
#include "ttuapp/mqtt.h"
#include "wire/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    RDB_SOE_Init(1);
    setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    return true;
  }();
  static const uint16_t reader = RTDB_SOE_OpenDatabase("fuzz");
  (void)ready;
  ttu::wire::Json json = ttu::wire::Parse(std::string_view(reinterpret_cast<const char *>(data), size));
  TTitleDef title;
  GetTitleDefine("appB/notify/event/*/ext_event_rpt", &title);
  OnMqttUserCb_Event_ExtEventRpt(&title, json.get());
  HDB_RT_AddEventJson(json.get());
  TSoe soe;
  while (RTDB_SOE_GetNextSoeItem(reader, SOE_QUEUE_UNION, &soe) == 1) {
    const TEvent *e = TSoe_GetEvent(&soe);
    if (e) {
      char *text = cJSON_PrintUnformatted(e->body);
      cJSON_free(text);
    }
  }
  return 0;
}
