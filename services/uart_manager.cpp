// Requests of the serial-port manager (uartManager): line settings, work
// mode, registration as a user of a port, and transparent transfers, with
// the port name as a topic level before the service word. The manager says
// success with "status" "OK"; its status text goes into the record.
#include <cstring>
#include <string>

#include "mqtt/service_call.h"
#include "services/answers.h"
#include "ttuapp/services.h"
#include "wire/codec.h"
#include "wire/json.h"
#include "wire/text.h"

namespace {

using ttu::mqtt::Request;
using ttu::mqtt::RunServiceCall;
using ttu::mqtt::ServiceCall;
using ttu::mqtt::StatusRule;
using ttu::wire::Verdict;
namespace wire = ttu::wire;

// Numeric token, format-1 timestamp; "%s" of the word is the port.
constexpr ServiceCall Row(const char *op, const char *word, StatusRule rule,
                          const char *info = nullptr) {
  return ttu::mqtt::FieldRow("uartManager", op, word, ttu::mqtt::TokenKind::Number, rule, info);
}

constexpr ServiceCall kSetCommParam = Row("set", "%s/commParam", StatusRule::TextOk);
constexpr ServiceCall kSetWorkMode = Row("set", "%s/workMode", StatusRule::TextOk);
constexpr ServiceCall kGetCommParam = Row("get", "%s/uartInfo", StatusRule::None);
constexpr ServiceCall kAppRegister = Row("set", "%s/appRegister", StatusRule::TextOk);
// Transfers go out as notifications; the answer comes on the response topic.
constexpr ServiceCall kDataTrans =
    Row("transparant", "%s/data", StatusRule::TextOk, "notification");

// Parity codes and their texts; another code is not sent.
constexpr const char *kParity[] = {"none", "odd", "even"};

void AddNumber(cJSON *obj, const char *name, double value) {
  cJSON_AddItemToObject(obj, name, cJSON_CreateNumber(value));
}

void AddText(cJSON *obj, const char *name, const char *text) {
  cJSON_AddItemToObject(obj, name, cJSON_CreateString(text));
}

void AddParam(cJSON *obj, int32_t baudRate, int32_t byteSize, int32_t stopBits, int32_t parity) {
  cJSON *param = cJSON_AddObjectToObject(obj, "param");
  AddNumber(param, "baudRate", baudRate);
  AddNumber(param, "byteSize", byteSize);
  AddNumber(param, "stopBits", stopBits);
  if (parity >= 0 && parity <= 2) AddText(param, "parity", kParity[parity]);
}

// The manager's status text into the record; 1 unless it said no.
template <size_t N>
int TakeStatus(const cJSON *answer, Verdict verdict, char (&status)[N]) {
  wire::CopyMemberTerminated(status, answer, "status");
  return verdict == Verdict::Refused ? 0 : 1;
}

// "mode" when present; with "status" also onlyAppName and the settings in
// "param"; answered means 1.
ttu::mqtt::Filler LineInfo(TComInfo *rec) {
  return [rec](const cJSON *answer, Verdict) {
    wire::CopyMemberTerminated(rec->mode, answer, "mode");
    if (!wire::Text(answer, "status")) return 1;
    wire::CopyMemberTerminated(rec->onlyAppName, answer, "onlyAppName");
    const cJSON *param = wire::Object(answer, "param");
    if (const auto v = wire::Int32Member(param, "baudRate")) rec->baudRate = *v;
    if (const auto v = wire::Int32Member(param, "byteSize")) rec->byteSize = *v;
    if (const auto v = wire::Int32Member(param, "stopBits")) rec->stopBits = *v;
    if (const char *parity = wire::Text(param, "parity")) {
      for (int32_t code = 0; code < 3; ++code)
        if (strcmp(parity, kParity[code]) == 0) rec->parity = code;
    }
    return 1;
  };
}

// The status; on success the answer frame, at most 2048 bytes.
ttu::mqtt::Filler TransferAnswer(TComTrans *rec) {
  return [rec](const cJSON *answer, Verdict v) {
    if (!TakeStatus(answer, v, rec->status)) return 0;
    const wire::Decoded d = wire::DecodeBase64(wire::Text(answer, "data"), rec->rspData, TCOM_DATA_MAX);
    if (d.ok) rec->rspLen = static_cast<int32_t>(d.stored);
    return 1;
  };
}

// A set call of a TComMgnt: "mode" first for the work mode.
int SetLine(const ServiceCall &row, TComMgnt *rec, int timeoutMs, bool withMode) {
  if (!rec) return 0;
  const std::string port = ttu::FieldText(rec->port);
  if (port.empty()) return 0;
  return RunServiceCall(
      row, timeoutMs,
      [&](Request &r) {
        if (withMode) AddText(r.object, "mode", ttu::FieldText(rec->mode).c_str());
        AddText(r.object, "appName", GetThisAppName());
        AddText(r.object, "port", port.c_str());
        AddParam(r.object, rec->baudRate, rec->byteSize, rec->stopBits, rec->parity);
        return true;
      },
      [rec](const cJSON *answer, Verdict v) { return TakeStatus(answer, v, rec->status); },
      port.c_str());
}

}  // namespace

namespace ttu::uart {

void TakeAnswers(const cJSON *answer) {
  TComMgnt line;
  TComInfo info;
  TComTrans trans;
  memset(&line, 0, sizeof line);
  memset(&info, 0, sizeof info);
  memset(&trans, 0, sizeof trans);
  mqtt::TakeAnswer(kSetCommParam, answer, [&line](const cJSON *a, Verdict v) {
    return TakeStatus(a, v, line.status);
  });
  mqtt::TakeAnswer(kGetCommParam, answer, LineInfo(&info));
  mqtt::TakeAnswer(kDataTrans, answer, TransferAnswer(&trans));
}

}  // namespace ttu::uart

extern "C" {

TTU_API int RDB_COM_MGNT_SetCommParam(TComMgnt *rec, int timeoutMs) {
  return SetLine(kSetCommParam, rec, timeoutMs, false);
}

TTU_API int RDB_COM_MGNT_SetWorkMode(TComMgnt *rec, int timeoutMs) {
  return SetLine(kSetWorkMode, rec, timeoutMs, true);
}

TTU_API int RDB_COM_MGNT_GetCommParam(TComInfo *rec, int timeoutMs) {
  if (!rec) return 0;
  const std::string port = ttu::FieldText(rec->port);
  if (port.empty()) return 0;
  return RunServiceCall(
      kGetCommParam, timeoutMs,
      [&](Request &r) {
        AddText(r.object, "port", port.c_str());
        return true;
      },
      LineInfo(rec),
      port.c_str());
}

TTU_API int RDB_COM_MGNT_AppRegister(TComRegister *rec, int timeoutMs) {
  if (!rec) return 0;
  const std::string port = ttu::FieldText(rec->port);
  if (port.empty()) return 0;
  return RunServiceCall(
      kAppRegister, timeoutMs,
      [&](Request &r) {
        AddText(r.object, "appName", GetThisAppName());
        AddText(r.object, "port", port.c_str());
        return true;
      },
      [rec](const cJSON *answer, Verdict v) { return TakeStatus(answer, v, rec->status); },
      port.c_str());
}

TTU_API int RDB_COM_MGNT_DataTrans(TComTrans *rec, int timeoutMs) {
  if (!rec) return 0;
  const int32_t len = rec->dataLen;
  const std::string port = ttu::FieldText(rec->port);
  if (port.empty() || len < 0 || len > TCOM_DATA_MAX) return 0;
  return RunServiceCall(
      kDataTrans, timeoutMs,
      [&](Request &r) {
        AddText(r.object, "port", port.c_str());
        AddNumber(r.object, "prio", rec->prio);
        AddNumber(r.object, "prm", rec->prm);
        AddNumber(r.object, "byteTimeout", rec->byteTimeout);
        AddNumber(r.object, "frameTimeout", rec->frameTimeout);
        AddNumber(r.object, "taskTimeout", rec->taskTimeout);
        AddParam(r.object, rec->baudRate, rec->byteSize, rec->stopBits, rec->parity);
        AddNumber(r.object, "estSize", rec->estSize);
        AddText(r.object, "data", wire::Base64(rec->data, static_cast<size_t>(len)).c_str());
        return true;
      },
      TransferAnswer(rec),
      port.c_str());
}

// The virtual ports' writes: the same topic as a transfer, published
// directly (no job, no answer awaited).
TTU_API void RDB_COM_MGNT_DataTrans_VCOM(const TComTrans *rec) {
  if (!rec) return;
  const int32_t len = rec->dataLen;
  const std::string port = ttu::FieldText(rec->port);
  if (port.empty() || len < 0 || len > TCOM_DATA_MAX) return;
  const std::string topic = ttu::mqtt::RequestTopic(kDataTrans, port.c_str());
  if (topic.empty()) return;
  wire::Json msg(cJSON_CreateObject());
  if (!msg) return;
  char ts[32] = {0};
  GetTimestampString(ts, 1);
  AddNumber(msg.get(), "token", GetTokenValue());
  AddText(msg.get(), "timestamp", ts);
  AddText(msg.get(), "port", port.c_str());
  AddNumber(msg.get(), "prio", rec->prio);
  AddNumber(msg.get(), "prm", rec->prm);
  AddNumber(msg.get(), "byteTimeout", rec->byteTimeout);
  AddNumber(msg.get(), "frameTimeout", rec->frameTimeout);
  AddNumber(msg.get(), "taskTimeout", rec->taskTimeout);
  AddText(msg.get(), "data", wire::Base64(rec->data, static_cast<size_t>(len)).c_str());
  wire::JsonText text = wire::PrintCompact(msg.get());
  if (text) mqtt_publish(topic.c_str(), 0, text.get(), static_cast<int>(strlen(text.get())));
}

}  // extern "C"
