// Paho synchronous client wrapper. Messages are handed to the handler on the
// client's own thread; reconnection is driven by the owner calling connect().
#include "connection.h"

#include <cstring>

namespace ttusim {

Connection::Connection(std::string uri, std::string clientId, Log &log)
    : uri_(std::move(uri)), clientId_(std::move(clientId)), log_(log) {
  int rc = MQTTClient_create(&client_, uri_.c_str(), clientId_.c_str(),
                             MQTTCLIENT_PERSISTENCE_NONE, nullptr);
  if (rc != MQTTCLIENT_SUCCESS) {
    log_.error("cannot create MQTT client for %s: code %d", uri_.c_str(), rc);
    client_ = nullptr;
    return;
  }
  rc = MQTTClient_setCallbacks(client_, this, &Connection::onLost, &Connection::onArrived, nullptr);
  if (rc != MQTTCLIENT_SUCCESS) {
    log_.error("cannot set MQTT callbacks: code %d", rc);
    MQTTClient_destroy(&client_);
    client_ = nullptr;
  }
}

Connection::~Connection() {
  disconnect();
  if (client_) MQTTClient_destroy(&client_);
}

bool Connection::connect() {
  std::lock_guard<std::mutex> g(connectMu_);
  if (!client_) return false;
  if (connected_) return true;
  MQTTClient_connectOptions opts = MQTTClient_connectOptions_initializer;
  opts.keepAliveInterval = 20;
  opts.cleansession = 1;
  opts.connectTimeout = 3;
  int rc = MQTTClient_connect(client_, &opts);
  if (rc != MQTTCLIENT_SUCCESS) {
    log_.error("connect to %s failed: code %d", uri_.c_str(), rc);
    return false;
  }
  for (const std::string &f : filters_) {
    rc = MQTTClient_subscribe(client_, f.c_str(), 0);
    if (rc != MQTTCLIENT_SUCCESS) {
      log_.error("subscribe %s failed: code %d", f.c_str(), rc);
      MQTTClient_disconnect(client_, 0);
      return false;
    }
  }
  connected_ = true;
  log_.info("connected to %s as %s, %zu subscriptions", uri_.c_str(), clientId_.c_str(),
            filters_.size());
  return true;
}

void Connection::disconnect() {
  std::lock_guard<std::mutex> g(connectMu_);
  if (!client_ || !connected_) return;
  connected_ = false;
  MQTTClient_disconnect(client_, 1000);
}

bool Connection::validTopic(std::string_view topic) {
  return !topic.empty() && topic.find_first_of("+#") == std::string_view::npos;
}

bool Connection::publish(const char *topic, const void *payload, size_t len) {
  // The broker drops a client publishing on a wildcard or an empty topic.
  if (!validTopic(topic)) {
    log_.error("not published: topic \"%s\" is empty or holds \"+\" or \"#\"", topic);
    return false;
  }
  log_.tx(topic, std::string_view(static_cast<const char *>(payload), len));
  if (!client_) return false;
  int rc = MQTTClient_publish(client_, topic, static_cast<int>(len), payload, 0, 0, nullptr);
  if (rc != MQTTCLIENT_SUCCESS) {
    log_.error("publish on %s failed: code %d", topic, rc);
    return false;
  }
  return true;
}

int Connection::onArrived(void *ctx, char *topic, int topicLen, MQTTClient_message *msg) {
  auto *self = static_cast<Connection *>(ctx);
  std::string_view t(topic, topicLen > 0 ? static_cast<size_t>(topicLen) : strlen(topic));
  std::string_view p(static_cast<const char *>(msg->payload), static_cast<size_t>(msg->payloadlen));
  self->log_.rx(t, p);
  if (self->handler_) self->handler_(t, p);
  MQTTClient_freeMessage(&msg);
  MQTTClient_free(topic);
  return 1;
}

void Connection::onLost(void *ctx, char *cause) {
  auto *self = static_cast<Connection *>(ctx);
  self->connected_ = false;
  self->log_.error("connection lost: %s", cause ? cause : "unknown cause");
}

}  // namespace ttusim
