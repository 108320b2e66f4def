// The framework's connection: configuration, the task "t_MQTT" that connects,
// subscribes and runs the time-out scan, publish and subscribe, the
// subscription registry, and the orderly end on MQTT_Disconnect. Between its
// passes the task sleeps until a job's time-out is due, a disconnect is
// asked for, the connection is lost or the pause between attempts is over.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mqtt/framework.h"
#include "osl/task.h"
#include "ttuapp/dbc.h"
#include "wire/envelope.h"
#include "wire/text.h"
#include "wire/trace.h"
#include "osl/console.h"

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
std::atomic<OslTaskEntry *> g_task{nullptr};

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kConnectPause{1000};  // between connection attempts

bool DisconnectRequested() { return LoadInt(g_bDisconnectRequest) != 0; }

// What the task sleeps on: a count of the events that should wake it.
struct TaskEvents {
  std::mutex mu;
  std::condition_variable cv;
  uint64_t count = 0;
};
TaskEvents &Events() {
  static auto *e = new TaskEvents;  // never destroyed: callbacks may run at exit
  return *e;
}

uint64_t EventCount() {
  std::lock_guard<std::mutex> g(Events().mu);
  return Events().count;
}

// Sleeps until an event after seen, or until the time given.
void SleepUntil(uint64_t seen, Clock::time_point until) {
  TaskEvents &e = Events();
  std::unique_lock<std::mutex> g(e.mu);
  auto woken = [&] { return e.count != seen; };
  if (until == Clock::time_point::max())
    e.cv.wait(g, woken);
  else
    e.cv.wait_until(g, until, woken);
}

// Passes of the task until stop() holds or the time given has come: the
// hook and the time-out scan, then sleep until an event, the next time-out
// due or that time. The event count is read before stop() is tested, so an
// event announced after the test cuts the sleep short.
template <class Stop>
void RunPasses(Stop stop, Clock::time_point until = Clock::time_point::max()) {
  for (;;) {
    const uint64_t seen = EventCount();
    if (stop()) return;
    MQTT_ProcessMsgQ();
    MQTT_ProcessTimeout();
    if (stop() || Clock::now() >= until) return;
    SleepUntil(seen, std::min(until, NextTimeoutDue()));
  }
}

// The pause between connection attempts, with the time-out scan running;
// false when a disconnect was asked for meanwhile.
bool PauseBeforeRetry() {
  RunPasses(DisconnectRequested, Clock::now() + kConnectPause);
  return !DisconnectRequested();
}

int OnArrived(void *context, char *topic, int topicLen, MQTTClient_message *message) {
  return mqtt_msgarrvd(context, topic, topicLen, message);
}

// The filters subscribed on the current connection, as subscribed (the
// teardown unsubscribes exactly these). Never destroyed: the task may still
// end while the process exits.
struct Subscriptions {
  std::mutex mu;
  std::vector<std::string> filters;
};
Subscriptions &Subscribed() {
  static auto *s = new Subscriptions;
  return *s;
}

// Stops the broker sending and waits for the receive thread to be done with
// what it sent before (the receive thread hands over every message that
// came before the unsubscribe acknowledgement, and the call returns only
// after it has read that acknowledgement); with no subscription left
// nothing more arrives.
void StopArrivals(MQTTClient handle) {
  std::vector<std::string> filters;
  {
    std::lock_guard<std::mutex> g(Subscribed().mu);
    filters.swap(Subscribed().filters);
  }
  if (filters.empty()) return;
  std::vector<char *> list;
  for (std::string &f : filters) list.push_back(&f[0]);
  MQTTClient_unsubscribeMany(handle, static_cast<int>(list.size()), list.data());
}

// Ends the framework: refuse new calls and arrivals, release every waiter,
// wait until no call or arrival is inside, stop the arrivals, then
// disconnect (which frees the messages the client library still holds, so
// none may be in a callback then), destroy the client and the locks.
void Teardown(MQTTClient handle) {
  PhaseCell().store(kStopping);
  Users().Close();
  StoreInt(g_bDisconnectRequest, 0);
  StoreInt(g_bConnectStatus, 0);
  CancelWaiters();
  Users().WaitIdle();
  g_client.store(nullptr);
  if (handle) {
    StopArrivals(handle);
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

// The data-center client's name, as its connection's client id.
std::string DataCenterName() { return ttu::FieldText(DBC_APP_NAME); }

}  // namespace

std::atomic<int> &PhaseCell() {
  static std::atomic<int> phase{kNotStarted};
  return phase;
}

wire::Drain &Users() {
  static auto *users = new wire::Drain(false);  // never destroyed: arrivals may run at exit
  return *users;
}

MQTTClient Client() { return g_client.load(); }

void WakeTask() {
  TaskEvents &e = Events();
  {
    std::lock_guard<std::mutex> g(e.mu);
    ++e.count;
  }
  e.cv.notify_all();
}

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
  Users().Open();
  ttu::CopyField(THIS_APP_NAME, sizeof THIS_APP_NAME, param->szAppName, sizeof param->szAppName);
  THIS_APP_NAME[sizeof THIS_APP_NAME - 1] = '\0';
  // Both connections use their app's name as client id; the broker keeps
  // only one connection per id, so the two would close each other in turn.
  if (ttu::FieldText(THIS_APP_NAME) == DataCenterName())
    ttu::ConsolePrintf(
        "MQTT_Init: warning: app name %s is the data-center client's too; the two "
        "connections will close each other\n",
        THIS_APP_NAME);
  ttu::CopyField(THIS_APP_ADDRESS, sizeof THIS_APP_ADDRESS, param->szIpAddr,
                 sizeof param->szIpAddr);
  StoreInt(g_nMqttDebugLevel, param->nDebugLevel);
  memset(&g_ESDK, 0, sizeof g_ESDK);  // the device-service answers start empty
  // The registries and the job list start empty (static storage); entries
  // registered before this call are kept.
  OslTaskEntry *task = Osl_TaskSpawn("t_MQTT", 99, 0x10000, Task_Mqtt_Main, nullptr);
  g_task.store(task);
  return task;
}

TTU_API void *Task_Mqtt_Main(void *) {
  MQTTClient handle = nullptr;
  int rc = MQTTClient_create(&handle, THIS_APP_ADDRESS, THIS_APP_NAME, MQTTCLIENT_PERSISTENCE_NONE,
                             nullptr);
  if (rc == MQTTCLIENT_SUCCESS)
    rc = MQTTClient_setCallbacks(handle, nullptr, mqtt_connlost, OnArrived, mqtt_delivered);
  if (rc != MQTTCLIENT_SUCCESS) {
    ttu::ConsolePrintf("MGNT Failed to create client, return code %d\n", rc);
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
      ttu::ConsolePrintf("MGNT Failed to connect, return code %d\n", rc);
      if (!PauseBeforeRetry()) break;
      continue;
    }
    ttu::ConsolePrintf("mqtt connect to %s success. \n", THIS_APP_ADDRESS);
    {
      std::lock_guard<std::mutex> g(Subscribed().mu);
      Subscribed().filters.clear();  // a new connection starts with none (clean session)
    }
    const std::string own = "+/" + ttu::FieldText(THIS_APP_NAME) + "/#";
    mqtt_subscribe(ttu::wire::TransFilter(own.c_str()).c_str(), 0);
    MQTT_SubAllTitles();
    StoreInt(g_bConnectStatus, 1);
    if (g_losses.load() != losses) StoreInt(g_bConnectStatus, 0);
    // Until the connection is lost or a disconnect is asked for.
    RunPasses([] { return DisconnectRequested() || LoadInt(g_bConnectStatus) != 1; });
    if (DisconnectRequested()) break;
  }
  Teardown(handle);
  return nullptr;
}

TTU_API void MQTT_Disconnect(void) {
  if (CurrentPhase() != kRunning) return;
  StoreInt(g_bDisconnectRequest, 1);
  WakeTask();
}

TTU_API int MQTT_Disconnect_wait(int timeoutMs) {
  const auto deadline = ttu::osl::DeadlineAfter(timeoutMs);
  if (CurrentPhase() == kNotStarted) return 1;
  MQTT_Disconnect();
  // MQTT_Init lists the task just after its phase says running.
  OslTaskEntry *task;
  while (!(task = g_task.load())) {
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    Osl_Delay(1);
  }
  return ttu::osl::WaitTaskEnded(task, deadline) ? 1 : 0;
}

TTU_API int MQTT_GetConnectionStatus(void) { return LoadInt(g_bConnectStatus); }

TTU_API void MQTT_ProcessMsgQ(void) {}

TTU_API void mqtt_connlost(void *, char *cause) {
  g_losses.fetch_add(1);
  StoreInt(g_bConnectStatus, 0);
  WakeTask();
  ttu::ConsolePrintf("\nConnection lost\n");
  ttu::ConsolePrintf("     cause: %s\n", cause ? cause : "(null)");
}

TTU_API void mqtt_delivered(void *, int token) {
  ttu::ConsolePrintf("Message with token value %d delivery confirmed\n", token);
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

  const std::string prefixed = ttu::wire::TransPrefixed(topic);
  const char *sent = prefixed.c_str();
  MQTTClient handle = Client();
  if (!handle) return MQTTCLIENT_DISCONNECTED;
  MQTTClient_deliveryToken dt = 0;
  int rc;
  // Traced before the publish lock is taken: a console sink may publish.
  if (LoadInt(g_nMqttDebugLevel) & 1) {
    ttu::ConsolePrintf("topic:%s\n", sent);
    // Secrets (APN and pairing passwords) are masked in the trace only.
    ttu::ConsolePrintf("message:%s\n", ttu::wire::TraceText(payload, msg.payloadlen).c_str());
  }
  {
    // The publish lock covers the publish itself, not the wait for a QoS > 0
    // acknowledgement: the receive thread reads that acknowledgement and may
    // itself need the lock to publish from a callback.
    SemGuard lock(g_SemMQTT);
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
  const int rc = MQTTClient_subscribe(handle, topic, qos);
  if (rc == MQTTCLIENT_SUCCESS) {
    std::lock_guard<std::mutex> g(Subscribed().mu);
    Subscribed().filters.emplace_back(topic);
  }
  return rc;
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
  return mqtt_subscribe(ttu::wire::TransFilter(topic).c_str(), qos);
}

// Other apps' topics: in trans mode they carry the user and terminal levels,
// which arrivals lose again, so the filters get two leading "+" levels.
TTU_API void MQTT_SubAllTitles(void) {
  RegistryWalk<TSubTitleNode>(&g_SubTitlesCbList, [](TSubTitleNode *n) {
    mqtt_subscribe(ttu::wire::TransFilter(n->topic).c_str(), n->qos);
    return false;
  });
}

}  // extern "C"
