// Acquisition configuration of the data-center client: transparent frame
// transfer, acquisition files and tasks, status arrays and the event-report
// subscription. Request builders and answer handlers side by side; the
// acquisition schemes are in acquisition_schemes.cpp.
#include "dbc/acquisition.h"

#include <cstring>

#include "dbc/handlers.h"

namespace {

using namespace ttu::dbc;
using namespace ttu::dbc::acq;
using ttu::FieldText;
using ttu::wire::AddField;
using ttu::wire::Clamp;
using ttu::wire::CopyMember;
using ttu::wire::EachObject;

constexpr TextMember<TDbcTransTx, 32> kTransTxMembers[] = {
    {"DestAddr", &TDbcTransTx::szDestAddr},
    {"TimeOut", &TDbcTransTx::szTimeOut},
    {"RecvTimeOut", &TDbcTransTx::szRecvTimeOut},
    {"ByteTimeOut", &TDbcTransTx::szByteTimeOut},
    {"PortNo", &TDbcTransTx::szPortNo},
    {"ProtoType", &TDbcTransTx::szProtoType},
    {"baud", &TDbcTransTx::szbaud},
    {"Prio", &TDbcTransTx::szPrio},
    {"TransData", &TDbcTransTx::szTransData},
};

// Every member in record order; the answer's "RateCnt" is the one not read.
constexpr TextMember<TDbcAcqFile, 32> kFileMembers[] = {
    {"CfgSN", &TDbcAcqFile::szCfgSN},
    {"AcqAddr", &TDbcAcqFile::szAcqAddr},
    {"Port", &TDbcAcqFile::szPort},
    {"CommBaud", &TDbcAcqFile::szCommBaud},
    {"CommPSW", &TDbcAcqFile::szCommPSW},
    {"ProType", &TDbcAcqFile::szProType},
    {"DevType", &TDbcAcqFile::szDevType},
    {"WireType", &TDbcAcqFile::szWireType},
    {"RatedVolt", &TDbcAcqFile::szRatedVolt},
    {"RatedCurr", &TDbcAcqFile::szRatedCurr},
    {"CollectorAddr", &TDbcAcqFile::szCollectorAddr},
    {"AssetNum", &TDbcAcqFile::szAssetNum},
    {"RateCnt", &TDbcAcqFile::szRateCnt},
    {"PT", &TDbcAcqFile::szPT},
    {"CT", &TDbcAcqFile::szCT},
    {"AnnexInfo", &TDbcAcqFile::szAnnexInfo},
};
constexpr const char *kFileMemberNotRead = "RateCnt";

constexpr TextMember<TDbcAcqTask, 16> kTaskMembers[] = {
    {"TaskID", &TDbcAcqTask::szTaskID},         {"InvUnit", &TDbcAcqTask::szInvUnit},
    {"InvValue", &TDbcAcqTask::szInvValue},     {"DelayUnit", &TDbcAcqTask::szDelayUnit},
    {"DelayValue", &TDbcAcqTask::szDelayValue}, {"Prio", &TDbcAcqTask::szPrio},
    {"AcqSchType", &TDbcAcqTask::szAcqSchType}, {"AcqSchNo", &TDbcAcqTask::szAcqSchNo},
};

constexpr TextMember<TDbcStatus, 32> kStatusMembers[] = {
    {"mailAddr", &TDbcStatus::szMailAddr},
    {"port", &TDbcStatus::szPort},
    {"taskId", &TDbcStatus::szTaskId},
    {"orderNo", &TDbcStatus::szOrderNo},
};

// ---- request builders ----

char *s_make_settranstxfrm_json_string(const TDbcTransTxList *list, const char *token,
                                       const char *timestamp) {
  if (!list) return nullptr;
  return ListBody(token, timestamp, list->nCount, list->frames, DBC_TRANS_TX_MAX,
                  [](cJSON *o, const TDbcTransTx &f) { AddMembers(o, f, kTransTxMembers); });
}

char *s_make_setacqfiles_json_string(const TDbcAcqFileList *list, const char *token,
                                     const char *timestamp) {
  if (!list) return nullptr;
  return ListBody(token, timestamp, list->nCount, list->files, DBC_ACQ_FILES_MAX,
                  [](cJSON *o, const TDbcAcqFile &f) { AddMembers(o, f, kFileMembers); });
}

char *s_make_set_AcqTask_json_string(const TDbcAcqTaskList *list, const char *token,
                                     const char *timestamp) {
  if (!list) return nullptr;
  return ListBody(token, timestamp, list->nCount, list->tasks, DBC_ACQ_TASKS_MAX,
                  [](cJSON *o, const TDbcAcqTask &t) {
                    AddMembers(o, t, kTaskMembers);
                    cJSON *runs = cJSON_AddArrayToObject(o, "EnableRun");
                    const int n = Clamp(t.nRunCount, DBC_ACQ_RUNS_MAX);
                    for (int i = 0; i < n; ++i) {
                      cJSON *r = cJSON_CreateObject();
                      AddField(r, "StartTime", t.runs[i].szStartTime);
                      AddField(r, "EnableEndTime", t.runs[i].szEnableEndTime);
                      cJSON_AddItemToArray(runs, r);
                    }
                  });
}

// The status members at the top level, after the envelope.
char *s_make_set_statusArray_json_string(const TDbcStatus *s, const char *token,
                                         const char *timestamp) {
  if (!s) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  AddMembers(root, *s, kStatusMembers);
  AddField(root, "body", s->szBody);
  return ttu::wire::PrintAndRelease(root);
}

char *s_make_set_subevtrpt_json_string(const TDbcKey64List *list, const char *token,
                                       const char *timestamp) {
  if (!list) return nullptr;
  cJSON *root = ttu::wire::Envelope(token, timestamp).release();
  if (!root) return nullptr;
  cJSON *body = cJSON_AddArrayToObject(root, "body");
  const int n = Clamp(list->nCount, DBC_ACQ_KEYS_MAX);
  for (int i = 0; i < n; ++i)
    cJSON_AddItemToArray(body, cJSON_CreateString(FieldText(list->keys[i].szKey).c_str()));
  return ttu::wire::PrintAndRelease(root);
}

// ---- answers ----

void FillFile(TDbcAcqFile &f, const cJSON *o) {
  for (const auto &m : kFileMembers)
    if (strcmp(m.name, kFileMemberNotRead) != 0) CopyMember(f.*m.field, o, m.name, 32);
}

void FillTask(TDbcAcqTask &t, const cJSON *o) {
  CopyMembers(t, o, kTaskMembers);
  if (const cJSON *runs = ttu::wire::Array(o, "EnableRun")) {
    t.nRunCount = EachObject(runs, DBC_ACQ_RUNS_MAX, [&](int i, const cJSON *r) {
      CopyMember(t.runs[i].szStartTime, r, "StartTime", 16);
      CopyMember(t.runs[i].szEnableEndTime, r, "EnableEndTime", 16);
    });
  }
}

}  // namespace

extern "C" {

int32_t s_database_transTxFrm_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                      TDbcRespSlot *slot) {
  return ArrayAnswer<TDbcTransRx>(root, tag, slot, kIdTransTx,
                                  "mqtt model transtxfrm json packet error",
                                  [](const cJSON *body, TDbcTransRx &rx) {
                                    const cJSON *first = cJSON_GetArrayItem(body, 0);
                                    CopyMember(rx.szSrcAddr, first, "SrcAddr", 32);
                                    CopyMember(rx.szTransData, first, "TransData", 64);
                                  });
}

int32_t s_database_getAcqFiles_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                       TDbcRespSlot *slot) {
  return ArrayAnswer<TDbcAcqFileList>(root, tag, slot, kIdGetFiles,
                                      "mqtt model getAcqFiles json packet error",
                                      [](const cJSON *body, TDbcAcqFileList &out) {
                                        const cJSON *first = cJSON_GetArrayItem(body, 0);
                                        if (cJSON_IsObject(first)) FillFile(out.files[0], first);
                                      });
}

int32_t s_database_getAcqTask_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                      TDbcRespSlot *slot) {
  return ArrayAnswer<TDbcAcqTaskList>(
      root, tag, slot, kIdGetTask, "mqtt getAcqTask json packet error",
      [](const cJSON *body, TDbcAcqTaskList &out) {
        EachObject(body, DBC_ACQ_TASKS_MAX, [&](int i, const cJSON *o) {
          FillTask(out.tasks[i], o);
          out.nCount = i + 1;
        });
      });
}

int32_t s_database_getstatusArray_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                          TDbcRespSlot *slot) {
  return ArrayAnswer<TDbcStatusResult>(root, tag, slot, kIdGetStatus,
                                       "mqtt getstatusArray json packet error",
                                       [](const cJSON *body, TDbcStatusResult &out) {
                                         const cJSON *first = cJSON_GetArrayItem(body, 0);
                                         CopyMember(out.szMailAddr, first, "mailAddr", 32);
                                         CopyMember(out.szPort, first, "port", 32);
                                         CopyMember(out.szTaskId, first, "taskId", 32);
                                         CopyMember(out.szOrderNo, first, "orderNo", 32);
                                         CopyMember(out.szBody, first, "body", 64);
                                       });
}

int32_t s_database_setAcqFiles_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                       TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdSetFiles);
}
int32_t s_database_delAcqFiles_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                       TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdDelFiles);
}
int32_t s_database_setAcqTask_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                      TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdSetTask);
}
int32_t s_database_delAcqTask_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                      TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdDelTask);
}
int32_t s_database_setstatusArray_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                          TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdSetStatus);
}
int32_t s_database_setSubEvtRpt_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                        TDbcRespSlot *slot) {
  return AcceptStatus(root, tag, slot, kIdSubEvtRpt);
}

TTU_API int DBC_set_TransTxFrm(const TDbcTransTxList *frames, TDbcTransRx *out, int timeoutMs) {
  return RunExchange({kIdTransTx, "DBC_setTransTxFrm", 0, out}, timeoutMs,
                     [=](const char *t, const char *ts) {
                       return s_make_settranstxfrm_json_string(frames, t, ts);
                     });
}

TTU_API int DBC_set_AcqFiles(const TDbcAcqFileList *files, int timeoutMs) {
  return RunExchange(
      {kIdSetFiles, "DBC_setAcqFiles", 0, nullptr}, timeoutMs,
      [=](const char *t, const char *ts) { return s_make_setacqfiles_json_string(files, t, ts); });
}

TTU_API int DBC_get_AcqFiles_1(const TDbcRangeList *ranges, TDbcAcqFileList *out, int timeoutMs) {
  return RunExchange({kIdGetFiles, "DBC_setAcqFiles", 0, out}, timeoutMs,
                     [=](const char *t, const char *ts) {
                       return RangeBody(ranges, "StartCfgSN", "EndCfgSN", t, ts);
                     });
}

TTU_API int DBC_get_AcqFiles_2(const TDbcKey16List *ports, TDbcAcqFileList *out, int timeoutMs) {
  return RunExchange({kIdGetFiles, "DBC_setAcqFiles2", 0, out}, timeoutMs,
                     [=](const char *t, const char *ts) { return KeyBody(ports, "Port", t, ts); });
}

TTU_API int DBC_get_AcqFiles_3(const TDbcKey16List *addrs, TDbcAcqFileList *out, int timeoutMs) {
  return RunExchange(
      {kIdGetFiles, "DBC_setAcqFiles2", 0, out}, timeoutMs,
      [=](const char *t, const char *ts) { return KeyBody(addrs, "AcqAddr", t, ts); });
}

TTU_API int DBC_del_AcqFiles_1(const TDbcRangeList *ranges, void *unused, int timeoutMs) {
  return RunExchange({kIdDelFiles, "DBC_delAcqFiles1", 0, unused}, timeoutMs,
                     [=](const char *t, const char *ts) {
                       return RangeBody(ranges, "StartCfgSN", "EndCfgSN", t, ts);
                     });
}

TTU_API int DBC_del_AcqFiles_2(const TDbcKey16List *ports, void *unused, int timeoutMs) {
  return RunExchange({kIdDelFiles, "DBC_delAcqFiles2", 0, unused}, timeoutMs,
                     [=](const char *t, const char *ts) { return KeyBody(ports, "Port", t, ts); });
}

TTU_API int DBC_set_AcqTask(const TDbcAcqTaskList *tasks, int timeoutMs) {
  return RunExchange(
      {kIdSetTask, "DBC_set_AcqTask", 0, nullptr}, timeoutMs,
      [=](const char *t, const char *ts) { return s_make_set_AcqTask_json_string(tasks, t, ts); });
}

TTU_API int DBC_get_acqtask(const TDbcRangeList *ranges, TDbcAcqTaskList *out, int timeoutMs) {
  return RunExchange({kIdGetTask, "DBC_get_acqtask", 0, out}, timeoutMs,
                     [=](const char *t, const char *ts) {
                       return RangeBody(ranges, "StartCfgSN", "EndCfgSN", t, ts);
                     });
}

TTU_API int DBC_del_acqtask(const TDbcRangeList *ranges, int timeoutMs) {
  return RunExchange({kIdDelTask, "DBC_del_acqtask", 0, nullptr}, timeoutMs,
                     [=](const char *t, const char *ts) {
                       return RangeBody(ranges, "StartCfgSN", "EndCfgSN", t, ts);
                     });
}

TTU_API int DBC_set_statusArray(const TDbcStatus *status, int timeoutMs) {
  return RunExchange({kIdSetStatus, "DBC_set_statusArray", 0, nullptr}, timeoutMs,
                     [=](const char *t, const char *ts) {
                       return s_make_set_statusArray_json_string(status, t, ts);
                     });
}

TTU_API int DBC_get1_statusArray(const TDbcKey64List *mailAddrs, TDbcStatusResult *out,
                                 int timeoutMs) {
  return RunExchange(
      {kIdGetStatus, "DBC_get_statusArray", 0, out}, timeoutMs,
      [=](const char *t, const char *ts) { return KeyBody(mailAddrs, "mailAddr", t, ts); });
}

TTU_API int DBC_get2_statusArray(const TDbcKey64List *taskIds, TDbcStatusResult *out,
                                 int timeoutMs) {
  return RunExchange(
      {kIdGetStatus, "DBC_get2_statusArray", 0, out}, timeoutMs,
      [=](const char *t, const char *ts) { return KeyBody(taskIds, "taskId", t, ts); });
}

TTU_API int DBC_get3_statusArray(const TDbcKey64List *orderNos, TDbcStatusResult *out,
                                 int timeoutMs) {
  return RunExchange(
      {kIdGetStatus, "DBC_get3_statusArray", 0, out}, timeoutMs,
      [=](const char *t, const char *ts) { return KeyBody(orderNos, "orderNo", t, ts); });
}

TTU_API int DBC_set_SubEvtRpt(const TDbcKey64List *events, int timeoutMs) {
  return RunExchange({kIdSubEvtRpt, "DBC_subevtrpt", 0, nullptr}, timeoutMs,
                     [=](const char *t, const char *ts) {
                       return s_make_set_subevtrpt_json_string(events, t, ts);
                     });
}

}  // extern "C"
