// Topic grammar of the apps that answer in the canonical order.
#include "canonical_module.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace ttusim {

CanonicalModule::CanonicalModule(Context &ctx, const char *app, const Service *table, size_t rows,
                                 std::initializer_list<const char *> infos)
    : ServiceModule(ctx, app, table, rows), infos_(infos.begin(), infos.end()) {}

// Each info word yields two filters, such as +/ccoRouter/JSON/+/request/# and the same with two
// more leading levels for USER/TERMINAL/. In MQTT a closing # also matches the level above it, so
// a topic without WORDS can arrive; parse() turns it down.
std::vector<std::string> CanonicalModule::filters() const {
  std::vector<std::string> out;
  for (const std::string &info : infos_) {
    out.push_back(std::string("+/") + app() + "/JSON/+/" + info + "/#");
    out.push_back(std::string("+/+/+/") + app() + "/JSON/+/" + info + "/#");
  }
  return out;
}

bool CanonicalModule::parse(std::string_view topic, Request *req) const {
  auto taken = [&](std::string_view info) {
    for (const std::string &i : infos_)
      if (info == i) return true;
    return false;
  };
  std::string_view lv[7], tail;
  if (SplitTopic(topic, lv, 5, &tail) == 5 && lv[1] == app() && lv[2] == "JSON" && taken(lv[4])) {
    req->app = lv[0];
    req->op = lv[3];
  } else if (SplitTopic(topic, lv, 7, &tail) == 7 && lv[3] == app() && lv[4] == "JSON" &&
             taken(lv[6])) {
    // The 2 counts the two slashes, so the prefix keeps its trailing one: for U/T/APP/... it is
    // U/T/, four characters. responseTopic() and PublishFrom() put the prefix in front without
    // adding a slash.
    req->prefix = topic.substr(0, lv[0].size() + lv[1].size() + 2);
    req->app = lv[2];
    req->op = lv[5];
  } else {
    return false;
  }
  req->words = tail;
  return !req->app.empty() && !tail.empty();
}

bool CanonicalModule::responseTopic(const Request &req, const Service &s, char *buf,
                                    size_t size) const {
  // A row without response words of its own echoes those of the request.
  std::string_view words = s.response ? std::string_view(s.response) : req.words;
  int n = snprintf(buf, size, "%.*s%s/%.*s/JSON/%s/response/%.*s",
                   static_cast<int>(req.prefix.size()), req.prefix.data(), app(),
                   static_cast<int>(req.app.size()), req.app.data(), s.responseOp,
                   static_cast<int>(words.size()), words.data());
  // snprintf returns the length the whole topic needs, so n equal to size already means a cut
  // topic, as the terminator takes one byte.
  return n > 0 && static_cast<size_t>(n) < size;
}

bool PublishFrom(Context &ctx, const char *peer, std::string_view prefix, std::string_view app,
                 const char *op, const char *info, std::string_view words, const cJSON *payload) {
  std::string topic(prefix);
  ((((((topic += peer) += '/') += app) += "/JSON/") += op) += '/') += info;
  (topic += '/') += words;
  char *text = cJSON_PrintUnformatted(payload);
  const bool ok = text && ctx.conn.publish(topic.c_str(), text, strlen(text));
  cJSON_free(text);
  return ok;
}

std::string OwnToken(const char *tag) {
  static std::atomic<uint64_t> sent{0};
  // All tags draw on one atomic counter, so no number is handed out twice in a process, even to
  // callers on different threads.
  return std::string(tag) + "-" + std::to_string(++sent);
}

}  // namespace ttusim
