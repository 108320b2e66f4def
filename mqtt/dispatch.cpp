// The arrival path of the framework's connection: trans-mode stripping,
// classification of each message as request, response or event, and its
// hand-over to the hook, the keep-alive answer, the job list or the
// request and event callback registries.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mqtt/framework.h"
#include "wire/envelope.h"
#include "wire/json.h"
#include "wire/trace.h"
#include "osl/console.h"

extern "C" {
TTU_API TList g_RequestCbList;
TTU_API TList g_EventCbList;
TTU_API TMqttArrivedUserCb g_MqttArrivedUserCb = nullptr;
}

namespace ttu::mqtt {

namespace {

// The JSON object standing for an A-XDR payload: token from bytes 1 and 2
// (byte 1 low-order), the whole payload in upper-case hexadecimal. Bytes a
// short payload lacks count as 0.
cJSON *AxdrObject(const unsigned char *payload, int length) {
  const unsigned lo = length > 1 ? payload[1] : 0;
  const unsigned hi = length > 2 ? payload[2] : 0;
  std::string hex(static_cast<size_t>(length) * 2 + 1, '\0');
  encodeToHex(&hex[0], payload, length, 0);
  hex.resize(static_cast<size_t>(length) * 2);
  cJSON *obj = cJSON_CreateObject();
  cJSON_AddStringToObject(obj, "token", std::to_string(lo | (hi << 8)).c_str());
  cJSON_AddStringToObject(obj, "format", "A-XDR");
  cJSON_AddStringToObject(obj, "data", hex.c_str());
  return obj;
}

bool TagIs(int level, const char *text) { return strcmp(GetTTUTopicItemTag(level), text) == 0; }

// Operator-first notifications ("APP/notify/event/DEST/WORD", as the event
// report and frame-monitor control use) carry JSON and are events, although
// their level 2 is not a format and level 4 not an info type.
bool IsOperatorFirstEvent() {
  return g_theTitle.count >= 5 && TagIs(1, "notify") && TagIs(2, "event");
}

int CallbackWalk(TList *list, const char *topic, cJSON *json) {
  TTitleDef title;
  GetTitleDefine(topic, &title);
  int result = 0;
  RegistryWalk<TMqttCbNode>(list, [&](TMqttCbNode *n) {
    if (n->callback) result = n->callback(&title, json);
    return result != 0;
  });
  return result;
}

void AnswerKeepAlive(cJSON *json) {
  const cJSON *token = cJSON_GetObjectItemCaseSensitive(json, "token");
  if (cJSON_IsNumber(token))
    MQTT_OSS_SendKeepAliveResp(token->valueint);
  else if (cJSON_IsString(token) && token->valuestring) {
    // Decimal text, clamped to the int range instead of overflowing.
    const long long v = strtoll(token->valuestring, nullptr, 10);
    MQTT_OSS_SendKeepAliveResp(static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)));
  }
}

}  // namespace

std::mutex &RegistryMutex() {
  static std::mutex *mu = new std::mutex;  // never destroyed: dispatch may run at exit
  return *mu;
}

void RegistryAppend(TList *list, TListNode *node) {
  std::lock_guard<std::mutex> g(RegistryMutex());
  lstAdd(list, node);
}

int ClassifyArrival(const char *topic, const unsigned char *payload, int length, cJSON **json) {
  int cls = kClassNone;
  if (CheckTTUTopic(topic)) {
    if (TagIs(0, "OS-system")) {
      cls = TagIs(3, "response") ? kClassResponse : TagIs(3, "request") ? kClassRequest : kClassNone;
    } else if (IsOperatorFirstEvent()) {
      cls = kClassEvent;
    } else {
      cls = GetTTUTopicItemType(4);
    }
  }
  // The same rule decides an answer's format when it meets its job.
  if (CarriesJson(g_theTitle)) {
    *json = ttu::wire::ParsePayload(payload, length).release();
  } else {
    *json = AxdrObject(payload, length);
    cls = (length > 0 && (payload[0] & 1)) ? kClassRequest : kClassResponse;
  }
  return cls;
}

void DispatchArrival(const char *topic, int cls, cJSON *json) {
  TMqttArrivedUserCb hook = __atomic_load_n(&g_MqttArrivedUserCb, __ATOMIC_ACQUIRE);
  if (hook && hook(topic, json)) return;
  switch (cls) {
    case kClassRequest:
      if (TagIs(4, "keepAlive")) {
        AnswerKeepAlive(json);
      } else {
        OnMqttRequest(topic, json);
      }
      break;
    case kClassResponse:
      OnMqttResponse(topic, json);
      break;
    case kClassEvent:
    case kClassNotification:
      if (!OnMqttResponse(topic, json)) OnMqttEvent(topic, json);
      break;
    default:
      break;
  }
}

}  // namespace ttu::mqtt

using namespace ttu::mqtt;

extern "C" {

TTU_API int mqtt_msgarrvd(void *, char *topicName, int, void *message) {
  MQTTClient_message *m = static_cast<MQTTClient_message *>(message);
  {
    Gate gate;
    // In trans mode a topic without the user and terminal levels is dropped.
    const char *topic = gate && m ? ttu::wire::TransStripped(topicName) : nullptr;
    if (topic) {
      const auto *payload = static_cast<const unsigned char *>(m->payload);
      const int length = m->payload ? m->payloadlen : 0;
      if (LoadInt(g_nMqttDebugLevel) & 2) ttu::wire::TraceArrival(topic, payload, length);
      cJSON *json = nullptr;
      const int cls = ClassifyArrival(topic, payload, length, &json);
      DispatchArrival(topic, cls, json);
      cJSON_Delete(json);
    }
  }
  MQTTClient_freeMessage(&m);
  MQTTClient_free(topicName);
  return 1;
}

TTU_API void MQTT_SetMqttArrivedUserCb(TMqttArrivedUserCb hook) {
  __atomic_store_n(&g_MqttArrivedUserCb, hook, __ATOMIC_RELEASE);
}

TTU_API void MQTT_AddOnRequestCb(TMqttMsgCallback callback) {
  auto *node = static_cast<TMqttCbNode *>(calloc(1, sizeof(TMqttCbNode)));
  if (!node) return;
  node->callback = callback;
  RegistryAppend(&g_RequestCbList, &node->node);
}

TTU_API void MQTT_AddOnEventCb(TMqttMsgCallback callback) {
  auto *node = static_cast<TMqttCbNode *>(calloc(1, sizeof(TMqttCbNode)));
  if (!node) return;
  node->callback = callback;
  RegistryAppend(&g_EventCbList, &node->node);
}

TTU_API int OnMqttRequest(const char *topic, cJSON *json) {
  return CallbackWalk(&g_RequestCbList, topic, json);
}

TTU_API int OnMqttEvent(const char *topic, cJSON *json) {
  return CallbackWalk(&g_EventCbList, topic, json);
}

}  // extern "C"
