// A service module for system apps that take requests in the canonical
// order (APP/PEER/JSON/OP/request/WORDS, in trans mode with two leading
// levels) and answer with source and destination exchanged
// (PEER/APP/JSON/OP/response/WORDS), tokens being texts or numbers.
#pragma once

#include "service_module.h"

namespace ttusim {

class CanonicalModule : public ServiceModule {
 public:
  CanonicalModule(Context &ctx, const char *app, const Service *table, size_t rows)
      : ServiceModule(ctx, app, table, rows) {}

  std::vector<std::string> filters() const override;

 protected:
  bool parse(std::string_view topic, Request *req) const override;
  bool responseTopic(const Request &req, const Service &s, char *buf, size_t size) const override;
  bool validToken(const cJSON *token) const override {
    return cJSON_IsString(token) || cJSON_IsNumber(token);
  }
};

}  // namespace ttusim
