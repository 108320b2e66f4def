// Model services of the data-center client: the list of model names, reading,
// writing (from a record, a JSON text or a JSON file) and deleting models, and
// child models. Request builders and answer handlers side by side.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "dbc/exchange.h"
#include "dbc/handlers.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/text.h"
#include "osl/console.h"

namespace {

using namespace ttu::dbc;
using ttu::FieldText;
using ttu::wire::AddField;
using ttu::wire::Clamp;
using ttu::wire::CopyMember;
using ttu::wire::PrintAndRelease;

constexpr size_t kModelFileMax = 2 * 1024 * 1024;  // read buffer, one byte kept for the terminator

// Get and delete model: "body": [model name].
char *s_make_getmodel_json_string(const char *model, const char *token, const char *timestamp) {
  if (!model) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  cJSON_AddItemToArray(body, cJSON_CreateString(model));
  return PrintAndRelease(root);
}

cJSON *FloatText(float v) {
  char buf[64];
  snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
  return cJSON_CreateString(buf);
}

cJSON *ModelItemJson(const TDbcModelItem &it) {
  cJSON *o = cJSON_CreateObject();
  AddField(o, "name", it.szName);
  AddField(o, "type", it.szType);
  AddField(o, "unit", it.szUnit);
  AddField(o, "desc", it.szDesc);
  cJSON_AddItemToObject(o, "deadzone", FloatText(it.fDeadzone));
  cJSON_AddItemToObject(o, "ratio", FloatText(it.fRatio));
  char flag[8];
  snprintf(flag, sizeof flag, "%d", it.bIsReport);
  cJSON_AddStringToObject(o, "isReport", flag);
  AddField(o, "userdefine", it.szUserDefine);
  cJSON *rows = cJSON_AddArrayToObject(o, "data_row");
  cJSON_AddItemToArray(rows, cJSON_CreateString("single"));
  cJSON_AddItemToArray(rows, cJSON_CreateString("single_p"));
  return o;
}

// Set model: "model", then "body" with the first items (at most the record's capacity).
char *s_make_setmodel_json_string(const TDbcModel *m, const char *token, const char *timestamp) {
  if (!m) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  AddField(root, "model", m->szModel);
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  const int n = Clamp(m->nCount, DBC_MODEL_ITEMS_MAX);
  for (int i = 0; i < n; ++i) cJSON_AddItemToArray(body, ModelItemJson(m->items[i]));
  return PrintAndRelease(root);
}

// Set child model: "modelname", then one selection object per item.
char *s_make_setchildmodel_json_string(const TDbcChildModel *m, const char *token,
                                       const char *timestamp) {
  if (!m) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  AddField(root, "modelname", m->szModelName);
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  const int n = Clamp(m->nCount, DBC_CHILD_ITEMS_MAX);
  for (int i = 0; i < n; ++i) {
    const TDbcChildModelItem &it = m->items[i];
    cJSON *o = cJSON_CreateObject();
    cJSON_AddItemToObject(o, FieldText(it.szKey).c_str(),
                          cJSON_CreateString(FieldText(it.szValue).c_str()));
    const std::string total = FieldText(it.szTotalCall);
    cJSON_AddStringToObject(o, "totalcall", total.c_str());
    cJSON *names = cJSON_AddArrayToObject(o, "body");
    if (total != "1") {
      const int k = Clamp(it.nNameCount, DBC_CHILD_NAMES_MAX);
      for (int j = 0; j < k; ++j)
        cJSON_AddItemToArray(names, cJSON_CreateString(FieldText(it.szNames[j]).c_str()));
    }
    cJSON_AddItemToArray(body, o);
  }
  return PrintAndRelease(root);
}

// Delete child model: "modelname" only.
char *s_make_deletechildmodel_json_string(const char *name, const char *token,
                                          const char *timestamp) {
  if (!name) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON_AddStringToObject(root, "modelname", name);
  return PrintAndRelease(root);
}

void FillModelItem(TDbcModelItem *it, const cJSON *o) {
  CopyMember(it->szName, o, "name", 32);
  CopyMember(it->szType, o, "type", 16);
  CopyMember(it->szUnit, o, "unit", 16);
  CopyMember(it->szDesc, o, "desc", 64);
  if (const char *s = ttu::wire::Text(o, "deadzone")) it->fDeadzone = strtof(s, nullptr);
  if (const char *s = ttu::wire::Text(o, "ratio")) it->fRatio = strtof(s, nullptr);
  if (const char *s = ttu::wire::Text(o, "isReport"))
    it->bIsReport = static_cast<uint8_t>(strtol(s, nullptr, 10));
  CopyMember(it->szUserDefine, o, "userdefine", 64);
}

// Fixed record: the item objects in order, up to the record's capacity.
void FillModel(TDbcModel *m, const cJSON *model, const cJSON *items) {
  CopyMember(m->szModel, model, "model", 64);
  if (items) m->nCount = ttu::wire::FillFixed(m->items, DBC_MODEL_ITEMS_MAX, items, FillModelItem);
}

// Allocated record: every item object. False when the array cannot be allocated.
bool FillModelV2(TDbcModelV2 *m, const cJSON *model, const cJSON *items) {
  CopyMember(m->szModel, model, "model", 64);
  if (!items) return true;
  auto list = ttu::wire::FillAllocated<TDbcModelItem>(items, FillModelItem);
  if (!list.ok) return false;
  m->nCount = list.count;
  m->pItems = list.items;
  return true;
}

}  // namespace

extern "C" {

int32_t s_database_getmodelschema_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                          TDbcRespSlot *slot) {
  return ArrayAnswer<TDbcModelSchema>(
      root, tag, slot, kIdModelSchema, "mqtt model schema json packet error",
      [](const cJSON *body, TDbcModelSchema &schema) {
        schema.nCount = ttu::wire::CopyStringElements(schema.szName, DBC_MODEL_SCHEMA_MAX, body);
      });
}

int32_t s_database_getmodel_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                    TDbcRespSlot *slot) {
  const int32_t param = tag ? tag->nParam : 0;
  return ArrayAnswer<void>(root, tag, slot, kIdGetModel, "mqtt model json packet error",
                           [param](const cJSON *body, void *out) {
                             const cJSON *first = cJSON_GetArrayItem(body, 0);
                             if (!cJSON_IsObject(first)) first = nullptr;
                             const cJSON *items = first ? ttu::wire::Array(first, "body") : nullptr;
                             if (param == 1)
                               return FillModelV2(static_cast<TDbcModelV2 *>(out), first, items);
                             FillModel(static_cast<TDbcModel *>(out), first, items);
                             return true;
                           });
}

int32_t s_database_delmodel_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                    TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdDelModel);
}

int32_t s_database_setmodel_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                    TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdSetModel)) return 0;
  if (check_database_respone_ok(root))
    slot->nResult = 0;
  else
    ttu::ConsolePuts("s_database_setmodel_handler FAIL!!!");
  return 0;
}

int32_t s_database_setchildmodel_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                         TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdSetChild);
}

int32_t s_database_delchildmodel_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                         TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdDelChild);
}

TTU_API int DBC_get_modelschema(TDbcModelSchema *schema, int timeoutMs) {
  ExchangeCall call{kIdModelSchema, "DBC_get_modelschema"};
  call.out = schema;
  return RunExchange(call, timeoutMs, s_make_request_body_null_json_string);
}

TTU_API int DBC_get_model(const char *model, TDbcModel *out, int timeoutMs) {
  ExchangeCall call{kIdGetModel, "DBC_get_model"};
  call.out = out;
  return RunExchange(call, timeoutMs, [model](const char *token, const char *ts) {
    return s_make_getmodel_json_string(model, token, ts);
  });
}

TTU_API int DBC_get_model_v2(const char *model, TDbcModelV2 *out, int timeoutMs) {
  ExchangeCall call{kIdGetModel, "DBC_get_model_v2", 1, out};
  return RunExchange(call, timeoutMs, [model](const char *token, const char *ts) {
    return s_make_getmodel_json_string(model, token, ts);
  });
}

TTU_API int DBC_free_model_v2(TDbcModelV2 *model) {
  if (!model) return 0;
  free(model->pItems);
  model->pItems = nullptr;
  model->nCount = 0;
  return 0;
}

TTU_API int DBC_delete_model(const char *model, int timeoutMs) {
  return RunExchange({kIdDelModel, "DBC_delete_model"}, timeoutMs,
                     [model](const char *token, const char *ts) {
                       return s_make_getmodel_json_string(model, token, ts);
                     });
}

TTU_API int DBC_set_model(const TDbcModel *model, int timeoutMs) {
  return RunExchange({kIdSetModel, "DBC_set_model"}, timeoutMs,
                     [model](const char *token, const char *ts) {
                       return s_make_setmodel_json_string(model, token, ts);
                     });
}

// The caller's text goes out unchanged, so the wait is for the token it
// carries. A failed publish prints its own line; no other error line.
TTU_API int DBC_set_model_bystring(const char *text, const char *token, int timeoutMs) {
  ExchangeOutcome how = ExchangeOutcome::NotBuilt;
  const CallerRequest request{text, token};
  ExchangeCall call{kIdSetModel, nullptr};
  call.outcome = &how;
  call.request = &request;
  const int result = RunExchange(call, timeoutMs, nullptr);
  if (how == ExchangeOutcome::PublishFailed) ttu::ConsolePuts("s_wait_callback_respone FAIL!!!");
  return result;
}

TTU_API int DBC_setmodel_byfile(const char *path, int timeoutMs) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kModelFileMax]());
  if (!buffer) return -1;
  const int n = path ? LoadFromFile(path, buffer.get(), static_cast<int>(kModelFileMax - 1)) : 0;
  if (n <= 0) {
    ttu::ConsolePrintf("LoadFromFile %s FAIL !!! \n", path ? path : "(null)");
    return -1;
  }
  // A model file is one JSON object; anything else cannot carry the envelope.
  cJSON *root = cJSON_Parse(buffer.get());
  if (!cJSON_IsObject(root)) {
    cJSON_Delete(root);
    ttu::ConsolePrintf("DBC_setmodel_byfile parse %s FAIL !!! \n", path);
    return -1;
  }
  cJSON_DeleteItemFromObject(root, "version");
  char token[65];
  char timestamp[32];
  int result = s_generate_message_token(token, sizeof token);
  if (result == 0) result = s_generate_timestamp(timestamp, sizeof timestamp);
  if (result == 0) {
    // The file's own token and timestamp (in any letter case, as the data
    // center reads members) give way to the new ones, which follow the
    // file's other members: the answer must carry the token waited for.
    for (const char *member : {"token", "timestamp"}) {
      while (cJSON_GetObjectItem(root, member)) cJSON_DeleteItemFromObject(root, member);
    }
    cJSON_AddStringToObject(root, "token", token);
    cJSON_AddStringToObject(root, "timestamp", timestamp);
    char *text = cJSON_Print(root);
    result = text ? DBC_set_model_bystring(text, token, timeoutMs) : -1;
    cJSON_free(text);
  }
  cJSON_Delete(root);
  return result;
}

TTU_API int DBC_set_childmode(const TDbcChildModel *model, int timeoutMs) {
  return RunExchange({kIdSetChild, "DBC_setchildmode"}, timeoutMs,
                     [model](const char *token, const char *ts) {
                       return s_make_setchildmodel_json_string(model, token, ts);
                     });
}

TTU_API int DBC_delete_childmode(const char *name, int timeoutMs) {
  return RunExchange({kIdDelChild, "DBC_setchildmode"}, timeoutMs,
                     [name](const char *token, const char *ts) {
                       return s_make_deletechildmodel_json_string(name, token, ts);
                     });
}

}  // extern "C"
