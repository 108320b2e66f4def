// A calibration app, under whatever name an app addresses it by: requests
// put the operator first (APP/action/request/NAME/DBG_ACTION,
// APP/get/request/NAME/DBG_GetCoeff); answers go in the canonical order
// (NAME/APP/JSON/OP/response/WORD). Adjustments are recorded; the
// coefficients and the adjustment's answer status come from documents that
// the control command "calibration" sets.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "documents.h"
#include "service_module.h"

namespace ttusim {

namespace {

Documents *g_docs = nullptr;

const Documents::Default kDefaults[] = {
    {"coefficients",
     R"([{"name":"Ua_gain","reg_addr":"0x10","value":"1.0002"},)"
     R"({"name":"Ia_gain","reg_addr":"0x11","value":"0.9987"},)"
     R"({"name":"Pa_phase","reg_addr":"0x12","value":"0.0031"}])"},
    // The "status" of adjustment answers; "" answers without one.
    {"adjustStatus", R"("OK")"},
    // {"app", "target", "nAdjustAcType"} of every adjustment, the latest 64.
    {"adjustments", "[]"},
};

bool Adjust(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(req.root, "body");
  const cJSON *type = cJSON_GetObjectItemCaseSensitive(body, "nAdjustAcType");
  cJSON *e = cJSON_CreateObject();
  cJSON_AddStringToObject(e, "app", std::string(req.app).c_str());
  cJSON_AddStringToObject(e, "target", std::string(req.words.substr(0, req.words.find('/'))).c_str());
  cJSON_AddItemToObject(e, "nAdjustAcType", type ? cJSON_Duplicate(type, 1) : cJSON_CreateNull());
  g_docs->record("adjustments", e);
  ctx.log.info("calibration: adjustment %g from %.*s", cJSON_IsNumber(type) ? type->valuedouble : -1,
               static_cast<int>(req.app.size()), req.app.data());
  Documents::Doc status = g_docs->get("adjustStatus");
  if (cJSON_IsString(status.get()) && *status->valuestring)
    cJSON_AddStringToObject(answer, "status", status->valuestring);
  return true;
}

bool GetCoeff(Context &, const Request &, cJSON *answer) {
  cJSON_AddStringToObject(answer, "status", "OK");
  cJSON_AddItemToObject(answer, "body", g_docs->get("coefficients").release());
  return true;
}

// The words after "request/" are NAME/WORD; the row matches any name.
constexpr Service kServices[] = {
    // name           op        request          resp.op   response  handler
    {"DBG_ACTION", "action", "+/DBG_ACTION", "action", nullptr, Adjust},
    {"DBG_GetCoeff", "get", "+/DBG_GetCoeff", "get", nullptr, GetCoeff},
};

class Calibration : public ServiceModule {
 public:
  explicit Calibration(Context &ctx)
      : ServiceModule(ctx, "calibration", kServices, std::size(kServices)),
        docs_(ctx.store, "calibration",
              std::vector<Documents::Default>(std::begin(kDefaults), std::end(kDefaults))) {
    g_docs = &docs_;
  }

  std::vector<std::string> filters() const override {
    return {"+/action/request/+/DBG_ACTION", "+/get/request/+/DBG_GetCoeff",
            "+/+/+/action/request/+/DBG_ACTION", "+/+/+/get/request/+/DBG_GetCoeff"};
  }

  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error) override {
    if (name != "calibration") return false;
    docs_.command(cmd, ack, error);
    return true;
  }

 protected:
  // APP/OP/request/NAME/WORD, optionally behind USER/TERMINAL/; req.words
  // is NAME/WORD.
  bool parse(std::string_view topic, Request *req) const override {
    std::string_view lv[8];
    size_t base;
    if (!SplitFiveLevels(topic, lv, &base)) return false;
    if (lv[base + 2] != "request" || lv[base + 3].empty() || lv[base].empty()) return false;
    if (lv[base + 4] != "DBG_ACTION" && lv[base + 4] != "DBG_GetCoeff") return false;
    if (base) req->prefix = topic.substr(0, lv[0].size() + lv[1].size() + 2);
    req->app = lv[base];
    req->op = lv[base + 1];
    const size_t at = static_cast<size_t>(lv[base + 3].data() - topic.data());
    req->words = topic.substr(at);
    return true;
  }

  // [USER/TERMINAL/]NAME/APP/JSON/OP/response/WORD
  bool responseTopic(const Request &req, const Service &s, char *buf, size_t size) const override {
    const size_t slash = req.words.find('/');
    const std::string_view name = req.words.substr(0, slash);
    const std::string_view word = req.words.substr(slash + 1);
    int n = snprintf(buf, size, "%.*s%.*s/%.*s/JSON/%s/response/%.*s",
                     static_cast<int>(req.prefix.size()), req.prefix.data(),
                     static_cast<int>(name.size()), name.data(), static_cast<int>(req.app.size()),
                     req.app.data(), s.responseOp, static_cast<int>(word.size()), word.data());
    return n > 0 && static_cast<size_t>(n) < size;
  }

 private:
  Documents docs_;
};

}  // namespace

std::unique_ptr<Module> MakeCalibration(Context &ctx) { return std::make_unique<Calibration>(ctx); }

}  // namespace ttusim
