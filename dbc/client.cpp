// The data-center client: module globals, configuration calls, the connection
// task "t_dbcMQTT", the MQTT callbacks and the publish primitive.
#include <MQTTClient.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <string>

#include "dbc/exchange.h"
#include "wire/text.h"
#include "ttuapp/dbc.h"

extern "C" {

TTU_API char DBC_SRV_ADDRESS[64] = "tcp://localhost:1883";
TTU_API char DBC_APP_NAME[64] = "dbcApp";
TTU_API char g_strTTUId[64] = "TTUID";
TTU_API char g_strUserId[64] = "USERID";
TTU_API int g_bUseTrans = 0;
TTU_API int g_nGlobalTimout = 1000;
TTU_API int g_nDebugLevel = 0;
TTU_API int g_bDBC_Exit_request = 0;
TTU_API int g_bSetSoeSubReq = 0;
TTU_API int g_bSetSoeSub = 0;
// Aligned so that nRunState (at a multiple of 4 within the record) is
// aligned too and can be written atomically.
alignas(8) TTU_API TDbcClient sDbcClient;

}  // extern "C"

namespace {

int LoadFlag(const int &flag) { return __atomic_load_n(&flag, __ATOMIC_ACQUIRE); }
void StoreFlag(int &flag, int value) { __atomic_store_n(&flag, value, __ATOMIC_RELEASE); }

// The running state shared by the task, the receive thread and the callers,
// mirrored into sDbcClient.nRunState for apps that read it there.
std::atomic<int> g_runState{0};

// Arrival callbacks running now; the handle is destroyed only when none is.
std::atomic<int> g_arrivalsInFlight{0};
static_assert(offsetof(TDbcClient, nRunState) % sizeof(int) == 0, "nRunState is aligned");

// Paho's callback types, forwarding to the exported C callbacks.
int OnArrived(void *ctx, char *topic, int len, MQTTClient_message *m) {
  return msgarrvd(ctx, topic, len, m);
}

MQTTClient Handle(const TDbcClient *c) { return static_cast<MQTTClient>(c->hMqtt); }

// Held around each use of the MQTT handle by a publisher and while the handle
// is destroyed; never held while waiting for an answer, so a notification can
// be published while an exchange waits under the client lock.
std::mutex &PublishMutex() {
  static std::mutex *mu = new std::mutex;
  return *mu;
}

// In trans mode other apps' messages carry the user and terminal levels, so
// the filters for them get two leading "+" levels.
std::string PeerFilter(const char *filter) {
  return LoadFlag(g_bUseTrans) ? std::string("+/+/") + filter : std::string(filter);
}

int SubscribeLocked(const char *filter) {
  Osl_SemLock(sDbcClient.hLock);
  int rc;
  {
    std::lock_guard<std::mutex> g(PublishMutex());
    rc = sDbcClient.hMqtt ? MQTTClient_subscribe(Handle(&sDbcClient), PeerFilter(filter).c_str(), 0)
                          : MQTTCLIENT_DISCONNECTED;
  }
  Osl_SemUnlock(sDbcClient.hLock);
  return rc;
}

void InitClientRecord() {
  // Built aside and copied in whole, so the lock pointer (kept across
  // restarts: callers may be blocked on it) is never seen as null.
  TDbcClient fresh;
  memset(&fresh, 0, sizeof fresh);
  ttu::CopyField(fresh.szAppName, sizeof fresh.szAppName, DBC_APP_NAME, 31);
  ttu::CopyField(fresh.szServerUri, sizeof fresh.szServerUri, DBC_SRV_ADDRESS, 255);
  memcpy(fresh.szClientId, fresh.szAppName, sizeof fresh.szAppName);
  fresh.pfnConnLost = connlost;
  fresh.pfnMsgArrived = msgarrvd;
  fresh.pfnDelivered = delivered;
  fresh.hLock = sDbcClient.hLock ? sDbcClient.hLock : Osl_SemBCreate(1);
  fresh.nRunState = 0;
  memcpy(&sDbcClient, &fresh, sizeof fresh);
  ttu::dbc::SetRunState(0);
}

// Ends the task: new exchanges fail at once, then the handle is disconnected
// and destroyed under the client lock so that no publish is using it.
void Shutdown() {
  ttu::dbc::SetRunState(0);
  Osl_SemLock(sDbcClient.hLock);
  MQTTClient h = Handle(&sDbcClient);
  {
    std::lock_guard<std::mutex> g(PublishMutex());
    sDbcClient.hMqtt = nullptr;
    MQTTClient_disconnect(h, 10000);
  }
  Osl_SemUnlock(sDbcClient.hLock);
  // No message arrives after the disconnect; one being handled may still be
  // using the client's memory (and may itself call into the client, which
  // now fails at once), so the handle goes only when it is done.
  while (g_arrivalsInFlight.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The client library's receive thread touches the client briefly after a
  // callback returns.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  MQTTClient_destroy(&h);
}

}  // namespace

namespace ttu::dbc {

int RunState() { return g_runState.load(std::memory_order_acquire); }

void SetRunState(int state) {
  g_runState.store(state, std::memory_order_release);
  int *mirror = &sDbcClient.nRunState;  // aligned: see the definition of sDbcClient
  __atomic_store_n(mirror, state, __ATOMIC_RELAXED);
}

}  // namespace ttu::dbc

extern "C" {

TTU_API void *sThread_dbc_mqtt(void *) {
  puts("Enter mqtt dbc task.");
  srand(static_cast<unsigned>(time(nullptr)));
  InitClientRecord();

  MQTTClient h = nullptr;
  int rc = MQTTClient_create(&h, sDbcClient.szServerUri, sDbcClient.szClientId,
                             MQTTCLIENT_PERSISTENCE_NONE, nullptr);
  if (rc != MQTTCLIENT_SUCCESS) {
    printf("Failed to create mqtt client[%s], return code %d\n", sDbcClient.szClientId, rc);
    exit(-1);
  }
  sDbcClient.hMqtt = h;
  rc = MQTTClient_setCallbacks(h, nullptr, connlost, OnArrived, delivered);
  if (rc != MQTTCLIENT_SUCCESS) {
    printf("Failed to setCallbacks for mqtt client[%s], return code %d\n", sDbcClient.szClientId,
           rc);
    exit(-1);
  }
  MQTTClient_connectOptions opts = MQTTClient_connectOptions_initializer;
  opts.keepAliveInterval = 20;
  opts.cleansession = 1;

  for (;;) {
    rc = MQTTClient_connect(h, &opts);
    if (rc != MQTTCLIENT_SUCCESS) {
      printf("DBC Failed to connect, return code %d\n", rc);
      ttu::dbc::SetRunState(0);
    } else {
      printf("mqtt connect to %s success. \n", sDbcClient.szServerUri);
      char filter[128];
      snprintf(filter, sizeof filter, LoadFlag(g_bUseTrans) ? "+/+/+/%s/#" : "+/%s/#",
               sDbcClient.szAppName);
      MQTTClient_subscribe(h, filter, 0);
      if (LoadFlag(g_bSetSoeSubReq)) SubDatabaseSOETitle();
      SubNotifyParamChangeTitle();
      ttu::dbc::SetRunState(1);
      // A receiving-mode request made while this connection was being set up
      // saw the client not connected yet: subscribe for it now.
      if (LoadFlag(g_bSetSoeSubReq) && !LoadFlag(g_bSetSoeSub)) SubDatabaseSOETitle();
    }
    puts("MQTT Enter loop.");
    while (ttu::dbc::RunState() == 1) {
      Osl_Delay(200);
      if (LoadFlag(g_bDBC_Exit_request)) {
        StoreFlag(g_bDBC_Exit_request, 0);
        Shutdown();
        return nullptr;
      }
    }
    Osl_Delay(300);
  }
}

TTU_API void connlost(void *, char *cause) {
  ttu::dbc::SetRunState(0);
  printf("\nConnection lost\n");
  printf("     cause: %s\n", cause ? cause : "(null)");
}

TTU_API void delivered(void *, int token) {
  printf("Message with token value %d delivery confirmed\n", token);
}

TTU_API int msgarrvd(void *, char *topicName, int topicLen, void *message) {
  struct InFlight {
    InFlight() { ++g_arrivalsInFlight; }
    ~InFlight() { --g_arrivalsInFlight; }
  } inFlight;
  MQTTClient_message *m = static_cast<MQTTClient_message *>(message);
  cJSON *root = nullptr;
  if (m && m->payload && m->payloadlen > 0)
    root = cJSON_ParseWithLength(static_cast<const char *>(m->payload),
                                 static_cast<size_t>(m->payloadlen));
  if (LoadFlag(g_nDebugLevel) & 2) {
    puts("Message arrived");
    printf("     topic: %s\n", topicName);
    if (m) {
      const char *p = static_cast<const char *>(m->payload);
      for (int i = 0; i < m->payloadlen; ++i) putchar(p[i]);
    }
    putchar('\n');
  }
  (void)topicLen;  // Paho terminates the topic text
  if (!LoadFlag(g_bUseTrans)) {
    _DBC_MqttRecvCallback(topicName, root);
  } else {
    // Strip the user id and terminal id levels.
    const char *first = strchr(topicName, '/');
    const char *second = first ? strchr(first + 1, '/') : nullptr;
    if (second) _DBC_MqttRecvCallback(second + 1, root);
  }
  cJSON_Delete(root);
  MQTTClient_freeMessage(&m);
  MQTTClient_free(topicName);
  return 1;
}

TTU_API int s_DBC_PublishMqttMsg(TDbcClient *client, const char *topic, int qos,
                                 const void *payload, int length, int retained) {
  std::unique_lock<std::mutex> g(PublishMutex());
  const int state = client == &sDbcClient ? ttu::dbc::RunState() : client ? client->nRunState : 0;
  if (!client || state != 1 || !client->hMqtt) {
    g.unlock();
    puts("s_DBC_PublishMqttMsg: NOT CONNECTED.");
    return -1;
  }
  char full[512];
  const char *sent = topic;
  if (LoadFlag(g_bUseTrans)) {
    snprintf(full, sizeof full, "%.63s/%.63s/%s", g_strUserId, g_strTTUId, topic);
    sent = full;
  }
  MQTTClient_message msg = MQTTClient_message_initializer;
  msg.payload = const_cast<void *>(payload);
  msg.payloadlen = length;
  msg.qos = qos;
  msg.retained = retained;
  msg.dup = 0;
  MQTTClient_deliveryToken dt = 0;
  int result = -1;
  if (MQTTClient_publishMessage(Handle(client), sent, &msg, &dt) == MQTTCLIENT_SUCCESS) {
    if (MQTTClient_waitForCompletion(Handle(client), dt, 3000) == MQTTCLIENT_SUCCESS)
      result = 0;
    else
      printf("MQTTClient_waitForCompletion: FAIL!!! ");
  }
  g.unlock();
  if (LoadFlag(g_nDebugLevel) & 1) {
    printf("topic:%s\n", sent);
    printf("message:%.*s\n", length, static_cast<const char *>(payload));
  }
  return result;
}

TTU_API int SubDatabaseSOETitle(void) {
  int rc = SubscribeLocked("+/set/request/database/SOE");
  if (rc == MQTTCLIENT_SUCCESS) StoreFlag(g_bSetSoeSub, 1);
  return rc;
}

TTU_API int SubNotifyParamChangeTitle(void) {
  static const char *const kFilters[] = {
      "+/notify/event/*/parameter/#", "+/notify/event/*/parameter_read/#",
      "+/notify/event/*/parameter_write/#", "+/notify/event/*/control/#"};
  int rc = 0;
  for (const char *f : kFilters) rc = SubscribeLocked(f);
  return rc;
}

TTU_API int DBC_mqtt_init(const TDbcInitParam *param) {
  printf("VELM DBC VERSION: %s (Build Time: %s %s)\n", DBC_LIB_VERSION, __DATE__, __TIME__);
  DBC_PrintMQTTVersion();
  if (param) {
    char name[65] = {0}, addr[33] = {0};
    memcpy(name, param->szAppName, 64);
    memcpy(addr, param->szIpAddr, 32);
    DBC_set_appname(name);
    DBC_set_mqttaddr(addr);
    StoreFlag(g_nDebugLevel, param->nDebugLevel);
    printf("szAppName=%s szIpAddr=%s nDebugLevel=%d g_bUseTrans=%d \n", name, addr,
           param->nDebugLevel, LoadFlag(g_bUseTrans));
  }
  srand(static_cast<unsigned>(time(nullptr)));
  if (!sDbcClient.hLock) sDbcClient.hLock = Osl_SemBCreate(1);
  Osl_TaskSpawn("t_dbcMQTT", 99, 0x8000, sThread_dbc_mqtt, nullptr);
  Osl_Delay(100);
  return 0;
}

TTU_API void DBC_set_appname(const char *name) {
  if (!name || strlen(name) >= 64) return;
  snprintf(DBC_APP_NAME, sizeof DBC_APP_NAME, "%s", name);
  ttu::CopyField(sDbcClient.szAppName, sizeof sDbcClient.szAppName, name, 31);
}

TTU_API void DBC_set_mqttaddr(const char *address) {
  if (!address || strlen(address) >= 64) return;
  snprintf(DBC_SRV_ADDRESS, sizeof DBC_SRV_ADDRESS, "%s", address);
}

TTU_API void DBC_SetTtuUser(const char *ttuId, const char *userId) {
  if (ttuId) ttu::CopyField(g_strTTUId, sizeof g_strTTUId, ttuId, 63);
  if (userId) ttu::CopyField(g_strUserId, sizeof g_strUserId, userId, 63);
}

TTU_API void DBC_SetRunMode(int mode) { StoreFlag(g_bUseTrans, mode); }

TTU_API int DBC_SetGlobalTimeout(int milliseconds) {
  int old = g_nGlobalTimout;
  g_nGlobalTimout = milliseconds;
  return old;
}

TTU_API int DBC_GetGlobalTimeout(void) { return g_nGlobalTimout; }

TTU_API int DBC_get_runningstate(void) { return ttu::dbc::RunState(); }

TTU_API void DBC_disconnect(void) { StoreFlag(g_bDBC_Exit_request, 1); }

TTU_API void DBC_PrintMQTTVersion(void) {
  MQTTClient_nameValue *info = MQTTClient_getVersionInfo();
  for (; info && info->name && info->value; ++info) printf("%s:%s\n", info->name, info->value);
  printf("\n");
}

TTU_API TDbcClient *get_dbc_client_struct(void) { return &sDbcClient; }

TTU_API void SetSubDatabaseSOE(void) { StoreFlag(g_bSetSoeSubReq, 1); }

}  // extern "C"
