// The response-handler table: one row per data-center answer topic, in the
// order the dispatcher walks them (the first matching row takes a message).
#include "dbc/handlers.h"

extern "C" {

TTU_API TDbcCallbackItem sCallbackHandlerTable[DBC_HANDLER_ROWS + 1] = {
    {1, "dataCenter/+/JSON/get/response/version", s_database_getversion_handler, nullptr, nullptr},  // row 0
    {2, "dataCenter/+/JSON/get/response/nameModel", s_database_getmodelschema_handler, nullptr, nullptr},  // row 1
    {3, "dataCenter/+/JSON/action/response/delModel", s_database_delmodel_handler, nullptr, nullptr},  // row 2
    {4, "dataCenter/+/JSON/get/response/model", s_database_getmodel_handler, nullptr, nullptr},  // row 3
    {5, "dataCenter/+/JSON/set/response/model", s_database_setmodel_handler, nullptr, nullptr},  // row 4
    {6, "dataCenter/+/JSON/get/response/guid", s_database_getguid_handler, nullptr, nullptr},  // row 5
    {7, "dataCenter/+/JSON/get/response/devRegister", s_database_getregister_handler, nullptr, nullptr},  // row 6
    {8, "dataCenter/+/JSON/set/response/devRegister", s_database_setregister_handler, nullptr, nullptr},  // row 7
    {9, "dataCenter/+/JSON/action/response/devUnregister", s_database_setunregister_handler, nullptr, nullptr},  // row 8
    {10, "dataCenter/+/JSON/get/response/parameter", s_database_getparameter_handler, nullptr, nullptr},  // row 9
    {11, "dataCenter/+/JSON/set/response/parameter", s_database_setparameter_handler, nullptr, nullptr},  // row 10
    {12, "dataCenter/+/JSON/action/response/delParameter", s_database_delparameter_handler, nullptr, nullptr},  // row 11
    {15, "dataCenter/+/JSON/get/response/subscribe", s_database_getsubscribe_handler, nullptr, nullptr},  // row 12
    {16, "dataCenter/+/JSON/get/response/realtime", s_database_getrealtime_handler, nullptr, nullptr},  // row 13
    {17, "dataCenter/+/JSON/get/response/history", s_database_gethistory_handler, nullptr, nullptr},  // row 14
    {18, "dataCenter/+/JSON/set/response/SOE", s_database_setSOE_handler, nullptr, nullptr},  // row 15
    {19, "dataCenter/+/JSON/get/response/SOE", s_database_getSOE_handler, nullptr, nullptr},  // row 16
    {20, "dataCenter/+/JSON/get/response/vT", s_database_getvT_handler, nullptr, nullptr},  // row 17
    {21, "dataCenter/+/JSON/get/response/info", s_database_getDBinfo_handler, nullptr, nullptr},  // row 18
    {22, "dataCenter/+/JSON/set/response/childModel", s_database_setchildmodel_handler, nullptr, nullptr},  // row 19
    {23, "dataCenter/+/JSON/get/response/childModel", s_database_getchildmodel_handler, nullptr, nullptr},  // row 20
    {24, "dataCenter/+/JSON/action/response/delChildModel", s_database_delchildmodel_handler, nullptr, nullptr},  // row 21
    {25, "dataCenter/+/JSON/set/response/devList", s_database_set104register_handler, nullptr, nullptr},  // row 22
    {26, "dataCenter/+/JSON/action/response/delDevList", s_database_delete104register_handler, nullptr, nullptr},  // row 23
    {28, "dataCenter/+/JSON/get/response/parameter698", s_database_get698param_handler, nullptr, nullptr},  // row 24
    {27, "dataCenter/+/JSON/set/response/parameter698", s_database_set698param_handler, nullptr, nullptr},  // row 25
    {29, "dataCenter/+/JSON/notify/spont/allApp/message", s_database_paramChange_handler, nullptr, nullptr},  // row 26
    {30, "dataCenter/+/JSON/action/response/TransRxFrm", s_database_transTxFrm_handler, nullptr, nullptr},  // row 27
    {31, "dataCenter/+/JSON/set/response/AcqFiles", s_database_setAcqFiles_handler, nullptr, nullptr},  // row 28
    {32, "dataCenter/+/JSON/get/response/AcqFiles", s_database_getAcqFiles_handler, nullptr, nullptr},  // row 29
    {33, "dataCenter/+/JSON/action/response/DelAcqFiles", s_database_delAcqFiles_handler, nullptr, nullptr},  // row 30
    {34, "dataCenter/+/JSON/set/response/AcqTasks", s_database_setAcqTask_handler, nullptr, nullptr},  // row 31
    {35, "dataCenter/+/JSON/get/response/AcqTasks", s_database_getAcqTask_handler, nullptr, nullptr},  // row 32
    {36, "dataCenter/+/JSON/action/response/DelAcqTasks", s_database_delAcqTask_handler, nullptr, nullptr},  // row 33
    {37, "dataCenter/+/JSON/set/response/ComAcqSchs", s_database_setComAcqSchs_handler, nullptr, nullptr},  // row 34
    {38, "dataCenter/+/JSON/get/response/ComAcqSchs", s_database_getComAcqSchs_handler, nullptr, nullptr},  // row 35
    {39, "dataCenter/+/JSON/action/response/DelComAcqSchs", s_database_delComAcqSchs_handler, nullptr, nullptr},  // row 36
    {40, "dataCenter/+/JSON/set/response/EvtAcqSchs", s_database_setEvtAcqSchs_handler, nullptr, nullptr},  // row 37
    {41, "dataCenter/+/JSON/get/response/EvtAcqSchs", s_database_getEvtAcqSchs_handler, nullptr, nullptr},  // row 38
    {42, "dataCenter/+/JSON/action/response/DelEvtAcqSchs", s_database_delEvtAcqSchs_handler, nullptr, nullptr},  // row 39
    {43, "dataCenter/+/JSON/set/response/TransAcqSchs", s_database_setTransAcqSchs_handler, nullptr, nullptr},  // row 40
    {44, "dataCenter/+/JSON/get/response/TransAcqSchs", s_database_getTransAcqSchs_handler, nullptr, nullptr},  // row 41
    {45, "dataCenter/+/JSON/action/response/DelTransAcqSchs", s_database_delTransAcqSchs_handler, nullptr, nullptr},  // row 42
    {46, "dataCenter/+/JSON/set/response/statusArray", s_database_setstatusArray_handler, nullptr, nullptr},  // row 43
    {47, "dataCenter/+/JSON/get/response/statusArray", s_database_getstatusArray_handler, nullptr, nullptr},  // row 44
    {48, "dataCenter/+/JSON/action/response/SubEvtRpt", s_database_setSubEvtRpt_handler, nullptr, nullptr},  // row 45
    {49, "dataCenter/+/JSON/notify/request/RptEvtRpt", s_database_getRptEvtRpt_handler, nullptr, nullptr},  // row 46
    {13, "dataCenter/+/JSON/set/response/#", s_database_notifydatareport_handler, nullptr, nullptr},  // row 47
    {50, "dataCenter/+/JSON/get/response/statistics", s_database_getStatistics_handler, nullptr, nullptr},  // row 48
    {51, "dataCenter/+/JSON/action/response/file", s_database_filecmd_handler, nullptr, nullptr},  // row 49
    {0, nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
