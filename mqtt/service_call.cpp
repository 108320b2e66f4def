// Service calls over the framework connection: topic, envelope, one
// synchronous job, and the answer judged by the peer's status rule.
#include "mqtt/service_call.h"

#include <cstdio>
#include <string>

#include "mqtt/framework.h"
#include "wire/json.h"

namespace ttu::mqtt {

int AcceptUnlessRefused(const cJSON *, wire::Verdict verdict) {
  return verdict == wire::Verdict::Refused ? 0 : 1;
}

std::string RequestTopic(const ServiceCall &call, const char *target) {
  const char *peer = call.peer ? call.peer : target;
  const char *app = call.source ? call.source : GetThisAppName();
  if (!peer || !app || !call.word) return std::string();
  std::string word(call.word);
  const size_t slot = call.peer ? word.find("%s") : std::string::npos;
  if (slot != std::string::npos) {
    if (!target) return std::string();
    word.replace(slot, 2, target);
  }
  std::string t(app);
  switch (call.order) {
    case TopicOrder::Canonical:
      ((((t += '/') += peer) += "/JSON/") += call.op ? call.op : "") += '/';
      (t += call.info ? call.info : "request") += '/';
      break;
    case TopicOrder::OsSystem:
      (t += '/') += "OS-system/JSON/request/";
      break;
    case TopicOrder::OperatorFirst:
      (((t += '/') += call.op ? call.op : "") += "/request/") += peer;
      t += '/';
      break;
  }
  return t += word;
}

wire::Verdict Judge(StatusRule rule, const cJSON *answer) {
  switch (rule) {
    case StatusRule::None: return wire::Verdict::Absent;
    case StatusRule::Code0: return wire::StatusCode(answer, 0);
    case StatusRule::Code200: return wire::StatusCode(answer, 200);
    case StatusRule::TextOk: return wire::StatusText(answer);
    case StatusRule::Number0: return wire::StatusNumber(answer);
  }
  return wire::Verdict::Absent;
}

int TakeAnswer(const ServiceCall &call, const cJSON *answer, const Filler &fill,
               CallOutcome *outcome) {
  const wire::Verdict verdict = Judge(call.status, answer);
  const int result = fill ? fill(answer, verdict) : AcceptUnlessRefused(answer, verdict);
  if (outcome) *outcome = result ? CallOutcome::Accepted : CallOutcome::Refused;
  return result;
}

int RunServiceCall(const ServiceCall &call, int timeoutMs, const Builder &build,
                   const Filler &fill, const char *target, CallOutcome *outcome) {
  CallOutcome ignored;
  CallOutcome &how = outcome ? *outcome : ignored;
  how = CallOutcome::NotRunning;
  if (CurrentPhase() != kRunning) return 0;
  how = CallOutcome::NotBuilt;
  const std::string topic = RequestTopic(call, target);
  if (topic.empty()) return 0;

  std::string token;
  if (call.fixedToken) {
    token = call.fixedToken;
  } else if (call.token == TokenKind::Text) {
    char text[64] = {0};
    GetTokenString(text, sizeof text);
    token = text;
  }
  const int number = (!call.fixedToken && call.token == TokenKind::Number) ? GetTokenValue() : 0;

  Request request;
  wire::Json answer;
  int answered = 0;
  if (call.shape == Shape::Object) {
    wire::Json object(cJSON_CreateObject());
    if (!object) return 0;
    if (!call.fixedToken && call.token == TokenKind::Number)
      cJSON_AddNumberToObject(object.get(), "token", number);
    else
      cJSON_AddStringToObject(object.get(), "token", token.c_str());
    char ts[32] = {0};
    GetTimestampString(ts, call.stampFormat);
    cJSON_AddStringToObject(object.get(), "timestamp", ts);
    request.object = object.get();
    if (build && !build(request)) return 0;
    cJSON *copy = nullptr;
    answered = MQTT_SendRequestJsonData(topic.c_str(), 0, object.get(), &copy, timeoutMs);
    answer.reset(copy);
  } else {
    if (build && !build(request)) return 0;
    if (call.token == TokenKind::Number && !call.fixedToken) token = std::to_string(number);
    cJSON *copy = nullptr;
    answered = MQTT_RequestAndWaitResponse(topic.c_str(), 0, token.c_str(),
                                           request.body.empty() ? nullptr : request.body.c_str(),
                                           GetJsonData_DoResponseJob, &copy, timeoutMs, nullptr,
                                           nullptr, 0);
    answer.reset(copy);
  }
  how = CallOutcome::NoAnswer;
  if (!answered || !answer) return 0;
  return TakeAnswer(call, answer.get(), fill, &how);
}

}  // namespace ttu::mqtt
