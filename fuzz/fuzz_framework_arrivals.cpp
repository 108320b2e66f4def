// Arrivals on the framework connection: byte 0 picks trans mode (bit 0),
// then the topic up to the first NUL byte and the payload after it (JSON or
// A-XDR, as the topic says). The framework counts as running without a
// broker; before each arrival three jobs are listed that a response may
// complete: a JSON job to "peer" (token "513", the answer copied), one to
// "esdk" in the operator-first order (token "12_345") and an A-XDR job to
// "dataCenter" (token "513", decoded into a buffer between guard bytes).
// Requests and events go to recording callbacks; keep-alive requests are
// answered into the void. A write outside the buffer aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mqtt/framework.h"
#include "tests/support/answer_cases.h"
#include "ttuapp/dbc.h"
#include "ttuapp/mqtt.h"
#include "wire/envelope.h"
#include "wire/json.h"

namespace {

using namespace ttu::mqtt;

volatile size_t g_seen;

void Walk(const cJSON *json) {
  char *text = json ? cJSON_PrintUnformatted(json) : nullptr;
  if (text) g_seen = g_seen + strlen(text);
  cJSON_free(text);
}

int OnRequest(const TTitleDef *title, cJSON *json) {
  g_seen = g_seen + title->count;
  Walk(json);
  return 0;
}

int ReadAnswer(TJobNode *job) {
  Walk(GetTJobNodeJsonData(job));
  return 1;
}

bool Setup() {
  snprintf(THIS_APP_NAME, sizeof THIS_APP_NAME, "app1");
  snprintf(g_strUserId, sizeof g_strUserId, "u");
  snprintf(g_strTTUId, sizeof g_strTTUId, "t");
  g_SemJobList = Osl_SemBCreate(1);
  g_SemMQTT = Osl_SemBCreate(1);
  PhaseCell().store(kRunning);
  Users().Open();
  MQTT_AddOnRequestCb(OnRequest);
  MQTT_AddOnEventCb(OnRequest);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size < 1) return 0;
  __atomic_store_n(&g_bUseTrans, (data[0] & 1) ? 1 : 0, __ATOMIC_RELEASE);
  const std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
  const size_t nul = input.find('\0');
  const std::string topic = input.substr(0, nul);
  const std::string payload = nul == std::string::npos ? std::string() : input.substr(nul + 1);

  cJSON *copy = nullptr;
  ttutest::GuardedBytes bytes(64);
  TAXDRDataCell cell{static_cast<unsigned char *>(bytes.record()), 64, 0};
  ListAsyncJob("app1/peer/JSON/get/request/q", false, "513", GetJsonData_DoResponseJob, &copy,
               1000);
  ListAsyncJob("app1/get/request/esdk/deviceInfo", false, "12_345", ReadAnswer, nullptr, 1000);
  ListAsyncJob("app1/dataCenter/A-XDR", true, "513", GetAXDRData_DoResponseJob, &cell, 1000);
  {
    // As mqtt_msgarrvd, without the client library's message.
    Gate gate;
    if (const char *t = gate ? ttu::wire::TransStripped(topic.c_str()) : nullptr) {
      cJSON *json = nullptr;
      const int cls = ClassifyArrival(t, reinterpret_cast<const unsigned char *>(payload.data()),
                                      static_cast<int>(payload.size()), &json);
      DispatchArrival(t, cls, json);
      cJSON_Delete(json);
    }
  }
  DropAllJobs();
  Walk(copy);
  cJSON_Delete(copy);
  if (!bytes.intact() || cell.length < 0 || cell.length > 64) {
    fprintf(stderr, "A-XDR answer written outside its buffer\n");
    abort();
  }
  return 0;
}
