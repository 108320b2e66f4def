// Apps seen on the broker and the events they sent, from the messages that
// reach the simulator.
#include "activity.h"

#include "live.h"
#include "module.h"
#include "wire/json.h"

namespace ttusim {

namespace {

bool IsFormat(std::string_view s) { return s == "JSON" || s == "A-XDR"; }

bool IsInfo(std::string_view s) {
  return s == "request" || s == "response" || s == "event" || s == "notification";
}

bool IsOperator(std::string_view s) {
  return s == "get" || s == "set" || s == "action" || s == "notify" || s == "report" ||
         s == "transparant";
}

// The orders read from level `at` on.
bool SourceAt(const std::string_view *lv, size_t n, size_t at, TopicSource *out) {
  if (n < at + 4) return false;
  const std::string_view *l = lv + at;
  if (IsFormat(l[2])) {  // SRC/DST/FORMAT/OP/INFO or SRC/DST/FORMAT/INFO (OS-system)
    out->info = n > at + 4 && IsInfo(l[4]) ? l[4] : IsInfo(l[3]) ? l[3] : std::string_view();
    if (out->info.empty()) return false;
    out->dest = l[1];
  } else if (IsOperator(l[1]) && IsInfo(l[2])) {  // SRC/OP/INFO/DST
    out->info = l[2];
    out->dest = l[3];
  } else {
    return false;
  }
  out->app = l[0];
  return !out->app.empty();
}

std::string Cut(std::string_view payload) {
  return std::string(payload.substr(0, Activity::kPayloadKept));
}

}  // namespace

bool SourceOf(std::string_view topic, TopicSource *out) {
  std::string_view lv[8], tail;
  const size_t n = SplitTopic(topic, lv, 8, &tail);
  *out = TopicSource{};
  if (SourceAt(lv, n, 0, out)) return true;
  if (n < 3 || lv[0].empty() || lv[1].empty() || !SourceAt(lv, n, 2, out)) return false;
  out->prefix = topic.substr(0, lv[0].size() + 1 + lv[1].size());
  return true;
}

void Activity::note(std::string_view topic, std::string_view payload) {
  if (!enabled_) return;
  TopicSource src;
  if (!SourceOf(topic, &src)) return;
  char ts[32];
  FormatTimestamp(ts);
  const bool isEvent = src.info == "event" || src.info == "notification";
  bool newApp = false;
  EventSeen event;
  {
    std::lock_guard<std::mutex> g(mu_);
    std::string key = std::string(src.prefix) + "\n" + std::string(src.app);
    auto it = apps_.find(key);
    if (it == apps_.end()) {
      if (apps_.size() >= kAppsKept) {  // forget the app quiet for longest
        auto oldest = apps_.begin();
        for (auto a = apps_.begin(); a != apps_.end(); ++a)
          if (a->second.lastAt < oldest->second.lastAt) oldest = a;
        apps_.erase(oldest);
      }
      it = apps_.emplace(std::move(key), AppSeen{}).first;
      it->second.app = std::string(src.app);
      it->second.prefix = std::string(src.prefix);
      it->second.first = ts;
      newApp = true;
    }
    AppSeen &a = it->second;
    a.last = ts;
    a.lastAt = std::chrono::steady_clock::now();
    ++a.messages;
    a.topic = std::string(topic);
    a.payload = Cut(payload);
    a.bytes = payload.size();
    if (isEvent) {
      event = EventSeen{++eventSeq_, ts, a.app, a.topic, a.payload, a.bytes};
      events_.push_back(event);
      if (events_.size() > kEventsKept) events_.pop_front();
    }
  }
  if (newApp) {
    ttu::wire::Json data(cJSON_CreateObject());
    cJSON_AddStringToObject(data.get(), "app", std::string(src.app).c_str());
    Live().post("apps", data.get());
  }
  if (isEvent) {
    ttu::wire::Json data(cJSON_CreateObject());
    cJSON_AddNumberToObject(data.get(), "seq", static_cast<double>(event.seq));
    cJSON_AddStringToObject(data.get(), "app", event.app.c_str());
    cJSON_AddStringToObject(data.get(), "topic", event.topic.c_str());
    Live().post("event", data.get());
  }
}

std::vector<AppSeen> Activity::apps() const {
  std::lock_guard<std::mutex> g(mu_);
  std::vector<AppSeen> out;
  out.reserve(apps_.size());
  for (const auto &kv : apps_) out.push_back(kv.second);
  return out;
}

std::vector<EventSeen> Activity::events(size_t max) const {
  std::lock_guard<std::mutex> g(mu_);
  std::vector<EventSeen> out;
  for (auto it = events_.rbegin(); it != events_.rend() && out.size() < max; ++it)
    out.push_back(*it);
  return out;
}

Activity &SeenApps() {
  static Activity *activity = new Activity;  // noted by the receive thread until exit
  return *activity;
}

}  // namespace ttusim
