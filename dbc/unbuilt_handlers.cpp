// Handlers of services whose calls are not built yet. They consume the answer
// and accept nothing (a waiting caller would keep -1). They are weak, so the
// family file that builds a service's calls replaces its handler here.
#include "dbc/handlers.h"

extern "C" {

// Gives each of these service handlers a default that does nothing, so that references to the
// names resolve at link time. The parameters have no names because none is read: the tag and slot
// stay untouched, and nResult is not set to 0 as the version handler does. Which body runs is
// settled by the linker, not by a table or a test at run time. The functions share no state and
// need no order.
__attribute__((weak)) int32_t s_database_getmodelschema_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// A replacement must be an ordinary definition with C linkage. Without extern "C" its name would
// be mangled into another symbol, and this default would stay in use with no message.
__attribute__((weak)) int32_t s_database_delmodel_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// C linkage keeps parameter types out of the symbol, so the linker cannot notice a replacement
// with a different signature. Keep the four parameters and the int32_t result the same.
__attribute__((weak)) int32_t s_database_getmodel_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_setmodel_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getguid_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getregister_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_setregister_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// The linked name is "setunregister"; a replacement spelled "unregister" would be a separate
// function.
__attribute__((weak)) int32_t s_database_setunregister_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// Get, set and delete are separate symbols, so one can be replaced while the other two keep their
// defaults.
__attribute__((weak)) int32_t s_database_getparameter_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_setparameter_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_delparameter_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getsubscribe_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// A weak definition already satisfies the linker. A replacement inside a static archive is
// therefore not pulled in for this name alone; its object must be linked directly or be needed for
// another symbol.
__attribute__((weak)) int32_t s_database_getrealtime_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_gethistory_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// Capitals count in the symbol: "setsoe" would not replace "setSOE".
__attribute__((weak)) int32_t s_database_setSOE_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getSOE_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getvT_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getDBinfo_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_setchildmodel_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_delchildmodel_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_set104register_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// This name says "delete" where the other removal handlers say "del".
__attribute__((weak)) int32_t s_database_delete104register_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_get698param_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_set698param_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// The 0 returned here does not tell a caller that nothing was done: the version handler returns 0
// as well, both after filling its output and after ignoring an answer.
__attribute__((weak)) int32_t s_database_transTxFrm_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_setAcqFiles_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getAcqFiles_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_delAcqFiles_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// The task handlers are spelled with a singular "AcqTask", although their topics end in
// "AcqTasks".
__attribute__((weak)) int32_t s_database_setAcqTask_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getAcqTask_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_delAcqTask_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_setComAcqSchs_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getComAcqSchs_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_delComAcqSchs_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// Only one ordinary definition per name may be linked; a second one is a duplicate symbol error,
// while this weak one gives way quietly.
__attribute__((weak)) int32_t s_database_setEvtAcqSchs_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getEvtAcqSchs_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_delEvtAcqSchs_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_setTransAcqSchs_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getTransAcqSchs_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_delTransAcqSchs_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_setstatusArray_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getstatusArray_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_setSubEvtRpt_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// The version handler shows the pattern for a working body: test Waiting first, fill pOut if it is
// set, and write nResult last.
__attribute__((weak)) int32_t s_database_notifydatareport_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
__attribute__((weak)) int32_t s_database_getStatistics_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }
// A new service that is referenced before its handler exists needs a line like this one, or the
// link fails with an undefined symbol.
__attribute__((weak)) int32_t s_database_filecmd_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }

}  // extern "C"
