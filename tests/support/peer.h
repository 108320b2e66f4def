// Test support: a raw MQTT peer (Paho synchronous client) that records what
// it receives and publishes what a test tells it to, also ttusim's control
// commands and data-center requests.
#pragma once

#include <MQTTClient.h>
#include <cjson/cJSON.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "wire/json.h"

namespace ttutest {

using ttu::wire::Json;

struct Message {
  std::string topic;
  std::string payload;
  std::chrono::steady_clock::time_point at{};  // when it arrived
  Json json() const { return ttu::wire::Parse(payload); }
  std::string str(const char *member) const;  // string member of the payload, or ""
};

class Peer {
 public:
  // Connects to the broker address with the client id; throws on failure.
  Peer(const std::string &address, const std::string &clientId);
  ~Peer();
  Peer(const Peer &) = delete;
  Peer &operator=(const Peer &) = delete;

  void subscribe(const std::string &filter);
  void publish(const std::string &topic, const std::string &payload);
  // Called on the receive thread for every message, before it is recorded.
  void onMessage(std::function<void(const Message &)> fn);

  // Waits for a recorded message (from the start) whose topic matches the
  // filter (exact, or with MQTT wildcards).
  bool waitFor(const std::string &filter, Message *out, std::chrono::milliseconds timeout);
  // The first message (from the start) on exactly this topic that also
  // satisfies pred; an empty topic after the time-out.
  Message waitTopic(const std::string &topic, std::chrono::milliseconds timeout,
                    const std::function<bool(const Message &)> &pred = nullptr);
  std::vector<Message> messages() const;
  std::vector<Message> on(const std::string &topic) const;  // on exactly this topic
  // Everything received except ttusim's control acknowledgements.
  std::vector<Message> answers() const;
  void clear();

  // Publishes a ttusim control command (a JSON object text) with a fresh
  // "id" and returns its acknowledgement; null when none came.
  Json control(const std::string &command);
  // Sends a data-center request: an envelope with the token and an empty body.
  void request(const std::string &topic, const std::string &token);

 private:
  static int Arrived(void *ctx, char *topic, int len, MQTTClient_message *m);
  MQTTClient client_ = nullptr;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Message> messages_;
  std::vector<std::string> filters_;  // subscribed, unsubscribed again at the end
  std::function<void(const Message &)> hook_;
  int nextId_ = 1;
  bool ackSubscribed_ = false;
};

// MQTT filter match ("+" one level, "#" the rest).
bool TopicMatches(const std::string &filter, const std::string &topic);

}  // namespace ttutest
