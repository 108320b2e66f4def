// The framework's connection: configuration, the task "t_MQTT" that connects,
// subscribes and runs the time-out scan, publish and subscribe, the
// subscription registry, and the orderly end on MQTT_Disconnect.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "mqtt/framework.h"
#include "wire/text.h"
#include "wire/trace.h"

extern "C" {
TTU_API char THIS_APP_NAME[64];
TTU_API char THIS_APP_ADDRESS[64] = "tcp://localhost:1883";
TTU_API int g_nMqttDebugLevel = 0;
TTU_API int g_bConnectStatus = 0;
TTU_API int g_bDisconnectRequest = 0;
TTU_API OslSem *g_SemMQTT = nullptr;
TTU_API TList g_SubTitlesCbList;
}

namespace ttu::mqtt {

namespace {

std::atomic<MQTTClient> g_client{nullptr};
std::atomic<int> g_deliveredToken{0};
// Bumped by every connection loss, so a loss during the subscriptions of a
// fresh connection is not hidden by setting the status afterwards.
std::atomic<unsigned> g_losses{0};
OslTaskEntry *g_task = nullptr;

constexpr int kConnectPauseTicks = 100;  // 1 s between connection attempts

bool DisconnectRequested() { return LoadInt(g_bDisconnectRequest) != 0; }

// The pause between connection attempts, in task passes of one tick; false
// when a disconnect was asked for meanwhile.
bool PauseBeforeRetry() {
  for (int i = 0; i < kConnectPauseTicks; ++i) {
    if (DisconnectRequested()) return false;
    MQTT_ProcessTimeout();
    Osl_Delay(1);
  }
  return !DisconnectRequested();
}

int OnArrived(void *context, char *topic, int topicLen, MQTTClient_message *message) {
  return mqtt_msgarrvd(context, topic, topicLen, message);
}

// Ends the framework: refuse new work, release every waiter, wait until no
// call is inside, then disconnect, destroy the client and the locks.
void Teardown(MQTTClient handle) {
  PhaseCell().store(kStopping);
  StoreInt(g_bDisconnectRequest, 0);
  StoreInt(g_bConnectStatus, 0);
  CancelWaiters();
  while (UserCount().load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g_client.store(nullptr);
  if (handle) {
    MQTTClient_disconnect(handle, 10000);
    MQTTClient_destroy(&handle);
  }
  DropAllJobs();
  Osl_SemDestroy(g_SemJobList);
  g_SemJobList = nullptr;
  Osl_SemDestroy(g_SemMQTT);
  g_SemMQTT = nullptr;
  PhaseCell().store(kEnded);
}

}  // namespace

std::atomic<int> &PhaseCell() {
  static std::atomic<int> phase{kNotStarted};
  return phase;
}

std::atomic<int> &UserCount() {
  static std::atomic<int> users{0};
  return users;
}

MQTTClient Client() { return g_client.load(); }

}  // namespace ttu::mqtt

using namespace ttu::mqtt;

extern "C" {

TTU_API OslTaskEntry *MQTT_Init(const TDbcInitParam *param) {
  if (!param) return nullptr;
  // The locks exist before the phase says running: a call let in by the
  // running phase must find them.
  if (PhaseCell().load() != kNotStarted) return nullptr;
  if (!g_SemJobList) g_SemJobList = Osl_SemBCreate(1);
  if (!g_SemMQTT) g_SemMQTT = Osl_SemBCreate(1);
  int expected = kNotStarted;
  if (!PhaseCell().compare_exchange_strong(expected, kRunning)) return nullptr;
  ttu::CopyField(THIS_APP_NAME, sizeof THIS_APP_NAME, param->szAppName, sizeof param->szAppName);
  THIS_APP_NAME[sizeof THIS_APP_NAME - 1] = '\0';
  ttu::CopyField(THIS_APP_ADDRESS, sizeof THIS_APP_ADDRESS, param->szIpAddr,
                 sizeof param->szIpAddr);
  StoreInt(g_nMqttDebugLevel, param->nDebugLevel);
  memset(&g_ESDK, 0, sizeof g_ESDK);  // the device-service answers start empty
  // The registries and the job list start empty (static storage); entries
  // registered before this call are kept.
  g_task = Osl_TaskSpawn("t_MQTT", 99, 0x10000, Task_Mqtt_Main, nullptr);
  return g_task;
}

TTU_API void *Task_Mqtt_Main(void *) {
  MQTTClient handle = nullptr;
  int rc = MQTTClient_create(&handle, THIS_APP_ADDRESS, THIS_APP_NAME, MQTTCLIENT_PERSISTENCE_NONE,
                             nullptr);
  if (rc == MQTTCLIENT_SUCCESS)
    rc = MQTTClient_setCallbacks(handle, nullptr, mqtt_connlost, OnArrived, mqtt_delivered);
  if (rc != MQTTCLIENT_SUCCESS) {
    printf("MGNT Failed to create client, return code %d\n", rc);
    if (handle) MQTTClient_destroy(&handle);
    Teardown(nullptr);
    return nullptr;
  }
  g_client.store(handle);
  MQTTClient_connectOptions opts = MQTTClient_connectOptions_initializer;
  opts.keepAliveInterval = 20;
  opts.cleansession = 1;
  // With the client library's default window a QoS > 0 message in flight
  // blocks every further publish until its acknowledgement is read, and the
  // receive thread that reads it blocks too when a callback publishes.
  opts.maxInflightMessages = 64;

  for (;;) {
    const unsigned losses = g_losses.load();
    rc = MQTTClient_connect(handle, &opts);
    if (rc != MQTTCLIENT_SUCCESS) {
      printf("MGNT Failed to connect, return code %d\n", rc);
      if (!PauseBeforeRetry()) break;
      continue;
    }
    printf("mqtt connect to %s success. \n", THIS_APP_ADDRESS);
    char filter[128];
    snprintf(filter, sizeof filter, LoadInt(g_bUseTrans) ? "+/+/+/%s/#" : "+/%s/#", THIS_APP_NAME);
    mqtt_subscribe(filter, 0);
    MQTT_SubAllTitles();
    StoreInt(g_bConnectStatus, 1);
    if (g_losses.load() != losses) StoreInt(g_bConnectStatus, 0);
    while (LoadInt(g_bConnectStatus) == 1) {
      MQTT_ProcessMsgQ();
      MQTT_ProcessTimeout();
      if (DisconnectRequested()) break;
      Osl_Delay(1);
    }
    if (DisconnectRequested()) break;
  }
  Teardown(handle);
  return nullptr;
}

TTU_API void MQTT_Disconnect(void) {
  if (CurrentPhase() == kRunning) StoreInt(g_bDisconnectRequest, 1);
}

TTU_API int MQTT_GetConnectionStatus(void) { return LoadInt(g_bConnectStatus); }

TTU_API void MQTT_ProcessMsgQ(void) {}

TTU_API void mqtt_connlost(void *, char *cause) {
  g_losses.fetch_add(1);
  StoreInt(g_bConnectStatus, 0);
  printf("\nConnection lost\n");
  printf("     cause: %s\n", cause ? cause : "(null)");
}

TTU_API void mqtt_delivered(void *, int token) {
  printf("Message with token value %d delivery confirmed\n", token);
  g_deliveredToken.store(token);
}

TTU_API int mqtt_publish(const char *topic, int qos, const void *payload, int length) {
  Gate gate;
  if (!gate || !topic || (length > 0 && !payload)) return MQTTCLIENT_FAILURE;
  MQTTClient_message msg = MQTTClient_message_initializer;
  msg.payload = const_cast<void *>(payload);
  msg.payloadlen = length > 0 ? length : 0;
  msg.qos = qos;
  msg.retained = 0;

  std::string prefixed;
  const char *sent = topic;
  if (LoadInt(g_bUseTrans)) {
    prefixed = std::string(g_strUserId) + "/" + g_strTTUId + "/" + topic;
    sent = prefixed.c_str();
  }
  MQTTClient handle = Client();
  if (!handle) return MQTTCLIENT_DISCONNECTED;
  MQTTClient_deliveryToken dt = 0;
  int rc;
  {
    // The publish lock covers the publish itself, not the wait for a QoS > 0
    // acknowledgement: the receive thread reads that acknowledgement and may
    // itself need the lock to publish from a callback.
    SemGuard lock(g_SemMQTT);
    if (LoadInt(g_nMqttDebugLevel) & 1) {
      printf("topic:%s\n", sent);
      // Secrets (APN and pairing passwords) are masked in the trace only.
      printf("message:%s\n", ttu::wire::TraceText(payload, msg.payloadlen).c_str());
    }
    rc = MQTTClient_publishMessage(handle, sent, &msg, &dt);
  }
  // A refused publish has nothing to wait for; its code is the result. A
  // QoS 0 message is complete once written: waiting would only take the
  // client library's lock once more, against its receive thread.
  if (rc != MQTTCLIENT_SUCCESS || qos <= 0) return rc;
  return MQTTClient_waitForCompletion(handle, dt, 3000);
}

TTU_API int mqtt_subscribe(const char *topic, int qos) {
  Gate gate;
  if (!gate || !topic) return MQTTCLIENT_FAILURE;
  MQTTClient handle = Client();
  if (!handle) return MQTTCLIENT_DISCONNECTED;
  return MQTTClient_subscribe(handle, topic, qos);
}

TTU_API int MQTT_AddSubscribe(const char *topic, int qos) {
  if (!topic) return MQTTCLIENT_NULL_PARAMETER;
  auto *node = static_cast<TSubTitleNode *>(calloc(1, sizeof(TSubTitleNode)));
  char *copy = strdup(topic);
  if (!node || !copy) {
    free(node);
    free(copy);
    return MQTTCLIENT_FAILURE;
  }
  node->topic = copy;
  node->qos = qos;
  RegistryAppend(&g_SubTitlesCbList, &node->node);
  return mqtt_subscribe(topic, qos);
}

TTU_API void MQTT_SubAllTitles(void) {
  RegistryWalk<TSubTitleNode>(&g_SubTitlesCbList, [](TSubTitleNode *n) {
    mqtt_subscribe(n->topic, n->qos);
    return false;
  });
}

}  // extern "C"
