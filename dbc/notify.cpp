// Notifications between the apps of the terminal: the app's callbacks for the
// four kinds that arrive (parameter changed, parameter read and write
// requests, device control) and the seven publishers that send them.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dbc/exchange.h"
#include "dbc/notify_routes.h"
#include "ttuapp/mqtt.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/numbers.h"
#include "wire/text.h"

extern "C" {

TTU_API TDbcParamChangedFunc g_Func_NotifyParamChanged = nullptr;
TTU_API TDbcParamNotifyFunc g_Func_NotifyParamRead = nullptr;
TTU_API TDbcParamNotifyFunc g_Func_NotifyParamWrite = nullptr;
TTU_API TDbcDevCtrlFunc g_Func_NotifyDevCtrl = nullptr;

}  // extern "C"

namespace {

using namespace ttu::dbc;
using ttu::wire::AddField;
using ttu::wire::CopyMember;
using ttu::wire::PrintAndRelease;

// The callbacks are set by the app's threads and read on the receive thread.
template <class Fn>
Fn LoadCallback(Fn &slot) {
  return __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
}

template <class Fn>
void StoreCallback(Fn &slot, Fn fn) {
  __atomic_store_n(&slot, fn, __ATOMIC_RELEASE);
}

int32_t IsResponse(const cJSON *root) {
  const char *type = ttu::wire::Text(root, "type");
  return type && strcmp(type, "response") == 0 ? 1 : 0;
}

// Model and device of the topic, empty when the topic has too few levels.
struct ModelDev {
  char model[65] = {};
  char dev[65] = {};
  explicit ModelDev(const char *topic) { GetNotifyParamModelAndDev(topic, model, dev); }
};

void OnPairs(TDbcParamNotifyFunc fn, const char *topic, cJSON *root) {
  if (!fn) return;
  ModelDev md(topic);
  auto rec = std::make_unique<TDbcParamNotify>();  // zero-filled
  rec->bIsResponse = IsResponse(root);
  if (const cJSON *body = ttu::wire::Array(root, "body")) {
    rec->nCount = ttu::wire::FillFixed(rec->items, DBC_NOTIFY_PAIRS_MAX, body,
                                       [](TDbcNameValue *item, const cJSON *e) {
                                         CopyMember(item->szName, e, "name", 64);
                                         CopyMember(item->szValue, e, "value", 64);
                                       });
  }
  fn(md.model, md.dev, rec.get());
}

// ---- publishing ----

// The seven calls publish on "<app>/notify/event/*/<kind>/<model>/<dev>".
// The client lock is not taken: the publish has its own short lock, so a
// callback on the receive thread can publish while an exchange waits.
int Publish(const char *callName, const char *kind, const char *model, const char *dev,
            const BodyBuilder &build) {
  std::string topic;
  if (model && dev)
    topic = ttu::FieldText(DBC_APP_NAME) + "/notify/event/*/" + kind + "/" + model + "/" + dev;
  PublishCall call;
  call.topic = topic.c_str();
  call.callName = callName;
  return PublishOnly(call, build);
}

// {"token", "timestamp", "type", "body": [{"name", "value"}...]}
char *s_make_request_body_param_name_value_json_string(const char *token, const char *timestamp,
                                                       const TDbcNameValue *pairs, int count,
                                                       int isResponse) {
  if (count < 0) count = 0;
  if (count > 0 && !pairs) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON_AddStringToObject(root, "type", isResponse ? "response" : "request");
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  for (int i = 0; i < count; ++i) {
    cJSON *o = cJSON_CreateObject();
    AddField(o, "name", pairs[i].szName);
    AddField(o, "value", pairs[i].szValue);
    cJSON_AddItemToArray(body, o);
  }
  return PrintAndRelease(root);
}

// {"token", "timestamp", "type", "body": {"cmd_obj", "cmd_code"[, "result_code"]}}
char *DevCtrlBody(const char *token, const char *timestamp, const char *cmdObj, const char *cmdCode,
                  const int *resultCode) {
  if (!cmdObj || !cmdCode) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON_AddStringToObject(root, "type", resultCode ? "response" : "request");
  cJSON *body = cJSON_AddObjectToObject(root, "body");
  cJSON_AddStringToObject(body, "cmd_obj", cmdObj);
  cJSON_AddStringToObject(body, "cmd_code", cmdCode);
  if (resultCode) cJSON_AddNumberToObject(body, "result_code", *resultCode);
  return PrintAndRelease(root);
}

char *s_make_devctrl_json_string(const char *token, const char *timestamp, const char *cmdObj,
                                 const char *cmdCode) {
  return DevCtrlBody(token, timestamp, cmdObj, cmdCode, nullptr);
}

char *s_make_devctrl_resp_json_string(const char *token, const char *timestamp, const char *cmdObj,
                                      const char *cmdCode, int resultCode) {
  return DevCtrlBody(token, timestamp, cmdObj, cmdCode, &resultCode);
}

int PublishPairs(const char *callName, const char *kind, const char *model, const char *dev,
                 const TDbcNameValue *pairs, int count, int isResponse) {
  return Publish(callName, kind, model, dev, [=](const char *t, const char *ts) {
    return s_make_request_body_param_name_value_json_string(t, ts, pairs, count, isResponse);
  });
}

}  // namespace

namespace ttu::dbc {

void OnParamChangedNotify(const char *topic, cJSON *) {
  TDbcParamChangedFunc fn = LoadCallback(g_Func_NotifyParamChanged);
  if (!fn) return;
  ModelDev md(topic);
  fn(md.model, md.dev);
}

void OnParamReadNotify(const char *topic, cJSON *root) {
  OnPairs(LoadCallback(g_Func_NotifyParamRead), topic, root);
}

void OnParamWriteNotify(const char *topic, cJSON *root) {
  OnPairs(LoadCallback(g_Func_NotifyParamWrite), topic, root);
}

void OnDevCtrlNotify(const char *topic, cJSON *root) {
  TDbcDevCtrlFunc fn = LoadCallback(g_Func_NotifyDevCtrl);
  if (!fn) return;
  auto rec = std::make_unique<TDbcDevCtrl>();  // zero-filled
  GetNotifyParamModelAndDev(topic, rec->szModel, rec->szDev);
  rec->bIsResponse = IsResponse(root);
  if (const cJSON *body = cJSON_GetObjectItem(root, "body")) {
    CopyMember(rec->szCmdObj, body, "cmd_obj", 64);
    CopyMember(rec->szCmdCode, body, "cmd_code", 64);
    if (auto code = ttu::wire::Int32Member(body, "result_code")) rec->nResultCode = *code;
  }
  fn(rec.get());
}

}  // namespace ttu::dbc

extern "C" {

TTU_API int GetNotifyParamModelAndDev(const char *topic, char *model, char *dev) {
  TTitleDef title;
  if (!GetTitleDefine(topic, &title)) return 0;
  ttu::CopyField(model, 64, title.items[5].tag, 64);
  ttu::CopyField(dev, 64, title.items[6].tag, 64);
  return 1;
}

TTU_API void DBC_SetParamNotifyFunPtr(TDbcParamChangedFunc fn) {
  StoreCallback(g_Func_NotifyParamChanged, fn);
}

TTU_API void DBC_SetParamReadNotifyFunPtr(TDbcParamNotifyFunc fn) {
  StoreCallback(g_Func_NotifyParamRead, fn);
}

TTU_API void DBC_SetParamWriteNotifyFunPtr(TDbcParamNotifyFunc fn) {
  StoreCallback(g_Func_NotifyParamWrite, fn);
}

TTU_API void DBC_SetDevCtrlNotifyFunPtr(TDbcDevCtrlFunc fn) {
  StoreCallback(g_Func_NotifyDevCtrl, fn);
}

TTU_API int DBC_NotifyParamChanged(const char *model, const char *dev) {
  return Publish("DBC_NotifyParamChanged", "parameter", model, dev,
                 s_make_request_body_null_json_string);
}

TTU_API int DBC_NotifyReadDevParam(const char *model, const char *dev, const TDbcNameValue *pairs,
                                   int count) {
  return PublishPairs("DBC_NotifyReadDevParam", "parameter_read", model, dev, pairs, count, 0);
}

TTU_API int DBC_NotifyReadDevParamResp(const char *model, const char *dev,
                                       const TDbcNameValue *pairs, int count) {
  return PublishPairs("DBC_NotifyReadDevParam", "parameter_read", model, dev, pairs, count, 1);
}

TTU_API int DBC_NotifyWriteDevParam(const char *model, const char *dev, const TDbcNameValue *pairs,
                                    int count) {
  return PublishPairs("DBC_NotifyWriteDevParam", "parameter_write", model, dev, pairs, count, 0);
}

TTU_API int DBC_NotifyWriteDevParamResp(const char *model, const char *dev,
                                        const TDbcNameValue *pairs, int count) {
  return PublishPairs("DBC_NotifyWriteDevParam", "parameter_write", model, dev, pairs, count, 1);
}

TTU_API int DBC_NotifyDevCtrl(const char *model, const char *dev, const char *cmdObj,
                              const char *cmdCode) {
  return Publish("DBC_NotifyDevCtrl", "control", model, dev, [=](const char *t, const char *ts) {
    return s_make_devctrl_json_string(t, ts, cmdObj, cmdCode);
  });
}

TTU_API int DBC_NotifyDevCtrlResp(const char *model, const char *dev, const char *cmdObj,
                                  const char *cmdCode, int resultCode) {
  return Publish("DBC_NotifyDevCtrl", "control", model, dev, [=](const char *t, const char *ts) {
    return s_make_devctrl_resp_json_string(t, ts, cmdObj, cmdCode, resultCode);
  });
}

}  // extern "C"
