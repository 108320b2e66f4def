// Request builders of the real-time, report, SOE and history services, and
// the small record/JSON helpers they share. Builders return the printed
// request (cJSON_free), or null when it cannot be built.
#pragma once

#include <cjson/cJSON.h>

#include <string>

#include "dbc/exchange.h"
#include "wire/text.h"
#include "ttuapp/dbc.h"
#include "ttuapp/hdb.h"

namespace ttu::dbc::rt {

// Text of a fixed-width field, never read past its width.
inline std::string Field(const char *field, size_t width) {
  return std::string(field, FieldLength(field, width));
}
template <size_t N>
inline std::string Field(const char (&field)[N]) {
  return Field(field, N);
}

template <size_t N>
inline void AddField(cJSON *obj, const char *name, const char (&field)[N]) {
  cJSON_AddItemToObject(obj, name, cJSON_CreateString(Field(field).c_str()));
}

// A caller's count limited to 0..capacity.
inline int Clamp(int count, int capacity) {
  return count < 0 ? 0 : count > capacity ? capacity : count;
}

// Copies a string member into a field with the handler's limit; a missing or
// non-string member leaves the field untouched.
template <size_t N>
inline void CopyMember(char (&field)[N], const cJSON *obj, const char *name, size_t limit = N) {
  const cJSON *v = cJSON_GetObjectItem(obj, name);
  if (cJSON_IsString(v)) CopyField(field, v->valuestring, limit);
}

inline cJSON *ArrayMember(const cJSON *obj, const char *name) {
  cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsArray(v) ? v : nullptr;
}

// True when a caller of service id waits on the handler's row.
inline bool Waiting(const TDbcReqTag *tag, const TDbcRespSlot *slot, int id) {
  return tag && slot && tag->nId == id;
}

// {"token": ..., ["timestamp": ...]}; the timestamp is left out when null.
inline cJSON *Envelope(const char *token, const char *timestamp) {
  cJSON *root = cJSON_CreateObject();
  if (!root) return nullptr;
  cJSON_AddStringToObject(root, "token", token ? token : "");
  if (timestamp) cJSON_AddStringToObject(root, "timestamp", timestamp);
  return root;
}

// Prints the request in the indented form and frees the tree.
inline char *Print(cJSON *root) {
  if (!root) return nullptr;
  char *text = cJSON_Print(root);
  cJSON_Delete(root);
  return text;
}

// Stores one queued SOE record as RDB_AddActSoeToDB (action) or
// RDB_AddDiSoeToDB does, and tells how the exchange ended.
int SendQueuedSoe(const TSoe &soe, bool action, ExchangeOutcome *outcome);

}  // namespace ttu::dbc::rt

extern "C" {
char *s_make_activereport_json_string(const TDbcActiveReport *report, const char *token,
                                      const char *timestamp);
char *s_make_activereportFreezen_json_string(const TDbcFreezeReport *report, const char *token,
                                             const char *timestamp);
char *s_make_changereport_json_string(const TDbcChangeReport *report, const char *token,
                                      const char *timestamp);
char *s_make_appsub_json_string(const TDbcAppSub *sub, const char *token, const char *timestamp);
char *s_make_getrealtimedata_json_string(const TDbcRtData *req, const char *token,
                                         const char *timestamp, int mask);
char *s_make_getrealtimedata_json_string_v2(const TDbcRtDataV2 *req, const char *token,
                                            const char *timestamp, int mask);

char *s_make_setSOE_json_string(const TDbcSoeSet *soe, const char *token, const char *timestamp);
char *s_make_setSOE2_json_string(const TDbcSoeSet2 *soe, const char *token, const char *timestamp);
char *s_make_set_DISOE_json_string(const TSoe *soe, const char *token, const char *timestamp);
char *s_make_set_ACT_SOE_json_string(const TSoe *soe, const char *token, const char *timestamp);
char *s_make_getSOE1_json_string(const TDbcSoeQueryList *q, const char *token);
char *s_make_getSOE2_json_string(const TDbcSoeQueryList *q, const char *token);
char *s_make_getSOE3_json_string(const TDbcSoeQueryOne *q, const char *token);
char *s_make_getSOE4_json_string(const TDbcSoeQueryOne *q, const char *token);
char *s_make_getHistory1_json_string(const TDbcHistQuery1 *q, const char *token);
char *s_make_getHistory2_json_string(const TDbcHistQuery2 *q, const char *token,
                                     const char *timestamp);
char *s_make_getHistory3_json_string(const TDbcHistQuery2 *q, const char *token,
                                     const char *timestamp);
}
