// State shared by the data center's services: the store namespaces of the
// model, device and parameter services, and the set and action answers'
// status. JSON helpers are in sim_json.h.
#pragma once

#include <cjson/cJSON.h>

#include <string_view>

#include "sim_json.h"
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
