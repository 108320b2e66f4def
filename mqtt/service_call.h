// The framework's service call, the counterpart of the data-center client's
// RunExchange: a row that says where a request goes and how its peer says
// success, a builder that adds the request's members, and a filler that
// copies the answer into the caller's record. Every call of a system app's
// service (OS management, device service, carrier router, serial ports,
// modem, Bluetooth, acquisition) is a short C entry point over one row.
#pragma once

#include <cjson/cJSON.h>

#include <functional>
#include <string>

#include "wire/status.h"

namespace ttu::mqtt {

// Where the request topic puts the service word ("%s" is this app's name).
enum class TopicOrder {
  Canonical,      // "%s/<peer>/JSON/<op>/request/<word>"
  OsSystem,       // "%s/OS-system/JSON/request/<word>" (no operator level)
  OperatorFirst,  // "%s/<op>/request/<peer>/<word>"
};

// What the request is on the wire.
enum class Shape {
  // The compact print of a JSON object: "token", "timestamp" (the row's
  // stampFormat, 0 unless it says otherwise), then
  // what the builder adds ("body"), sent by MQTT_SendRequestJsonData.
  Object,
  // The framework's text envelope (timestamp format 1) around the body text
  // the builder gives, sent by MQTT_RequestAndWaitResponse.
  Envelope,
};

enum class TokenKind {
  Number,  // GetTokenValue, as a JSON number
  Text,    // GetTokenString, as a text
};

// Which status member says success (see wire/status.h).
enum class StatusRule {
  None,     // the answer's status is not looked at
  Code0,    // "statusCode" 0
  Code200,  // "statusCode" 200
  TextOk,   // "status" "OK" in any letter case
  Number0,  // "status" the number 0
};

// How a call ended.
enum class CallOutcome {
  Accepted,    // 1: answered, and the filler took the answer
  NotRunning,  // 0: the framework is not running, nothing sent
  NotBuilt,    // 0: the builder refused the arguments, nothing sent
  Refused,     // 0: the answer's status said no (or the filler refused it)
  NoAnswer,    // 0: no answer within the time-out
};

struct ServiceCall {
  const char *peer;  // destination app; null: the call's target argument
  const char *op;    // operator word ("get", "set", "action"); unused by OsSystem
  const char *word;  // service word
  TopicOrder order;
  Shape shape;
  TokenKind token;
  StatusRule status;
  const char *fixedToken = nullptr;  // a fixed token text instead of a generated one
  const char *source = nullptr;      // the topic's first level; null: this app's name
  int stampFormat = 0;               // GetTimestampString format of "timestamp" (Shape::Object)
  const char *info = nullptr;        // Canonical info-type level; null: "request"
};

// The row of a field service: "<app>/<peer>/JSON/<op>/<info>/<word>" (info
// "request" unless given), an object request with a format-1 timestamp.
constexpr ServiceCall FieldRow(const char *peer, const char *op, const char *word,
                               TokenKind token, StatusRule status, const char *info = nullptr) {
  ServiceCall c{peer, op, word, TopicOrder::Canonical, Shape::Object, token, status};
  c.stampFormat = 1;
  c.info = info;
  return c;
}

// What a builder fills: for Shape::Object the request object (holding token
// and timestamp already); for Shape::Envelope the body text (empty: none).
struct Request {
  cJSON *object = nullptr;
  std::string body;
};

// Adds the request's members; false when the arguments cannot make a
// request (nothing is sent).
using Builder = std::function<bool(Request &request)>;

// Reads the answer into the caller's record. `verdict` is the call's status
// rule applied to the answer. Returns the call's result (1 or 0). Runs on
// the calling thread, after the answer was taken.
using Filler = std::function<int(const cJSON *answer, wire::Verdict verdict)>;

// The default filler's result: 1 unless the status said no.
int AcceptUnlessRefused(const cJSON *answer, wire::Verdict verdict);

// The request topic of a row ("" when a name is missing). The target names
// the peer of a row without one; for a row with a peer it fills the "%s" of
// the word (a port, say), and such a row needs one.
std::string RequestTopic(const ServiceCall &call, const char *target = nullptr);

// The status rule applied to an answer.
wire::Verdict Judge(StatusRule rule, const cJSON *answer);

// The answer half of a call, without a broker (for table tests of fillers):
// the verdict, then the filler (null: AcceptUnlessRefused).
int TakeAnswer(const ServiceCall &call, const cJSON *answer, const Filler &fill,
               CallOutcome *outcome = nullptr);

// One whole call: topic, token and timestamp, the builder, one synchronous
// job with the time-out (ms; 0 or less: no wait, the call gives 0 unless the
// answer is there at once), then TakeAnswer. No answer: 0, the filler does
// not run and the record stays untouched.
int RunServiceCall(const ServiceCall &call, int timeoutMs, const Builder &build,
                   const Filler &fill, const char *target = nullptr,
                   CallOutcome *outcome = nullptr);

}  // namespace ttu::mqtt
