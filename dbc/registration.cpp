// Device registration services of the data-center client: register and
// unregister a device, GUID lookup, the register listing, the devices attached
// to each app, and 104 device lists. Request builders and answer handlers.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbc/exchange.h"
#include "dbc/handlers.h"
#include "dbc/json_fields.h"

namespace {

using namespace ttu::dbc;

constexpr int kIdGuid = 6;
constexpr int kIdGetRegister = 7;
constexpr int kIdSetRegister = 8;
constexpr int kIdUnregister = 9;
constexpr int kIdAttach = 20;
constexpr int kIdSet104 = 25;
constexpr int kIdDel104 = 26;

// Register and unregister: one device object; "isreport" is sent last.
char *s_make_setregister_json_string(const TDbcDevInfo *d, const char *token,
                                     const char *timestamp) {
  if (!d) return nullptr;
  cJSON *root = NewEnvelope(token, timestamp);
  if (!root) return nullptr;
  cJSON *o = cJSON_CreateObject();
  AddField(o, "model", d->szModel);
  AddField(o, "port", d->szPort);
  AddField(o, "addr", d->szAddr);
  AddField(o, "desc", d->szDesc);
  AddField(o, "manuID", d->szManuID);
  AddField(o, "manuName", d->szManuName);
  AddField(o, "ProType", d->szProType);
  AddField(o, "deviceType", d->szDeviceType);
  AddField(o, "nodeID", d->szNodeID);
  AddField(o, "productID", d->szProductID);
  cJSON_AddStringToObject(o, "isreport", d->nIsReport != 0 ? "1" : "0");
  cJSON_AddItemToArray(cJSON_AddArrayToObject(root, "body"), o);
  return PrintAndFree(root);
}

char *s_make_getguid_json_string(const TDbcDevInfo *d, const char *token, const char *timestamp) {
  if (!d) return nullptr;
  cJSON *root = NewEnvelope(token, timestamp);
  if (!root) return nullptr;
  cJSON *o = cJSON_CreateObject();
  AddField(o, "model", d->szModel);
  AddField(o, "port", d->szPort);
  AddField(o, "addr", d->szAddr);
  AddField(o, "desc", d->szDesc);
  cJSON_AddItemToArray(cJSON_AddArrayToObject(root, "body"), o);
  return PrintAndFree(root);
}

char *s_make_attachdevice_json_string(const char *token, const char *timestamp) {
  cJSON *root = NewEnvelope(token, timestamp);
  if (!root) return nullptr;
  cJSON_AddStringToObject(root, "body", "");
  return PrintAndFree(root);
}

char *s_make_set104register_json_string(const TDbcDevList104Req *req, const char *token,
                                        const char *timestamp) {
  if (!req) return nullptr;
  cJSON *root = NewEnvelope(token, timestamp);
  if (!root) return nullptr;
  cJSON *lists = cJSON_AddArrayToObject(root, "body");
  const int nLists = Clamp(req->nCount, DBC_DEVLIST104_LISTS_MAX);
  for (int i = 0; i < nLists; ++i) {
    const TDbcDevList104 &l = req->lists[i];
    cJSON *lo = cJSON_CreateObject();
    AddField(lo, "devList", l.szDevList);
    cJSON *devs = cJSON_AddArrayToObject(lo, "body");
    const int nDevs = Clamp(l.nCount, DBC_DEVLIST104_DEVS_MAX);
    for (int j = 0; j < nDevs; ++j) {
      const TDbcDevList104Dev &d = l.devs[j];
      cJSON *o = cJSON_CreateObject();
      AddField(o, "devNo", d.szDevNo);
      AddField(o, "port", d.szPort);
      AddField(o, "addr", d.szAddr);
      AddField(o, "model", d.szModel);
      AddField(o, "desc", d.szDesc);
      AddField(o, "protocol", d.szProtocol);
      cJSON_AddItemToArray(devs, o);
    }
    cJSON_AddItemToArray(lists, lo);
  }
  return PrintAndFree(root);
}

char *s_make_del104register_json_string(const char *name, const char *token,
                                        const char *timestamp) {
  if (!name) return nullptr;
  cJSON *root = NewEnvelope(token, timestamp);
  if (!root) return nullptr;
  cJSON_AddItemToArray(cJSON_AddArrayToObject(root, "body"), cJSON_CreateString(name));
  return PrintAndFree(root);
}

void FillRegDev(TDbcRegDev *d, const cJSON *o) {
  CopyMember(d->szDev, o, "dev", 64);
  CopyMember(d->szGuid, o, "guid", 64);
  CopyMember(d->szAddr, o, "addr", 64);
  CopyMember(d->szAppName, o, "appname", 64);
  CopyMember(d->szDesc, o, "desc", 64);
  CopyMember(d->szManuID, o, "manuID", 32);
  const char *report = Text(o, "isreport");
  d->nIsReport = report ? static_cast<int32_t>(strtol(report, nullptr, 10)) : 0;
}

void FillAttachDev(TDbcAttachDev *d, const cJSON *o) {
  CopyMember(d->szModel, o, "model", 64);
  CopyMember(d->szDev, o, "dev", 64);
  CopyMember(d->szPort, o, "port", 32);
  CopyMember(d->szAddr, o, "addr", 64);
  CopyMember(d->szDesc, o, "desc", 64);
}

// Fills a fixed array with the object elements of list, at most cap of them;
// returns the number filled.
template <typename T, typename Fill>
int FillFixed(T *out, int cap, const cJSON *list, Fill fill) {
  int n = 0;
  for (const cJSON *e = list->child; e && n < cap; e = e->next)
    if (cJSON_IsObject(e)) fill(&out[n++], e);
  return n;
}

// A zero-filled array for every object element of a list, filled in order.
template <typename T>
struct Allocated {
  T *items = nullptr;
  int32_t count = 0;
  bool ok = true;  // false when the allocation failed
};

template <typename T, typename Fill>
Allocated<T> FillAllocated(const cJSON *list, Fill fill) {
  Allocated<T> r;
  const int n = CountObjects(list);
  if (n > 0) {
    r.items = static_cast<T *>(calloc(static_cast<size_t>(n), sizeof(T)));
    if (!r.items) {
      r.ok = false;
      return r;
    }
  }
  int i = 0;
  for (const cJSON *e = list->child; e; e = e->next)
    if (cJSON_IsObject(e)) fill(&r.items[i++], e);
  r.count = n;
  return r;
}

void FillRegister(TDbcRegister *r, const cJSON *groups) {
  int n = 0;
  for (const cJSON *g = groups->child; g && n < DBC_REG_GROUPS_MAX; g = g->next) {
    if (!cJSON_IsObject(g)) continue;
    TDbcRegEntry &e = r->entries[n++];
    CopyMember(e.szModel, g, "model", 64);
    CopyMember(e.szPort, g, "port", 32);
    if (const cJSON *devs = ArrayMember(g, "body"))
      e.nCount = FillFixed(e.devs, DBC_REG_DEVS_MAX, devs, FillRegDev);
    r->nCount = n;
  }
}

bool FillRegisterV2(TDbcRegisterV2 *r, const cJSON *groups) {
  bool ok = true;
  auto entries = FillAllocated<TDbcRegEntryV2>(groups, [&ok](TDbcRegEntryV2 *e, const cJSON *g) {
    CopyMember(e->szModel, g, "model", 64);
    CopyMember(e->szPort, g, "port", 32);
    if (const cJSON *devs = ArrayMember(g, "body")) {
      auto d = FillAllocated<TDbcRegDev>(devs, FillRegDev);
      e->pDevs = d.items;
      e->nCount = d.count;
      ok = ok && d.ok;
    }
  });
  r->pEntries = entries.items;
  r->nCount = entries.count;
  if (!ok || !entries.ok) DBC_free_register_v2(r);
  return ok && entries.ok;
}

void FillAttach(TDbcAttach *a, const cJSON *apps) {
  int n = 0;
  for (const cJSON *g = apps->child; g && n < DBC_ATTACH_APPS_MAX; g = g->next) {
    if (!cJSON_IsObject(g)) continue;
    TDbcAttachApp &app = a->apps[n++];
    CopyMember(app.szAppName, g, "appname", 64);
    if (const cJSON *devs = ArrayMember(g, "body"))
      app.nCount = FillFixed(app.devs, DBC_ATTACH_DEVS_MAX, devs, FillAttachDev);
    a->nCount = n;
  }
}

bool FillAttachV2(TDbcAttachV2 *a, const cJSON *apps) {
  bool ok = true;
  auto list = FillAllocated<TDbcAttachAppV2>(apps, [&ok](TDbcAttachAppV2 *app, const cJSON *g) {
    CopyMember(app->szAppName, g, "appname", 64);
    if (const cJSON *devs = ArrayMember(g, "body")) {
      auto d = FillAllocated<TDbcAttachDev>(devs, FillAttachDev);
      app->pDevs = d.items;
      app->nCount = d.count;
      ok = ok && d.ok;
    }
  });
  a->pApps = list.items;
  a->nCount = list.count;
  if (!ok || !list.ok) DBC_free_attachdevice_v2(a);
  return ok && list.ok;
}

int32_t AcceptStatus(cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot, int id) {
  if (Waiting(tag, slot, id) && check_database_respone_ok(root)) slot->nResult = 0;
  return 0;
}

}  // namespace

extern "C" {

int32_t s_database_setregister_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                       TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdSetRegister);
}

int32_t s_database_setunregister_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                         TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdUnregister);
}

int32_t s_database_delete104register_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                             TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdDel104);
}

int32_t s_database_getguid_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                   TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdGuid)) return 0;
  const cJSON *body = ArrayMember(root, "body");
  if (!body) {
    puts("mqtt model schema json packet error");
    return 0;
  }
  auto *guid = static_cast<TDbcGuid *>(slot->pOut);
  if (!guid) return 0;
  const cJSON *first = cJSON_GetArrayItem(body, 0);
  if (cJSON_IsObject(first)) {
    CopyMember(guid->szDev, first, "dev", 64);
    CopyMember(guid->szGuid, first, "guid", 64);
  }
  slot->nResult = 0;
  return 0;
}

int32_t s_database_getregister_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                       TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdGetRegister)) return 0;
  const cJSON *groups = ArrayMember(root, "body");
  if (!groups) {
    puts("mqtt register json packet error");
    return 0;
  }
  if (!slot->pOut) return 0;
  if (tag->nParam == 1) {
    if (!FillRegisterV2(static_cast<TDbcRegisterV2 *>(slot->pOut), groups)) return 0;
  } else {
    FillRegister(static_cast<TDbcRegister *>(slot->pOut), groups);
  }
  slot->nResult = 0;
  return 0;
}

int32_t s_database_getvT_handler(const char *, cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdAttach)) return 0;
  const cJSON *apps = ArrayMember(root, "body");
  if (tag->nParam == 1) {
    if (!apps || !slot->pOut) return 0;
    if (!FillAttachV2(static_cast<TDbcAttachV2 *>(slot->pOut), apps)) return 0;
  } else {
    if (!apps) {
      puts("mqtt gethookup json packet error");
      return 0;
    }
    if (!slot->pOut) return 0;
    FillAttach(static_cast<TDbcAttach *>(slot->pOut), apps);
  }
  slot->nResult = 0;
  return 0;
}

int32_t s_database_set104register_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                          TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdSet104)) return 0;
  const cJSON *body = ArrayMember(root, "body");
  if (!body) {
    puts("mqtt model schema json packet error");
    return 0;
  }
  auto *res = static_cast<TDbcDevList104Result *>(slot->pOut);
  if (!res) return 0;
  res->nCount = FillFixed(res->entries, DBC_DEVLIST104_DEVS_MAX, body,
                          [](TDbcDevList104Ack *a, const cJSON *o) {
                            CopyMember(a->szDevList, o, "devList", 64);
                            CopyMember(a->szDevNo, o, "devNo", 8);
                            CopyMember(a->szDev, o, "dev", 64);
                          });
  slot->nResult = 0;
  return 0;
}

TTU_API int DBC_get_register(TDbcRegister *out, int timeoutMs) {
  ExchangeCall call{kIdGetRegister, "DBC_get_register"};
  call.out = out;
  return RunExchange(call, timeoutMs, s_make_request_body_null_json_string);
}

TTU_API int DBC_get_register_v2(TDbcRegisterV2 *out, int timeoutMs) {
  return RunExchange({kIdGetRegister, "DBC_get_register", 1, out}, timeoutMs,
                     s_make_request_body_null_json_string);
}

TTU_API int DBC_free_register_v2(TDbcRegisterV2 *reg) {
  if (!reg) return 0;
  if (reg->pEntries) {
    for (int i = 0; i < reg->nCount; ++i) {
      free(reg->pEntries[i].pDevs);
      reg->pEntries[i].pDevs = nullptr;
      reg->pEntries[i].nCount = 0;
    }
    free(reg->pEntries);
  }
  reg->pEntries = nullptr;
  reg->nCount = 0;
  return 0;
}

TTU_API int DBC_set_register(const TDbcDevInfo *dev, int timeoutMs) {
  return RunExchange({kIdSetRegister, "DBC_set_register"}, timeoutMs,
                     [dev](const char *token, const char *ts) {
                       return s_make_setregister_json_string(dev, token, ts);
                     });
}

TTU_API int DBC_set_unregister(const TDbcDevInfo *dev, int timeoutMs) {
  return RunExchange({kIdUnregister, "DBC_set_unregister"}, timeoutMs,
                     [dev](const char *token, const char *ts) {
                       return s_make_setregister_json_string(dev, token, ts);
                     });
}

TTU_API int DBC_get_guid(const TDbcDevInfo *dev, TDbcGuid *out, int timeoutMs) {
  return RunExchange({kIdGuid, "DBC_getguid", 0, out}, timeoutMs,
                     [dev](const char *token, const char *ts) {
                       return s_make_getguid_json_string(dev, token, ts);
                     });
}

TTU_API int DBC_get_attachdevice(TDbcAttach *out, int timeoutMs) {
  return RunExchange({kIdAttach, "DBC_getattachdevice", 0, out}, timeoutMs,
                     s_make_attachdevice_json_string);
}

TTU_API int DBC_get_attachdevice_v2(TDbcAttachV2 *out, int timeoutMs) {
  return RunExchange({kIdAttach, "DBC_getattachdevice", 1, out}, timeoutMs,
                     s_make_attachdevice_json_string);
}

TTU_API int DBC_free_attachdevice_v2(TDbcAttachV2 *attach) {
  if (!attach) return 1;
  if (attach->pApps) {
    for (int i = 0; i < attach->nCount; ++i) {
      free(attach->pApps[i].pDevs);
      attach->pApps[i].pDevs = nullptr;
      attach->pApps[i].nCount = 0;
    }
    free(attach->pApps);
  }
  attach->pApps = nullptr;
  attach->nCount = 0;
  return 1;
}

TTU_API int DBC_set_104Register(const TDbcDevList104Req *req, TDbcDevList104Result *out,
                                int timeoutMs) {
  return RunExchange({kIdSet104, "DBC_104register", 0, out}, timeoutMs,
                     [req](const char *token, const char *ts) {
                       return s_make_set104register_json_string(req, token, ts);
                     });
}

TTU_API int DBC_del_104Register(const char *devList, int timeoutMs) {
  return RunExchange({kIdDel104, "DBC_del_104Register"}, timeoutMs,
                     [devList](const char *token, const char *ts) {
                       return s_make_del104register_json_string(devList, token, ts);
                     });
}

}  // extern "C"
