// Test support: a raw MQTT peer (Paho synchronous client) that records what
// it receives and publishes what a test tells it to.
#pragma once

#include <MQTTClient.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ttutest {

struct Message {
  std::string topic;
  std::string payload;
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

  // Waits for a recorded message whose topic matches (exact, or MQTT filter).
  bool waitFor(const std::string &filter, Message *out, std::chrono::milliseconds timeout);
  std::vector<Message> messages() const;
  void clear();

 private:
  static int Arrived(void *ctx, char *topic, int len, MQTTClient_message *m);
  MQTTClient client_ = nullptr;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Message> messages_;
  std::function<void(const Message &)> hook_;
};

// MQTT filter match ("+" one level, "#" the rest).
bool TopicMatches(const std::string &filter, const std::string &topic);

}  // namespace ttutest
