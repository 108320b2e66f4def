// The framework's service calls against ttusim's garble fault: for every
// garbling the OS management, device-service and calibration calls and the
// 698 object read (A-XDR) stay inside their records (guard bytes after
// each; the device-service answers land in g_ESDK, watched by the address
// sanitizer), and a status-checked call succeeds only when the garbling
// leaves its "statusCode" alone.
#include <functional>
#include <memory>

#include "mqtt_fixture.h"
#include "ttuapp/hdb.h"

namespace mqtttest {
namespace {

template <typename T, size_t N = 1>
struct Guarded {
  T rec[N];
  unsigned char guard[512];
  Guarded() {
    memset(rec, 0, sizeof rec);
    memset(guard, 0xA5, sizeof guard);
  }
  bool intact() const {
    for (unsigned char b : guard)
      if (b != 0xA5) return false;
    return true;
  }
};

// One reading call with its record and time-out; false when a guard byte
// changed.
using Reader = std::function<bool(int timeoutMs)>;

template <typename T, typename Call>
Reader Read(Call call) {
  return [call](int t) {
    auto g = std::make_unique<Guarded<T>>();
    call(g->rec, t);
    return g->intact();
  };
}

using Garble = MqttTest;

TEST_F(Garble, EveryGarblingStaysInsideTheRecords) {
  Start({"--quiet"});
  ASSERT_EQ(OOP_InitScuRam(), 1);
  const std::vector<std::pair<const char *, Reader>> readers = {
      {"register list",
       Read<TOssRegisterList>([](TOssRegisterList *r, int t) {
         MQTT_OSS_GetRegisterList(r, t);
         for (int32_t i = 0; i < r->count; ++i) free(r->list[i]);  // the caller's to free
         free(r->list);
       })},
      {"device", Read<TOssDevInfo>([](TOssDevInfo *r, int t) { MQTT_OSS_GetDevInfo(r, t); })},
      {"power",
       Read<TOssPowerStatus>([](TOssPowerStatus *r, int t) { MQTT_OSS_GetPowerStatus(r, t); })},
      {"ethernet", Read<TOssEthCfg>([](TOssEthCfg *r, int t) { MQTT_OSS_GetEthCfg(r, t); })},
      {"containers", Read<TOssContainerInfoList>([](TOssContainerInfoList *r, int t) {
         MQTT_OSS_GetContainerInfoList(r, t);
       })},
      {"apps",
       Read<TOssAppInfoList>([](TOssAppInfoList *r, int t) { MQTT_OSS_GetAppInfoList(r, t); })},
      {"routes", Read<TOssRouteList>([](TOssRouteList *r, int t) { MQTT_OSS_GetRoute(r, t); })},
      {"sntp", Read<TOssSntpCfg>([](TOssSntpCfg *r, int t) { MQTT_OSS_GetSntpCfg(r, t); })},
      {"traffic",
       Read<TOssTrafficList>([](TOssTrafficList *r, int t) { MQTT_OSS_GetTraffic(r, t); })},
      {"esdk",
       [](int t) {
         MQTT_GetDeviceInfo2(t);
         MQTT_GetResourceInfo2(t);
         MQTT_GetCellularNetworkInfo2(t);
         MQTT_GetCellularModuleInfo2(t);
         MQTT_GetAPNInfo2(t);
         MQTT_GetDevIP("eth0");
         return true;
       }},
      {"coefficients",
       [](int) {
         auto g = std::make_unique<Guarded<TJcCoeff, TTU_JC_COEFF_MAX>>();
         int count = -1;
         MQTT_JcAPP_GetCoeff("jcApp", g->rec, &count);
         return g->intact() && count >= 0 && count <= TTU_JC_COEFF_MAX;
       }},
      {"698 object",
       [](int) {
         OOP_ReadSingleFromDB(0x00100200);
         return true;
       }},
  };
  // The status-checked call: 1 when "statusCode" 0 is still read.
  struct Garbling {
    const char *name;
    int registered;
    bool answered;  // the token is still where it is looked for
  } garblings[] = {
      {"kinds", 0, true},      {"leaves", 1, true}, {"long", 1, true}, {"wide", 1, true},
      {"deep", 1, true},       {"nul", 1, true},    {"utf8", 1, true}, {"root", 0, false},
      {"truncated", 0, false}, {"empty", 0, false},
  };
  ASSERT_EQ(MQTT_OSS_Regisiter(1, "2024-01-02", 2000), 1);  // without a fault
  for (const Garbling &g : garblings) {
    SCOPED_TRACE(g.name);
    Control(std::string(R"({"cmd":"fault","service":"*","mode":"garble","arg":")") + g.name +
            "\"}");
    testing::internal::CaptureStdout();
    for (const auto &r : readers) EXPECT_TRUE(r.second(g.answered ? 2000 : 200)) << r.first;
    const int registered = MQTT_OSS_Regisiter(1, "2024-01-02", g.answered ? 2000 : 200);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(registered, g.registered);
  }
}

}  // namespace
}  // namespace mqtttest
