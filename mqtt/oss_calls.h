// The OS management commands as rows, for the answer half without a broker
// (table tests and the fuzz target of the answers).
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>

namespace ttu::mqtt {

// The commands of the OS management service, in the order of the table.
enum class OsCommandId : int {
  Register, UnRegister, GetRegisterList, GetRegisterApp, GetDevInfo, GetPowerStatus, GetEthCfg,
  SetEthCfg, GetAppInfo, RestartApp, GetContainerInfoList, GetAppInfoList, GetAppId, GetRoute,
  AddRoute, DelRoute, GetSntpCfg, SetSntpCfg, GetTraffic, SetTime, Reboot,
  Count
};

// The command word and the size of the command's record (0: none).
const char *OsCommandWord(OsCommandId id);
size_t OsRecordSize(OsCommandId id);

// The answer judged by the service's rule ("statusCode" 0), then the
// status fields and the command's fields filled into record (which may be
// null for the commands without one): the call's result.
int TakeOsAnswer(OsCommandId id, void *record, const cJSON *answer);

}  // namespace ttu::mqtt
