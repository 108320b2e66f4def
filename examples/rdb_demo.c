/* Example app: the local real-time database against ttusim.
 * It tells the data center its model (points.json doubles as the model
 * file), registers its device, builds the local database from points.json
 * and settings.json, sets telemetry values and telesignals, reports them,
 * raises an SOE record on a breaker change, sends its settings up and reads
 * them back down, and reads the values and the SOE record back from the data
 * center.
 * Usage: rdb_demo [BROKER_URI] [APP_NAME] [DIR_OF_points.json] */
#include <stdio.h>
#include <string.h>

#include <ttuapp/dbc.h>
#include <ttuapp/hdb.h>
#include <ttuapp/osl.h>
#include <ttuapp/rdb.h>

#define MODEL "demoFeeder"
#define DEV_NO 1
#define INST_NO 1

/* Large records live outside the stack. */
static TDbcRtData s_rtReq, s_rtOut;
static TDbcSoeQueryList s_soeQuery;
static TDbcSoeList s_soeList;

static int s_failures;

/* Copies a text into a field of width bytes, cut and terminated. */
static void copy(char *dst, size_t width, const char *src) {
  size_t n = strlen(src);
  if (n >= width)
    n = width - 1;
  memcpy(dst, src, n);
  dst[n] = '\0';
}

static int step(const char *what, int ok) {
  printf("%-46s %s\n", what, ok ? "ok" : "FAILED");
  if (!ok) ++s_failures;
  return ok;
}

/* The status bits of a point, in words. */
static const char *bits(uint8_t status) {
  static char text[64];
  text[0] = '\0';
  if (status & RDB_STATUS_UPDATED) strcat(text, " updated");
  if (status & RDB_STATUS_CHANGED) strcat(text, " changed");
  if (status & RDB_STATUS_DEADZONE) strcat(text, " beyond-deadzone");
  return text[0] ? text + 1 : "(none)";
}

static void show_yc(int16_t id) {
  const TYcItem *p = RTDB_GetYcItemPtrByID(DEV_NO, INST_NO, id, 0);
  if (!p)
    return;
  printf("  %-5.64s value %-8g (was %-8g dead zone %-4g) status: %s\n", p->name,
         (double)RTDB_GetYcValueByID(DEV_NO, INST_NO, id, 0), (double)p->prevValue,
         (double)p->deadzone, bits(p->status));
}

static void show_yx(int16_t id) {
  const TYxItem *p = RTDB_GetYxItemPtrByID(DEV_NO, INST_NO, id, 0);
  if (!p)
    return;
  printf("  %-7.64s state %d (was %d) status: %s\n", p->name, p->value, p->prevValue,
         bits(p->status));
}

static void show_settings(const char *when) {
  char val[64];
  int16_t id;
  printf("  settings %s:", when);
  for (id = 1; id <= 3; ++id) {
    TSettingItem item;
    if (RTDB_GetSettingItem(DEV_NO, INST_NO, id, &item) &&
        RTDB_GetSettingValueString(DEV_NO, INST_NO, id, val))
      printf(" %.64s=%s%s", item.name, val, (item.flag & RDB_SETTING_LOCAL) ? "*" : "");
  }
  printf("   (* written locally)\n");
}

static int connect_client(const char *broker, const char *app) {
  TDbcInitParam init;
  int i;
  memset(&init, 0, sizeof init);
  copy(init.szIpAddr, sizeof init.szIpAddr, broker);
  copy(init.szAppName, sizeof init.szAppName, app);
  DBC_mqtt_init(&init);
  for (i = 0; i < 500 && DBC_get_runningstate() != 1; ++i)
    Osl_Delay(1);
  return DBC_get_runningstate() == 1;
}

/* The model, the registration, and the local database built from files. */
static int build(const char *points, const char *settings, char *dev) {
  TDbcGuid guid;
  TDevInst *inst;
  int rc;

  printf("\n1. the data center learns the model, the device registers\n");
  if (!step("set model " MODEL " from points.json", DBC_setmodel_byfile(points, 2000) == 0))
    return 0;
  memset(&guid, 0, sizeof guid);
  rc = DBC_RegDevInst(MODEL, "RS485-1", "000000000001", "feeder 1 breaker", "demo", 1, &guid);
  if (!step("register the device, learn its name", rc == 0))
    return 0;
  snprintf(dev, 65, "%.64s", guid.szDev);
  printf("  device name %s, guid %.64s\n", dev, guid.szGuid);

  printf("\n2. the local database is built from points.json and settings.json\n");
  RDB_CreateLocalDB(1);
  inst = &g_localDB.items[0];
  rc = RDB_CreateDevInst(inst, DEV_NO, INST_NO, MODEL, dev, points, settings);
  if (!step("create instance 1/1", rc == 0))
    return 0;
  printf("  %d telemetry (YC), %d telesignal (YX), %d settings"
         " (the energy counter is neither YC nor YX)\n",
         (int)inst->ycCount, (int)inst->yxCount, (int)inst->settingCount);
  return 1;
}

static uint8_t yc_status(int16_t id) {
  const TYcItem *p = RTDB_GetYcItemPtrByID(DEV_NO, INST_NO, id, 0);
  return p ? p->status : 0xFF;
}

/* An accepted active report clears the status bits of the points it sent. */
static int all_reported(void) {
  const TDevInst *inst = &g_localDB.items[0];
  int i;
  for (i = 0; i < inst->ycCount; ++i)
    if (inst->ycItems[i].status != 0)
      return 0;
  for (i = 0; i < inst->yxCount; ++i)
    if (inst->yxItems[i].status != 0)
      return 0;
  return 1;
}

static void set_and_report(void) {
  unsigned char raw[64];
  int32_t hundredths = 1234;

  printf("\n3. values are set; each set marks the point\n");
  RTDB_SetYcValueByID(DEV_NO, INST_NO, 1, 0, 231.5f);  /* Ua: from 0, beyond its dead zone */
  RTDB_SetYcValueByID(DEV_NO, INST_NO, 2, 0, 0.3f);    /* Ub: within its dead zone of 0.5 */
  memset(raw, 0, sizeof raw);                          /* Ia in its own format: hundredths */
  memcpy(raw, &hundredths, sizeof hundredths);
  RTDB_SetYcValueByIDExtData(DEV_NO, INST_NO, 3, 0, raw);
  RTDB_SetYcValueByID(DEV_NO, INST_NO, 4, 0, 2.781f);  /* P: kept as 2781 thousandths */
  RTDB_SetYcValueByID(DEV_NO, INST_NO, 5, 0, 50.02f);  /* Freq: kept as the text 50.02 */
  show_yc(1), show_yc(2), show_yc(3), show_yc(4), show_yc(5);

  printf("\n4. telesignals: the breaker closes (an SOE record is raised), the door stays shut\n");
  RTDB_SetYxValueByID2(DEV_NO, INST_NO, 1, 0, 1, 1);
  RTDB_SetYxValueByID2(DEV_NO, INST_NO, 2, 0, 0, 1);
  show_yx(1), show_yx(2);

  printf("\n5. reports to the data center\n");
  printf("  change reports (broadcast, not answered): the marked points that changed\n");
  RDB_NotifyYc(DEV_NO, INST_NO, 1);
  RDB_NotifyYx(DEV_NO, INST_NO, 1);
  RDB_UpdateYcToDB(DEV_NO, INST_NO, RDB_STATUS_DEADZONE);
  step("active report of the YC beyond their dead zone",
       yc_status(1) == 0 && yc_status(2) != 0);
  show_yc(1), show_yc(2);
  RDB_UpdateYcToDB(DEV_NO, INST_NO, 0);
  RDB_UpdateYxToDB(DEV_NO, INST_NO, 0);
  step("active report of every YC and YX point", all_reported());
  show_yc(2), show_yx(1);
}

static void settings_up_and_down(void) {
  char val[64];

  printf("\n6. settings: written locally, sent up, overwritten, read back down\n");
  show_settings("from the file");
  RTDB_SetSettingValueFloat(DEV_NO, INST_NO, 2, 250.0f);
  show_settings("after a local write");
  RDB_UpdateParamToDB(DEV_NO, INST_NO, 0);
  printf("  every setting sent to the data center\n");
  RTDB_SetSettingValueString(DEV_NO, INST_NO, 1, "999");
  RTDB_SetSettingValueString(DEV_NO, INST_NO, 2, "0");
  show_settings("after writes not sent");
  step("read CT_ratio back from the data center",
       RDB_UpdateSingleParam(DEV_NO, INST_NO, 1) == 1 &&
           RTDB_GetSettingValueString(DEV_NO, INST_NO, 1, val) == 1 && strcmp(val, "200") == 0);
  RDB_UpdateParamFromDB(DEV_NO, INST_NO);
  step("read every setting back from the data center",
       RTDB_GetSettingValueString(DEV_NO, INST_NO, 2, val) == 1 && strcmp(val, "250.000000") == 0);
  show_settings("read back");
}

static void read_back(const char *dev) {
  int i, rc;

  printf("\n7. what the data center now holds\n");
  s_rtReq.nCount = 1;
  copy(s_rtReq.devs[0].szKey, sizeof s_rtReq.devs[0].szKey, "dev");
  copy(s_rtReq.devs[0].szValue, sizeof s_rtReq.devs[0].szValue, dev);
  copy(s_rtReq.devs[0].szTotalCall, sizeof s_rtReq.devs[0].szTotalCall, "1");
  rc = DBC_get_realtimedata_mask(&s_rtReq, &s_rtOut, 0, 2000);
  if (step("read the real-time values", rc == 0 && s_rtOut.nCount == 1))
    for (i = 0; i < s_rtOut.devs[0].nCount; ++i)
      printf("  %-8.64s = %-10.64s %.32s\n", s_rtOut.devs[0].points[i].szName,
             s_rtOut.devs[0].points[i].szVal, s_rtOut.devs[0].points[i].szTimestamp);

  /* "t_saveSoe" forwards the breaker's SOE record on its own. */
  for (i = 0; i < 300 && RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT) > 0; ++i)
    Osl_Delay(1);
  copy(s_soeQuery.szStartTime, sizeof s_soeQuery.szStartTime, "2000-01-01T00:00:00");
  copy(s_soeQuery.szEndTime, sizeof s_soeQuery.szEndTime, "2099-12-31T23:59:59");
  copy(s_soeQuery.szTotal, sizeof s_soeQuery.szTotal, "1");
  rc = DBC_get_SOE1(&s_soeQuery, &s_soeList, 2000);
  if (step("read the SOE records", rc == 0 && s_soeList.nCount >= 1))
    for (i = 0; i < s_soeList.nCount; ++i)
      printf("  %.64s %.64s at %.32s\n", s_soeList.events[i].szDev, s_soeList.events[i].szEvent,
             s_soeList.events[i].szTimestamp);
}

int main(int argc, char **argv) {
  const char *broker = argc > 1 ? argv[1] : "tcp://localhost:1883";
  const char *app = argc > 2 ? argv[2] : "rdbDemo";
  const char *dir = argc > 3 ? argv[3] : ".";
  char points[512], settings[512], dev[65];

  snprintf(points, sizeof points, "%s/points.json", dir);
  snprintf(settings, sizeof settings, "%s/settings.json", dir);
  printf("local real-time database demo (%s as %s)\n", broker, app);
  if (!step("connect to the data center", connect_client(broker, app)))
    return 1;
  if (RDB_SOE_Init(0) != 1) /* the SOE queues and their forwarding task */
    ++s_failures;

  if (build(points, settings, dev)) {
    set_and_report();
    settings_up_and_down();
    read_back(dev);
  }

  /* The forwarding task first, then the connection it sends on. */
  if (RDB_SOE_Stop(3000) != 1 || DBC_disconnect_wait(3000) != 1)
    ++s_failures;
  printf("\nrdb demo %s\n", s_failures == 0 ? "finished: every step ok" : "finished with failures");
  return s_failures == 0 ? 0 : 1;
}
