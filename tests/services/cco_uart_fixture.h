// Fixture of the carrier-router and serial-port tests: the framework as app1
// against ttusim (tests/mqtt's fixture), a peer watching what app1 sends to
// the two apps, an arrival hook serving both report handlers, and the
// request bodies with token and timestamp checked and replaced by N and T.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/mqtt/mqtt_fixture.h"
#include "ttuapp/services.h"

namespace fieldtest {

using namespace std::chrono;
using mqtttest::Json;
using mqtttest::Parse;
using mqtttest::Print;
using mqtttest::WaitUntil;
using ttutest::Message;

// Both handlers, as an app using the router and virtual ports installs them.
inline int FieldHook(const char *topic, cJSON *json) {
  return CCO_UserMqttArrivedUserCb(topic, json) || VCOM_UserMqttArrivedUserCb(topic, json);
}

// {"token":<number>,"timestamp":"<format 1>",REST} becomes
// {"token":N,"timestamp":T,REST}; anything else is returned unchanged, so a
// comparison shows it.
inline std::string Normalized(const std::string &payload) {
  const std::string token = "{\"token\":", stamp = ",\"timestamp\":\"";
  // "YYYY-MM-DDThh:mm:ss.mmm+0800": digits where the pattern has 9.
  const std::string pattern = "9999-99-99T99:99:99.999+0800";
  if (payload.compare(0, token.size(), token) != 0) return payload;
  size_t i = token.size(), digits = 0;
  while (i < payload.size() && isdigit(static_cast<unsigned char>(payload[i]))) ++i, ++digits;
  if (digits == 0 || payload.compare(i, stamp.size(), stamp) != 0) return payload;
  i += stamp.size();
  if (payload.size() < i + pattern.size() + 1 || payload[i + pattern.size()] != '"') return payload;
  for (size_t k = 0; k < pattern.size(); ++k) {
    const char c = payload[i + k];
    if (pattern[k] == '9' ? !isdigit(static_cast<unsigned char>(c)) : c != pattern[k]) return payload;
  }
  return "{\"token\":N,\"timestamp\":T" + payload.substr(i + pattern.size() + 1);
}

inline std::string Base64Of(const std::string &bytes) {
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  out.resize(static_cast<size_t>(base64_encode(reinterpret_cast<const unsigned char *>(bytes.data()),
                                               static_cast<unsigned>(bytes.size()), &out[0])));
  return out;
}

class FieldTest : public mqtttest::MqttTest {
 protected:
  // ttusim, the framework, the peer's watch and the task settings.
  void StartField(const std::vector<std::string> &simArgs = {}, int defaultTimeout = 3000) {
    Start(simArgs);
    peer->subscribe("app1/ccoRouter/#");
    peer->subscribe("app1/uartManager/#");
    MQTT_SetMqttArrivedUserCb(FieldHook);
    TPlcTaskInit init;
    memset(&init, 0, sizeof init);
    init.timeout = defaultTimeout;
    ASSERT_EQ(RDB_PLC_InitTask(&init), 1);
  }

  // The last message app1 sent on topic, normalized; "" when none came.
  std::string Sent(const std::string &topic) {
    Message m;
    std::string last;
    if (!peer->waitFor(topic, &m, seconds(3))) return last;
    for (const Message &x : peer->messages())
      if (x.topic == topic) last = Normalized(x.payload);
    return last;
  }

  // How many messages app1 sent to the router and the manager.
  size_t SentCount() {
    size_t n = 0;
    for (const Message &m : peer->messages())
      if (m.topic.rfind("app1/", 0) == 0) ++n;
    return n;
  }
};

}  // namespace fieldtest
