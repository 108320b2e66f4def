/* Example app: one meter's real-time and history values read over the
 * messaging framework from the data center, against ttusim. The meter's
 * values are put there first the way a collecting app does: a model, the
 * registered meter, an active report and a frozen (daily) report through
 * the data-center client. Then the framework reads them back with
 * MQTT_DBC_meterRealtime and MQTT_DBC_meterHistory (time mode "total").
 * Usage: meter_demo [BROKER_URI] [APP_NAME] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ttuapp/dbc.h>
#include <ttuapp/mqtt.h>
#include <ttuapp/osl.h>
#include <ttuapp/services.h>

/* Large records live outside the stack. */
static TDbcModel s_model;
static TDbcActiveReport s_report;
static TDbcFreezeReport s_freeze;

static void copy(char *dst, size_t width, const char *src) { snprintf(dst, width, "%s", src); }

static int step(const char *what, int ok) {
  printf("%-40s %s\n", what, ok ? "ok" : "FAILED");
  return ok;
}

/* Model, meter, one active report and one frozen report; the meter's
 * device name goes to dev (64 chars). */
static int seed(char *dev) {
  static const char *const names[4] = {"Ua", "Ia", "P", "EPa"};
  static const char *const units[4] = {"V", "A", "kW", "kWh"};
  static const char *const values[3] = {"231.5", "12.04", "2.78"};
  TDbcDevInfo info;
  TDbcGuid guid;
  char modelDev[128];
  char stamp[32];
  int i;

  copy(s_model.szModel, sizeof s_model.szModel, "demoMeter");
  s_model.nCount = 4;
  for (i = 0; i < 4; ++i) {
    copy(s_model.items[i].szName, sizeof s_model.items[i].szName, names[i]);
    copy(s_model.items[i].szType, sizeof s_model.items[i].szType, "float");
    copy(s_model.items[i].szUnit, sizeof s_model.items[i].szUnit, units[i]);
    s_model.items[i].fRatio = 1.0f;
    s_model.items[i].bIsReport = 1;
  }
  if (!step("data center: model demoMeter", DBC_set_model(&s_model, 2000) == 0)) return 0;

  memset(&info, 0, sizeof info);
  copy(info.szModel, sizeof info.szModel, "demoMeter");
  copy(info.szPort, sizeof info.szPort, "RS485-1");
  copy(info.szAddr, sizeof info.szAddr, "000000000001");
  copy(info.szDesc, sizeof info.szDesc, "feeder 1 meter");
  info.nIsReport = 1;
  memset(&guid, 0, sizeof guid);
  if (!step("data center: register the meter", DBC_set_register(&info, 2000) == 0 &&
                                                    DBC_get_guid(&info, &guid, 2000) == 0))
    return 0;
  memcpy(dev, guid.szDev, 64);
  dev[63] = '\0';

  memset(modelDev, 0, sizeof modelDev);
  copy(modelDev, 64, "demoMeter");
  copy(modelDev + 64, 64, dev);
  GetTimestampString(stamp, 1);
  copy(s_report.szDataRow, sizeof s_report.szDataRow, "single");
  s_report.nCount = 3;
  for (i = 0; i < 3; ++i) {
    TDbcRtPoint *p = &s_report.items[i];
    copy(p->szName, sizeof p->szName, names[i]);
    copy(p->szVal, sizeof p->szVal, values[i]);
    copy(p->szQuality, sizeof p->szQuality, "0");
    copy(p->szTimestamp, sizeof p->szTimestamp, stamp);
  }
  if (!step("data center: report Ua, Ia, P", DBC_active_report(&s_report, modelDev, 2000) == 0))
    return 0;

  copy(s_freeze.szDataRow, sizeof s_freeze.szDataRow, "single");
  copy(s_freeze.szFrozenType, sizeof s_freeze.szFrozenType, "day");
  s_freeze.nCount = 1;
  copy(s_freeze.records[0].szTimestamp, 32, "2024-05-01T00:00:00.000+0800");
  copy(s_freeze.records[0].szTimeStartGather, 32, "2024-05-01T00:00:05.000+0800");
  copy(s_freeze.records[0].szTimeEndGather, 32, "2024-05-01T00:00:09.000+0800");
  s_freeze.records[0].nCount = 2;
  copy(s_freeze.records[0].values[0].szName, 64, "EPa");
  copy(s_freeze.records[0].values[0].szVal, 64, "10245.67");
  copy(s_freeze.records[0].values[1].szName, 64, "EQa");
  copy(s_freeze.records[0].values[1].szVal, 64, "812.09");
  return step("data center: daily frozen report",
              DBC_active_report_freezen(&s_freeze, modelDev, 2000) == 0);
}

/* The meter's values through the framework. */
static int read_meter(const char *dev) {
  TMeterRealtimeQuery rt;
  TMeterHistoryQuery hist;
  int i, ok;

  memset(&rt, 0, sizeof rt);
  rt.expTime = 60;
  copy(rt.dev, sizeof rt.dev, dev);
  ok = step("framework: meter real-time values", MQTT_DBC_meterRealtime(&rt, 2000) == 1 &&
                                                     rt.pointCount == 3);
  for (i = 0; i < rt.pointCount; ++i)
    printf("  %-4s = %-8s quality %s  %s\n", rt.points[i]->name, rt.points[i]->val,
           rt.points[i]->quality, rt.points[i]->timestamp);
  MQTT_DBC_free_meterRealtime(&rt);

  memset(&hist, 0, sizeof hist);
  copy(hist.dev, sizeof hist.dev, dev);
  copy(hist.timeType, sizeof hist.timeType, "day");
  copy(hist.startTime, sizeof hist.startTime, "2024-05-01T00:00:00");
  copy(hist.endTime, sizeof hist.endTime, "2024-05-01T23:59:59");
  copy(hist.rseTimeMode, sizeof hist.rseTimeMode, "total");
  copy(hist.frozenType, sizeof hist.frozenType, "day");
  ok = step("framework: meter history (total)", MQTT_DBC_meterHistory(&hist, 2000) == 1 &&
                                                    hist.itemCount == 2) && ok;
  if (hist.itemCount > 0)
    printf("  frozen at %s (gathered %s .. %s)\n", hist.items[0]->timestamp,
           hist.items[0]->timestartgather, hist.items[0]->timeendgather);
  for (i = 0; i < hist.itemCount; ++i)
    printf("  %-4s = %s\n", hist.items[i]->name, hist.items[i]->val);
  MQTT_DBC_free_meterHistory(&hist);
  return ok;
}

int main(int argc, char **argv) {
  const char *broker = argc > 1 ? argv[1] : "tcp://localhost:1883";
  const char *app = argc > 2 ? argv[2] : "meterDemo";
  TDbcInitParam init;
  char dev[64];
  int i, ok = 0;

  /* The two connections need client ids of their own. */
  memset(&init, 0, sizeof init);
  copy(init.szIpAddr, sizeof init.szIpAddr, broker);
  snprintf(init.szAppName, sizeof init.szAppName, "%.50s_dc", app);
  DBC_mqtt_init(&init);
  for (i = 0; i < 500 && DBC_get_runningstate() != 1; ++i) Osl_Delay(1);

  copy(init.szAppName, sizeof init.szAppName, app);
  if (MQTT_Init(&init) == NULL) {
    printf("MQTT_Init FAILED\n");
    return 1;
  }
  for (i = 0; i < 500 && MQTT_GetConnectionStatus() != 1; ++i) Osl_Delay(1);

  memset(dev, 0, sizeof dev);
  if (seed(dev)) {
    printf("  meter %s\n", dev);
    ok = read_meter(dev);
  }

  if (MQTT_Disconnect_wait(3000) != 1 || DBC_disconnect_wait(3000) != 1) ok = 0;
  printf("\nmeter demo %s\n", ok ? "finished: every step ok" : "finished with failures");
  return ok ? 0 : 1;
}
