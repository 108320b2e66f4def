// Owning handles for the JSON library's trees and printed texts, parsing of
// message payloads, and typed reads of members. Every subsystem, ttusim and
// the tests use these instead of writing their own.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace ttu::wire {

struct JsonDeleter {
  void operator()(cJSON *json) const { cJSON_Delete(json); }
};
// An owned JSON tree.
using Json = std::unique_ptr<cJSON, JsonDeleter>;

struct JsonTextDeleter {
  void operator()(char *text) const { cJSON_free(text); }
};
// A text printed by the JSON library (released with its allocator).
using JsonText = std::unique_ptr<char, JsonTextDeleter>;

// Parses exactly `text` (no terminator needed); null when it is not JSON.
inline Json Parse(std::string_view text) {
  if (text.empty()) return nullptr;
  return Json(cJSON_ParseWithLength(text.data(), text.size()));
}

// A message payload of `length` bytes (may be null or empty).
inline Json ParsePayload(const void *payload, int length) {
  if (!payload || length <= 0) return nullptr;
  return Parse(std::string_view(static_cast<const char *>(payload), static_cast<size_t>(length)));
}

// The indented and the compact print; null when the tree is null.
inline JsonText Print(const cJSON *json) { return JsonText(json ? cJSON_Print(json) : nullptr); }
inline JsonText PrintCompact(const cJSON *json) {
  return JsonText(json ? cJSON_PrintUnformatted(json) : nullptr);
}

// Prints a tree the way the library's builders hand requests over: the
// indented text (released with cJSON_free), the tree deleted.
inline char *PrintAndRelease(Json json) { return json ? cJSON_Print(json.get()) : nullptr; }
inline char *PrintAndRelease(cJSON *json) { return PrintAndRelease(Json(json)); }

// ---- Typed member reads ------------------------------------------------------
// A member of another kind counts as absent. Lookups are case-insensitive,
// as the JSON library's plain lookup is (answers are read that way
// throughout); `Exact` variants compare the name case-sensitively.

// The text of a string member, or null.
inline const char *Text(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsString(v) ? v->valuestring : nullptr;
}
inline const char *TextExact(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(obj, name);
  return cJSON_IsString(v) ? v->valuestring : nullptr;
}

// The element itself when it is a string, else null.
inline const char *TextOf(const cJSON *item) {
  return cJSON_IsString(item) ? item->valuestring : nullptr;
}

// The array or object member, or null.
inline cJSON *Array(const cJSON *obj, const char *name) {
  cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsArray(v) ? v : nullptr;
}
inline cJSON *Object(const cJSON *obj, const char *name) {
  cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsObject(v) ? v : nullptr;
}

// The number member, or null.
inline const cJSON *Number(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsNumber(v) ? v : nullptr;
}

// Number of object elements of an array (other elements do not count).
inline int CountObjects(const cJSON *array) {
  int n = 0;
  for (const cJSON *e = array ? array->child : nullptr; e; e = e->next)
    if (cJSON_IsObject(e)) ++n;
  return n;
}

}  // namespace ttu::wire
