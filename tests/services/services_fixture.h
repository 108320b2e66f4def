// The framework connected to ttusim through a private broker, a raw peer
// that watches this app's requests, and helpers to compare a request with
// its expected text byte for byte (token and timestamp checked for their
// form, then replaced by fixed marks).
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "tests/mqtt/mqtt_fixture.h"
#include "ttuapp/services.h"

namespace svctest {

using namespace mqtttest;
using ttutest::Message;

// The payload with a numeric or "%d_%d" token and a format-1 timestamp
// replaced by {"token":T,"timestamp":TS...; "" when they are not of that form.
inline std::string Normalized(const std::string &payload) {
  static const std::regex head(
      R"(^\{"token":(\d+|"\d+_\d+"),"timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+0800")");
  std::smatch m;
  if (!std::regex_search(payload, m, head)) return std::string();
  return R"({"token":T,"timestamp":TS)" + payload.substr(static_cast<size_t>(m.length(0)));
}

class ServicesTest : public MqttTest {
 protected:
  // ttusim and the framework as app1; the peer records app1's requests.
  void StartServices(const std::vector<std::string> &simArgs = {}, int debug = 0) {
    Start(simArgs, "app1", debug);
    peer->subscribe("app1/+/JSON/+/request/#");
    Settle();
  }

  // The request app1 published on topic since the last clear of the peer.
  std::string RequestOn(const std::string &topic) {
    Message m;
    if (!peer->waitFor(topic, &m, seconds(5))) return "(no request on " + topic + ")";
    return m.payload;
  }

  // Number of app1's requests the peer saw since its last clear.
  size_t RequestCount() {
    size_t n = 0;
    for (const Message &m : peer->messages())
      if (ttutest::TopicMatches("app1/+/JSON/+/request/#", m.topic)) ++n;
    return n;
  }

  // A responder rule: requests on topic get token, timestamp and members.
  void Answer(const std::string &topic, const std::string &members) {
    Control(R"({"cmd":"respond","topic":")" + topic + R"(","json":)" + members + "}");
  }
};

// Fills a record with a marker byte, to see what a call leaves alone.
template <class Rec>
void Mark(Rec &rec, unsigned char byte = 0x5A) {
  memset(&rec, byte, sizeof rec);
}

template <class Rec>
bool Unchanged(const Rec &rec, unsigned char byte = 0x5A) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(&rec);
  for (size_t i = 0; i < sizeof rec; ++i)
    if (p[i] != byte) return false;
  return true;
}

}  // namespace svctest
