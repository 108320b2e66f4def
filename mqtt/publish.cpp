// Publish helpers: the request and response envelopes on a topic, a JSON
// object in its compact print, and the key/value member list.
#include <cstdio>
#include <cstring>
#include <string>

#include "mqtt/framework.h"
#include "osl/console.h"

namespace {

using namespace ttu::mqtt;

std::string Stamp() {
  char ts[32] = {0};
  GetTimestampString(ts, 1);
  return ts;
}

int Publish(const char *topic, const std::string &text) {
  return mqtt_publish(topic, 0, text.data(), static_cast<int>(text.size()));
}

}  // namespace

extern "C" {

TTU_API void PublishTTURequest(const char *topic, int, const char *token, const char *body) {
  Publish(topic, RequestEnvelope(token, Stamp().c_str(), body));
}

TTU_API void PublishTTURequestKV(const char *topic, int, const char *token, const char *body,
                                 const char *const *keys, const char *const *values, int count) {
  Publish(topic, RequestEnvelopeKV(token, Stamp().c_str(), body, keys, values, count));
}

TTU_API void GetKVBuffer(char *dest, const char *const *keys, const char *const *values, int count,
                         int trailingComma) {
  if (!dest) return;
  const std::string members = KVMembers(keys, values, count, trailingComma != 0);
  strcat(dest, members.c_str());
}

TTU_API int PublishTTUResponseOK(const char *topic, int, const char *token, int statusCode,
                                 const char *statusDesc) {
  return Publish(topic, ResponseEnvelopeOK(token, Stamp().c_str(), statusCode, statusDesc));
}

TTU_API int PublishTTUResponseNeg(const char *topic, int, const char *token, int statusCode,
                                  const char *statusDesc, const char *errorDesc,
                                  const char *errorTag) {
  return Publish(topic, ResponseEnvelopeNeg(token, Stamp().c_str(), statusCode, statusDesc,
                                            errorDesc, errorTag));
}

TTU_API void PublishTTUResponseData(const char *topic, int, const char *token, int statusCode,
                                    const char *statusDesc, const char *data) {
  Publish(topic, ResponseEnvelopeData(token, Stamp().c_str(), statusCode, statusDesc, data));
}

TTU_API void PublishJson(const char *topic, int qos, cJSON *json) {
  char *text = json ? cJSON_PrintUnformatted(json) : nullptr;
  if (!text) return;
  mqtt_publish(topic, qos, text, static_cast<int>(strlen(text)));
  cJSON_free(text);
}

TTU_API void PrintJson(cJSON *json) {
  char *text = json ? cJSON_PrintUnformatted(json) : nullptr;
  if (!text) return;
  ttu::ConsolePrintf("%s", text);
  cJSON_free(text);
}

}  // extern "C"
