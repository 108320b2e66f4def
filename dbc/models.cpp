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
#include "dbc/json_fields.h"

namespace {

using namespace ttu::dbc;

constexpr int kIdSchema = 2;
constexpr int kIdDelModel = 3;
constexpr int kIdGetModel = 4;
constexpr int kIdSetModel = 5;
constexpr int kIdSetChild = 22;
constexpr int kIdDelChild = 24;

constexpr size_t kModelFileMax = 2 * 1024 * 1024;  // read buffer, one byte kept for the terminator

// Get and delete model: "body": [model name].
char *s_make_getmodel_json_string(const char *model, const char *token, const char *timestamp) {
  if (!model) return nullptr;
  cJSON *root = NewEnvelope(token, timestamp);
  if (!root) return nullptr;
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  cJSON_AddItemToArray(body, cJSON_CreateString(model));
  return PrintAndFree(root);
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
  cJSON *root = NewEnvelope(token, timestamp);
  if (!root) return nullptr;
  AddField(root, "model", m->szModel);
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  const int n = Clamp(m->nCount, DBC_MODEL_ITEMS_MAX);
  for (int i = 0; i < n; ++i) cJSON_AddItemToArray(body, ModelItemJson(m->items[i]));
  return PrintAndFree(root);
}

// Set child model: "modelname", then one selection object per item.
char *s_make_setchildmodel_json_string(const TDbcChildModel *m, const char *token,
                                       const char *timestamp) {
  if (!m) return nullptr;
  cJSON *root = NewEnvelope(token, timestamp);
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
  return PrintAndFree(root);
}

// Delete child model: "modelname" only.
char *s_make_deletechildmodel_json_string(const char *name, const char *token,
                                          const char *timestamp) {
  if (!name) return nullptr;
  cJSON *root = NewEnvelope(token, timestamp);
  if (!root) return nullptr;
  cJSON_AddStringToObject(root, "modelname", name);
  return PrintAndFree(root);
}

void FillModelItem(TDbcModelItem *it, const cJSON *o) {
  CopyMember(it->szName, o, "name", 32);
  CopyMember(it->szType, o, "type", 16);
  CopyMember(it->szUnit, o, "unit", 16);
  CopyMember(it->szDesc, o, "desc", 64);
  if (const char *s = Text(o, "deadzone")) it->fDeadzone = strtof(s, nullptr);
  if (const char *s = Text(o, "ratio")) it->fRatio = strtof(s, nullptr);
  if (const char *s = Text(o, "isReport")) it->bIsReport = static_cast<uint8_t>(strtol(s, nullptr, 10));
  CopyMember(it->szUserDefine, o, "userdefine", 64);
}

// Fixed record: the item objects in order, up to the record's capacity.
void FillModel(TDbcModel *m, const cJSON *model, const cJSON *items) {
  CopyMember(m->szModel, model, "model", 64);
  if (!items) return;
  int n = 0;
  for (const cJSON *e = items->child; e && n < DBC_MODEL_ITEMS_MAX; e = e->next)
    if (cJSON_IsObject(e)) FillModelItem(&m->items[n++], e);
  m->nCount = n;
}

// Allocated record: every item object. False when the array cannot be allocated.
bool FillModelV2(TDbcModelV2 *m, const cJSON *model, const cJSON *items) {
  CopyMember(m->szModel, model, "model", 64);
  if (!items) return true;
  const int n = CountObjects(items);
  TDbcModelItem *p = nullptr;
  if (n > 0) {
    p = static_cast<TDbcModelItem *>(calloc(static_cast<size_t>(n), sizeof *p));
    if (!p) return false;
  }
  int i = 0;
  for (const cJSON *e = items->child; e; e = e->next)
    if (cJSON_IsObject(e)) FillModelItem(&p[i++], e);
  m->nCount = n;
  m->pItems = p;
  return true;
}

int32_t AcceptStatus(cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot, int id) {
  if (Waiting(tag, slot, id) && check_database_respone_ok(root)) slot->nResult = 0;
  return 0;
}

}  // namespace

extern "C" {

int32_t s_database_getmodelschema_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                          TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdSchema)) return 0;
  const cJSON *body = ArrayMember(root, "body");
  if (!body) {
    puts("mqtt model schema json packet error");
    return 0;
  }
  auto *schema = static_cast<TDbcModelSchema *>(slot->pOut);
  if (!schema) return 0;
  int n = 0;
  for (const cJSON *e = body->child; e && n < DBC_MODEL_SCHEMA_MAX; e = e->next)
    if (cJSON_IsString(e)) ttu::CopyField(schema->szName[n++], e->valuestring, 32);
  schema->nCount = n;
  slot->nResult = 0;
  return 0;
}

int32_t s_database_getmodel_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                    TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdGetModel)) return 0;
  const cJSON *body = ArrayMember(root, "body");
  if (!body) {
    puts("mqtt model json packet error");
    return 0;
  }
  if (!slot->pOut) return 0;
  const cJSON *first = cJSON_GetArrayItem(body, 0);
  if (!cJSON_IsObject(first)) first = nullptr;
  const cJSON *items = first ? ArrayMember(first, "body") : nullptr;
  if (tag->nParam == 1) {
    if (!FillModelV2(static_cast<TDbcModelV2 *>(slot->pOut), first, items)) return 0;
  } else {
    FillModel(static_cast<TDbcModel *>(slot->pOut), first, items);
  }
  slot->nResult = 0;
  return 0;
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
    puts("s_database_setmodel_handler FAIL!!!");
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
  ExchangeCall call{kIdSchema, "DBC_get_modelschema"};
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

// The caller's text goes out unchanged, so the wait is for the token it carries.
TTU_API int DBC_set_model_bystring(const char *text, const char *token, int timeoutMs) {
  TDbcClient *client = &sDbcClient;
  if (ttu::dbc::RunState() == 0) return -1;
  char topic[256];
  int result = s_generate_publish_message_topic(client, kIdSetModel, topic, sizeof topic, nullptr);
  if (result != 0 || !text || text[0] == '\0') return result;

  TDbcReqTag tag;
  TDbcRespSlot slot;
  int code = -1;
  Osl_SemLock(client->hLock);
  Attach(kIdSetModel, &tag, &slot, 0, nullptr, token);
  const int sent = s_DBC_PublishMqttMsg(client, topic, 0, text, static_cast<int>(strlen(text)), 0);
  s_wait_callback_respone(kIdSetModel, &slot, token, sent == 0 ? timeoutMs : 0, &code);
  Osl_SemUnlock(client->hLock);
  if (sent != 0) {
    puts("s_wait_callback_respone FAIL!!!");
    return -1;
  }
  return timeoutMs > 0 ? code : 0;
}

TTU_API int DBC_setmodel_byfile(const char *path, int timeoutMs) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kModelFileMax]());
  if (!buffer) return -1;
  const int n = path ? LoadFromFile(path, buffer.get(), static_cast<int>(kModelFileMax - 1)) : 0;
  if (n <= 0) {
    printf("LoadFromFile %s FAIL !!! \n", path ? path : "(null)");
    return -1;
  }
  // A model file is one JSON object; anything else cannot carry the envelope.
  cJSON *root = cJSON_Parse(buffer.get());
  if (!cJSON_IsObject(root)) {
    cJSON_Delete(root);
    printf("DBC_setmodel_byfile parse %s FAIL !!! \n", path);
    return -1;
  }
  cJSON_DeleteItemFromObject(root, "version");
  char token[65];
  char timestamp[32];
  int result = s_generate_message_token(token, sizeof token);
  if (result == 0) result = s_generate_timestamp(timestamp, sizeof timestamp);
  if (result == 0) {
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
