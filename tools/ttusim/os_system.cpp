// The OS management service (OS-system): its topic grammar (the command word
// right after "request", no operator), its commands (os_system_services.cpp),
// the "os" control command over their documents, and keep-alive probes sent
// to an app on command, whose answers are recorded per app.
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "os_system.h"
#include "service_module.h"
#include "sim_json.h"

namespace ttusim {

namespace {

// filters() spells this name out in its literals, so a change here has to be repeated there.
constexpr const char *kApp = "OS-system";
constexpr size_t kAnswersKept = 16;


// What the probes of one app have brought back.
struct ProbeRecord {
  uint64_t sent = 0;
  // Counts every answer from the app, including those that are also counted in unmatched.
  uint64_t answered = 0;
  uint64_t unmatched = 0;           // answers carrying a token never sent
  // A set, so two probes sent with token 5 leave one entry: the first answer removes it and a
  // second one counts as unmatched.
  std::set<std::string> pending;    // printed tokens not answered yet
  std::deque<Json> answers;         // the latest answers, oldest first
};

// Adds two things to the request handling of ServiceModule: the topic grammar of this service, and
// keep-alive probes in the opposite direction. probe() records and publishes a probe,
// keepAliveAnswer() books what comes back, and report() lists the result. They meet in probes_,
// keyed by the app name alone, so probes of one app under different prefixes share a record.
class OsSystem : public ServiceModule {
 public:
  explicit OsSystem(Context &ctx)
      : ServiceModule(ctx, kApp, OsServices(), OsServiceCount()), docs_(OsDocuments(ctx.store)) {}

  std::vector<std::string> filters() const override {
    return {"+/OS-system/JSON/request/#", "+/+/+/OS-system/JSON/request/#",
            "+/OS-system/JSON/response/keepAlive", "+/+/+/OS-system/JSON/response/keepAlive"};
  }

  bool onMessage(std::string_view topic, std::string_view payload) override {
    // Probe answers are consumed here, even unsolicited ones, and do not reach the base class.
    if (keepAliveAnswer(topic, payload)) return true;
    return ServiceModule::onMessage(topic, payload);
  }

  // True means the command name belongs to this module, even if it failed; the failure is reported
  // through *error.
  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error) override {
    if (name == "keepalive") {
      probe(cmd, ack, error);
      return true;
    }
    if (name == "keepalives") {
      report(cmd, ack);
      return true;
    }
    if (name == "os") {
      docs_.command(cmd, ack, error);
      return true;
    }
    return false;
  }

 protected:
  // APP/OS-system/JSON/request/CMD or USER/TERMINAL/APP/OS-system/JSON/request/CMD.
  bool parse(std::string_view topic, Request *req) const override {
    std::string_view lv[6], tail;
    if (SplitTopic(topic, lv, 4, &tail) == 4 && lv[1] == kApp && lv[2] == "JSON" &&
        lv[3] == "request") {
      req->app = lv[0];
    } else if (SplitTopic(topic, lv, 6, &tail) == 6 && lv[3] == kApp && lv[4] == "JSON" &&
               lv[5] == "request") {
      // The 2 counts the slashes after both levels, so the prefix keeps its trailing one:
      // "U/T/APP/..." gives 1 + 1 + 2 = 4 characters, "U/T/".
      req->prefix = topic.substr(0, lv[0].size() + lv[1].size() + 2);
      req->app = lv[2];
    } else {
      return false;
    }
    req->op = "request";
    req->words = tail;
    return !req->app.empty() && !tail.empty();
  }

  // [USER/TERMINAL/]OS-system/APP/JSON/response/CMD
  bool responseTopic(const Request &req, const Service &s, char *buf, size_t size) const override {
    return AnswerTopic(req, s, kApp, nullptr, buf, size);
  }

  // The service numbers its tokens; texts are taken too.
  bool validToken(const cJSON *token) const override {
    return cJSON_IsNumber(token) || cJSON_IsString(token);
  }

  void setStatus(cJSON *answer, const char *text) const override {
    // cJSON adds a second member of the same name instead of replacing the first, so the old ones
    // are removed before the failure is written. The body goes too, as a failed answer carries
    // none.
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "statusCode");
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "statusDesc");
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "body");
    OsSetFailed(answer, text);
  }

 private:
  // {"cmd":"keepalive","app":A[,"token":N][,"prefix":"USER/TERMINAL"]}
  void probe(const cJSON *cmd, cJSON *ack, std::string *error) {
    const cJSON *app = cJSON_GetObjectItemCaseSensitive(cmd, "app");
    const cJSON *token = cJSON_GetObjectItemCaseSensitive(cmd, "token");
    const cJSON *prefix = cJSON_GetObjectItemCaseSensitive(cmd, "prefix");
    if (!cJSON_IsString(app) || !*app->valuestring) {
      *error = "keepalive needs a string member \"app\"";
      return;
    }
    if (token && !cJSON_IsNumber(token)) {
      *error = "\"token\" must be a number";
      return;
    }
    if (prefix && !cJSON_IsString(prefix)) {
      *error = "\"prefix\" must be a text";
      return;
    }
    int value;
    {
      std::lock_guard<std::mutex> g(mu_);
      // A given token does not advance nextToken_. valueint drops a fraction: 2.7 is sent,
      // recorded and acknowledged as 2.
      value = token ? token->valueint : nextToken_++;
    }
    std::string topic;
    if (prefix && *prefix->valuestring) topic = std::string(prefix->valuestring) + "/";
    topic += std::string(kApp) + "/" + app->valuestring + "/JSON/request/keepAlive";
    char ts[32];
    FormatTimestamp(ts);
    Json probe(cJSON_CreateObject());
    cJSON_AddNumberToObject(probe.get(), "token", value);
    cJSON_AddStringToObject(probe.get(), "timestamp", ts);
    char *text = cJSON_PrintUnformatted(probe.get());
    // Recorded before publishing, as the answer may come before publish returns.
    const std::string printed = std::to_string(value);
    bool added;
    {
      std::lock_guard<std::mutex> g(mu_);
      ProbeRecord &r = probes_[app->valuestring];
      ++r.sent;
      // False when the same token was already waiting; the undo below must then leave that entry
      // to the earlier probe.
      added = r.pending.insert(printed).second;
    }
    // Called without mu_, because keepAliveAnswer() takes that mutex and the answer may arrive
    // during the call. A null text from cJSON also counts as a failure.
    if (!text || !ctx_.conn.publish(topic.c_str(), text, strlen(text))) {
      *error = Connection::validTopic(topic) ? "publish failed"
                                             : "probe topic " + topic + " holds \"+\" or \"#\"";
      std::lock_guard<std::mutex> g(mu_);
      // The record must still exist: this probe's own count in sent keeps it from being erased by
      // another failing probe.
      auto it = probes_.find(app->valuestring);
      --it->second.sent;
      if (added) it->second.pending.erase(printed);
      // Drops a record that this failed probe alone created, so the app still counts as never
      // probed.
      if (it->second.sent == 0 && it->second.answered == 0) probes_.erase(it);
    }
    cJSON_free(text);
    cJSON_AddNumberToObject(ack, "token", value);
    cJSON_AddStringToObject(ack, "topic", topic.c_str());
  }

  // {"cmd":"keepalives"}: {"probes":{APP:{"sent","answered","unmatched","answers":[...]}},
  //                       "unsolicited":N}
  void report(const cJSON *, cJSON *ack) {
    cJSON *all = cJSON_AddObjectToObject(ack, "probes");
    std::lock_guard<std::mutex> g(mu_);
    cJSON_AddNumberToObject(ack, "unsolicited", static_cast<double>(unsolicited_));
    for (const auto &[app, r] : probes_) {
      cJSON *e = cJSON_AddObjectToObject(all, app.c_str());
      cJSON_AddNumberToObject(e, "sent", static_cast<double>(r.sent));
      cJSON_AddNumberToObject(e, "answered", static_cast<double>(r.answered));
      cJSON_AddNumberToObject(e, "unmatched", static_cast<double>(r.unmatched));
      cJSON *list = cJSON_AddArrayToObject(e, "answers");
      // The ack owns what is added to it, so it gets deep copies and the record keeps its own.
      for (const Json &a : r.answers) cJSON_AddItemToArray(list, cJSON_Duplicate(a.get(), 1));
    }
  }

  // APP/OS-system/JSON/response/keepAlive, optionally behind USER/TERMINAL/.
  bool keepAliveAnswer(std::string_view topic, std::string_view payload) {
    std::string_view lv[8];
    size_t base;
    // base is the index of the APP level, which moves when a USER/TERMINAL prefix is present.
    if (!SplitFiveLevels(topic, lv, &base)) return false;
    if (lv[base + 1] != kApp || lv[base + 2] != "JSON" || lv[base + 3] != "response" ||
        lv[base + 4] != "keepAlive")
      return false;
    const std::string app(lv[base]);
    Json answer(cJSON_ParseWithLength(payload.data(), payload.size()));
    const cJSON *token = cJSON_GetObjectItemCaseSensitive(answer.get(), "token");
    std::string printed;
    // Tokens are compared as text, so a probe sent with 7 is matched by 7 and by "7".
    if (cJSON_IsNumber(token)) printed = std::to_string(token->valueint);
    else if (cJSON_IsString(token)) printed = token->valuestring;
    std::lock_guard<std::mutex> g(mu_);
    auto it = probes_.find(app);
    if (it == probes_.end()) {
      // Only probed apps get a record, so stray answers cannot grow the map.
      ++unsolicited_;
      ctx_.log.info("KEEPALIVE answer from %s, never probed", app.c_str());
      return true;
    }
    ProbeRecord &r = it->second;
    ++r.answered;
    // An answer without a token, or a repeated one, counts as unmatched as well. erase() both
    // tests for the token and removes it.
    if (printed.empty() || r.pending.erase(printed) == 0) ++r.unmatched;
    // A payload that is not JSON is kept as null, so the list still shows that something arrived.
    Json kept(answer ? answer.release() : cJSON_CreateNull());
    r.answers.push_back(std::move(kept));
    if (r.answers.size() > kAnswersKept) r.answers.pop_front();
    ctx_.log.info("KEEPALIVE answer from %s, token %s", app.c_str(),
                  printed.empty() ? "(none)" : printed.c_str());
    return true;
  }

  Documents &docs_;
  // Guards probes_, unsolicited_ and nextToken_.
  std::mutex mu_;
  std::map<std::string, ProbeRecord> probes_;
  uint64_t unsolicited_ = 0;  // answers from apps never probed
  int nextToken_ = 1;
};

}  // namespace

std::unique_ptr<Module> MakeOsSystem(Context &ctx) { return std::make_unique<OsSystem>(ctx); }

}  // namespace ttusim
