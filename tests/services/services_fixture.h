// The framework connected to ttusim through a private broker, a raw peer
// that watches this app's requests, and helpers to compare a request with
// its expected text byte for byte (token and timestamp checked for their
// form, then replaced by fixed marks).
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "tests/mqtt/mqtt_fixture.h"
#include "ttuapp/services.h"

namespace svctest {

using namespace mqtttest;
using ttutest::Message;

// Length of the run of characters of a class at text[at].
inline size_t RunOf(const std::string &text, size_t at, int (*is)(int)) {
  size_t n = 0;
  while (at + n < text.size() && is(static_cast<unsigned char>(text[at + n]))) ++n;
  return n;
}

// The payload with a numeric or "%d_%d" token and a format-1 timestamp
// ("YYYY-MM-DDTHH:MM:SS.mmm+0800") replaced by {"token":T,"timestamp":TS...;
// "" when they are not of that form.
inline std::string Normalized(const std::string &payload) {
  const std::string open = R"({"token":)";
  if (payload.compare(0, open.size(), open) != 0) return std::string();
  size_t at = open.size();
  if (payload.compare(at, 1, "\"") == 0) {
    const size_t a = RunOf(payload, at + 1, isdigit);
    if (a == 0 || payload.compare(at + 1 + a, 1, "_") != 0) return std::string();
    const size_t b = RunOf(payload, at + 2 + a, isdigit);
    if (b == 0 || payload.compare(at + 2 + a + b, 1, "\"") != 0) return std::string();
    at += 3 + a + b;
  } else {
    const size_t a = RunOf(payload, at, isdigit);
    if (a == 0) return std::string();
    at += a;
  }
  const std::string stamp = R"(,"timestamp":")";
  if (payload.compare(at, stamp.size(), stamp) != 0) return std::string();
  at += stamp.size();
  const std::string shape = "dddd-dd-ddTdd:dd:dd.ddd+0800\"";
  for (size_t i = 0; i < shape.size(); ++i, ++at) {
    if (at >= payload.size()) return std::string();
    const char c = payload[at];
    if (shape[i] == 'd' ? !isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return std::string();
  }
  return R"({"token":T,"timestamp":TS)" + payload.substr(at);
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
