// Internals shared by the framework's sources: the run state and its gate,
// the lock guard, the registry walk, token texts, envelope texts and the
// arrival classification (exposed for the library's tests).
#pragma once

#include <MQTTClient.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "ttuapp/mqtt.h"
#include "wire/drain.h"

namespace ttu::mqtt {

// ---- Run state --------------------------------------------------------------

enum Phase : int { kNotStarted = 0, kRunning = 1, kStopping = 2, kEnded = 3 };

std::atomic<int> &PhaseCell();
inline int CurrentPhase() { return PhaseCell().load(); }

// The calls and arrivals inside the framework: open while it runs, closed
// by the teardown, which then waits until it is empty.
wire::Drain &Users();

// Every call that touches the client, the locks or the job list, and every
// arrival being handled, holds a ticket for its duration; the task tears
// down only once none is held and refuses new tickets once it has begun.
class Gate {
 public:
  Gate() : ticket_(Users()) {}
  explicit operator bool() const { return static_cast<bool>(ticket_); }

 private:
  wire::Drain::Ticket ticket_;
};

// The current client handle (null before the task made it and after the end).
MQTTClient Client();

// Holds an OslSem for a scope.
class SemGuard {
 public:
  explicit SemGuard(OslSem *sem) : sem_(sem) { Osl_SemLock(sem_); }
  ~SemGuard() { Osl_SemUnlock(sem_); }
  SemGuard(const SemGuard &) = delete;
  SemGuard &operator=(const SemGuard &) = delete;

 private:
  OslSem *sem_;
};

inline int LoadInt(const int &cell) { return __atomic_load_n(&cell, __ATOMIC_SEQ_CST); }
inline void StoreInt(int &cell, int value) { __atomic_store_n(&cell, value, __ATOMIC_SEQ_CST); }

// ---- Registries -------------------------------------------------------------

// Guards appends to the three registries and the start of every walk.
std::mutex &RegistryMutex();

// Appends a node under the registry lock.
void RegistryAppend(TList *list, TListNode *node);

// Calls fn(node) for the nodes present when the walk starts, in order, until
// fn returns true. Appends made meanwhile (also by fn) are not visited and do
// not disturb the walk: only the last node's link changes on an append, and
// the walk never reads it.
template <class Node, class Fn>
void RegistryWalk(TList *list, Fn fn) {
  TListNode *p;
  int n;
  {
    std::lock_guard<std::mutex> g(RegistryMutex());
    p = list->head;
    n = list->count;
  }
  for (int i = 0; i < n && p != nullptr; ++i) {
    if (fn(reinterpret_cast<Node *>(p))) return;
    if (i + 1 < n) p = p->next;
  }
}

// ---- Tokens -----------------------------------------------------------------

// The text of a "token" member: decimal for a number, the text for a string.
bool TokenText(const cJSON *token, std::string *out);

// ---- Who answers ------------------------------------------------------------

// The app a request topic goes to: level 3 in the operator-first order
// ("APP/op/request/PEER/WORD"), level 1 in the others ("APP/PEER/..."); ""
// when the topic has no such level.
std::string RequestDestination(const char *topic);

// True when an arrival with this parsed topic carries JSON: level 2 is
// "JSON", or it is an operator-first notification ("APP/notify/event/DEST/
// WORD"). Every other topic (also one of fewer than three levels) carries
// A-XDR.
bool CarriesJson(const TTitleDef &title);

// Where an answer comes from: its topic's first level (trans-mode levels
// already removed) and its format by the topic grammar.
struct AnswerOrigin {
  std::string source;
  bool axdr = false;
};
AnswerOrigin OriginOf(const char *topic);

// ---- Envelopes --------------------------------------------------------------

// A text as the inside of a JSON string: ordinary texts unchanged, quotes,
// backslashes and control characters escaped by the JSON library.
std::string JsonEscaped(const char *text);

std::string RequestEnvelope(const char *token, const char *timestamp, const char *body);
std::string RequestEnvelopeKV(const char *token, const char *timestamp, const char *body,
                              const char *const *keys, const char *const *values, int count);
std::string ResponseEnvelopeOK(const char *token, const char *timestamp, int statusCode,
                               const char *statusDesc);
std::string ResponseEnvelopeNeg(const char *token, const char *timestamp, int statusCode,
                                const char *statusDesc, const char *errorDesc,
                                const char *errorTag);
std::string ResponseEnvelopeData(const char *token, const char *timestamp, int statusCode,
                                 const char *statusDesc, const char *data);
// The key/value members of the envelopes.
std::string KVMembers(const char *const *keys, const char *const *values, int count,
                      bool trailingComma);

// ---- Arrival ----------------------------------------------------------------

// Message classes of the arrival path.
enum Class : int { kClassNone = -1, kClassRequest = 0, kClassResponse = 1, kClassEvent = 2,
                   kClassNotification = 4 };

// Parses the topic into g_theTitle, builds the message JSON (parsed JSON, or
// the A-XDR object) into *json and returns the class.
int ClassifyArrival(const char *topic, const unsigned char *payload, int length, cJSON **json);

// Hands a classified message to the hook, the keep-alive answer, the job list
// or the callbacks.
void DispatchArrival(const char *topic, int cls, cJSON *json);

// ---- Jobs -------------------------------------------------------------------

// Lists an asynchronous job for a request on topic, JSON or (axdr) A-XDR,
// without sending anything: MQTT_RequestAsync lists with it, then publishes.
// False when the framework is not running or memory ran out.
bool ListAsyncJob(const char *topic, bool axdr, const char *token, TJobCallback callback,
                  void *arg, int timeoutMs);
// Wakes every synchronous waiter (the framework is stopping).
void CancelWaiters();
// Frees the jobs still listed (at the end of the framework).
void DropAllJobs();
// Number of jobs listed.
int JobCount();
// When the time-out scan has the next asynchronous job to remove, if no
// response comes first; time_point::max() when none is listed.
std::chrono::steady_clock::time_point NextTimeoutDue();

// ---- Task -------------------------------------------------------------------

// Wakes "t_MQTT" to look again at the connection, the disconnect request and
// the time-outs due (after whatever it should see has been changed).
void WakeTask();

}  // namespace ttu::mqtt
