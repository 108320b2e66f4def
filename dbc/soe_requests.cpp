// SOE requests of other apps ("+/set/request/database/SOE"), taken while the
// SOE store runs in receiving mode: each usable element of the request
// becomes a DI_EVT or ACTION record in the SOE queues.
#include <cstring>

#include "dbc/notify_routes.h"
#include "ttuapp/hdb.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/text.h"

namespace {

using ttu::wire::Text;
using ttu::wire::TextLowByte;

// The state of an element: the integer its "status" text begins with (low 8
// bits), 1 when it has no "status" text.
uint8_t State(const cJSON *element) {
  const char *status = Text(element, "status");
  return status ? TextLowByte(status) : 1;
}

// One element of "body" into rec; false when it makes no record.
bool FromElement(const cJSON *e, bool sourceIs104, TSoe *rec) {
  const char *dev = Text(e, "dev");
  const char *event = Text(e, "event");
  const char *timestamp = Text(e, "timestamp");
  const uint8_t state = State(e);
  if (!Text(e, "model") || !dev || !event || !timestamp || !sourceIs104) return false;
  const cJSON *ext = ttu::wire::Array(e, "extdata");
  if (!ext) return false;
  memset(rec, 0, sizeof *rec);
  GetTimeStampFromString(&rec->clock, timestamp);
  ttu::CopyField(rec->dev, dev, 63);
  ttu::CopyField(rec->name, event, 63);
  rec->value = state;
  if (!ext->child) {
    rec->kind = SOE_KIND_DI_EVT;
    return true;
  }
  rec->kind = SOE_KIND_ACTION;
  const int n =
      ttu::wire::FillFixed(rec->ext, SOE_EXT_MAX, ext, [](TSoeExtData *d, const cJSON *x) {
        ttu::wire::CopyMember(d->name, x, "name", 63);
        ttu::wire::CopyMember(d->val, x, "val", 63);
        if (const char *t = Text(x, "timestamp")) GetTimeStampFromString(&d->clock, t);
        if (const char *type = Text(x, "type")) d->type = TextLowByte(type);
      });
  rec->extCount = static_cast<uint8_t>(n);
  return true;
}

}  // namespace

namespace ttu::dbc {

void OnSoeRequest(const char *topic, cJSON *root) { OnSetDevSoeData(topic, root); }

}  // namespace ttu::dbc

extern "C" {

// The topic and the token's value are not used.
TTU_API int OnSetDevSoeData(const char *, cJSON *root) {
  if (!cJSON_GetObjectItem(root, "token") || !cJSON_GetObjectItem(root, "SourType")) return 0;
  const cJSON *body = ttu::wire::Array(root, "body");
  if (!body) return 0;
  const char *sour = Text(root, "SourType");
  const bool sourceIs104 = sour && strcmp(sour, "104") == 0;
  int queued = 0;
  TSoe rec;
  for (const cJSON *e = body->child; e; e = e->next) {
    if (!cJSON_IsObject(e) || !FromElement(e, sourceIs104, &rec)) continue;
    if (RTDB_SOE_AddSoeItem(&rec)) ++queued;
  }
  return queued;
}

}  // extern "C"
