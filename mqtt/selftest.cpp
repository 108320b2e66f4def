// testMqtt: one synchronous and one asynchronous device-information request,
// printing what comes back.
#include <cstdio>

#include "ttuapp/mqtt.h"

namespace {

int test_DoResponseJob(TJobNode *job) {
  char *text = cJSON_PrintUnformatted(GetTJobNodeJsonData(job));
  printf("test_DoResponseJob rcv JSON: %s \n", text ? text : "(null)");
  cJSON_free(text);
  return 1;
}

constexpr const char *kTopic = "app1/get/request/esdk/deviceInfo";

}  // namespace

extern "C" TTU_API void testMqtt(void) {
  int result = MQTT_RequestAndWaitResponse(kTopic, 0, "123", nullptr, test_DoResponseJob, nullptr,
                                           10000, nullptr, nullptr, 0);
  printf("SYNC JOB RESULT: %d \n", result);
  result = MQTT_RequestAsync(kTopic, 0, "123", nullptr, test_DoResponseJob, nullptr, 10000,
                             nullptr, nullptr, 0);
  printf("ASYNC JOB RESULT: %d \n", result);
}
