// Request builders of the real-time, report, SOE and history services.
// Each returns the printed request (cJSON_free), or null when it cannot be
// built (no record, or no token).
#pragma once

#include "ttuapp/dbc.h"
#include "ttuapp/hdb.h"

extern "C" {
char *s_make_activereport_json_string(const TDbcActiveReport *report, const char *token,
                                      const char *timestamp);
char *s_make_activereportFreezen_json_string(const TDbcFreezeReport *report, const char *token,
                                             const char *timestamp);
char *s_make_changereport_json_string(const TDbcChangeReport *report, const char *token,
                                      const char *timestamp);
char *s_make_appsub_json_string(const TDbcAppSub *sub, const char *token, const char *timestamp);
char *s_make_getrealtimedata_json_string(const TDbcRtData *req, const char *token,
                                         const char *timestamp, int mask);
char *s_make_getrealtimedata_json_string_v2(const TDbcRtDataV2 *req, const char *token,
                                            const char *timestamp, int mask);

char *s_make_setSOE_json_string(const TDbcSoeSet *soe, const char *token, const char *timestamp);
char *s_make_setSOE2_json_string(const TDbcSoeSet2 *soe, const char *token, const char *timestamp);
char *s_make_set_DISOE_json_string(const TSoe *soe, const char *token, const char *timestamp);
char *s_make_set_ACT_SOE_json_string(const TSoe *soe, const char *token, const char *timestamp);
char *s_make_getSOE1_json_string(const TDbcSoeQueryList *q, const char *token);
char *s_make_getSOE2_json_string(const TDbcSoeQueryList *q, const char *token);
char *s_make_getSOE3_json_string(const TDbcSoeQueryOne *q, const char *token);
char *s_make_getSOE4_json_string(const TDbcSoeQueryOne *q, const char *token);
char *s_make_getHistory1_json_string(const TDbcHistQuery1 *q, const char *token);
char *s_make_getHistory2_json_string(const TDbcHistQuery2 *q, const char *token,
                                     const char *timestamp);
char *s_make_getHistory3_json_string(const TDbcHistQuery2 *q, const char *token,
                                     const char *timestamp);
}
