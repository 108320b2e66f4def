// Device registration services of the data-center client: register and
// unregister a device, GUID lookup, the register listing, the devices attached
// to each app, and 104 device lists. Request builders and answer handlers.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbc/exchange.h"
#include "dbc/handlers.h"
#include "wire/json.h"
#include "wire/lists.h"
#include "wire/text.h"
#include "osl/console.h"

namespace {

using namespace ttu::dbc;
using ttu::wire::AddField;
using ttu::wire::Clamp;
using ttu::wire::CopyMember;
using ttu::wire::EachObject;
using ttu::wire::FillAllocated;
using ttu::wire::FillFixed;
using ttu::wire::PrintAndRelease;

// Register and unregister: one device object; "isreport" is sent last.
char *s_make_setregister_json_string(const TDbcDevInfo *d, const char *token,
                                     const char *timestamp) {
  if (!d) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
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
  return PrintAndRelease(root);
}

char *s_make_getguid_json_string(const TDbcDevInfo *d, const char *token, const char *timestamp) {
  if (!d) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON *o = cJSON_CreateObject();
  AddField(o, "model", d->szModel);
  AddField(o, "port", d->szPort);
  AddField(o, "addr", d->szAddr);
  AddField(o, "desc", d->szDesc);
  cJSON_AddItemToArray(cJSON_AddArrayToObject(root, "body"), o);
  return PrintAndRelease(root);
}

char *s_make_attachdevice_json_string(const char *token, const char *timestamp) {
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON_AddStringToObject(root, "body", "");
  return PrintAndRelease(root);
}

char *s_make_set104register_json_string(const TDbcDevList104Req *req, const char *token,
                                        const char *timestamp) {
  if (!req) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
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
  return PrintAndRelease(root);
}

char *s_make_del104register_json_string(const char *name, const char *token,
                                        const char *timestamp) {
  if (!name) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON_AddItemToArray(cJSON_AddArrayToObject(root, "body"), cJSON_CreateString(name));
  return PrintAndRelease(root);
}

void FillRegDev(TDbcRegDev *d, const cJSON *o) {
  CopyMember(d->szDev, o, "dev", 64);
  CopyMember(d->szGuid, o, "guid", 64);
  CopyMember(d->szAddr, o, "addr", 64);
  CopyMember(d->szAppName, o, "appname", 64);
  CopyMember(d->szDesc, o, "desc", 64);
  CopyMember(d->szManuID, o, "manuID", 32);
  const char *report = ttu::wire::Text(o, "isreport");
  d->nIsReport = report ? static_cast<int32_t>(strtol(report, nullptr, 10)) : 0;
}

void FillAttachDev(TDbcAttachDev *d, const cJSON *o) {
  CopyMember(d->szModel, o, "model", 64);
  CopyMember(d->szDev, o, "dev", 64);
  CopyMember(d->szPort, o, "port", 32);
  CopyMember(d->szAddr, o, "addr", 64);
  CopyMember(d->szDesc, o, "desc", 64);
}

// Both answers list groups (model and port, or app), each with its devices
// in "body". The fixed forms stop at their capacities and count the groups
// as they are filled (an answer without any leaves the caller's count as it
// was); the allocated forms take every group and device.
template <class Group, class Head, class FillDev>
int FillGroups(Group *groups, int cap, int devCap, const cJSON *list, Head head, FillDev fillDev,
               int32_t count) {
  EachObject(list, cap, [&](int i, const cJSON *g) {
    Group &e = groups[i];
    head(e, g);
    if (const cJSON *devs = ttu::wire::Array(g, "body"))
      e.nCount = FillFixed(e.devs, devCap, devs, fillDev);
    count = i + 1;
  });
  return count;
}

template <class Group, class Dev, class Head, class FillDev>
ttu::wire::Allocated<Group> FillGroupsV2(const cJSON *list, Head head, FillDev fillDev) {
  bool ok = true;
  auto groups = FillAllocated<Group>(list, [&](Group *e, const cJSON *g) {
    head(*e, g);
    if (const cJSON *devs = ttu::wire::Array(g, "body")) {
      auto d = FillAllocated<Dev>(devs, fillDev);
      e->pDevs = d.items;
      e->nCount = d.count;
      ok = ok && d.ok;
    }
  });
  groups.ok = groups.ok && ok;
  return groups;
}

// Frees the devices of every group and the groups (the caller then clears
// its pointer and count).
template <class Group>
void FreeGroups(Group *groups, int count) {
  if (!groups) return;
  for (int i = 0; i < count; ++i) {
    free(groups[i].pDevs);
    groups[i].pDevs = nullptr;
    groups[i].nCount = 0;
  }
  free(groups);
}

template <class Entry>
void RegisterHead(Entry &e, const cJSON *g) {
  CopyMember(e.szModel, g, "model", 64);
  CopyMember(e.szPort, g, "port", 32);
}

template <class App>
void AttachHead(App &app, const cJSON *g) {
  CopyMember(app.szAppName, g, "appname", 64);
}

void FillRegister(TDbcRegister *r, const cJSON *groups) {
  r->nCount = FillGroups(r->entries, DBC_REG_GROUPS_MAX, DBC_REG_DEVS_MAX, groups,
                         RegisterHead<TDbcRegEntry>, FillRegDev, r->nCount);
}

bool FillRegisterV2(TDbcRegisterV2 *r, const cJSON *groups) {
  auto entries =
      FillGroupsV2<TDbcRegEntryV2, TDbcRegDev>(groups, RegisterHead<TDbcRegEntryV2>, FillRegDev);
  r->pEntries = entries.items;
  r->nCount = entries.count;
  if (!entries.ok) DBC_free_register_v2(r);
  return entries.ok;
}

void FillAttach(TDbcAttach *a, const cJSON *apps) {
  a->nCount = FillGroups(a->apps, DBC_ATTACH_APPS_MAX, DBC_ATTACH_DEVS_MAX, apps,
                         AttachHead<TDbcAttachApp>, FillAttachDev, a->nCount);
}

bool FillAttachV2(TDbcAttachV2 *a, const cJSON *apps) {
  auto list =
      FillGroupsV2<TDbcAttachAppV2, TDbcAttachDev>(apps, AttachHead<TDbcAttachAppV2>, FillAttachDev);
  a->pApps = list.items;
  a->nCount = list.count;
  if (!list.ok) DBC_free_attachdevice_v2(a);
  return list.ok;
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
  return ArrayAnswer<TDbcGuid>(root, tag, slot, kIdGuid, "mqtt model schema json packet error",
                               [](const cJSON *body, TDbcGuid &guid) {
                                 const cJSON *first = cJSON_GetArrayItem(body, 0);
                                 if (!cJSON_IsObject(first)) return;
                                 CopyMember(guid.szDev, first, "dev", 64);
                                 CopyMember(guid.szGuid, first, "guid", 64);
                               });
}

int32_t s_database_getregister_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                       TDbcRespSlot *slot) {
  const int32_t param = tag ? tag->nParam : 0;
  return ArrayAnswer<void>(root, tag, slot, kIdGetRegister, "mqtt register json packet error",
                           [param](const cJSON *groups, void *out) {
                             if (param == 1)
                               return FillRegisterV2(static_cast<TDbcRegisterV2 *>(out), groups);
                             FillRegister(static_cast<TDbcRegister *>(out), groups);
                             return true;
                           });
}

int32_t s_database_getvT_handler(const char *, cJSON *root, TDbcReqTag *tag, TDbcRespSlot *slot) {
  if (!Waiting(tag, slot, kIdAttach)) return 0;
  const cJSON *apps = ttu::wire::Array(root, "body");
  if (tag->nParam == 1) {
    if (!apps || !slot->pOut) return 0;
    if (!FillAttachV2(static_cast<TDbcAttachV2 *>(slot->pOut), apps)) return 0;
  } else {
    if (!apps) {
      ttu::ConsolePuts("mqtt gethookup json packet error");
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
  return ArrayAnswer<TDbcDevList104Result>(
      root, tag, slot, kIdSet104, "mqtt model schema json packet error",
      [](const cJSON *body, TDbcDevList104Result &res) {
        res.nCount = FillFixed(res.entries, DBC_DEVLIST104_DEVS_MAX, body,
                               [](TDbcDevList104Ack *a, const cJSON *o) {
                                 CopyMember(a->szDevList, o, "devList", 64);
                                 CopyMember(a->szDevNo, o, "devNo", 8);
                                 CopyMember(a->szDev, o, "dev", 64);
                               });
      });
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
  FreeGroups(reg->pEntries, reg->nCount);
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
  FreeGroups(attach->pApps, attach->nCount);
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
