// testMqtt: one synchronous and one asynchronous device-information request,
// printing what comes back. The synchronous one is a service call over the
// row below.
#include <cstdio>

#include "mqtt/service_call.h"
#include "ttuapp/mqtt.h"
#include "wire/json.h"
#include "osl/console.h"

namespace {

void PrintResponse(const cJSON *json) {
  ttu::wire::JsonText text = ttu::wire::PrintCompact(json);
  ttu::ConsolePrintf("test_DoResponseJob rcv JSON: %s \n", text ? text.get() : "(null)");
}

int test_DoResponseJob(TJobNode *job) {
  PrintResponse(GetTJobNodeJsonData(job));
  return 1;
}

constexpr const char *kTopic = "app1/get/request/esdk/deviceInfo";

// app1/get/request/esdk/deviceInfo, token "123", no body.
const ttu::mqtt::ServiceCall kDeviceInfo{
    "esdk", "get", "deviceInfo", ttu::mqtt::TopicOrder::OperatorFirst, ttu::mqtt::Shape::Envelope,
    ttu::mqtt::TokenKind::Text, ttu::mqtt::StatusRule::None, "123", "app1"};

}  // namespace

extern "C" TTU_API void testMqtt(void) {
  int result = ttu::mqtt::RunServiceCall(kDeviceInfo, 10000, nullptr,
                                         [](const cJSON *answer, ttu::wire::Verdict) {
                                           PrintResponse(answer);
                                           return 1;
                                         });
  ttu::ConsolePrintf("SYNC JOB RESULT: %d \n", result);
  result = MQTT_RequestAsync(kTopic, 0, "123", nullptr, test_DoResponseJob, nullptr, 10000,
                             nullptr, nullptr, 0);
  ttu::ConsolePrintf("ASYNC JOB RESULT: %d \n", result);
}
