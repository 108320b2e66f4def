// Raw MQTT peer for integration tests.
#include "peer.h"

#include <stdexcept>

namespace ttutest {

namespace {

std::vector<std::string> Split(const std::string &s) {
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

constexpr const char *kAckTopic = "ttusim/control/ack";

}  // namespace

bool TopicMatches(const std::string &filter, const std::string &topic) {
  auto f = Split(filter), t = Split(topic);
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] == "#") return true;
    if (i >= t.size()) return false;
    if (f[i] != "+" && f[i] != t[i]) return false;
  }
  return f.size() == t.size();
}

std::string Message::str(const char *member) const {
  Json j = json();
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(j.get(), member);
  return cJSON_IsString(v) ? v->valuestring : "";
}

Peer::Peer(const std::string &address, const std::string &clientId) {
  if (MQTTClient_create(&client_, address.c_str(), clientId.c_str(), MQTTCLIENT_PERSISTENCE_NONE,
                        nullptr) != MQTTCLIENT_SUCCESS)
    throw std::runtime_error("MQTTClient_create");
  MQTTClient_setCallbacks(client_, this, nullptr, &Peer::Arrived, nullptr);
  MQTTClient_connectOptions o = MQTTClient_connectOptions_initializer;
  o.keepAliveInterval = 20;
  o.cleansession = 1;
  const int rc = MQTTClient_connect(client_, &o);
  if (rc != MQTTCLIENT_SUCCESS) {
    MQTTClient_destroy(&client_);
    throw std::runtime_error("peer could not connect to " + address + ": " + std::to_string(rc));
  }
}

Peer::~Peer() {
  if (client_) {
    // The client library frees on disconnect every message it still holds,
    // one a callback is handling included, and after a callback returns it
    // goes on using the client's records; its one receive thread serves
    // every client of the process. So, as the library's own teardown does:
    // unsubscribe first (the call returns once the receive thread has read
    // the acknowledgement, which it does only after it has finished with
    // every message before it), then disconnect and destroy.
    std::vector<std::string> filters;
    {
      std::lock_guard<std::mutex> g(mu_);
      filters.swap(filters_);
    }
    if (!filters.empty()) {
      std::vector<char *> list;
      for (std::string &f : filters) list.push_back(&f[0]);
      MQTTClient_unsubscribeMany(client_, static_cast<int>(list.size()), list.data());
    }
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
  std::lock_guard<std::mutex> g(mu_);
  filters_.push_back(filter);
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

void Peer::request(const std::string &topic, const std::string &token) {
  publish(topic, "{\"token\":\"" + token +
                     "\",\"timestamp\":\"2024-01-02T03:04:05.006+0800\",\"body\":[]}");
}

void Peer::onMessage(std::function<void(const Message &)> fn) {
  std::lock_guard<std::mutex> g(mu_);
  hook_ = std::move(fn);
}

int Peer::Arrived(void *ctx, char *topic, int len, MQTTClient_message *m) {
  auto *self = static_cast<Peer *>(ctx);
  Message msg;
  msg.topic = len > 0 ? std::string(topic, static_cast<size_t>(len)) : std::string(topic);
  msg.payload.assign(static_cast<const char *>(m->payload), static_cast<size_t>(m->payloadlen));
  msg.at = std::chrono::steady_clock::now();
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
  const bool found = cv_.wait_for(g, timeout, [&] {
    for (; seen < messages_.size(); ++seen) {
      if (TopicMatches(filter, messages_[seen].topic)) {
        if (out) *out = messages_[seen];
        return true;
      }
    }
    return false;
  });
  return found;
}

Message Peer::waitTopic(const std::string &topic, std::chrono::milliseconds timeout,
                        const std::function<bool(const Message &)> &pred) {
  std::unique_lock<std::mutex> g(mu_);
  Message found;
  cv_.wait_for(g, timeout, [&] {
    for (const Message &m : messages_) {
      if (m.topic == topic && (!pred || pred(m))) {
        found = m;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::vector<Message> Peer::messages() const {
  std::lock_guard<std::mutex> g(mu_);
  return messages_;
}

std::vector<Message> Peer::on(const std::string &topic) const {
  std::lock_guard<std::mutex> g(mu_);
  std::vector<Message> out;
  for (const Message &m : messages_)
    if (m.topic == topic) out.push_back(m);
  return out;
}

std::vector<Message> Peer::answers() const {
  std::lock_guard<std::mutex> g(mu_);
  std::vector<Message> out;
  for (const Message &m : messages_)
    if (m.topic != kAckTopic) out.push_back(m);
  return out;
}

void Peer::clear() {
  std::lock_guard<std::mutex> g(mu_);
  messages_.clear();
}

Json Peer::control(const std::string &command) {
  if (!ackSubscribed_) {
    subscribe(kAckTopic);
    ackSubscribed_ = true;
  }
  Json cmd = ttu::wire::Parse(command);
  if (!cmd) throw std::runtime_error("bad test command " + command);
  const int id = nextId_++;
  cJSON_AddNumberToObject(cmd.get(), "id", id);
  ttu::wire::JsonText text = ttu::wire::PrintCompact(cmd.get());
  publish("ttusim/control", text.get());
  Message ack = waitTopic(kAckTopic, std::chrono::seconds(5), [id](const Message &m) {
    Json j = m.json();
    const cJSON *v = cJSON_GetObjectItemCaseSensitive(j.get(), "id");
    return cJSON_IsNumber(v) && v->valueint == id;
  });
  return ack.topic.empty() ? nullptr : ack.json();
}

}  // namespace ttutest
