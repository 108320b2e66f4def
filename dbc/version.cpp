// The version service: DBC_get_version and its answer handler.
#include <cstdio>

#include "dbc/exchange.h"
#include "wire/json.h"
#include "wire/text.h"
#include "osl/console.h"

extern "C" {

// Fetches the data center's version: DBC_get_version hands the caller's record to the exchange as
// call.out, and the handler fills the TDbcVersion it finds in slot->pOut.
TTU_API int32_t s_database_getversion_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                              TDbcRespSlot *slot) {
  if (!ttu::dbc::Waiting(tag, slot, ttu::dbc::kIdVersion)) {
    ttu::ConsolePrintf("default s_database_version_handler process ");
    return 0;
  }
  if (slot->pOut) {
    TDbcVersion *v = static_cast<TDbcVersion *>(slot->pOut);
    ttu::wire::CopyMember(v->szVersion, root, "version", 16);
    ttu::wire::CopyMember(v->szCompatible, root, "Compatible", 16);
    // Written after both texts are in place; with a null pOut it keeps its earlier value.
    slot->nResult = 0;
  }
  return 0;
}

TTU_API int DBC_get_version(TDbcVersion *version, int timeoutMs) {
  ttu::dbc::ExchangeCall call{ttu::dbc::kIdVersion, "DBC_get_version"};
  call.out = version;
  return ttu::dbc::RunExchange(call, timeoutMs, s_make_request_body_null_json_string);
}

}  // extern "C"
