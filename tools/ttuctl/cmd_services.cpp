// os and esdk: queries of the OS management service and the device service
// through the messaging framework's generic requests, with the topics and
// bodies those services take. The answer's "body" is printed as it comes.
#include <cstring>
#include <string>

#include <ttuapp/mqtt.h>
#include <ttuapp/osl.h>

#include "session.h"

namespace ttuctl {

namespace {

// One query: its word, whether it takes an interface name, and the body
// built from it (null: no body).
struct Query {
  const char *word;
  bool takesInterface;
  cJSON *(*body)(const std::string &iface);
};

cJSON *NoBody(const std::string &) { return nullptr; }

cJSON *InterfaceBody(const std::string &iface) {
  cJSON *b = cJSON_CreateObject();
  AddText(b, "interface", iface);
  return b;
}

cJSON *DevListBody(const std::string &iface) {
  cJSON *b = cJSON_CreateObject();
  cJSON *devs = cJSON_AddArrayToObject(b, "dev");
  cJSON_AddItemToArray(devs, cJSON_CreateString(iface.c_str()));
  return b;
}

constexpr Query kOsQueries[] = {
    {"devInfo", false, NoBody},    {"getEthCfg", false, NoBody},
    {"getSntpCfg", false, NoBody}, {"getRegisterList", false, NoBody},
    {"traffic", false, NoBody},    {"getRoute", true, InterfaceBody},
};

constexpr Query kEsdkQueries[] = {
    {"deviceInfo", false, NoBody},
    {"resourceInfo", false, NoBody},
    {"ipAddr", true, DevListBody},
};

template <size_t N>
const Query &TakeQuery(const Query (&table)[N], const char *family, Args &a, std::string *iface) {
  const std::string word = a.take("COMMAND");
  for (const Query &q : table) {
    if (word != q.word) continue;
    if (q.takesInterface) *iface = a.take("IFACE");
    a.done();
    return q;
  }
  throw UsageError{"unknown " + std::string(family) + " command '" + word + "'"};
}

// Success unless the answer carries a "statusCode" other than ok.
void CheckStatus(const cJSON *answer, int ok, const std::string &peer, const std::string &what) {
  const cJSON *code = cJSON_GetObjectItemCaseSensitive(answer, "statusCode");
  if (!code || (cJSON_IsNumber(code) && code->valuedouble == ok)) return;
  const cJSON *desc = cJSON_GetObjectItemCaseSensitive(answer, "statusDesc");
  std::string why = "statusCode " + CellText(code);
  if (cJSON_IsString(desc) && *desc->valuestring) why += ", " + std::string(desc->valuestring);
  throw Failure{kExitRefused, what + ": refused by " + peer + " (" + why + ")"};
}

void PrintAnswer(Session &s, const cJSON *answer) {
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(answer, "body");
  if (s.out().json()) {
    if (body) {
      s.out().document(body);
    } else {
      Json empty(cJSON_CreateObject());
      s.out().document(empty.get());
    }
    return;
  }
  PrintBody(s.out(), body);
}

}  // namespace

// "<app>/OS-system/JSON/request/<command>": {"token": number, "timestamp",
// ["body"]}; success is "statusCode" 0 (or none).
void RunOs(Session &s, Args &a) {
  std::string iface;
  const Query &q = TakeQuery(kOsQueries, "os", a, &iface);
  const std::string what = "os " + std::string(q.word) + (iface.empty() ? "" : " " + iface);
  s.framework();
  const std::string topic = std::string(GetThisAppName()) + "/OS-system/JSON/request/" + q.word;
  Json request(cJSON_CreateObject());
  cJSON_AddNumberToObject(request.get(), "token", GetTokenValue());
  char stamp[32] = {0};
  AddText(request.get(), "timestamp", GetTimestampString(stamp, 0));
  if (cJSON *body = q.body(iface)) cJSON_AddItemToObject(request.get(), "body", body);
  cJSON *response = nullptr;
  const int ok = MQTT_SendRequestJsonData(topic.c_str(), 0, request.get(), &response, s.timeout());
  Json answer(response);
  if (!ok || !answer) s.noAnswer("OS-system", what);
  CheckStatus(answer.get(), 0, "OS-system", what);
  PrintAnswer(s, answer.get());
}

// "<app>/get/request/esdk/<word>": the framework's request envelope with a
// text token; success is "statusCode" 200 (or none).
void RunEsdk(Session &s, Args &a) {
  std::string iface;
  const Query &q = TakeQuery(kEsdkQueries, "esdk", a, &iface);
  const std::string what = "esdk " + std::string(q.word) + (iface.empty() ? "" : " " + iface);
  s.framework();
  const std::string topic = std::string(GetThisAppName()) + "/get/request/esdk/" + q.word;
  const std::string token = "ttuctl" + std::to_string(GetTokenValue());
  std::string body;
  if (Json b{q.body(iface)}) {
    char *text = cJSON_PrintUnformatted(b.get());
    body = text ? text : "";
    cJSON_free(text);
  }
  cJSON *response = nullptr;
  const int ok = MQTT_RequestAndWaitResponse(topic.c_str(), 0, token.c_str(),
                                             body.empty() ? nullptr : body.c_str(),
                                             GetJsonData_DoResponseJob, &response, s.timeout(),
                                             nullptr, nullptr, 0);
  Json answer(response);
  if (!ok || !answer) s.noAnswer("esdk", what);
  CheckStatus(answer.get(), 200, "esdk", what);
  PrintAnswer(s, answer.get());
}

}  // namespace ttuctl
