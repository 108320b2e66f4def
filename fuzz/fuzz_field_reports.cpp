// Reports of the carrier router and data pushed by the serial-port manager:
// the input is a report name (or a port name), a NUL byte and the message
// JSON, handed to both arrival hooks with the callbacks installed.
#include <cstdint>
#include <cstring>
#include <string>

#include "services/cco_store.h"
#include "ttuapp/services.h"
#include "wire/json.h"

namespace {

volatile int g_seen;
void OnSearch(TSearchMeterRpt *r) { g_seen = g_seen + r->proType; }
void OnOffline(TNodeOfflineRpt *r) { g_seen = g_seen + r->status; }
void OnConcurrent(TConcurrentRpt *r) {
  for (int32_t i = 0; i < r->dataLen; ++i) g_seen = g_seen + r->data[i];
}

bool Setup() {
  snprintf(THIS_APP_NAME, sizeof THIS_APP_NAME, "app1");
  PLC_SetOnSearchMeterCB(OnSearch);
  PLC_SetOnNodeOfflineCB(OnOffline);
  PLC_SetOnReportConcurrentCB(OnConcurrent);
  RDB_COM_MGNT_InitVirtualComPort("RS485-1");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t nul = input.find('\0');
  const std::string name = input.substr(0, nul == std::string::npos ? 0 : nul);
  const std::string text = nul == std::string::npos ? input : input.substr(nul + 1);
  ttu::wire::Json json = ttu::wire::Parse(text);
  const std::string report = "ccoRouter/app1/JSON/report/notification/" + name;
  CCO_UserMqttArrivedUserCb(report.c_str(), json.get());
  const std::string push = "uartManager/app1/JSON/transparant/notification/" + name + "/data";
  VCOM_UserMqttArrivedUserCb(push.c_str(), json.get());
  TVcom *port = FindVcomMgnt("RS485-1");
  // The library keeps every list report for the life of the process; the
  // harness holds no pointer into them, so each input starts afresh.
  ttu::cco::FreeAllReports();
  // Drain the ring as a reader would (ReadBytes itself sleeps in steps).
  for (uint16_t n = port ? GetUartBufferLeftCount(&port->rxBuffer) : 0; n > 0; --n)
    g_seen = g_seen + PopUartOneByte(&port->rxBuffer);
  return 0;
}
