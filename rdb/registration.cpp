// Registration of a device instance: the register request, then the GUID
// request that gives the device name the data center knows it by.
#include <cstring>

#include "ttuapp/rdb.h"
#include "wire/text.h"

extern "C" {

TTU_API int32_t DBC_RegDevInst2(const char *model, const char *port, const char *addr,
                                const char *desc, const char *manuID, int32_t isReport,
                                const char *manuName, const char *ProType,
                                const char *deviceType, const char *nodeID,
                                const char *productID, TDbcGuid *guid) {
  TDbcDevInfo info;
  memset(&info, 0, sizeof info);
  ttu::CopyTerminated(info.szModel, model);
  ttu::CopyTerminated(info.szPort, port);
  ttu::CopyTerminated(info.szAddr, addr);
  ttu::CopyTerminated(info.szDesc, desc);
  ttu::CopyTerminated(info.szManuID, manuID);
  info.nIsReport = isReport;
  ttu::CopyTerminated(info.szManuName, manuName);
  ttu::CopyTerminated(info.szProType, ProType);
  ttu::CopyTerminated(info.szDeviceType, deviceType);
  ttu::CopyTerminated(info.szNodeID, nodeID);
  ttu::CopyTerminated(info.szProductID, productID);
  const int timeout = DBC_GetGlobalTimeout();
  const int rc = DBC_set_register(&info, timeout);
  if (rc != 0) return rc;

  TDbcDevInfo lookup;
  memset(&lookup, 0, sizeof lookup);
  memcpy(lookup.szModel, info.szModel, sizeof lookup.szModel);
  memcpy(lookup.szPort, info.szPort, sizeof lookup.szPort);
  memcpy(lookup.szAddr, info.szAddr, sizeof lookup.szAddr);
  memcpy(lookup.szDesc, info.szDesc, sizeof lookup.szDesc);
  return DBC_get_guid(&lookup, guid, timeout);
}

TTU_API int32_t DBC_RegDevInst(const char *model, const char *port, const char *addr,
                               const char *desc, const char *manuID, int32_t isReport,
                               TDbcGuid *guid) {
  return DBC_RegDevInst2(model, port, addr, desc, manuID, isReport, nullptr, nullptr, nullptr,
                         nullptr, nullptr, guid);
}

}  // extern "C"
