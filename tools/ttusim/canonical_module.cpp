// Topic grammar of the canonical-order system apps.
#include "canonical_module.h"

#include <cstdio>

namespace ttusim {

std::vector<std::string> CanonicalModule::filters() const {
  return {std::string("+/") + app() + "/JSON/+/request/#",
          std::string("+/+/+/") + app() + "/JSON/+/request/#"};
}

// APP/PEER/JSON/OP/request/WORDS or USER/TERMINAL/APP/PEER/JSON/OP/request/WORDS.
bool CanonicalModule::parse(std::string_view topic, Request *req) const {
  std::string_view lv[7], tail;
  if (SplitTopic(topic, lv, 5, &tail) == 5 && lv[1] == app() && lv[2] == "JSON" &&
      lv[4] == "request") {
    req->app = lv[0];
    req->op = lv[3];
  } else if (SplitTopic(topic, lv, 7, &tail) == 7 && lv[3] == app() && lv[4] == "JSON" &&
             lv[6] == "request") {
    req->prefix = topic.substr(0, lv[0].size() + lv[1].size() + 2);
    req->app = lv[2];
    req->op = lv[5];
  } else {
    return false;
  }
  req->words = tail;
  return !req->app.empty() && !tail.empty();
}

// [USER/TERMINAL/]PEER/APP/JSON/OP/response/WORDS
bool CanonicalModule::responseTopic(const Request &req, const Service &s, char *buf,
                                    size_t size) const {
  std::string_view words = s.response ? std::string_view(s.response) : req.words;
  int n = snprintf(buf, size, "%.*s%s/%.*s/JSON/%s/response/%.*s",
                   static_cast<int>(req.prefix.size()), req.prefix.data(), app(),
                   static_cast<int>(req.app.size()), req.app.data(), s.responseOp,
                   static_cast<int>(words.size()), words.data());
  return n > 0 && static_cast<size_t>(n) < size;
}

}  // namespace ttusim
