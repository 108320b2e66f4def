// JSON helpers shared by the model, registration and parameter services:
// request envelopes built from fixed-width record fields, and answer members
// copied back into fixed-width fields.
#pragma once

#include <cjson/cJSON.h>

#include <cstdlib>
#include <string>

#include "wire/text.h"
#include "ttuapp/dbc.h"

namespace ttu::dbc {

// Text of a fixed-width field, never read past its width.
template <size_t N>
inline std::string FieldText(const char (&field)[N]) {
  return std::string(field, FieldLength(field, N));
}

template <size_t N>
inline void AddField(cJSON *obj, const char *name, const char (&field)[N]) {
  cJSON_AddItemToObject(obj, name, cJSON_CreateString(FieldText(field).c_str()));
}

// {"token": token, "timestamp": timestamp}, or null when the arguments are missing.
inline cJSON *NewEnvelope(const char *token, const char *timestamp) {
  if (!token || !timestamp) return nullptr;
  cJSON *root = cJSON_CreateObject();
  if (!root) return nullptr;
  cJSON_AddStringToObject(root, "token", token);
  cJSON_AddStringToObject(root, "timestamp", timestamp);
  return root;
}

// Prints the request in the indented form and frees the tree.
inline char *PrintAndFree(cJSON *root) {
  if (!root) return nullptr;
  char *text = cJSON_Print(root);
  cJSON_Delete(root);
  return text;
}

// Clamps a caller's count to 0..capacity.
inline int Clamp(int count, int capacity) {
  return count < 0 ? 0 : count > capacity ? capacity : count;
}

// The string value of obj's member, or null when missing or not a string.
inline const char *Text(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsString(v) ? v->valuestring : nullptr;
}

// Copies a string member into a field with the handler's limit; a missing or
// non-string member leaves the field untouched.
template <size_t N>
inline void CopyMember(char (&field)[N], const cJSON *obj, const char *name, size_t limit = N) {
  if (const char *s = Text(obj, name)) CopyField(field, s, limit);
}

// The array member of obj, or null.
inline cJSON *ArrayMember(const cJSON *obj, const char *name) {
  cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsArray(v) ? v : nullptr;
}

// Number of object elements of an array (other elements are skipped).
inline int CountObjects(const cJSON *array) {
  int n = 0;
  for (const cJSON *e = array ? array->child : nullptr; e; e = e->next)
    if (cJSON_IsObject(e)) ++n;
  return n;
}

// True when a caller waits on this row's service id.
inline bool Waiting(const TDbcReqTag *tag, const TDbcRespSlot *slot, int id) {
  return tag && slot && tag->nId == id;
}

}  // namespace ttu::dbc
