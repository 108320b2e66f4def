// The version service: DBC_get_version and its answer handler.
#include <cstdio>

#include "dbc/exchange.h"
#include "wire/text.h"

extern "C" {

TTU_API int32_t s_database_getversion_handler(const char *, cJSON *root, TDbcReqTag *tag,
                                              TDbcRespSlot *slot) {
  if (!tag || !slot || tag->nId != 1) {
    printf("default s_database_version_handler process ");
    return 0;
  }
  if (slot->pOut) {
    TDbcVersion *v = static_cast<TDbcVersion *>(slot->pOut);
    const cJSON *version = cJSON_GetObjectItem(root, "version");
    const cJSON *compatible = cJSON_GetObjectItem(root, "Compatible");
    if (cJSON_IsString(version)) ttu::CopyField(v->szVersion, version->valuestring, 16);
    if (cJSON_IsString(compatible)) ttu::CopyField(v->szCompatible, compatible->valuestring, 16);
    slot->nResult = 0;
  }
  return 0;
}

TTU_API int DBC_get_version(TDbcVersion *version, int timeoutMs) {
  ttu::dbc::ExchangeCall call{1, "DBC_get_version"};
  call.out = version;
  return ttu::dbc::RunExchange(call, timeoutMs, s_make_request_body_null_json_string);
}

}  // extern "C"
