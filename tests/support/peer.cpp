// Raw MQTT peer for integration tests.
#include "peer.h"

#include <sstream>
#include <stdexcept>

namespace ttutest {

static std::vector<std::string> Split(const std::string &s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '/') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

bool TopicMatches(const std::string &filter, const std::string &topic) {
  auto f = Split(filter), t = Split(topic);
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] == "#") return true;
    if (i >= t.size()) return false;
    if (f[i] != "+" && f[i] != t[i]) return false;
  }
  return f.size() == t.size();
}

Peer::Peer(const std::string &address, const std::string &clientId) {
  if (MQTTClient_create(&client_, address.c_str(), clientId.c_str(), MQTTCLIENT_PERSISTENCE_NONE,
                        nullptr) != MQTTCLIENT_SUCCESS)
    throw std::runtime_error("MQTTClient_create");
  MQTTClient_setCallbacks(client_, this, nullptr, &Peer::Arrived, nullptr);
  MQTTClient_connectOptions o = MQTTClient_connectOptions_initializer;
  o.keepAliveInterval = 20;
  o.cleansession = 1;
  if (MQTTClient_connect(client_, &o) != MQTTCLIENT_SUCCESS)
    throw std::runtime_error("peer could not connect to " + address);
}

Peer::~Peer() {
  if (client_) {
    MQTTClient_disconnect(client_, 100);
    MQTTClient_destroy(&client_);
  }
  // The last arrival recorded its message under the lock: taking it orders
  // that write before the records are destroyed.
  std::lock_guard<std::mutex> g(mu_);
  messages_.clear();
}

void Peer::subscribe(const std::string &filter) {
  if (MQTTClient_subscribe(client_, filter.c_str(), 0) != MQTTCLIENT_SUCCESS)
    throw std::runtime_error("subscribe " + filter);
}

void Peer::publish(const std::string &topic, const std::string &payload) {
  MQTTClient_message m = MQTTClient_message_initializer;
  m.payload = const_cast<char *>(payload.data());
  m.payloadlen = static_cast<int>(payload.size());
  m.qos = 0;
  MQTTClient_deliveryToken dt;
  if (MQTTClient_publishMessage(client_, topic.c_str(), &m, &dt) != MQTTCLIENT_SUCCESS)
    throw std::runtime_error("publish " + topic);
}

void Peer::onMessage(std::function<void(const Message &)> fn) {
  std::lock_guard<std::mutex> g(mu_);
  hook_ = std::move(fn);
}

int Peer::Arrived(void *ctx, char *topic, int, MQTTClient_message *m) {
  auto *self = static_cast<Peer *>(ctx);
  Message msg{topic, std::string(static_cast<const char *>(m->payload),
                                 static_cast<size_t>(m->payloadlen))};
  MQTTClient_freeMessage(&m);
  MQTTClient_free(topic);
  std::function<void(const Message &)> hook;
  {
    std::lock_guard<std::mutex> g(self->mu_);
    hook = self->hook_;
  }
  if (hook) hook(msg);
  // Notified under the lock, so that the destructor, which takes it last,
  // comes after every use of the condition.
  std::lock_guard<std::mutex> g(self->mu_);
  self->messages_.push_back(std::move(msg));
  self->cv_.notify_all();
  return 1;
}

bool Peer::waitFor(const std::string &filter, Message *out, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> g(mu_);
  size_t seen = 0;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (; seen < messages_.size(); ++seen) {
      if (TopicMatches(filter, messages_[seen].topic)) {
        if (out) *out = messages_[seen];
        return true;
      }
    }
    if (cv_.wait_until(g, deadline) == std::cv_status::timeout) {
      for (; seen < messages_.size(); ++seen)
        if (TopicMatches(filter, messages_[seen].topic)) {
          if (out) *out = messages_[seen];
          return true;
        }
      return false;
    }
  }
}

std::vector<Message> Peer::messages() const {
  std::lock_guard<std::mutex> g(mu_);
  return messages_;
}

void Peer::clear() {
  std::lock_guard<std::mutex> g(mu_);
  messages_.clear();
}

}  // namespace ttutest
