// Handlers that consume a message without accepting it: the inbound-only
// rows and the child-model read, which no call uses.
#include "dbc/handlers.h"

extern "C" {

// no call asks for child models
int32_t s_database_getchildmodel_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }

// inbound parameter-change messages nobody waits for
int32_t s_database_paramChange_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }

// inbound event reports nobody waits for
int32_t s_database_getRptEvtRpt_handler(const char *, cJSON *, TDbcReqTag *, TDbcRespSlot *) { return 0; }

}  // extern "C"
