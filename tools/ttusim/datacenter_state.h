// State shared by the data center's model, device and parameter services:
// the store namespaces they keep, and small JSON helpers for their handlers.
#pragma once

#include <cjson/cJSON.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store.h"

namespace ttusim::dc {

// Store namespaces (values are JSON texts).
inline constexpr const char *kModels = "model";            // model name -> {"model", "body": [items]}
inline constexpr const char *kChildModels = "childModel";  // name -> {"modelname", "body"}
inline constexpr const char *kDevices = "device";          // GUID -> device record
inline constexpr const char *kDeviceNames = "devName";     // device name -> {"guid"}
inline constexpr const char *kDevLists = "devList";        // 104 list name -> {"devList", "body"}
inline constexpr const char *kParameters = "parameter";    // device name -> [parameter objects]
inline constexpr const char *kParams698 = "param698";      // SourType "\n" ParaType -> {...}

struct JsonDeleter {
  void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// The string value of a member, or null.
inline const char *Text(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(obj, name);
  return cJSON_IsString(v) ? v->valuestring : nullptr;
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

// A stored value parsed, or null when absent.
inline Json Load(Store &store, std::string_view ns, std::string_view key) {
  std::optional<std::string> text = store.get(ns, key);
  return Json(text ? cJSON_ParseWithLength(text->data(), text->size()) : nullptr);
}

inline bool Save(Store &store, std::string_view ns, std::string_view key, const cJSON *value) {
  char *text = cJSON_PrintUnformatted(value);
  const bool ok = text && store.put(ns, key, text);
  cJSON_free(text);
  return ok;
}

// "status": "OK" or the negative "FAIL" of set, delete and action answers.
inline bool Status(cJSON *answer, bool ok) {
  cJSON_AddStringToObject(answer, "status", ok ? "OK" : "FAIL");
  return true;
}

inline bool ModelKnown(Store &store, std::string_view model) {
  return store.get(kModels, model).has_value();
}

inline bool DeviceKnown(Store &store, std::string_view dev) {
  return store.get(kDeviceNames, dev).has_value();
}

}  // namespace ttusim::dc
