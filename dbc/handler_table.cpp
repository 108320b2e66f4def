// The response-handler table: one row per data-center answer topic, in the
// order the dispatcher walks them (the first matching row takes a message).
#include "dbc/handlers.h"
#include "dbc/service_ids.h"

using namespace ttu::dbc;

extern "C" {

// clang-format off
TTU_API TDbcCallbackItem sCallbackHandlerTable[DBC_HANDLER_ROWS + 1] = {
    {kIdVersion, "dataCenter/+/JSON/get/response/version", s_database_getversion_handler, nullptr, nullptr},  // row 0
    {kIdModelSchema, "dataCenter/+/JSON/get/response/nameModel", s_database_getmodelschema_handler, nullptr, nullptr},  // row 1
    {kIdDelModel, "dataCenter/+/JSON/action/response/delModel", s_database_delmodel_handler, nullptr, nullptr},  // row 2
    {kIdGetModel, "dataCenter/+/JSON/get/response/model", s_database_getmodel_handler, nullptr, nullptr},  // row 3
    {kIdSetModel, "dataCenter/+/JSON/set/response/model", s_database_setmodel_handler, nullptr, nullptr},  // row 4
    {kIdGuid, "dataCenter/+/JSON/get/response/guid", s_database_getguid_handler, nullptr, nullptr},  // row 5
    {kIdGetRegister, "dataCenter/+/JSON/get/response/devRegister", s_database_getregister_handler, nullptr, nullptr},  // row 6
    {kIdSetRegister, "dataCenter/+/JSON/set/response/devRegister", s_database_setregister_handler, nullptr, nullptr},  // row 7
    {kIdUnregister, "dataCenter/+/JSON/action/response/devUnregister", s_database_setunregister_handler, nullptr, nullptr},  // row 8
    {kIdGetParam, "dataCenter/+/JSON/get/response/parameter", s_database_getparameter_handler, nullptr, nullptr},  // row 9
    {kIdSetParam, "dataCenter/+/JSON/set/response/parameter", s_database_setparameter_handler, nullptr, nullptr},  // row 10
    {kIdDelParam, "dataCenter/+/JSON/action/response/delParameter", s_database_delparameter_handler, nullptr, nullptr},  // row 11
    {kIdSubscribe, "dataCenter/+/JSON/get/response/subscribe", s_database_getsubscribe_handler, nullptr, nullptr},  // row 12
    {kIdRealtime, "dataCenter/+/JSON/get/response/realtime", s_database_getrealtime_handler, nullptr, nullptr},  // row 13
    {kIdHistory, "dataCenter/+/JSON/get/response/history", s_database_gethistory_handler, nullptr, nullptr},  // row 14
    {kIdSetSoe, "dataCenter/+/JSON/set/response/SOE", s_database_setSOE_handler, nullptr, nullptr},  // row 15
    {kIdGetSoe, "dataCenter/+/JSON/get/response/SOE", s_database_getSOE_handler, nullptr, nullptr},  // row 16
    {kIdAttach, "dataCenter/+/JSON/get/response/vT", s_database_getvT_handler, nullptr, nullptr},  // row 17
    {kIdDbInfo, "dataCenter/+/JSON/get/response/info", s_database_getDBinfo_handler, nullptr, nullptr},  // row 18
    {kIdSetChild, "dataCenter/+/JSON/set/response/childModel", s_database_setchildmodel_handler, nullptr, nullptr},  // row 19
    {kIdGetChild, "dataCenter/+/JSON/get/response/childModel", s_database_getchildmodel_handler, nullptr, nullptr},  // row 20
    {kIdDelChild, "dataCenter/+/JSON/action/response/delChildModel", s_database_delchildmodel_handler, nullptr, nullptr},  // row 21
    {kIdSet104, "dataCenter/+/JSON/set/response/devList", s_database_set104register_handler, nullptr, nullptr},  // row 22
    {kIdDel104, "dataCenter/+/JSON/action/response/delDevList", s_database_delete104register_handler, nullptr, nullptr},  // row 23
    {kIdGet698, "dataCenter/+/JSON/get/response/parameter698", s_database_get698param_handler, nullptr, nullptr},  // row 24
    {kIdSet698, "dataCenter/+/JSON/set/response/parameter698", s_database_set698param_handler, nullptr, nullptr},  // row 25
    {kIdParamChange, "dataCenter/+/JSON/notify/spont/allApp/message", s_database_paramChange_handler, nullptr, nullptr},  // row 26
    {kIdTransTx, "dataCenter/+/JSON/action/response/TransRxFrm", s_database_transTxFrm_handler, nullptr, nullptr},  // row 27
    {kIdSetFiles, "dataCenter/+/JSON/set/response/AcqFiles", s_database_setAcqFiles_handler, nullptr, nullptr},  // row 28
    {kIdGetFiles, "dataCenter/+/JSON/get/response/AcqFiles", s_database_getAcqFiles_handler, nullptr, nullptr},  // row 29
    {kIdDelFiles, "dataCenter/+/JSON/action/response/DelAcqFiles", s_database_delAcqFiles_handler, nullptr, nullptr},  // row 30
    {kIdSetTask, "dataCenter/+/JSON/set/response/AcqTasks", s_database_setAcqTask_handler, nullptr, nullptr},  // row 31
    {kIdGetTask, "dataCenter/+/JSON/get/response/AcqTasks", s_database_getAcqTask_handler, nullptr, nullptr},  // row 32
    {kIdDelTask, "dataCenter/+/JSON/action/response/DelAcqTasks", s_database_delAcqTask_handler, nullptr, nullptr},  // row 33
    {kIdSetCom, "dataCenter/+/JSON/set/response/ComAcqSchs", s_database_setComAcqSchs_handler, nullptr, nullptr},  // row 34
    {kIdGetCom, "dataCenter/+/JSON/get/response/ComAcqSchs", s_database_getComAcqSchs_handler, nullptr, nullptr},  // row 35
    {kIdDelCom, "dataCenter/+/JSON/action/response/DelComAcqSchs", s_database_delComAcqSchs_handler, nullptr, nullptr},  // row 36
    {kIdSetEvt, "dataCenter/+/JSON/set/response/EvtAcqSchs", s_database_setEvtAcqSchs_handler, nullptr, nullptr},  // row 37
    {kIdGetEvt, "dataCenter/+/JSON/get/response/EvtAcqSchs", s_database_getEvtAcqSchs_handler, nullptr, nullptr},  // row 38
    {kIdDelEvt, "dataCenter/+/JSON/action/response/DelEvtAcqSchs", s_database_delEvtAcqSchs_handler, nullptr, nullptr},  // row 39
    {kIdSetTrans, "dataCenter/+/JSON/set/response/TransAcqSchs", s_database_setTransAcqSchs_handler, nullptr, nullptr},  // row 40
    {kIdGetTrans, "dataCenter/+/JSON/get/response/TransAcqSchs", s_database_getTransAcqSchs_handler, nullptr, nullptr},  // row 41
    {kIdDelTrans, "dataCenter/+/JSON/action/response/DelTransAcqSchs", s_database_delTransAcqSchs_handler, nullptr, nullptr},  // row 42
    {kIdSetStatus, "dataCenter/+/JSON/set/response/statusArray", s_database_setstatusArray_handler, nullptr, nullptr},  // row 43
    {kIdGetStatus, "dataCenter/+/JSON/get/response/statusArray", s_database_getstatusArray_handler, nullptr, nullptr},  // row 44
    {kIdSubEvtRpt, "dataCenter/+/JSON/action/response/SubEvtRpt", s_database_setSubEvtRpt_handler, nullptr, nullptr},  // row 45
    {kIdRptEvtRpt, "dataCenter/+/JSON/notify/request/RptEvtRpt", s_database_getRptEvtRpt_handler, nullptr, nullptr},  // row 46
    {kIdReport, "dataCenter/+/JSON/set/response/#", s_database_notifydatareport_handler, nullptr, nullptr},  // row 47
    {kIdStatistics, "dataCenter/+/JSON/get/response/statistics", s_database_getStatistics_handler, nullptr, nullptr},  // row 48
    {kIdFile, "dataCenter/+/JSON/action/response/file", s_database_filecmd_handler, nullptr, nullptr},  // row 49
    {0, nullptr, nullptr, nullptr, nullptr},
};
// clang-format on

}  // extern "C"
