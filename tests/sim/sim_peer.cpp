// Raw Paho peer used by the ttusim tests.
#include "sim_peer.h"

#include <stdexcept>

namespace simtest {

// A payload that is not JSON, a missing member and a member of another type all give "". The text
// is copied into the result before j frees the tree.
std::string Msg::str(const char *member) const {
  Json j = json();
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(j.get(), member);
  return cJSON_IsString(v) ? v->valuestring : "";
}

Peer::Peer(const std::string &uri, const std::string &clientId) {
  if (MQTTClient_create(&client_, uri.c_str(), clientId.c_str(), MQTTCLIENT_PERSISTENCE_NONE,
                        nullptr) != MQTTCLIENT_SUCCESS)
    throw std::runtime_error("MQTTClient_create");
  // Paho accepts callbacks only while the client is not connected, so they are set before the
  // connect.
  MQTTClient_setCallbacks(client_, this, &Peer::lost, &Peer::arrived, nullptr);
  MQTTClient_connectOptions o = MQTTClient_connectOptions_initializer;
  // A clean session keeps subscriptions from an earlier connection with the same client id from
  // carrying over.
  o.cleansession = 1;
  o.keepAliveInterval = 20;
  int rc = MQTTClient_connect(client_, &o);
  if (rc != MQTTCLIENT_SUCCESS) {
    // The destructor does not run when the constructor throws, so the client is freed here.
    MQTTClient_destroy(&client_);
    throw std::runtime_error("peer connect failed: " + std::to_string(rc));
  }
}

Peer::~Peer() {
  MQTTClient_disconnect(client_, 100);
  MQTTClient_destroy(&client_);
}

void Peer::subscribe(const std::string &filter) {
  if (MQTTClient_subscribe(client_, filter.c_str(), 0) != MQTTCLIENT_SUCCESS)
    throw std::runtime_error("subscribe " + filter);
}

void Peer::publish(const std::string &topic, const std::string &payload) {
  // The length is passed explicitly, so binary payloads with zero bytes are sent whole. QoS 0 and
  // no retain flag.
  if (MQTTClient_publish(client_, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 0, 0,
                         nullptr) != MQTTCLIENT_SUCCESS)
    throw std::runtime_error("publish " + topic);
}

void Peer::request(const std::string &topic, const std::string &token) {
  publish(topic, "{\"token\":\"" + token + "\",\"timestamp\":\"2024-01-02T03:04:05.006+0800\",\"body\":[]}");
}

// Runs on a Paho thread while the test thread reads msgs_, so access to the list is guarded by
// mu_.
int Peer::arrived(void *ctx, char *topic, int len, MQTTClient_message *m) {
  auto *self = static_cast<Peer *>(ctx);
  Msg msg;
  // Paho passes length 0 when the topic has no embedded zero byte and can be read as a C string.
  msg.topic = len > 0 ? std::string(topic, static_cast<size_t>(len)) : std::string(topic);
  msg.payload.assign(static_cast<const char *>(m->payload), static_cast<size_t>(m->payloadlen));
  msg.at = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> g(self->mu_);
    self->msgs_.push_back(std::move(msg));
  }
  self->cv_.notify_all();
  // Topic and payload have been copied, so Paho's buffers are released here. Returning 1 marks the
  // message as handled; with 0 Paho would deliver it again.
  MQTTClient_freeMessage(&m);
  MQTTClient_free(topic);
  return 1;
}

Msg Peer::waitTopic(const std::string &topic, std::chrono::milliseconds timeout,
                    const std::function<bool(const Msg &)> &pred) {
  std::unique_lock<std::mutex> lk(mu_);
  Msg found;
  // The list is scanned before the first wait, so a message that came earlier is found at once.
  // Nothing is removed, so the same call returns the same message again. pred runs with mu_ held
  // and must not call Peer methods that lock it.
  cv_.wait_for(lk, timeout, [&] {
    for (const Msg &m : msgs_) {
      if (m.topic == topic && (!pred || pred(m))) {
        found = m;
        found.at = m.at;
        return true;
      }
    }
    return false;
  });
  return found;
}

// Returns copies of what has arrived so far, without waiting.
std::vector<Msg> Peer::on(const std::string &topic) const {
  std::lock_guard<std::mutex> g(mu_);
  std::vector<Msg> out;
  for (const Msg &m : msgs_)
    if (m.topic == topic) out.push_back(m);
  return out;
}

std::vector<Msg> Peer::answers() const {
  std::lock_guard<std::mutex> g(mu_);
  std::vector<Msg> out;
  for (const Msg &m : msgs_)
    if (m.topic != "ttusim/control/ack") out.push_back(m);
  return out;
}

Json Peer::control(const std::string &command) {
  // Done once, and before the command is published, so that its acknowledgement is not missed.
  if (!ackSubscribed_) {
    subscribe("ttusim/control/ack");
    ackSubscribed_ = true;
  }
  Json cmd(cJSON_Parse(command.c_str()));
  if (!cmd) throw std::runtime_error("bad test command " + command);
  // Older acknowledgements stay in msgs_, so each command needs its own id to find the right one.
  int id = nextId_++;
  cJSON_AddNumberToObject(cmd.get(), "id", id);
  char *text = cJSON_PrintUnformatted(cmd.get());
  publish("ttusim/control", text);
  cJSON_free(text);
  Msg ack = waitTopic("ttusim/control/ack", std::chrono::seconds(5), [id](const Msg &m) {
    Json j = m.json();
    const cJSON *v = cJSON_GetObjectItemCaseSensitive(j.get(), "id");
    return cJSON_IsNumber(v) && v->valueint == id;
  });
  return ack.topic.empty() ? nullptr : ack.json();
}

}  // namespace simtest
