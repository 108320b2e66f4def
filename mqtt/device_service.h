// The device-service and calibration answers without a broker (table tests
// and the fuzz target of the answers), and the private address table.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>

#include "ttuapp/mqtt.h"

namespace ttu::mqtt {

// The device-service calls whose answers are read.
enum class EsdkQuery : int {
  DeviceInfo, ResourceInfo, CellularNetworkInfo, CellularModuleInfo, Apn, AddIp, DelIp, GetIp,
  Count
};

// The answer judged by the call's status rule, then read into g_ESDK, g_ESN
// or the address table: the call's result.
int TakeEsdkAnswer(EsdkQuery query, const cJSON *answer);

// The last interface-address answer (gstrIPList).
struct TIpEntry {
  char ip[32];
  char dev[32];
  int32_t prefixLength;
};
struct TIpList {
  int32_t count;
  TIpEntry items[TTU_ESDK_IPS];
};
TIpList IpListSnapshot();

// The calibration app's answers: the adjust result, and the coefficients
// read into coeffs (room for TTU_JC_COEFF_MAX) with *count set.
int TakeAdjustAnswer(const cJSON *answer);
int TakeCoeffAnswer(const cJSON *answer, TJcCoeff *coeffs, int *count);

}  // namespace ttu::mqtt
