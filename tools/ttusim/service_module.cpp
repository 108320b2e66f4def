// Request/answer engine: lookup, envelope, faults, publish (directly from the
// arrival callback, or through the scheduler when a fault delays the answer).
#include "service_module.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "garble.h"
#include "sim_json.h"
#include "traffic.h"

namespace ttusim {

// With prefix "p/", app "A", requester "B" and words "x/y" the topic is "p/A/B/JSON/response/x/y";
// an op "get" makes it "p/A/B/JSON/get/response/x/y". The prefix is printed as it stands, so it
// must bring its own trailing slash.
bool AnswerTopic(const Request &req, const Service &s, const char *app, const char *op, char *buf,
                 size_t size) {
  // A row without response words of its own repeats those of the request.
  const std::string_view words = s.response ? std::string_view(s.response) : req.words;
  const int n =
      snprintf(buf, size, "%.*s%s/%.*s/JSON/%s%sresponse/%.*s", static_cast<int>(req.prefix.size()),
               req.prefix.data(), app, static_cast<int>(req.app.size()), req.app.data(),
               op ? op : "", op ? "/" : "", static_cast<int>(words.size()), words.data());
  // snprintf returns the length it needed, so a result equal to size already means the topic was
  // cut.
  return n > 0 && static_cast<size_t>(n) < size;
}

namespace {

constexpr size_t kTopicMax = 512;

// Printing into a per-thread buffer avoids an allocation per answer; large
// answers fall back to an allocated print. One instance per thread at a time.
class Printed {
 public:
  // The preallocated print fails when the text does not fit. If the allocated print fails as well,
  // text() is null, which callers must check before publishing.
  explicit Printed(cJSON *item) {
    if (cJSON_PrintPreallocated(item, buf_, sizeof buf_, 0)) {
      text_ = buf_;
    } else {
      heap_ = cJSON_PrintUnformatted(item);
      text_ = heap_;
    }
  }
  ~Printed() { cJSON_free(heap_); }
  Printed(const Printed &) = delete;
  Printed &operator=(const Printed &) = delete;
  const char *text() const { return text_; }
  size_t size() const { return text_ ? strlen(text_) : 0; }

 private:
  // Shared by all instances on a thread: a second Printed would overwrite the text of one still in
  // use.
  static thread_local char buf_[16384];
  char *heap_ = nullptr;
  const char *text_ = nullptr;
};
thread_local char Printed::buf_[16384];

// Replaces the answer's token: a text token gets a suffix, a number grows.
void ChangeToken(cJSON *answer, const cJSON *token, const std::string &text, const char *suffix) {
  // A given text wins. Otherwise "7a" with suffix "_other" becomes "7a_other", 41 becomes 42, and
  // a token of another kind becomes 1. The token read here belongs to the request, so replacing
  // the answer's copy does not touch it.
  cJSON *t;
  if (!text.empty())
    t = cJSON_CreateString(text.c_str());
  else if (cJSON_IsString(token))
    t = cJSON_CreateString((std::string(token->valuestring) + suffix).c_str());
  else
    t = cJSON_CreateNumber(cJSON_IsNumber(token) ? token->valuedouble + 1 : 1);
  cJSON_ReplaceItemInObjectCaseSensitive(answer, "token", t);
}

// Alters every value of an answer below the envelope: texts become "stale",
// numbers grow by one, booleans flip.
void MakeStale(cJSON *item, bool top) {
  // top is true only for the outermost object, so a nested member named "status" is altered like
  // the others. Array elements have no name, hence the test of c->string.
  for (cJSON *c = item->child; c; c = c->next) {
    if (top && c->string &&
        (!strcmp(c->string, "token") || !strcmp(c->string, "timestamp") || !strcmp(c->string, "status")))
      continue;
    if (cJSON_IsString(c)) {
      cJSON_SetValuestring(c, "stale");
    } else if (cJSON_IsNumber(c)) {
      cJSON_SetNumberValue(c, c->valuedouble + 1);
    } else if (cJSON_IsBool(c)) {
      c->type = cJSON_IsTrue(c) ? cJSON_False : cJSON_True;
    } else if (cJSON_IsObject(c) || cJSON_IsArray(c)) {
      MakeStale(c, false);
    }
  }
}

// The number member of a statistics entry, added as 0 when missing.
cJSON *NumberMember(cJSON *entry, const char *name) {
  cJSON *v = cJSON_GetObjectItemCaseSensitive(entry, name);
  return cJSON_IsNumber(v) ? v : cJSON_AddNumberToObject(entry, name, 0);
}

}  // namespace

// The 19 characters of date and time plus 9 for milliseconds and offset fit the 32 bytes with the
// terminator.
void FormatTimestamp(char (&out)[32]) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm t{};
  localtime_r(&tv.tv_sec, &t);
  size_t n = strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &t);
  // Microseconds are cut, not rounded: 45678 gives ".045".
  snprintf(out + n, sizeof out - n, ".%03d+0800", static_cast<int>(tv.tv_usec / 1000) % 1000);
}

// Fills at most max levels and leaves the rest in *tail: "a/b/c" with max 2 gives "a", "b" and the
// tail "c". Empty levels are kept, so "/a" has two. The views point into topic, which must outlive
// them.
size_t SplitTopic(std::string_view topic, std::string_view *lv, size_t max, std::string_view *tail) {
  size_t n = 0, pos = 0;
  *tail = {};
  while (n < max) {
    size_t slash = topic.find('/', pos);
    if (slash == std::string_view::npos) {
      lv[n++] = topic.substr(pos);
      return n;
    }
    lv[n++] = topic.substr(pos, slash - pos);
    pos = slash + 1;
  }
  *tail = topic.substr(pos);
  return n;
}

bool SplitFiveLevels(std::string_view topic, std::string_view *lv, size_t *base) {
  std::string_view tail;
  // lv must have room for 8 levels although at most 7 are accepted: the eighth lets a longer topic
  // be told from one with exactly 7.
  const size_t n = SplitTopic(topic, lv, 8, &tail);
  if (n != 5 && n != 7) return false;
  *base = n - 5;
  return true;
}

// "+" stands for exactly one level that is not empty: "a/+" matches "a/b", but neither "a/" nor
// "a/b/c".
bool MatchWords(std::string_view pattern, std::string_view words) {
  for (;;) {
    size_t ps = pattern.find('/'), ws = words.find('/');
    std::string_view p = pattern.substr(0, ps), w = words.substr(0, ws);
    if (p == "+" ? w.empty() : p != w) return false;
    // Both must run out of levels at the same time; otherwise one is merely the beginning of the
    // other.
    if (ps == std::string_view::npos || ws == std::string_view::npos)
      return ps == std::string_view::npos && ws == std::string_view::npos;
    pattern.remove_prefix(ps + 1);
    words.remove_prefix(ws + 1);
  }
}

// The table is kept by pointer and must outlive the module. Counters run parallel to it, so one
// row index serves both.
ServiceModule::ServiceModule(Context &ctx, const char *app, const Service *table, size_t rows)
    : ctx_(ctx), app_(app), table_(table), rows_(rows), counters_(new Counters[rows]) {}

// The first matching row wins, so a row with exact words must stand before a "+" row that also
// covers them.
const Service *ServiceModule::find(const Request &req) const {
  for (size_t i = 0; i < rows_; ++i)
    if (req.op == table_[i].op && MatchWords(table_[i].request, req.words)) return &table_[i];
  return nullptr;
}

// False means that parse() did not accept the topic. True means the message was dealt with, even
// if it was ignored, unknown or left unanswered.
bool ServiceModule::onMessage(std::string_view topic, std::string_view payload) {
  // Taken before parsing, so the measured latency covers parsing, the handler and any delay by a
  // fault.
  const Clock::time_point arrived = Clock::now();
  Request req;
  if (!parse(topic, &req)) return false;
  req.topic = topic;
  // The payload is a view, so its length is passed along. This object owns the tree that req.root
  // and token point into; both end with this call, and work put off until later needs its own
  // copies.
  Json root(cJSON_ParseWithLength(payload.data(), payload.size()));
  const cJSON *token = cJSON_IsObject(root.get()) ? cJSON_GetObjectItemCaseSensitive(root.get(), "token") : nullptr;
  if (!root || !cJSON_IsObject(root.get()) || !validToken(token)) {
    ++invalid_;
    ctx_.log.info("IGNORED %.*s: %s", static_cast<int>(topic.size()), topic.data(),
                  !root ? "payload is not JSON"
                        : !cJSON_IsObject(root.get()) ? "payload is not a JSON object"
                                                      : "no valid \"token\"");
    return true;
  }
  req.root = root.get();
  // Only requests with a valid token are counted here, including those for an unknown service.
  CountRequest(app_, payload.size());
  const Service *s = find(req);
  if (!s) {
    ++unknown_;
    onUnknown(req);
    return true;
  }
  // find() returns a pointer into table_, so the difference is the row index.
  serve(static_cast<size_t>(s - table_), req, token, arrived);
  return true;
}

void ServiceModule::onUnknown(const Request &req) {
  ctx_.log.info("UNKNOWN %s service %.*s/%.*s from %.*s: not answered", app_,
                static_cast<int>(req.op.size()), req.op.data(), static_cast<int>(req.words.size()),
                req.words.data(), static_cast<int>(req.app.size()), req.app.data());
}

void ServiceModule::setStatus(cJSON *answer, const char *text) const {
  cJSON *s = cJSON_CreateString(text);
  // A handler may have set a status already; replacing it avoids a second member of that name.
  if (cJSON_HasObjectItem(answer, "status"))
    cJSON_ReplaceItemInObjectCaseSensitive(answer, "status", s);
  else
    cJSON_AddItemToObject(answer, "status", s);
}

// Handles one request from fault lookup to answer. The row counts as received first, so the gap
// between received and answered shows requests that were dropped, declined or not published.
void ServiceModule::serve(size_t row, const Request &req, const cJSON *token,
                          Clock::time_point arrived) {
  const Service &s = table_[row];
  ++counters_[row].received;
  std::optional<Fault> fault = ctx_.faults.take(app_, s.name);
  if (fault) ctx_.log.info("FAULT %s/%s: %s", app_, s.name, Describe(*fault).c_str());
  // Leaves before the handler runs, so a dropped request has none of the handler's effects.
  if (fault && fault->mode == FaultMode::Drop) return;

  char topic[kTopicMax];
  // Checked ahead of the handler, so a request that cannot be answered is not carried out either.
  if (!responseTopic(req, s, topic, sizeof topic)) {
    ctx_.log.error("answer topic for %.*s does not fit", static_cast<int>(req.topic.size()),
                   req.topic.data());
    return;
  }
  char ts[32];
  FormatTimestamp(ts);
  Json answer(cJSON_CreateObject());
  // A deep copy, since the original belongs to the request's tree and the answer may outlive it.
  cJSON_AddItemToObject(answer.get(), "token", cJSON_Duplicate(token, 1));
  cJSON_AddStringToObject(answer.get(), "timestamp", ts);
  // A handler returning false means no answer; the callbacks in req.after are then not run.
  if (!s.handler(ctx_, req, answer.get())) return;

  // Token and Status only alter the tree and go on to the normal send below; Delay, Garble and
  // Stale publish by their own route and return.
  switch (fault ? fault->mode : FaultMode::None) {
    case FaultMode::Token:
      ChangeToken(answer.get(), token, fault->arg, "_other");
      break;
    case FaultMode::Status:
      setStatus(answer.get(), fault->arg.empty() ? "FAIL" : fault->arg.c_str());
      break;
    case FaultMode::Delay:
      // release() hands the tree to sendLater. The original arrival time goes along, so the delay
      // shows up in the latency.
      sendLater(row, fault->ms, topic, answer.release(), arrived, std::move(req.after));
      return;
    case FaultMode::Garble: {
      const size_t which = GarblingOf(*fault);
      ctx_.log.info("FAULT %s/%s: garbling %s", app_, s.name, Garblings()[which].name);
      // Published from the scheduler's thread: a payload of megabytes
      // published on the client library's receive thread would wait for a
      // write that only that thread completes.
      auto text = std::make_shared<const std::string>(GarbleJson(answer.get(), which));
      // The topic is copied because the buffer is on this stack frame, and the text is shared
      // because std::function may copy its captures. The job holds this, so the module must still
      // exist when it runs.
      ctx_.sched.after(std::chrono::milliseconds(0),
                       [this, row, t = std::string(topic), text, after = std::move(req.after)] {
                         // Bypasses send(), since the text is no longer a tree to print; the
                         // answer is counted without a latency.
                         if (ctx_.conn.publish(t.c_str(), text->data(), text->size())) {
                           ++counters_[row].answered;
                           CountAnswer(app_, text->size());
                         }
                         // Runs whether or not the publish succeeded, as on the other answer
                         // paths.
                         for (auto &then : after) then();
                       });
      return;
    }
    case FaultMode::Stale: {
      // Two answers go out: an altered copy at once, then the untouched one after fault->ms. The
      // copy must be made first because release() gives the original away.
      Json stale(cJSON_Duplicate(answer.get(), 1));
      // The empty text makes ChangeToken derive the token from the request's: "7a" becomes
      // "7a_stale".
      ChangeToken(stale.get(), token, std::string(), "_stale");
      MakeStale(stale.get(), true);
      Printed p(stale.get());
      // Published directly, so the altered answer does not enter the counters.
      if (p.text()) ctx_.conn.publish(topic, p.text(), p.size());
      sendLater(row, fault->ms, topic, answer.release(), arrived, std::move(req.after));
      return;
    }
    default:
      break;
  }
  send(row, topic, answer.get(), arrived);
  // Comes after send(), so these callbacks see the answer already handed to the connection.
  for (auto &then : req.after) then();
}

// Runs on the arrival thread or, for delayed answers, on the scheduler's. The tree stays with the
// caller, and only a successful publish changes the counters.
void ServiceModule::send(size_t row, const char *topic, cJSON *answer, Clock::time_point arrived) {
  Printed p(answer);
  if (!p.text()) {
    ctx_.log.error("cannot print the answer for %s", topic);
    return;
  }
  if (ctx_.conn.publish(topic, p.text(), p.size())) {
    Counters &c = counters_[row];
    const auto us = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - arrived).count());
    c.latencyUs += us;
    uint64_t max = c.maxLatencyUs;
    // Both threads may raise the maximum. A failed exchange reloads max, so the loop ends once
    // this value is stored or a larger one is found.
    while (us > max && !c.maxLatencyUs.compare_exchange_weak(max, us)) {
    }
    ++c.answered;
    CountAnswer(app_, p.size());
  }
}

// Takes ownership of answer, which the caller must not use or free afterwards. If the scheduler
// has stopped, the job is discarded and the tree freed with it.
void ServiceModule::sendLater(size_t row, int ms, const char *topic, cJSON *answer,
                              Clock::time_point arrived,
                              std::vector<std::function<void()>> after) {
  // The scheduler owns the answer tree until it is sent.
  std::shared_ptr<cJSON> owned(answer, ttu::wire::JsonDeleter());
  std::string t(topic);
  ctx_.sched.after(std::chrono::milliseconds(ms),
                   [this, row, t = std::move(t), owned, arrived, after = std::move(after)] {
                     char ts[32];
                     FormatTimestamp(ts);
                     // The tree was built before the delay, so its timestamp is renewed to match
                     // the time of sending.
                     cJSON_ReplaceItemInObjectCaseSensitive(owned.get(), "timestamp",
                                                            cJSON_CreateString(ts));
                     send(row, t.c_str(), owned.get(), arrived);
                     for (auto &then : after) then();
                   });
}

// Adds to whatever services already holds, so several modules can report into the same object one
// after another.
void ServiceModule::stats(cJSON *services, Totals *totals) const {
  for (size_t i = 0; i < rows_; ++i) {
    std::string key = std::string(app_) + "/" + table_[i].name;
    cJSON *entry = cJSON_GetObjectItemCaseSensitive(services, key.c_str());
    if (!entry) entry = cJSON_AddObjectToObject(services, key.c_str());
    // Rows sharing a key add up; the mean is weighted by the answers.
    const Counters &c = counters_[i];
    const double answered = static_cast<double>(c.answered);
    cJSON *r = NumberMember(entry, "received");
    cJSON *a = NumberMember(entry, "answered");
    cJSON *mean = NumberMember(entry, "latencyMs");
    cJSON *max = NumberMember(entry, "maxLatencyMs");
    // Read before the count is updated, as the old mean must be weighted by the old count. Two
    // answers averaging 3 ms plus one of 9000 us give (6 + 9) / 3 = 5 ms.
    const double before = a->valuedouble;
    const double totalMs = mean->valuedouble * before + static_cast<double>(c.latencyUs) / 1000.0;
    cJSON_SetNumberValue(r, r->valuedouble + static_cast<double>(c.received));
    cJSON_SetNumberValue(a, before + answered);
    // Without any answers the mean stays 0 instead of dividing by zero.
    cJSON_SetNumberValue(mean, before + answered > 0 ? totalMs / (before + answered) : 0);
    const double rowMax = static_cast<double>(c.maxLatencyUs) / 1000.0;
    if (rowMax > max->valuedouble) cJSON_SetNumberValue(max, rowMax);
  }
  totals->invalid += invalid_;
  totals->unknown += unknown_;
}

}  // namespace ttusim
