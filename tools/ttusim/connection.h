// The broker connection: one synchronous Paho client, its subscriptions
// (made again after every reconnection) and QoS 0 publishing with TX logging.
#pragma once

#include <MQTTClient.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "log.h"

namespace ttusim {

class Connection {
 public:
  // Called on the client's receive thread for every arriving message.
  using Handler = std::function<void(std::string_view topic, std::string_view payload)>;

  Connection(std::string uri, std::string clientId, Log &log);
  ~Connection();
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  // Valid after construction; false when the client could not be created.
  bool valid() const { return client_ != nullptr; }

  void setHandler(Handler h) { handler_ = std::move(h); }
  // Filters subscribed (QoS 0) on every successful connect.
  void addFilter(std::string filter) { filters_.push_back(std::move(filter)); }

  // Connects and subscribes every filter; false when either failed (the
  // connection is then dropped again so the next attempt starts clean).
  bool connect();
  bool connected() const { return connected_; }
  void disconnect();

  // A topic that may be published: not empty, no "+" or "#".
  static bool validTopic(std::string_view topic);

  // QoS 0, not retained. Safe from the arrival callback and from any thread.
  // Refuses (false, logged) a topic validTopic() rejects.
  bool publish(const char *topic, const void *payload, size_t len);
  bool publish(const std::string &topic, std::string_view payload) {
    return publish(topic.c_str(), payload.data(), payload.size());
  }

  const std::string &uri() const { return uri_; }

 private:
  static int onArrived(void *ctx, char *topic, int topicLen, MQTTClient_message *msg);
  static void onLost(void *ctx, char *cause);

  std::string uri_;
  std::string clientId_;
  Log &log_;
  MQTTClient client_ = nullptr;
  Handler handler_;
  std::vector<std::string> filters_;
  std::atomic<bool> connected_{false};
  std::mutex connectMu_;
};

}  // namespace ttusim
