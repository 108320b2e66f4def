// JSON helpers shared by ttusim's modules: the owning handle (the library's
// own, from wire/json.h), member reads as the simulated apps make them
// (names compared case-sensitively), and store values kept as JSON texts.
#pragma once

#include <cjson/cJSON.h>

#include <optional>
#include <string>
#include <string_view>

#include "store.h"
#include "wire/json.h"

namespace ttusim {

using Json = ttu::wire::Json;

// The string value of a member, or null.
inline const char *Text(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(obj, name);
  return cJSON_IsString(v) ? v->valuestring : nullptr;
}

// The string value of a member, or "" when missing or not a string.
inline std::string Str(const cJSON *obj, const char *name) {
  const char *s = Text(obj, name);
  return s ? s : "";
}

// A non-empty string member, or null.
inline const char *Name(const cJSON *obj, const char *name) {
  const char *s = Text(obj, name);
  return s && *s ? s : nullptr;
}

inline const cJSON *Array(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(obj, name);
  return cJSON_IsArray(v) ? v : nullptr;
}

// The number member, or null.
inline const cJSON *Num(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(obj, name);
  return cJSON_IsNumber(v) ? v : nullptr;
}

// Sets obj's member to value (which obj then owns), replacing one of that name.
inline void Set(cJSON *obj, const char *name, cJSON *value) {
  if (cJSON_GetObjectItemCaseSensitive(obj, name))
    cJSON_ReplaceItemInObjectCaseSensitive(obj, name, value);
  else
    cJSON_AddItemToObject(obj, name, value);
}

// obj's member of the given kind (cJSON_Array or cJSON_Object), made empty
// when it is missing or of another kind.
inline cJSON *Sub(cJSON *obj, const char *name, int type) {
  cJSON *v = cJSON_GetObjectItemCaseSensitive(obj, name);
  if (v && (v->type & 0xFF) == type) return v;
  v = type == cJSON_Array ? cJSON_CreateArray() : cJSON_CreateObject();
  Set(obj, name, v);
  return v;
}

// A stored value parsed, or null when absent.
inline Json Load(Store &store, std::string_view ns, std::string_view key) {
  std::optional<std::string> text = store.get(ns, key);
  return text ? ttu::wire::Parse(*text) : nullptr;
}

inline bool Save(Store &store, std::string_view ns, std::string_view key, const cJSON *value) {
  ttu::wire::JsonText text = ttu::wire::PrintCompact(value);
  return text && store.put(ns, key, text.get());
}

}  // namespace ttusim
