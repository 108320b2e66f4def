// How answers say success. Each peer has its own rule; each rule is one
// function here, and every call names the one its peer uses.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <strings.h>

#include "wire/json.h"
#include "wire/numbers.h"

namespace ttu::wire {

enum class Verdict {
  Absent,    // the answer carries no status of this kind
  Accepted,  // it says success
  Refused,   // it says something else
};

// A status text holding a NUL (IsNulText) is a refusal in every rule: it is
// not the text it looks like.

// "status" as text: "OK" in any letter case is success (the data center).
inline Verdict StatusText(const cJSON *answer) {
  const cJSON *s = cJSON_GetObjectItem(answer, "status");
  if (IsNulText(s)) return Verdict::Refused;
  if (!cJSON_IsString(s)) return Verdict::Absent;
  return strcasecmp(s->valuestring, "OK") == 0 ? Verdict::Accepted : Verdict::Refused;
}

// "statusCode" as a number, success when it is exactly `success` (0 for the
// OS management service, 200 for the device service). A code that is not a
// whole number, or one whose low bits only match (256 for 0), is a refusal.
inline Verdict StatusCode(const cJSON *answer, int64_t success) {
  const cJSON *c = cJSON_GetObjectItem(answer, "statusCode");
  if (!c) return Verdict::Absent;
  const auto v = ToWhole(c);
  return v && *v == success ? Verdict::Accepted : Verdict::Refused;
}

// "status" as a number, success when it is 0.
inline Verdict StatusNumber(const cJSON *answer) {
  const cJSON *s = cJSON_GetObjectItem(answer, "status");
  if (IsNulText(s)) return Verdict::Refused;
  if (!cJSON_IsNumber(s)) return Verdict::Absent;
  const auto v = ToWhole(s);
  return v && *v == 0 ? Verdict::Accepted : Verdict::Refused;
}

// The "statusCode" of an answer as a whole number, when it is one.
inline std::optional<int64_t> StatusCodeValue(const cJSON *answer) {
  return ToWhole(cJSON_GetObjectItem(answer, "statusCode"));
}

}  // namespace ttu::wire
