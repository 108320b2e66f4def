// What the acquisition-configuration services share: record members named
// by tables, and the list, range and key request bodies.
#pragma once

#include <cjson/cJSON.h>

#include "dbc/exchange.h"
#include "wire/envelope.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/text.h"

namespace ttu::dbc::acq {

// A text member of a record and the JSON member it travels as.
template <class R, size_t N>
struct TextMember {
  const char *name;
  char (R::*field)[N];
};

template <class R, size_t N, size_t M>
void AddMembers(cJSON *obj, const R &rec, const TextMember<R, N> (&members)[M]) {
  for (const auto &m : members) wire::AddField(obj, m.name, rec.*m.field);
}

template <class R, size_t N, size_t M>
void CopyMembers(R &rec, const cJSON *obj, const TextMember<R, N> (&members)[M]) {
  for (const auto &m : members) wire::CopyMember(rec.*m.field, obj, m.name, N);
}

// Envelope plus "body": one object per entry (at most cap), made by add.
template <class Entry, class Add>
char *ListBody(const char *token, const char *timestamp, int count, const Entry *entries, int cap,
               Add add) {
  cJSON *root = wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  const int n = wire::Clamp(count, cap);
  for (int i = 0; i < n; ++i) {
    cJSON *o = cJSON_CreateObject();
    add(o, entries[i]);
    cJSON_AddItemToArray(body, o);
  }
  return wire::PrintAndRelease(root);
}

// "body": [{startName, endName}...]
inline char *RangeBody(const TDbcRangeList *list, const char *startName, const char *endName,
                       const char *token, const char *timestamp) {
  if (!list) return nullptr;
  return ListBody(token, timestamp, list->nCount, list->ranges, DBC_ACQ_RANGES_MAX,
                  [&](cJSON *o, const TDbcRange &r) {
                    wire::AddField(o, startName, r.szStart);
                    wire::AddField(o, endName, r.szEnd);
                  });
}

// "body": [{name: key}...]
template <class List>
char *KeyBody(const List *list, const char *name, const char *token, const char *timestamp) {
  if (!list) return nullptr;
  return ListBody(token, timestamp, list->nCount, list->keys, DBC_ACQ_KEYS_MAX,
                  [&](cJSON *o, const auto &k) { wire::AddField(o, name, k.szKey); });
}

}  // namespace ttu::dbc::acq
