// The data-center client: module globals, configuration calls, the connection
// task "t_dbcMQTT", the MQTT callbacks and the publish primitive.
#include "dbc/client.h"

#include <MQTTClient.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "dbc/waits.h"
#include "osl/task.h"
#include "ttuapp/dbc.h"
#include "wire/drain.h"
#include "wire/envelope.h"
#include "wire/json.h"
#include "wire/text.h"
#include "wire/trace.h"
#include "osl/console.h"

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

using ttu::dbc::Client;
using ttu::dbc::ClientState;

int LoadFlag(const int &flag) { return __atomic_load_n(&flag, __ATOMIC_ACQUIRE); }
void StoreFlag(int &flag, int value) { __atomic_store_n(&flag, value, __ATOMIC_RELEASE); }

static_assert(offsetof(TDbcClient, nRunState) % sizeof(int) == 0, "nRunState is aligned");

// While connected the task looks at the exit flag at least this often (an
// app may set the flag itself); a loss or DBC_disconnect wakes it at once.
constexpr std::chrono::milliseconds kWatchPeriod{2000};
// Between connection attempts, and after a loss before the next one.
constexpr std::chrono::milliseconds kRetryPause{3000};

bool ExitRequested() { return LoadFlag(g_bDBC_Exit_request) != 0; }

// Sleeps on the client's events until done() holds or the time has passed;
// true when done() holds.
template <class Done>
bool SleepUntil(std::chrono::milliseconds limit, Done done) {
  ClientState &c = Client();
  std::unique_lock<std::mutex> g(c.events);
  return c.changed.wait_for(g, limit, done);
}

// Paho's callback types, forwarding to the exported C callbacks.
int OnArrived(void *ctx, char *topic, int len, MQTTClient_message *m) {
  return msgarrvd(ctx, topic, len, m);
}

MQTTClient Handle(const TDbcClient *c) { return static_cast<MQTTClient>(c->hMqtt); }

// The filters subscribed on the current connection, as subscribed (the
// teardown unsubscribes exactly these). Guarded by the publish lock.
std::vector<std::string> &Subscribed() {
  static auto *filters = new std::vector<std::string>;
  return *filters;
}

// Subscribes a filter with the handle in hand; the caller holds the publish lock.
int SubscribeWith(MQTTClient h, const std::string &filter) {
  const int rc = MQTTClient_subscribe(h, filter.c_str(), 0);
  if (rc == MQTTCLIENT_SUCCESS) Subscribed().push_back(filter);
  return rc;
}

// Other apps' messages: in trans mode the filters get two leading "+" levels.
int SubscribeLocked(const char *filter) {
  Osl_SemLock(sDbcClient.hLock);
  int rc;
  {
    std::lock_guard<std::mutex> g(Client().publish);
    rc = sDbcClient.hMqtt ? SubscribeWith(Handle(&sDbcClient), ttu::wire::TransFilter(filter))
                          : MQTTCLIENT_DISCONNECTED;
  }
  Osl_SemUnlock(sDbcClient.hLock);
  return rc;
}

void InitClientRecord() {
  {
    // A task started right after the previous one was asked to end waits
    // until that one has let go of the record and the handle.
    ClientState &c = Client();
    std::unique_lock<std::mutex> g(c.life);
    c.taskEnded.wait(g, [&c] { return !c.ending; });
  }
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
  Client().arrivals.Open();
}

// Stops the broker sending to this client and waits for the receive thread
// to be done with what it sent before. The receive thread reads the
// unsubscribe acknowledgement only after it has handed over (and finished
// with) every message that came before it on the connection, and the
// unsubscribe call returns only after that; with no subscription left
// nothing more arrives. False when the client is not connected (nothing
// can arrive then either).
bool StopArrivals(MQTTClient h, std::vector<std::string> filters) {
  if (filters.empty()) return true;
  std::vector<char *> list;
  for (std::string &f : filters) list.push_back(&f[0]);
  return MQTTClient_unsubscribeMany(h, static_cast<int>(list.size()), list.data()) ==
         MQTTCLIENT_SUCCESS;
}

// Ends the task. New exchanges fail at once; one under way keeps the client
// lock until it ends, then the handle is taken from publishers and
// subscribers. Arrivals are refused from then on, the broker stops sending,
// and only when no arrival is being handled any more is the client
// disconnected: the disconnect frees the messages the client library still
// holds, so none may be in a callback then. Destroying is safe afterwards:
// no callback runs and none can start.
void Shutdown() {
  ClientState &c = Client();
  {
    std::lock_guard<std::mutex> g(c.life);
    c.ending = true;
  }
  ttu::dbc::SetRunState(0);
  MQTTClient h;
  std::vector<std::string> filters;
  Osl_SemLock(sDbcClient.hLock);
  {
    std::lock_guard<std::mutex> g(c.publish);
    h = Handle(&sDbcClient);
    sDbcClient.hMqtt = nullptr;
    filters.swap(Subscribed());
  }
  Osl_SemUnlock(sDbcClient.hLock);
  c.arrivals.Close();
  StopArrivals(h, std::move(filters));
  c.arrivals.WaitIdle();
  MQTTClient_disconnect(h, 10000);
  MQTTClient_destroy(&h);
  {
    std::lock_guard<std::mutex> g(c.life);
    c.ending = false;
  }
  c.taskEnded.notify_all();
}

}  // namespace

namespace ttu::dbc {

ClientState &Client() {
  static ClientState *state = new ClientState;
  return *state;
}

void SetRunState(int state) {
  Client().runState.store(state, std::memory_order_release);
  int *mirror = &sDbcClient.nRunState;  // aligned: see the definition of sDbcClient
  __atomic_store_n(mirror, state, __ATOMIC_RELAXED);
  Announce();
}

void Announce() {
  // Taking the lock orders the change before a sleeper's test of it: the
  // sleeper either sees the change or is already waiting when notified.
  ClientState &c = Client();
  { std::lock_guard<std::mutex> g(c.events); }
  c.changed.notify_all();
}

bool WaitConnectedUnless(const std::function<bool()> &stop) {
  ClientState &c = Client();
  std::unique_lock<std::mutex> g(c.events);
  c.changed.wait(g, [&stop] { return RunState() == 1 || stop(); });
  return RunState() == 1;
}

void WakeConnectionWaiters() { Announce(); }

}  // namespace ttu::dbc

extern "C" {

TTU_API void *sThread_dbc_mqtt(void *) {
  ttu::ConsolePuts("Enter mqtt dbc task.");
  srand(static_cast<unsigned>(time(nullptr)));
  InitClientRecord();

  MQTTClient h = nullptr;
  int rc = MQTTClient_create(&h, sDbcClient.szServerUri, sDbcClient.szClientId,
                             MQTTCLIENT_PERSISTENCE_NONE, nullptr);
  if (rc != MQTTCLIENT_SUCCESS) {
    ttu::ConsolePrintf("Failed to create mqtt client[%s], return code %d\n", sDbcClient.szClientId,
                       rc);
    exit(-1);
  }
  {
    std::lock_guard<std::mutex> g(Client().publish);
    sDbcClient.hMqtt = h;
  }
  rc = MQTTClient_setCallbacks(h, nullptr, connlost, OnArrived, delivered);
  if (rc != MQTTCLIENT_SUCCESS) {
    ttu::ConsolePrintf("Failed to setCallbacks for mqtt client[%s], return code %d\n",
                       sDbcClient.szClientId, rc);
    exit(-1);
  }
  MQTTClient_connectOptions opts = MQTTClient_connectOptions_initializer;
  opts.keepAliveInterval = 20;
  opts.cleansession = 1;

  auto end = [] {
    StoreFlag(g_bDBC_Exit_request, 0);
    Shutdown();
    return nullptr;
  };
  for (;;) {
    const unsigned losses = Client().losses.load();
    rc = MQTTClient_connect(h, &opts);
    if (rc != MQTTCLIENT_SUCCESS) {
      ttu::ConsolePrintf("DBC Failed to connect, return code %d\n", rc);
      ttu::dbc::SetRunState(0);
    } else {
      ttu::ConsolePrintf("mqtt connect to %s success. \n", sDbcClient.szServerUri);
      {
        std::lock_guard<std::mutex> g(Client().publish);
        Subscribed().clear();  // a new connection starts with none (clean session)
        const std::string own = "+/" + ttu::FieldText(sDbcClient.szAppName) + "/#";
        SubscribeWith(h, ttu::wire::TransFilter(own.c_str()));
      }
      if (LoadFlag(g_bSetSoeSubReq)) SubDatabaseSOETitle();
      SubNotifyParamChangeTitle();
      ttu::dbc::SetRunState(1);
      // A receiving-mode request made while this connection was being set up
      // saw the client not connected yet: subscribe for it now.
      if (LoadFlag(g_bSetSoeSubReq) && !LoadFlag(g_bSetSoeSub)) SubDatabaseSOETitle();
      // Lost while being set up: the callback's state was overwritten.
      if (Client().losses.load() != losses) ttu::dbc::SetRunState(0);
    }
    ttu::ConsolePuts("MQTT Enter loop.");
    // Sleeps until the connection is lost or the task is asked to end.
    while (ttu::dbc::RunState() == 1) {
      SleepUntil(kWatchPeriod, [] { return ttu::dbc::RunState() != 1 || ExitRequested(); });
      if (ExitRequested()) return end();
    }
    // The pause before the next attempt; an exit request ends it (and the task).
    if (SleepUntil(kRetryPause, ExitRequested)) return end();
  }
}

TTU_API void connlost(void *, char *cause) {
  Client().losses.fetch_add(1);
  ttu::dbc::SetRunState(0);
  ttu::ConsolePrintf("\nConnection lost\n");
  ttu::ConsolePrintf("     cause: %s\n", cause ? cause : "(null)");
}

TTU_API void delivered(void *, int token) {
  ttu::ConsolePrintf("Message with token value %d delivery confirmed\n", token);
}

TTU_API int msgarrvd(void *, char *topicName, int topicLen, void *message) {
  MQTTClient_message *m = static_cast<MQTTClient_message *>(message);
  {
    // Counted until the message is freed; refused once the teardown began.
    ttu::wire::Drain::Ticket ticket(Client().arrivals);
    if (ticket && topicName) {
      ttu::wire::Json root =
          m ? ttu::wire::ParsePayload(m->payload, m->payloadlen) : ttu::wire::Json();
      if (LoadFlag(g_nDebugLevel) & 2)
        ttu::wire::TraceArrival(topicName, m ? m->payload : nullptr, m ? m->payloadlen : 0);
      (void)topicLen;  // Paho terminates the topic text
      // In trans mode a topic without the user and terminal levels is dropped.
      if (const char *topic = ttu::wire::TransStripped(topicName))
        _DBC_MqttRecvCallback(topic, root.get());
    }
    MQTTClient_freeMessage(&m);
  }
  MQTTClient_free(topicName);
  return 1;
}

TTU_API int s_DBC_PublishMqttMsg(TDbcClient *client, const char *topic, int qos,
                                 const void *payload, int length, int retained) {
  std::unique_lock<std::mutex> g(Client().publish);
  const int state = client == &sDbcClient ? ttu::dbc::RunState() : client ? client->nRunState : 0;
  if (!client || state != 1 || !client->hMqtt) {
    g.unlock();
    ttu::ConsolePuts("s_DBC_PublishMqttMsg: NOT CONNECTED.");
    return -1;
  }
  if (!topic) return -1;
  const std::string full = ttu::wire::TransPrefixed(topic);
  const char *sent = full.c_str();
  MQTTClient_message msg = MQTTClient_message_initializer;
  msg.payload = const_cast<void *>(payload);
  msg.payloadlen = length;
  msg.qos = qos;
  msg.retained = retained;
  msg.dup = 0;
  MQTTClient_deliveryToken dt = 0;
  int result = -1;
  bool unconfirmed = false;
  if (MQTTClient_publishMessage(Handle(client), sent, &msg, &dt) == MQTTCLIENT_SUCCESS) {
    if (MQTTClient_waitForCompletion(Handle(client), dt, 3000) == MQTTCLIENT_SUCCESS)
      result = 0;
    else
      unconfirmed = true;
  }
  g.unlock();
  // Printed without the publish lock: a console sink may publish.
  if (unconfirmed) ttu::ConsolePrintf("MQTTClient_waitForCompletion: FAIL!!! ");
  if (LoadFlag(g_nDebugLevel) & 1) {
    ttu::ConsolePrintf("topic:%s\n", sent);
    ttu::ConsolePrintf("message:%.*s\n", length, static_cast<const char *>(payload));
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
  ttu::ConsolePrintf("VELM DBC VERSION: %s (Build Time: %s %s)\n", DBC_LIB_VERSION, __DATE__,
                     __TIME__);
  DBC_PrintMQTTVersion();
  if (param) {
    char name[65] = {0}, addr[33] = {0};
    memcpy(name, param->szAppName, 64);
    memcpy(addr, param->szIpAddr, 32);
    DBC_set_appname(name);
    DBC_set_mqttaddr(addr);
    StoreFlag(g_nDebugLevel, param->nDebugLevel);
    ttu::ConsolePrintf("szAppName=%s szIpAddr=%s nDebugLevel=%d g_bUseTrans=%d \n", name, addr,
                       param->nDebugLevel, LoadFlag(g_bUseTrans));
  }
  srand(static_cast<unsigned>(time(nullptr)));
  if (!sDbcClient.hLock) sDbcClient.hLock = Osl_SemBCreate(1);
  if (OslTaskEntry *task = Osl_TaskSpawn("t_dbcMQTT", 99, 0x8000, sThread_dbc_mqtt, nullptr)) {
    std::lock_guard<std::mutex> g(Client().life);
    Client().tasks.push_back(task);
  }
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

TTU_API void DBC_disconnect(void) {
  StoreFlag(g_bDBC_Exit_request, 1);
  ttu::dbc::Announce();
}

TTU_API int DBC_disconnect_wait(int timeoutMs) {
  ClientState &c = Client();
  const auto deadline = ttu::osl::DeadlineAfter(timeoutMs);
  for (;;) {
    OslTaskEntry *task = nullptr;
    {
      std::lock_guard<std::mutex> g(c.life);
      if (!c.tasks.empty()) task = c.tasks.front();
    }
    if (!task) {
      // Every task is gone; a request made after the last one had already
      // passed its own test must not end the next task at once.
      StoreFlag(g_bDBC_Exit_request, 0);
      return 1;
    }
    // Asked again for each task: the first to end clears the flag.
    DBC_disconnect();
    if (!ttu::osl::WaitTaskEnded(task, deadline)) return 0;
    std::lock_guard<std::mutex> g(c.life);
    c.tasks.erase(c.tasks.begin());
  }
}

TTU_API int s_wait_dbc_connected(int timeoutMs) {
  ClientState &c = Client();
  auto connected = [] { return ttu::dbc::RunState() == 1; };
  std::unique_lock<std::mutex> g(c.events);
  if (timeoutMs < 0) {
    c.changed.wait(g, connected);
    return 1;
  }
  return c.changed.wait_for(g, std::chrono::milliseconds(timeoutMs), connected) ? 1 : 0;
}

TTU_API void DBC_PrintMQTTVersion(void) {
  MQTTClient_nameValue *info = MQTTClient_getVersionInfo();
  for (; info && info->name && info->value; ++info)
    ttu::ConsolePrintf("%s:%s\n", info->name, info->value);
  ttu::ConsolePrintf("\n");
}

TTU_API TDbcClient *get_dbc_client_struct(void) { return &sDbcClient; }

TTU_API void SetSubDatabaseSOE(void) { StoreFlag(g_bSetSoeSubReq, 1); }

}  // extern "C"
