// A system app whose requests come in the canonical order,
// APP/<peer>/JSON/OP/<info>/WORDS (info "request", or another word the app
// takes, such as the serial-port manager's transparent "notification"), and
// whose answers go back with source and destination exchanged,
// <peer>/APP/JSON/OP/response/WORDS; both with the trans-mode levels
// USER/TERMINAL/ in front when the request had them. Reports and pushed data
// go to <peer>/APP/JSON/OP/<info>/WORDS under the same prefix.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "service_module.h"

namespace ttusim {

class CanonicalModule : public ServiceModule {
 public:
  CanonicalModule(Context &ctx, const char *app, const Service *table, size_t rows,
                  std::initializer_list<const char *> infos = {"request"});

  std::vector<std::string> filters() const override;

 protected:
  bool parse(std::string_view topic, Request *req) const override;
  bool responseTopic(const Request &req, const Service &s, char *buf, size_t size) const override;
  bool validToken(const cJSON *token) const override {
    return cJSON_IsString(token) || cJSON_IsNumber(token);
  }

 private:
  std::vector<std::string> infos_;
};

// Publishes payload (printed compactly) as peer would, on
// [prefix]<peer>/<app>/JSON/<op>/<info>/<words>; false when it failed.
bool PublishFrom(Context &ctx, const char *peer, std::string_view prefix, std::string_view app,
                 const char *op, const char *info, std::string_view words, const cJSON *payload);

// A token text for messages no request asked for ("<tag>-N"), never equal
// to a request's numeric token.
std::string OwnToken(const char *tag);

}  // namespace ttusim
