// Request jobs: the job list, synchronous requests that sleep until their own
// response has been handled (or the time-out), asynchronous requests and
// their time-out scan, response matching and the two standard callbacks.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "mqtt/framework.h"
#include "osl/console.h"
#include "wire/text.h"

extern "C" {
TTU_API TList g_ReqJobList;
TTU_API OslSem *g_SemJobList = nullptr;
}

namespace ttu::mqtt {

namespace {

// What a synchronous caller sleeps on; lives on the caller's stack. The
// receive thread unlists a job it completes and then, outside the job-list
// lock, sets done and notifies while holding mu; the caller leaves only after
// it has seen done (or unlisted the job itself), so mu and cv outlive every
// use by the receive thread.
struct Waiter {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;       // response handled and handed over
  bool cancelled = false;  // the framework is stopping
};

// A listed job: the public record first, then what only this file uses.
// An answer completes it only when it carries the token, comes from the app
// the request went to and is of the request's format.
struct JobRecord {
  TJobNode node;
  Waiter *waiter;  // null for asynchronous jobs
  char *longToken;  // the whole token when it does not fit node.token
  char *peer;       // the request's destination app (malloc'ed)
  bool axdr;        // the request is A-XDR (else JSON)
};
static_assert(std::is_standard_layout<JobRecord>::value, "JobRecord starts with its TJobNode");

JobRecord *RecordOf(TJobNode *job) { return reinterpret_cast<JobRecord *>(job); }

const char *FullToken(TJobNode *job) {
  const JobRecord *r = RecordOf(job);
  return r->longToken ? r->longToken : job->token;
}

void FreeJob(JobRecord *r) {
  free(r->longToken);
  free(r->peer);
  delete r;
}

JobRecord *NewJob(const char *topic, bool axdr, const std::string &token, TJobCallback callback,
                  void *arg) {
  auto *r = new (std::nothrow) JobRecord{};
  if (!r) return nullptr;
  snprintf(r->node.token, sizeof r->node.token, "%s", token.c_str());
  r->longToken = token.size() >= sizeof r->node.token ? strdup(token.c_str()) : nullptr;
  r->peer = strdup(RequestDestination(topic).c_str());
  r->axdr = axdr;
  if (!r->peer || (token.size() >= sizeof r->node.token && !r->longToken)) {
    FreeJob(r);
    return nullptr;
  }
  r->node.doResponseJob = callback;
  r->node.jobArg = arg;
  return r;
}

// The first job not yet done with this whole token whose peer and format
// are the answer's; call with g_SemJobList held.
TJobNode *FindAnswered(const std::string &token, const AnswerOrigin &from) {
  for (TListNode *n = lstFirst(&g_ReqJobList); n; n = lstNext(n)) {
    TJobNode *job = reinterpret_cast<TJobNode *>(n);
    const JobRecord *r = RecordOf(job);
    if (!job->done && r->axdr == from.axdr && !from.source.empty() && from.source == r->peer &&
        token == FullToken(job))
      return job;
  }
  return nullptr;
}

void HandOver(Waiter *w) {
  std::lock_guard<std::mutex> g(w->mu);
  w->done = true;
  w->cv.notify_one();
}

void Cancel(Waiter *w) {
  std::lock_guard<std::mutex> g(w->mu);
  w->cancelled = true;
  w->cv.notify_one();
}

// The wait of a synchronous job: a time-out of T ms allows T/10 steps of
// 10 ms, rounded down (below 10 nothing is waited for).
std::chrono::milliseconds WaitLength(int timeoutMs) {
  return std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs / 10 * 10 : 0);
}

// Lists the job, publishes through send and sleeps until the receive thread
// has handed the response over or the time-out ran out. Without a response
// the caller unlists the job; when the receive thread took it meanwhile, the
// response counts (its callback has filled the caller's output).
template <class Send>
int RunSyncJob(const char *topic, bool axdr, const std::string &token, TJobCallback callback,
               void *arg, int timeoutMs, Send send) {
  Gate gate;
  if (!gate) return 0;
  JobRecord *job = NewJob(topic, axdr, token, callback, arg);
  if (!job) return 0;
  Waiter waiter;
  job->waiter = &waiter;
  const auto deadline = std::chrono::steady_clock::now() + WaitLength(timeoutMs);
  {
    SemGuard g(g_SemJobList);
    lstAdd(&g_ReqJobList, &job->node.node);
  }
  send();
  bool done;
  {
    std::unique_lock<std::mutex> lk(waiter.mu);
    waiter.cv.wait_until(lk, deadline, [&] {
      return waiter.done || waiter.cancelled || CurrentPhase() != kRunning;
    });
    done = waiter.done;
  }
  if (!done) {
    bool listed;
    {
      SemGuard g(g_SemJobList);
      listed = lstDelete(&g_ReqJobList, &job->node.node) == 1;
    }
    if (!listed) {  // taken by the receive thread: wait for the hand-over
      std::unique_lock<std::mutex> lk(waiter.mu);
      waiter.cv.wait(lk, [&] { return waiter.done; });
      done = true;
    }
  }
  int result = job->node.result;
  if (!done) {
    ttu::ConsolePrintf("Title:%s token:%s TIMEOUT!!!\n", topic ? topic : "", job->node.token);
    result = 0;
  }
  FreeJob(job);
  return result;
}

const char *OrEmpty(const char *text) { return text ? text : ""; }

// Asynchronous jobs count their time in steps of 10 ms: every whole step
// passed since the last count adds 10 to each one's elapsed, and the scan
// removes a job once its elapsed exceeds its time-out. The count is taken
// when the scan runs and before a job is listed, so a new job counts from
// the step under way.
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kStep{10};
constexpr int kStepMs = 10;
Clock::time_point g_countedUpTo;  // guarded by g_SemJobList

bool Pending(const TJobNode *job) { return job->async && !job->done; }

// Adds the steps passed to the listed asynchronous jobs; g_SemJobList held.
void CountElapsedL() {
  const Clock::time_point now = Clock::now();
  const int64_t steps = (now - g_countedUpTo) / kStep;
  if (steps <= 0) return;
  g_countedUpTo += steps * kStep;
  const int64_t add = steps * kStepMs;
  for (TListNode *n = lstFirst(&g_ReqJobList); n; n = lstNext(n)) {
    TJobNode *job = reinterpret_cast<TJobNode *>(n);
    if (Pending(job))
      job->elapsed = static_cast<int32_t>(std::min<int64_t>(job->elapsed + add, INT32_MAX));
  }
}

}  // namespace

bool ListAsyncJob(const char *topic, bool axdr, const char *token, TJobCallback callback,
                  void *arg, int timeoutMs) {
  Gate gate;
  if (!gate) return false;
  JobRecord *job = NewJob(topic, axdr, OrEmpty(token), callback, arg);
  if (!job) return false;
  job->node.async = 1;
  job->node.timeout = timeoutMs;
  {
    SemGuard g(g_SemJobList);
    CountElapsedL();  // the listed jobs' time so far; this one counts from now
    lstAdd(&g_ReqJobList, &job->node.node);
  }
  WakeTask();  // its time-out may be the first one due
  return true;
}

void CancelWaiters() {
  if (!g_SemJobList) return;
  SemGuard g(g_SemJobList);
  for (TListNode *n = lstFirst(&g_ReqJobList); n; n = lstNext(n)) {
    JobRecord *r = RecordOf(reinterpret_cast<TJobNode *>(n));
    if (r->waiter) Cancel(r->waiter);
  }
}

void DropAllJobs() {
  // Only asynchronous jobs are left: synchronous callers unlist their own.
  TListNode *n;
  while ((n = lstGet(&g_ReqJobList)) != nullptr) FreeJob(RecordOf(reinterpret_cast<TJobNode *>(n)));
}

Clock::time_point NextTimeoutDue() {
  Gate gate;
  if (!gate) return Clock::time_point::max();
  SemGuard g(g_SemJobList);
  Clock::time_point due = Clock::time_point::max();
  for (TListNode *n = lstFirst(&g_ReqJobList); n; n = lstNext(n)) {
    const TJobNode *job = reinterpret_cast<const TJobNode *>(n);
    if (!Pending(job)) continue;
    // The steps after which elapsed exceeds the time-out (one at least).
    const int64_t left = static_cast<int64_t>(job->timeout) - job->elapsed;
    const int64_t steps = left < 0 ? 1 : left / kStepMs + 1;
    due = std::min(due, g_countedUpTo + steps * kStep);
  }
  return due;
}

int JobCount() {
  Gate gate;
  if (!gate) return lstCount(&g_ReqJobList);
  SemGuard g(g_SemJobList);
  return lstCount(&g_ReqJobList);
}

}  // namespace ttu::mqtt

using namespace ttu::mqtt;

extern "C" {

TTU_API int MQTT_SendRequestJsonData(const char *topic, int qos, cJSON *request, cJSON **response,
                                     int timeoutMs) {
  if (!request) return 0;
  std::string token;
  if (!TokenText(cJSON_GetObjectItemCaseSensitive(request, "token"), &token)) return 0;
  char *text = cJSON_PrintUnformatted(request);
  if (!text) return 0;
  const int result =
      RunSyncJob(topic, false, token, GetJsonData_DoResponseJob, response, timeoutMs,
                 [&] { mqtt_publish(topic, qos, text, static_cast<int>(strlen(text))); });
  cJSON_free(text);
  return result;
}

TTU_API int MQTT_SendRequestAXDRData(const char *topic, int qos, const unsigned char *data,
                                     int length, unsigned char *out, int *outLength,
                                     int timeoutMs) {
  if (!data || !out || !outLength || length < 3) return 0;
  const std::string token = std::to_string(data[1] | (data[2] << 8));
  TAXDRDataCell cell{out, *outLength, 0};
  const int result = RunSyncJob(topic, true, token, GetAXDRData_DoResponseJob, &cell, timeoutMs,
                                [&] { mqtt_publish(topic, qos, data, length); });
  if (result) *outLength = cell.length;
  return result;
}

TTU_API int MQTT_RequestAndWaitResponse(const char *topic, int qos, const char *token,
                                        const char *body, TJobCallback callback, void *arg,
                                        int timeoutMs, const char *const *keys,
                                        const char *const *values, int count) {
  return RunSyncJob(topic, false, OrEmpty(token), callback, arg, timeoutMs, [&] {
    PublishTTURequestKV(topic, qos, token, body, keys, values, count);
  });
}

TTU_API int MQTT_RequestAsync(const char *topic, int qos, const char *token, const char *body,
                              TJobCallback callback, void *arg, int timeoutMs,
                              const char *const *keys, const char *const *values, int count) {
  Gate gate;
  if (!gate || !ListAsyncJob(topic, false, token, callback, arg, timeoutMs)) return 0;
  PublishTTURequestKV(topic, qos, token, body, keys, values, count);
  return 1;
}

TTU_API cJSON *GetTJobNodeJsonData(TJobNode *job) { return job ? job->jsonData : nullptr; }

TTU_API void *GetTJobNodeJobArg(TJobNode *job) { return job ? job->jobArg : nullptr; }

TTU_API TJobNode *FindJobNode(const char *token) {
  if (!token) return nullptr;
  for (TListNode *n = lstFirst(&g_ReqJobList); n; n = lstNext(n)) {
    TJobNode *job = reinterpret_cast<TJobNode *>(n);
    if (!job->done && strcmp(FullToken(job), token) == 0) return job;
  }
  return nullptr;
}

TTU_API int OnMqttResponse(const char *topic, cJSON *json) {
  Gate gate;
  if (!gate) return 0;
  std::string token;
  if (!json || !TokenText(cJSON_GetObjectItemCaseSensitive(json, "token"), &token)) return 0;
  const AnswerOrigin from = OriginOf(topic);
  Waiter *waiter = nullptr;
  {
    SemGuard g(g_SemJobList);
    TJobNode *job = FindAnswered(token, from);
    if (!job) return 0;
    job->elapsed = 0;
    job->jsonData = json;
    job->result = job->doResponseJob ? job->doResponseJob(job) : 1;
    job->jsonData = nullptr;
    job->done = 1;
    lstDelete(&g_ReqJobList, &job->node);
    JobRecord *r = RecordOf(job);
    if (job->async)
      FreeJob(r);
    else
      waiter = r->waiter;
  }
  // The caller cannot leave before it has seen done, so the waiter is alive.
  if (waiter) HandOver(waiter);
  return 1;
}

TTU_API void MQTT_ProcessTimeout(void) {
  Gate gate;
  if (!gate) return;
  std::string lines;  // printed once the list is released: a console sink may send
  {
    SemGuard g(g_SemJobList);
    CountElapsedL();
    TListNode *n = lstFirst(&g_ReqJobList);
    while (n) {
      TListNode *next = lstNext(n);
      TJobNode *job = reinterpret_cast<TJobNode *>(n);
      if (Pending(job) && job->elapsed > job->timeout) {
        lines += "MQTT request token:" + ttu::FieldText(job->token) + " TIMEOUT!!!\n";
        lstDelete(&g_ReqJobList, n);
        FreeJob(RecordOf(job));
      }
      n = next;
    }
  }
  ttu::ConsoleWrite(lines.data(), lines.size());
}

TTU_API int GetJsonData_DoResponseJob(TJobNode *job) {
  cJSON *json = GetTJobNodeJsonData(job);
  if (!json) return 0;
  auto *cell = static_cast<cJSON **>(GetTJobNodeJobArg(job));
  if (cell) *cell = cJSON_Duplicate(json, 1);
  return 1;
}

TTU_API int GetAXDRData_DoResponseJob(TJobNode *job) {
  auto *cell = static_cast<TAXDRDataCell *>(GetTJobNodeJobArg(job));
  if (!cell) return 0;
  cell->length = 0;
  const cJSON *data = cJSON_GetObjectItemCaseSensitive(GetTJobNodeJsonData(job), "data");
  if (!cJSON_IsString(data) || !data->valuestring) return 0;
  const size_t digits = strlen(data->valuestring);
  const size_t bytes = digits / 2;
  if (!cell->data || bytes > static_cast<size_t>(cell->capacity < 0 ? 0 : cell->capacity))
    return 0;
  // Decoded aside: text with a bad digit leaves the caller's buffer untouched.
  std::vector<unsigned char> scratch(bytes);
  if (bytes > 0 && !decodeFromHex(scratch.data(), data->valuestring, static_cast<int>(digits)))
    return 0;
  if (bytes > 0) memcpy(cell->data, scratch.data(), bytes);
  cell->length = static_cast<int32_t>(bytes);
  return 1;
}

}  // extern "C"
