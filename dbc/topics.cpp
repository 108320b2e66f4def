// Request topics of the data-center services, message tokens, timestamps and
// the topic-filter matcher shared by every arrival path.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ttuapp/dbc.h"

namespace {

struct RequestTopic {
  int id;
  const char *format;  // "%s" is the app name; ids 13 and 14 add model and device
};

constexpr RequestTopic kRequestTopics[] = {
    {1, "%s/dataCenter/JSON/get/request/version"},
    {2, "%s/dataCenter/JSON/get/request/nameModel"},
    {3, "%s/dataCenter/JSON/action/request/delModel"},
    {4, "%s/dataCenter/JSON/get/request/model"},
    {5, "%s/dataCenter/JSON/set/request/model"},
    {6, "%s/dataCenter/JSON/get/request/guid"},
    {7, "%s/dataCenter/JSON/get/request/devRegister"},
    {8, "%s/dataCenter/JSON/set/request/devRegister"},
    {9, "%s/dataCenter/JSON/action/request/devUnregister"},
    {10, "%s/dataCenter/JSON/get/request/parameter"},
    {11, "%s/dataCenter/JSON/set/request/parameter"},
    {12, "%s/dataCenter/JSON/action/request/delParameter"},
    {13, "%s/dataCenter/JSON/set/request/%s/%s"},
    {14, "%s/Broadcast/JSON/report/notification/%s/%s"},
    {15, "%s/dataCenter/JSON/get/request/subscribe"},
    {16, "%s/dataCenter/JSON/get/request/realtime"},
    {17, "%s/dataCenter/JSON/get/request/history"},
    {18, "%s/dataCenter/JSON/set/request/SOE"},
    {19, "%s/dataCenter/JSON/get/request/SOE"},
    {20, "%s/dataCenter/JSON/get/request/vT"},
    {21, "%s/dataCenter/JSON/get/request/info"},
    {22, "%s/dataCenter/JSON/set/request/childModel"},
    {23, "%s/dataCenter/JSON/get/request/childModel"},
    {24, "%s/dataCenter/JSON/action/request/delChildModel"},
    {25, "%s/dataCenter/JSON/set/request/devList"},
    {26, "%s/dataCenter/JSON/action/request/delDevList"},
    {27, "%s/dataCenter/JSON/set/request/698parameter"},
    {28, "%s/dataCenter/JSON/get/request/698parameter"},
    {30, "%s/dataCenter/JSON/action/request/AcqMgtApp/TransTxFrm"},
    {31, "%s/dataCenter/JSON/set/request/AcqFiles"},
    {32, "%s/dataCenter/JSON/get/request/AcqFiles"},
    {33, "%s/dataCenter/JSON/action/request/DelAcqFiles"},
    {34, "%s/dataCenter/JSON/set/request/AcqTasks"},
    {35, "%s/dataCenter/JSON/get/request/AcqTasks"},
    {36, "%s/dataCenter/JSON/action/request/DelAcqTasks"},
    {37, "%s/dataCenter/JSON/set/request/ComAcqSchs"},
    {38, "%s/dataCenter/JSON/get/request/ComAcqSchs"},
    {39, "%s/dataCenter/JSON/action/request/DelComAcqSchs"},
    {40, "%s/dataCenter/JSON/set/request/EvtAcqSchs"},
    {41, "%s/dataCenter/JSON/get/request/EvtAcqSchs"},
    {42, "%s/dataCenter/JSON/action/request/DelEvtAcqSchs"},
    {43, "%s/dataCenter/JSON/set/request/TransAcqSchs"},
    {44, "%s/dataCenter/JSON/get/request/TransAcqSchs"},
    {45, "%s/dataCenter/JSON/action/request/DelTransAcqSchs"},
    {46, "%s/dataCenter/JSON/set/request/statusArray"},
    {47, "%s/dataCenter/JSON/get/request/statusArray"},
    {48, "%s/dataCenter/JSON/action/request/SubEvtRpt"},
    {50, "%s/dataCenter/JSON/get/request/statistics"},
    {51, "%s/dataCenter/JSON/action/request/file"},
};

const RequestTopic *FindRequestTopic(int id) {
  for (const auto &t : kRequestTopics)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace

extern "C" {

TTU_API int s_generate_publish_message_topic(TDbcClient *client, int id, char *out, int size,
                                             const char *modelDev) {
  if (!client || !out || size < 0) return -1;
  const RequestTopic *t = FindRequestTopic(id);
  const bool needsPair = id == 13 || id == 14;
  if (!t || (needsPair && !modelDev)) {
    printf("DBC_generate_publish_message_topic() error!!!");
    return -1;
  }
  char app[sizeof client->szAppName + 1] = {0};
  memcpy(app, client->szAppName, sizeof client->szAppName);
  char topic[256];
  if (needsPair) {
    char model[65] = {0}, dev[65] = {0};
    memcpy(model, modelDev, 64);
    memcpy(dev, modelDev + 64, 64);
    snprintf(topic, sizeof topic, t->format, app, model, dev);
  } else {
    snprintf(topic, sizeof topic, t->format, app);
  }
  if (size > 0) snprintf(out, static_cast<size_t>(size < 256 ? size : 256), "%s", topic);
  return 0;
}

TTU_API int s_generate_message_token(char *out, int size) {
  if (!out || size <= 0) {
    printf("s_DBC_generate_message_token() error!!!");
    return -1;
  }
  char token[64];
  snprintf(token, sizeof token, "%d_%d", static_cast<int>(Osl_Get_Second()), rand());
  snprintf(out, static_cast<size_t>(size), "%s", token);
  return 0;
}

TTU_API int s_generate_timestamp(char *out, int size) {
  if (!out || size <= 0) return 0;
  OslClock c;
  Osl_Get_Real_Clock(&c);
  snprintf(out, static_cast<size_t>(size), "%04d-%02d-%02dT%02d:%02d:%02d.%03d+0800", c.year,
           c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
  return 0;
}

// Walks filter and topic together: "+" takes one or more characters up to the
// next "/", "#" takes the rest; only the first 255 topic characters count.
TTU_API int s_mqtt_topic_eaqul(const char *filter, const char *topic) {
  if (!filter || !topic) return 0;
  size_t end = strnlen(topic, 255);
  size_t f = 0, t = 0;
  while (filter[f] != '\0' && t < end) {
    const char fc = filter[f];
    if (topic[t] == '/' && fc != '/') return 0;
    if (fc != '+' && fc != '#' && fc != topic[t]) return 0;
    if (fc == '+') {
      while (t + 1 < end && topic[t + 1] != '/') ++t;
    } else if (fc == '#') {
      t = end - 1;
    }
    ++f;
    ++t;
  }
  return (t == end && filter[f] == '\0') ? 1 : 0;
}

TTU_API int check_database_respone_ok(cJSON *root) {
  const cJSON *status = cJSON_GetObjectItem(root, "status");
  return (cJSON_IsString(status) && strcasecmp(status->valuestring, "OK") == 0) ? 1 : 0;
}

TTU_API char *s_make_request_body_null_json_string(const char *token, const char *timestamp) {
  cJSON *root = cJSON_CreateObject();
  if (!root) return nullptr;
  cJSON_AddStringToObject(root, "token", token ? token : "");
  cJSON_AddStringToObject(root, "timestamp", timestamp ? timestamp : "");
  cJSON_AddItemToObject(root, "body", cJSON_CreateArray());
  char *text = cJSON_Print(root);
  cJSON_Delete(root);
  return text;
}

}  // extern "C"

extern "C" TTU_API int min(int a, int b) { return a < b ? a : b; }
