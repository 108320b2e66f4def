// Parameter services of the data-center client: reading, writing and deleting
// device parameters, and the 698-style parameters. Request builders and
// answer handlers side by side.
#include <cstdio>
#include <string>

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
using ttu::wire::EachObject;
using ttu::wire::PrintAndRelease;

enum class ParamBody { Read, Delete, Write };

// One builder for the three forms: "body" holds one object per device
// ("dev", for reads "totalcall", then "body" with names or name/value objects).
char *s_make_param_json_string(const TDbcParam *p, ParamBody form, const char *token,
                               const char *timestamp) {
  if (!p) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON *devs = cJSON_AddArrayToObject(root, "body");
  const int nDevs = Clamp(p->nCount, DBC_PARAM_DEVS_MAX);
  for (int i = 0; i < nDevs; ++i) {
    const TDbcParamDev &d = p->devs[i];
    cJSON *o = cJSON_CreateObject();
    AddField(o, "dev", d.szDev);
    bool all = false;
    if (form == ParamBody::Read) {
      const std::string total = FieldText(d.szTotalCall);
      cJSON_AddStringToObject(o, "totalcall", total.c_str());
      all = total == "1";
    }
    cJSON *body = cJSON_AddArrayToObject(o, "body");
    const int n = all ? 0 : Clamp(d.nCount, DBC_PARAM_ITEMS_MAX);
    for (int j = 0; j < n; ++j) {
      const TDbcParamItem &it = d.params[j];
      if (form == ParamBody::Write) {
        cJSON *po = cJSON_CreateObject();
        AddField(po, "name", it.szName);
        AddField(po, "val", it.szVal);
        AddField(po, "datatype", it.szDataType);
        AddField(po, "unit", it.szUnit);
        cJSON_AddItemToArray(body, po);
      } else {
        cJSON_AddItemToArray(body, cJSON_CreateString(FieldText(it.szName).c_str()));
      }
    }
    cJSON_AddItemToArray(devs, o);
  }
  return PrintAndRelease(root);
}

char *s_make_set698param_json_string(const TDbc698Param *p, const char *token,
                                     const char *timestamp) {
  if (!p) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  AddField(root, "SourType", p->szSourType);
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  const int n = Clamp(p->nCount, DBC_698PARAM_ITEMS_MAX);
  for (int i = 0; i < n; ++i) {
    cJSON *o = cJSON_CreateObject();
    AddField(o, "ParaType", p->items[i].szParaType);
    AddField(o, "body", p->items[i].szBody);
    cJSON_AddItemToArray(body, o);
  }
  return PrintAndRelease(root);
}

char *s_make_get698param_json_string(const TDbc698Query *q, const char *token,
                                     const char *timestamp) {
  if (!q) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  AddField(root, "SourType", q->szSourType);
  AddField(root, "ParaType", q->szParaType);
  return PrintAndRelease(root);
}

// "dataType" is the data center's spelling; "datatype" is taken when it is absent.
const char *DataType(const cJSON *o) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(o, "dataType");
  if (!v) v = cJSON_GetObjectItemCaseSensitive(o, "datatype");
  return cJSON_IsString(v) ? v->valuestring : nullptr;
}

void FillParamDev(TDbcParamDev *d, const cJSON *o) {
  CopyMember(d->szDev, o, "dev", 64);
  const cJSON *items = ttu::wire::Array(o, "body");
  if (!items) return;
  d->nCount = EachObject(items, DBC_PARAM_ITEMS_MAX, [d](int i, const cJSON *e) {
    TDbcParamItem &it = d->params[i];
    CopyMember(it.szName, e, "name", 64);
    CopyMember(it.szVal, e, "val", 64);
    if (const char *t = DataType(e)) ttu::CopyField(it.szDataType, t, 16);
  });
}

}  // namespace

extern "C" {

int32_t s_database_getparameter_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                        TDbcRespSlot *slot) {
  return ArrayAnswer<TDbcParam>(root, tag, slot, kIdGetParam, "mqtt getparam json packet error",
                                [](const cJSON *devs, TDbcParam &out) {
                                  EachObject(devs, DBC_PARAM_DEVS_MAX,
                                             [&out](int i, const cJSON *e) {
                                               FillParamDev(&out.devs[i], e);
                                               out.nCount = i + 1;
                                             });
                                });
}

int32_t s_database_setparameter_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                        TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdSetParam);
}

int32_t s_database_delparameter_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                        TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdDelParam);
}

int32_t s_database_set698param_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                       TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdSet698);
}

int32_t s_database_get698param_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                       TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdGet698)) {
    ttu::ConsolePrintf("default s_get698param process ");
    return 0;
  }
  auto *v = static_cast<TDbc698Value *>(slot->pOut);
  if (!v) return 0;
  CopyMember(v->szSourType, root, "SourType", 64);
  CopyMember(v->szParaType, root, "ParaType", 64);
  CopyMember(v->szBody, root, "body", 64);
  slot->nResult = 0;
  return 0;
}

TTU_API int DBC_get_parameter(const TDbcParam *req, TDbcParam *out, int timeoutMs) {
  return RunExchange({kIdGetParam, "DBC_getparam", 0, out}, timeoutMs,
                     [req](const char *token, const char *ts) {
                       return s_make_param_json_string(req, ParamBody::Read, token, ts);
                     });
}

TTU_API int DBC_set_parameter(const TDbcParam *param, int timeoutMs) {
  return RunExchange({kIdSetParam, "DBC_setparam"}, timeoutMs,
                     [param](const char *token, const char *ts) {
                       return s_make_param_json_string(param, ParamBody::Write, token, ts);
                     });
}

TTU_API int DBC_delete_parameter(const TDbcParam *param, int timeoutMs) {
  return RunExchange({kIdDelParam, "DBC_deleteparam"}, timeoutMs,
                     [param](const char *token, const char *ts) {
                       return s_make_param_json_string(param, ParamBody::Delete, token, ts);
                     });
}

TTU_API int DBC_set_698Param(const TDbc698Param *param, int timeoutMs) {
  return RunExchange({kIdSet698, "DBC_set698param"}, timeoutMs,
                     [param](const char *token, const char *ts) {
                       return s_make_set698param_json_string(param, token, ts);
                     });
}

TTU_API int DBC_get_698Param(const TDbc698Query *query, TDbc698Value *out, int timeoutMs) {
  return RunExchange({kIdGet698, "DBC_set698param", 0, out}, timeoutMs,
                     [query](const char *token, const char *ts) {
                       return s_make_get698param_json_string(query, token, ts);
                     });
}

}  // extern "C"
