// A raw Paho client playing the app side against ttusim in the tests:
// publishes requests and control commands and collects what arrives.
#pragma once

#include <MQTTClient.h>
#include <cjson/cJSON.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace simtest {

struct JsonDeleter {
  void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

struct Msg {
  std::string topic;
  std::string payload;
  std::chrono::steady_clock::time_point at;
  Json json() const { return Json(cJSON_ParseWithLength(payload.data(), payload.size())); }
  std::string str(const char *member) const;  // string member of the payload, or ""
};

class Peer {
 public:
  Peer(const std::string &uri, const std::string &clientId);
  ~Peer();
  Peer(const Peer &) = delete;
  Peer &operator=(const Peer &) = delete;

  void subscribe(const std::string &filter);
  void publish(const std::string &topic, const std::string &payload);

  // First message (from the start of the test) on exactly this topic that also
  // satisfies pred; empty Msg::topic after the time-out.
  Msg waitTopic(const std::string &topic, std::chrono::milliseconds timeout,
                const std::function<bool(const Msg &)> &pred = nullptr);
  std::vector<Msg> on(const std::string &topic) const;
  // Everything received except control acknowledgements.
  std::vector<Msg> answers() const;

  // Publishes a control command (a JSON object text) with a fresh "id" and
  // returns its acknowledgement; null when none came.
  Json control(const std::string &command);

  // Sends a data-center request with a JSON envelope of the given token.
  void request(const std::string &topic, const std::string &token);

 private:
  static int arrived(void *ctx, char *topic, int len, MQTTClient_message *m);
  static void lost(void *, char *) {}

  MQTTClient client_ = nullptr;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Msg> msgs_;
  int nextId_ = 1;
  bool ackSubscribed_ = false;
};

}  // namespace simtest
