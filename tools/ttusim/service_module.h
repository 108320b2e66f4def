// The request/answer engine shared by modules whose apps answer requests:
// looks a request up in the module's service table, builds the envelope,
// calls the handler, applies the active fault and publishes the answer.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "module.h"

namespace ttusim {

// An answer topic: the request's trans-mode prefix, the answering app, the
// requester, "JSON", the operator (none when op is null), "response" and the
// service's answer words (the request's own when the row names none). False
// when it does not fit.
bool AnswerTopic(const Request &req, const Service &s, const char *app, const char *op, char *buf,
                 size_t size);

class ServiceModule : public Module {
 public:
  ServiceModule(Context &ctx, const char *app, const Service *table, size_t rows);

  const char *app() const override { return app_; }
  bool onMessage(std::string_view topic, std::string_view payload) override;
  // Entries also carry "latencyMs" (mean, request to answer) and "maxLatencyMs".
  void stats(cJSON *services, Totals *totals) const override;

 protected:
  // The app's topic grammar: splits a request topic; false when the topic
  // is not a request to this app.
  virtual bool parse(std::string_view topic, Request *req) const = 0;
  // Writes the answer topic for a request of service s; false when it does
  // not fit. By default the canonical order with source and destination
  // exchanged: [USER/TERMINAL/]<app>/<requester>/JSON/<op>/response/<words>.
  virtual bool responseTopic(const Request &req, const Service &s, char *buf, size_t size) const {
    return AnswerTopic(req, s, app_, s.responseOp, buf, size);
  }
  // True for a request token this app accepts (default: a string).
  virtual bool validToken(const cJSON *token) const { return cJSON_IsString(token); }
  // Turns an answer into a negative one (default: "status": text).
  virtual void setStatus(cJSON *answer, const char *text) const;
  // A well-formed request for a service the table lacks. Not answered yet;
  // this is where a negative "status" answer will be sent.
  virtual void onUnknown(const Request &req);

  Context &ctx_;

 private:
  using Clock = std::chrono::steady_clock;

  struct Counters {
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> answered{0};
    std::atomic<uint64_t> latencyUs{0};     // request to answer, summed over the answers
    std::atomic<uint64_t> maxLatencyUs{0};
  };

  const Service *find(const Request &req) const;
  void serve(size_t row, const Request &req, const cJSON *token, Clock::time_point arrived);
  void send(size_t row, const char *topic, cJSON *answer, Clock::time_point arrived);
  void sendLater(size_t row, int ms, const char *topic, cJSON *answer, Clock::time_point arrived,
                 std::vector<std::function<void()>> after);

  const char *app_;
  const Service *table_;
  size_t rows_;
  std::unique_ptr<Counters[]> counters_;
  std::atomic<uint64_t> invalid_{0};
  std::atomic<uint64_t> unknown_{0};
};

}  // namespace ttusim
