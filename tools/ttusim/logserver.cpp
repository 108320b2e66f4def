// The frame log server (logserver): takes the frames apps publish on
// APP/set/request/logserver/framelog (optionally behind USER/TERMINAL/),
// checks each body ("port", "type", "len" and "buff" as texts, "len" the
// byte count of the hexadecimal "buff"), and keeps the latest ones for the
// control command "frames". It sends no answers.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "module.h"
#include "traffic.h"
#include "sim_json.h"

namespace ttusim {

namespace {

constexpr const char *kApp = "logserver";
constexpr size_t kKept = 256;


bool Hex(const char *s) {
  for (; *s; ++s)
    if (!isxdigit(static_cast<unsigned char>(*s))) return false;
  return true;
}

// A decimal text.
bool Decimal(const char *s, long *out) {
  if (!s || !*s) return false;
  char *end = nullptr;
  *out = strtol(s, &end, 10);
  return *end == '\0';
}

// Why a frame message is not what the library sends, or "" when it is.
std::string Problem(const cJSON *root) {
  if (!cJSON_IsObject(root)) return "not a JSON object";
  if (!Text(root, "token") || !Text(root, "timestamp")) return "no token or timestamp text";
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(root, "body");
  const char *port = Text(body, "port"), *type = Text(body, "type"), *len = Text(body, "len");
  const char *buff = Text(body, "buff");
  long n = 0, t = 0;
  if (!port || !buff || !Decimal(type, &t) || !Decimal(len, &n))
    return "body needs texts port, type, len (decimal) and buff";
  if (!Hex(buff) || strlen(buff) % 2 != 0) return "buff is not hexadecimal bytes";
  if (static_cast<size_t>(n) * 2 != strlen(buff)) return "len is not the byte count of buff";
  return std::string();
}

class LogServer : public Module {
 public:
  explicit LogServer(Context &ctx) : ctx_(ctx) {}

  const char *app() const override { return kApp; }
  std::vector<std::string> filters() const override {
    return {"+/set/request/logserver/framelog", "+/+/+/set/request/logserver/framelog"};
  }

  bool onMessage(std::string_view topic, std::string_view payload) override {
    std::string_view lv[8];
    size_t base;
    if (!SplitFiveLevels(topic, lv, &base)) return false;
    if (lv[base + 1] != "set" || lv[base + 2] != "request" || lv[base + 3] != kApp ||
        lv[base + 4] != "framelog")
      return false;
    CountRequest(kApp, payload.size());
    Json root(cJSON_ParseWithLength(payload.data(), payload.size()));
    const std::string problem = Problem(root.get());
    std::lock_guard<std::mutex> g(mu_);
    ++received_;
    if (!problem.empty()) {
      ++invalid_;
      ctx_.log.info("logserver: frame from %.*s refused: %s", static_cast<int>(lv[base].size()),
                    lv[base].data(), problem.c_str());
      return true;
    }
    cJSON *kept = cJSON_CreateObject();
    cJSON_AddStringToObject(kept, "app", std::string(lv[base]).c_str());
    cJSON_AddStringToObject(kept, "token", Text(root.get(), "token"));
    cJSON_AddStringToObject(kept, "timestamp", Text(root.get(), "timestamp"));
    cJSON_AddItemToObject(kept, "body",
                          cJSON_Duplicate(cJSON_GetObjectItemCaseSensitive(root.get(), "body"), 1));
    frames_.emplace_back(kept);
    if (frames_.size() > kKept) frames_.pop_front();
    return true;
  }

  void stats(cJSON *services, Totals *) const override {
    std::lock_guard<std::mutex> g(mu_);
    cJSON *e = cJSON_AddObjectToObject(services, "logserver/framelog");
    cJSON_AddNumberToObject(e, "received", static_cast<double>(received_));
    cJSON_AddNumberToObject(e, "answered", 0);
  }

  // {"cmd":"frames"[,"clear":true]}: "count" frames received, "invalid"
  // those refused, "frames" the latest 256 taken ({"app","token",
  // "timestamp","body"}), oldest first; "clear" forgets them afterwards.
  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *) override {
    if (name != "frames") return false;
    std::lock_guard<std::mutex> g(mu_);
    cJSON_AddNumberToObject(ack, "count", static_cast<double>(received_));
    cJSON_AddNumberToObject(ack, "invalid", static_cast<double>(invalid_));
    cJSON *list = cJSON_AddArrayToObject(ack, "frames");
    for (const Json &f : frames_) cJSON_AddItemToArray(list, cJSON_Duplicate(f.get(), 1));
    if (cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(cmd, "clear"))) {
      frames_.clear();
      received_ = 0;
      invalid_ = 0;
    }
    return true;
  }

 private:
  Context &ctx_;
  mutable std::mutex mu_;
  std::deque<Json> frames_;
  uint64_t received_ = 0;
  uint64_t invalid_ = 0;
};

}  // namespace

std::unique_ptr<Module> MakeLogServer(Context &ctx) { return std::make_unique<LogServer>(ctx); }

}  // namespace ttusim
