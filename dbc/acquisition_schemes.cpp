// Acquisition schemes of the data-center client: common, event and
// transparent schemes, each set, read by scheme-number range and deleted.
// Request builders and answer handlers side by side.
#include "dbc/acquisition.h"
#include "dbc/handlers.h"

namespace {

using namespace ttu::dbc;
using namespace ttu::dbc::acq;
using ttu::wire::AddField;
using ttu::wire::AddStrings;
using ttu::wire::Clamp;
using ttu::wire::CopyMember;
using ttu::wire::CopyStrings;
using ttu::wire::EachObject;

// ---- request builders ----

char *s_make_setComAcqSchs_json_string(const TDbcComAcqSchList *list, const char *token,
                                       const char *timestamp) {
  if (!list) return nullptr;
  return ListBody(token, timestamp, list->nCount, list->schemes, DBC_COM_SCHS_MAX,
                  [](cJSON *o, const TDbcComAcqSch &s) {
                    AddField(o, "SchNo", s.szSchNo);
                    AddField(o, "StoreDepth", s.szStoreDepth);
                    AddField(o, "AcqMode", s.szAcqMode);
                    AddField(o, "AcqContent", s.szAcqContent);
                    AddField(o, "AcqIDType", s.szAcqIDType);
                    AddField(o, "StoreTimeFlag", s.szStoreTimeFlag);
                    AddStrings(o, "DevType", s.szDevType, s.nDevTypeCount, DBC_SCH_ITEMS_MAX);
                    AddStrings(o, "AcqID", s.szAcqID, s.nAcqIDCount, DBC_SCH_ITEMS_MAX);
                  });
}

char *s_make_setEvtAcqSchs_json_string(const TDbcEvtAcqSchList *list, const char *token,
                                       const char *timestamp) {
  if (!list) return nullptr;
  return ListBody(token, timestamp, list->nCount, list->schemes, DBC_EVT_SCHS_MAX,
                  [](cJSON *o, const TDbcEvtAcqSch &s) {
                    AddField(o, "SchNo", s.szSchNo);
                    AddField(o, "AcqMode", s.szAcqMode);
                    AddField(o, "IsNeedRpt", s.szIsNeedRpt);
                    AddField(o, "StoreDepth", s.szStoreDepth);
                    AddStrings(o, "DevType", s.szDevType, s.nDevTypeCount, DBC_SCH_ITEMS_MAX);
                    AddStrings(o, "AcqContent", s.szAcqContent, s.nContentCount, DBC_SCH_ITEMS_MAX);
                  });
}

char *s_make_setTransAcqSchs_json_string(const TDbcTransAcqSchList *list, const char *token,
                                         const char *timestamp) {
  if (!list) return nullptr;
  return ListBody(token, timestamp, list->nCount, list->schemes, DBC_TRANS_SCHS_MAX,
                  [](cJSON *o, const TDbcTransAcqSch &s) {
                    AddField(o, "SchNo", s.szSchNo);
                    AddField(o, "StoreDepth", s.szStoreDepth);
                    cJSON *contents = cJSON_AddArrayToObject(o, "AcqContent");
                    const int nc = Clamp(s.nContentCount, DBC_TRANS_CONTENTS_MAX);
                    for (int i = 0; i < nc; ++i) {
                      const TDbcTransContent &c = s.contents[i];
                      cJSON *co = cJSON_CreateObject();
                      AddField(co, "SN", c.szSN);
                      AddField(co, "ComAddr", c.szComAddr);
                      cJSON *packets = cJSON_AddArrayToObject(co, "PacketData");
                      const int np = Clamp(c.nPacketCount, DBC_TRANS_PACKETS_MAX);
                      for (int j = 0; j < np; ++j) {
                        cJSON *po = cJSON_CreateObject();
                        AddField(po, "PacketSN", c.packets[j].szPacketSN);
                        AddField(po, "Content", c.packets[j].szContent);
                        cJSON_AddItemToArray(packets, po);
                      }
                      cJSON_AddItemToArray(contents, co);
                    }
                  });
}

// ---- answers ----

void FillCom(TDbcComAcqSch &s, const cJSON *o) {
  CopyMember(s.szSchNo, o, "SchNo", 16);
  CopyMember(s.szStoreDepth, o, "StoreDepth", 16);
  CopyMember(s.szAcqMode, o, "AcqMode", 16);
  CopyMember(s.szAcqContent, o, "AcqContent", 64);
  CopyMember(s.szAcqIDType, o, "AcqIDType", 16);
  CopyMember(s.szStoreTimeFlag, o, "StoreTimeFlag", 16);
  if (const int n = CopyStrings(s.szDevType, DBC_SCH_ITEMS_MAX, o, "DevType"); n >= 0)
    s.nDevTypeCount = n;
  if (const int n = CopyStrings(s.szAcqID, DBC_SCH_ITEMS_MAX, o, "AcqID"); n >= 0)
    s.nAcqIDCount = n;
}

void FillEvt(TDbcEvtAcqSch &s, const cJSON *o) {
  CopyMember(s.szSchNo, o, "SchNo", 16);
  CopyMember(s.szAcqMode, o, "AcqMode", 16);
  CopyMember(s.szIsNeedRpt, o, "IsNeedRpt", 16);
  CopyMember(s.szStoreDepth, o, "StoreDepth", 64);
  if (const int n = CopyStrings(s.szDevType, DBC_SCH_ITEMS_MAX, o, "DevType"); n >= 0)
    s.nDevTypeCount = n;
  if (const int n = CopyStrings(s.szAcqContent, DBC_SCH_ITEMS_MAX, o, "AcqContent"); n >= 0)
    s.nContentCount = n;
}

// Each content's packets start at that content's first packet slot.
void FillTrans(TDbcTransAcqSch &s, const cJSON *o) {
  CopyMember(s.szSchNo, o, "SchNo", 16);
  CopyMember(s.szStoreDepth, o, "StoreDepth", 64);
  const cJSON *contents = ttu::wire::Array(o, "AcqContent");
  if (!contents) return;
  s.nContentCount = EachObject(contents, DBC_TRANS_CONTENTS_MAX, [&](int i, const cJSON *co) {
    TDbcTransContent &c = s.contents[i];
    CopyMember(c.szSN, co, "SN", 16);
    CopyMember(c.szComAddr, co, "ComAddr", 64);
    if (const cJSON *packets = ttu::wire::Array(co, "PacketData")) {
      c.nPacketCount = EachObject(packets, DBC_TRANS_PACKETS_MAX, [&](int j, const cJSON *po) {
        CopyMember(c.packets[j].szPacketSN, po, "PacketSN", 16);
        CopyMember(c.packets[j].szContent, po, "Content", 64);
      });
    }
  });
}

// Fills the list's schemes in answer order, nCount following each one.
template <class List, class Fill>
void FillSchemes(const cJSON *body, List &out, int cap, Fill fill) {
  EachObject(body, cap, [&](int i, const cJSON *o) {
    fill(out.schemes[i], o);
    out.nCount = i + 1;
  });
}

BodyBuilder Ranges(const TDbcRangeList *ranges, const char *start, const char *end) {
  return [=](const char *t, const char *ts) { return RangeBody(ranges, start, end, t, ts); };
}

}  // namespace

extern "C" {

int32_t s_database_getComAcqSchs_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                         TDbcRespSlot *slot) {
  return ArrayAnswer<TDbcComAcqSchList>(root, tag, slot, kIdGetCom,
                                        "mqtt getComAcqSchs json packet error",
                                        [](const cJSON *body, TDbcComAcqSchList &out) {
                                          FillSchemes(body, out, DBC_COM_SCHS_MAX, FillCom);
                                        });
}

int32_t s_database_getEvtAcqSchs_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                         TDbcRespSlot *slot) {
  return ArrayAnswer<TDbcEvtAcqSchList>(root, tag, slot, kIdGetEvt,
                                        "mqtt getEvtAcqSchs json packet error",
                                        [](const cJSON *body, TDbcEvtAcqSchList &out) {
                                          FillSchemes(body, out, DBC_EVT_SCHS_MAX, FillEvt);
                                        });
}

int32_t s_database_getTransAcqSchs_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                           TDbcRespSlot *slot) {
  return ArrayAnswer<TDbcTransAcqSchList>(root, tag, slot, kIdGetTrans,
                                          "mqtt getTransAcqSchs json packet error",
                                          [](const cJSON *body, TDbcTransAcqSchList &out) {
                                            FillSchemes(body, out, DBC_TRANS_SCHS_MAX, FillTrans);
                                          });
}

int32_t s_database_setComAcqSchs_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                         TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdSetCom);
}
int32_t s_database_delComAcqSchs_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                         TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdDelCom);
}
int32_t s_database_setEvtAcqSchs_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                         TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdSetEvt);
}
int32_t s_database_delEvtAcqSchs_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                         TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdDelEvt);
}
int32_t s_database_setTransAcqSchs_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                           TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdSetTrans);
}
int32_t s_database_delTransAcqSchs_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                           TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdDelTrans);
}

TTU_API int DBC_set_ComAcqSchs(const TDbcComAcqSchList *schemes, int timeoutMs) {
  return RunExchange({kIdSetCom, "DBC_set_ComAcqSchs", 0, nullptr}, timeoutMs,
                     [=](const char *t, const char *ts) {
                       return s_make_setComAcqSchs_json_string(schemes, t, ts);
                     });
}

TTU_API int DBC_get_ComAcqSchs(const TDbcRangeList *ranges, TDbcComAcqSchList *out, int timeoutMs) {
  return RunExchange({kIdGetCom, "DBC_get_ComAcqSchs", 0, out}, timeoutMs,
                     Ranges(ranges, "StartSchNo", "EndSchNo"));
}

TTU_API int DBC_del_ComAcqSchs(const TDbcRangeList *ranges, int timeoutMs) {
  return RunExchange({kIdDelCom, "DBC_del_ComAcqSchs", 0, nullptr}, timeoutMs,
                     Ranges(ranges, "StartSchNo", "EndSchNo"));
}

TTU_API int DBC_set_EvtAcqSchs(const TDbcEvtAcqSchList *schemes, int timeoutMs) {
  return RunExchange({kIdSetEvt, "DBC_set_EvtAcqSchs", 0, nullptr}, timeoutMs,
                     [=](const char *t, const char *ts) {
                       return s_make_setEvtAcqSchs_json_string(schemes, t, ts);
                     });
}

TTU_API int DBC_get_EvtAcqSchs(const TDbcRangeList *ranges, TDbcEvtAcqSchList *out, int timeoutMs) {
  return RunExchange({kIdGetEvt, "DBC_get_EvtAcqSchs", 0, out}, timeoutMs,
                     Ranges(ranges, "StartAcqSchNo", "EndAcqSchNo"));
}

TTU_API int DBC_del_EvtAcqSchs(const TDbcRangeList *ranges, int timeoutMs) {
  return RunExchange({kIdDelEvt, "DBC_del_EvtAcqSchs", 0, nullptr}, timeoutMs,
                     Ranges(ranges, "StartAcqSchNo", "EndAcqSchNo"));
}

TTU_API int DBC_set_TransAcqSchs(const TDbcTransAcqSchList *schemes, int timeoutMs) {
  return RunExchange({kIdSetTrans, "DBC_set_TransAcqSchs", 0, nullptr}, timeoutMs,
                     [=](const char *t, const char *ts) {
                       return s_make_setTransAcqSchs_json_string(schemes, t, ts);
                     });
}

TTU_API int DBC_get_TransAcqSchs(const TDbcRangeList *ranges, TDbcTransAcqSchList *out,
                                 int timeoutMs) {
  return RunExchange({kIdGetTrans, "DBC_get_TransAcqSchs", 0, out}, timeoutMs,
                     Ranges(ranges, "StartAcqSchNo", "EndAcqSchNo"));
}

TTU_API int DBC_del_TransAcqSchs(const TDbcRangeList *ranges, int timeoutMs) {
  return RunExchange({kIdDelTrans, "DBC_del_TransAcqSchs", 0, nullptr}, timeoutMs,
                     Ranges(ranges, "StartAcqSchNo", "EndAcqSchNo"));
}

}  // extern "C"
