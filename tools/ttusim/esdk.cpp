// The device service (esdk). Its requests put the operator first
// (APP/get/request/esdk/WORD); it answers in the canonical order with source
// and destination exchanged (esdk/APP/JSON/get/response/WORD), which the
// app's standing subscription receives. Success is "statusCode" 200.
#include <cstdio>
#include <iterator>

#include "service_module.h"

namespace ttusim {

namespace {

constexpr const char *kApp = "esdk";

bool DeviceInfo(Context &, const Request &, cJSON *answer) {
  cJSON_AddNumberToObject(answer, "statusCode", 200);
  cJSON_AddStringToObject(answer, "statusDesc", "OK");
  cJSON *body = cJSON_AddObjectToObject(answer, "body");
  cJSON_AddStringToObject(body, "vendorId", "ttusim");
  cJSON_AddStringToObject(body, "serialNumber", "SIM0000000001");
  cJSON_AddStringToObject(body, "patchVersion", "P1");
  cJSON_AddStringToObject(body, "hardwareModel", "SIM-TTU");
  cJSON_AddStringToObject(body, "hardwareVersion", "HW1.0");
  cJSON_AddStringToObject(body, "softwareVersion", "SW1.0");
  cJSON_AddStringToObject(body, "esdkVersion", "1.0.0");
  cJSON_AddStringToObject(body, "ESN", "ESN0000000000001");
  return true;
}

constexpr Service kServices[] = {
    // name          op     request       resp.op  response  handler
    {"deviceInfo", "get", "deviceInfo", "get", nullptr, DeviceInfo},
};

class Esdk : public ServiceModule {
 public:
  explicit Esdk(Context &ctx) : ServiceModule(ctx, kApp, kServices, std::size(kServices)) {}

  std::vector<std::string> filters() const override {
    return {"+/+/request/esdk/#", "+/+/+/+/request/esdk/#"};
  }

 protected:
  // APP/OP/request/esdk/WORDS or USER/TERMINAL/APP/OP/request/esdk/WORDS.
  bool parse(std::string_view topic, Request *req) const override {
    std::string_view lv[6], tail;
    if (SplitTopic(topic, lv, 4, &tail) == 4 && lv[2] == "request" && lv[3] == kApp) {
      req->app = lv[0];
      req->op = lv[1];
    } else if (SplitTopic(topic, lv, 6, &tail) == 6 && lv[4] == "request" && lv[5] == kApp) {
      req->prefix = topic.substr(0, lv[0].size() + lv[1].size() + 2);
      req->app = lv[2];
      req->op = lv[3];
    } else {
      return false;
    }
    req->words = tail;
    return !req->app.empty() && !tail.empty();
  }

  bool validToken(const cJSON *token) const override {
    return cJSON_IsString(token) || cJSON_IsNumber(token);
  }

  void setStatus(cJSON *answer, const char *text) const override {
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "statusCode");
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "statusDesc");
    cJSON_AddNumberToObject(answer, "statusCode", 500);
    cJSON_AddStringToObject(answer, "statusDesc", text);
  }
};

}  // namespace

std::unique_ptr<Module> MakeEsdk(Context &ctx) { return std::make_unique<Esdk>(ctx); }

}  // namespace ttusim
