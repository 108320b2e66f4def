// The data-center service ids. The handler table's rows, the request topics
// and every call name their service by these.
#pragma once

#include <cstdint>

namespace ttu::dbc {

enum ServiceId : int32_t {
  kIdVersion = 1,
  kIdModelSchema = 2,
  kIdDelModel = 3,
  kIdGetModel = 4,
  kIdSetModel = 5,
  kIdGuid = 6,
  kIdGetRegister = 7,
  kIdSetRegister = 8,
  kIdUnregister = 9,
  kIdGetParam = 10,
  kIdSetParam = 11,
  kIdDelParam = 12,
  kIdReport = 13,        // active and frozen reports (topic with model and device)
  kIdChangeReport = 14,  // change report on the broadcast topic (publish only)
  kIdSubscribe = 15,
  kIdRealtime = 16,
  kIdHistory = 17,
  kIdSetSoe = 18,
  kIdGetSoe = 19,
  kIdAttach = 20,
  kIdDbInfo = 21,
  kIdSetChild = 22,
  kIdGetChild = 23,
  kIdDelChild = 24,
  kIdSet104 = 25,
  kIdDel104 = 26,
  kIdSet698 = 27,
  kIdGet698 = 28,
  kIdParamChange = 29,  // inbound only
  kIdTransTx = 30,
  kIdSetFiles = 31,
  kIdGetFiles = 32,
  kIdDelFiles = 33,
  kIdSetTask = 34,
  kIdGetTask = 35,
  kIdDelTask = 36,
  kIdSetCom = 37,
  kIdGetCom = 38,
  kIdDelCom = 39,
  kIdSetEvt = 40,
  kIdGetEvt = 41,
  kIdDelEvt = 42,
  kIdSetTrans = 43,
  kIdGetTrans = 44,
  kIdDelTrans = 45,
  kIdSetStatus = 46,
  kIdGetStatus = 47,
  kIdSubEvtRpt = 48,
  kIdRptEvtRpt = 49,  // inbound only
  kIdStatistics = 50,
  kIdFile = 51,
};

}  // namespace ttu::dbc
