// The keep-alive answer to the OS management service's probes; the arrival
// path calls it on the receive thread.
#include <string>

#include "mqtt/framework.h"

extern "C" TTU_API void MQTT_OSS_SendKeepAliveResp(int token) {
  char ts[32] = {0};
  GetTimestampString(ts, 0);
  cJSON *answer = cJSON_CreateObject();
  if (!answer) return;
  cJSON_AddNumberToObject(answer, "token", token);
  cJSON_AddStringToObject(answer, "timestamp", ts);
  cJSON_AddNumberToObject(answer, "statusCode", 0);
  cJSON_AddStringToObject(answer, "statusDesc", "OK");
  const std::string topic = std::string(THIS_APP_NAME) + "/OS-system/JSON/response/keepAlive";
  PublishJson(topic.c_str(), 0, answer);
  cJSON_Delete(answer);
}
