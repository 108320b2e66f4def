// Helpers shared by the acquisition-configuration services: record members
// named by tables, range and key request bodies, and the two answer shapes
// (accepted by status, or a query whose "body" array fills the caller's list).
#pragma once

#include <cstdio>
#include <cstring>

#include "dbc/exchange.h"
#include "dbc/json_fields.h"

namespace ttu::dbc::acq {

// A text member of a record and the JSON member it travels as.
template <class R, size_t N>
struct TextMember {
  const char *name;
  char (R::*field)[N];
};

template <class R, size_t N, size_t M>
void AddMembers(cJSON *obj, const R &rec, const TextMember<R, N> (&members)[M]) {
  for (const auto &m : members) AddField(obj, m.name, rec.*m.field);
}

template <class R, size_t N, size_t M>
void CopyMembers(R &rec, const cJSON *obj, const TextMember<R, N> (&members)[M]) {
  for (const auto &m : members) CopyMember(rec.*m.field, obj, m.name, N);
}

// Envelope plus "body": one object per entry (at most cap), made by add.
template <class Entry, class Add>
char *ListBody(const char *token, const char *timestamp, int count, const Entry *entries, int cap,
               Add add) {
  cJSON *root = NewEnvelope(token, timestamp);
  if (!root) return nullptr;
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  const int n = Clamp(count, cap);
  for (int i = 0; i < n; ++i) {
    cJSON *o = cJSON_CreateObject();
    add(o, entries[i]);
    cJSON_AddItemToArray(body, o);
  }
  return PrintAndFree(root);
}

// "body": [{startName, endName}...]
inline char *RangeBody(const TDbcRangeList *list, const char *startName, const char *endName,
                       const char *token, const char *timestamp) {
  if (!list) return nullptr;
  return ListBody(token, timestamp, list->nCount, list->ranges, DBC_ACQ_RANGES_MAX,
                  [&](cJSON *o, const TDbcRange &r) {
                    AddField(o, startName, r.szStart);
                    AddField(o, endName, r.szEnd);
                  });
}

// "body": [{name: key}...]
template <class List>
char *KeyBody(const List *list, const char *name, const char *token, const char *timestamp) {
  if (!list) return nullptr;
  return ListBody(token, timestamp, list->nCount, list->keys, DBC_ACQ_KEYS_MAX,
                  [&](cJSON *o, const auto &k) { AddField(o, name, k.szKey); });
}

// The texts of fixed-width fields as a string array member.
template <size_t W>
void AddStrings(cJSON *obj, const char *name, const char (*texts)[W], int count, int cap) {
  cJSON *array = cJSON_AddArrayToObject(obj, name);
  const int n = Clamp(count, cap);
  for (int i = 0; i < n; ++i)
    cJSON_AddItemToArray(array, cJSON_CreateString(FieldText(texts[i]).c_str()));
}

// The string elements of an array member into fixed-width fields (at most
// cap, each cut to W characters); *count is set when the member is an array.
template <size_t W>
void CopyStrings(char (*texts)[W], int32_t *count, int cap, const cJSON *obj, const char *name) {
  const cJSON *array = ArrayMember(obj, name);
  if (!array) return;
  int n = 0;
  for (const cJSON *e = array->child; e && n < cap; e = e->next)
    if (cJSON_IsString(e)) CopyField(texts[n++], e->valuestring, W);
  *count = n;
}

// Calls fill(index, element) for the object elements of an array, at most
// cap of them; returns how many were filled.
template <class Fill>
int EachObject(const cJSON *array, int cap, Fill fill) {
  int n = 0;
  for (const cJSON *e = array ? array->child : nullptr; e && n < cap; e = e->next) {
    if (!cJSON_IsObject(e)) continue;
    fill(n, e);
    ++n;
  }
  return n;
}

// Set, delete and action answers: accepted when "status" is "OK".
inline int32_t AcceptStatus(cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot, int id) {
  if (Waiting(tag, slot, id) && check_database_respone_ok(root)) slot->nResult = 0;
  return 0;
}

// Query answers: for the waiting caller of id, "body" must be an array (else
// the packet-error line is printed); fill(body, out) then fills the caller's
// record and the answer is accepted. Without a record nothing is accepted.
template <class Out, class Fill>
int32_t QueryAnswer(cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot, int id,
                    const char *packetError, Fill fill) {
  if (!Waiting(tag, slot, id)) return 0;
  const cJSON *body = ArrayMember(root, "body");
  if (!body) {
    puts(packetError);
    return 0;
  }
  if (!slot->pOut) return 0;
  fill(body, *static_cast<Out *>(slot->pOut));
  slot->nResult = 0;
  return 0;
}

// One exchange of service id with the caller's output record.
inline int Call(int id, const char *name, void *out, int timeoutMs, const BodyBuilder &build) {
  ExchangeCall call{id, name};
  call.out = out;
  return RunExchange(call, timeoutMs, build);
}

}  // namespace ttu::dbc::acq
