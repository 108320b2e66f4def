/* Example app: the event store and the freeze store, against ttusim.
 * It reports two values of a meter to the data center, defines an event
 * whose measurements are those points, builds the event from the current
 * values and stores it, adds a freeze task over the same points and takes
 * a snapshot, then searches both stores and prints what they hold.
 * Usage: stores_demo [BROKER_URI] [APP_NAME] [HISTORY_DIR]
 * (HISTORY_DIR gets "evt" and "frz"; default: a new directory in /tmp). */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <ttuapp/dbc.h>
#include <ttuapp/hdb.h>
#include <ttuapp/osl.h>

static TDbcActiveReport s_report;
static char s_meter[] = "demoMeter_1";

static void copy(char *dst, size_t width, const char *src) {
  snprintf(dst, width, "%s", src);
}

static int step(const char *what, int ok) {
  printf("%-34s %s\n", what, ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}

/* Reports Ua and Ia of the meter, so that reads of the data center have
 * values to answer. */
static int report_values(void) {
  static const char *const names[2] = {"Ua", "Ia"};
  static const char *const values[2] = {"231.5", "12.04"};
  char modelDev[128];
  char stamp[32];
  int i;
  memset(modelDev, 0, sizeof modelDev);
  copy(modelDev, 64, "demoMeter");
  copy(modelDev + 64, 64, s_meter);
  copy(s_report.szDataRow, sizeof s_report.szDataRow, "single");
  s_report.nCount = 2;
  GetTimestampString(stamp, 1);
  for (i = 0; i < 2; ++i) {
    TDbcRtPoint *p = &s_report.items[i];
    copy(p->szName, sizeof p->szName, names[i]);
    copy(p->szVal, sizeof p->szVal, values[i]);
    copy(p->szQuality, sizeof p->szQuality, "0");
    copy(p->szTimestamp, sizeof p->szTimestamp, stamp);
  }
  return step("report Ua, Ia of demoMeter_1", DBC_active_report(&s_report, modelDev, 2000) == 0);
}

static int print_snapshot(const char *name, TFrzData *data, void *arg) {
  char *text = cJSON_PrintUnformatted(data->body);
  OslClock t = data->time;
  (void)arg;
  printf("  %s #%d %04d-%02d-%02d %02d:%02d:%02d.%03d %s\n", name, (int)data->id, t.year, t.month,
         t.day, t.hour, t.minute, t.second, t.millisecond, text ? text : "null");
  cJSON_free(text);
  return 0;
}

static int count_rows(TEvent *event, void *arg) {
  (void)event;
  ++*(int *)arg;
  return 0;
}

static int stores(void) {
  static TMeasDef meas[2];
  static TEventDef def;
  static TEventItemDesc desc;
  static TFrzTask task;
  TEvent event;
  OslClock now;
  int rows = 0, failures = 0;

  /* The event 0x3001 is Ua and Ia of the event's default device. */
  memset(meas, 0, sizeof meas);
  copy(meas[0].strTag, sizeof meas[0].strTag, "Ua");
  copy(meas[1].strTag, sizeof meas[1].strTag, "Ia");
  def.eventId = 0x3001;
  def.measDefs = meas;
  def.MeasCount = 2;
  desc.name = "demo voltage event";
  desc.def = &def;
  failures += step("define event 0x3001", HDB_EVT_AddEventItemDesc(&desc) == 1);
  HDB_EVT_PrintList(0);

  Osl_Get_Real_Clock(&now);
  memset(&event, 0, sizeof event);
  if (step("look the event up", HDB_EVT_GetEventItemDesc(0x3001) != NULL)) return failures + 1;
  HDB_CreateEventItem(&event, HDB_EVT_GetEventItemDesc(0x3001)->def, s_meter, now, 0);
  failures += step("store the event in \"demo\"", HDB_InsertEventItem(&event, "demo") == 1);
  cJSON_Delete(event.body);
  puts("events of store \"demo\":");
  failures += step("search events", HDB_Event_Search("demo", 0x3001, NULL, NULL,
                                                     USR_CB_EventDB_Print, NULL) == 1);
  HDB_Event_Search("demo", 0x3001, NULL, NULL, count_rows, &rows);
  failures += step("one event found", rows == 1);

  /* A freeze task over the same points, every minute from now. */
  meas[0].devInst = s_meter;
  meas[1].devInst = s_meter;
  memset(&task, 0, sizeof task);
  task.enable = 1;
  copy(task.name, sizeof task.name, "demoFreeze");
  task.startTime = now;
  task.periodValue = 1;
  task.periodUnit = 2;
  task.itemCount = 2;
  task.items = meas;
  failures += step("add freeze task demoFreeze", HDB_FRZ_TASK_Add(&task) == 1);
  failures += step("refresh its report data", HDB_Update_Freeze_Data("demoFreeze") == 1);
  /* The task's report data follows its stored copy in the task table. */
  HDB_DebugPrintRptData(((TTaskDealEntry *)HDB_GetFrzTaskItem("demoFreeze"))->rptData);
  failures += step("take a snapshot", HDB_Freeze_Task("demoFreeze") == 1);
  puts("snapshots of task demoFreeze:");
  failures += step("search snapshots",
                   HDB_Freeze_Search("demoFreeze", NULL, NULL, print_snapshot, NULL) == 1);
  return failures;
}

int main(int argc, char **argv) {
  const char *broker = argc > 1 ? argv[1] : "tcp://localhost:1883";
  const char *app = argc > 2 ? argv[2] : "storesDemo";
  char dir[128], sub[160];
  TDbcInitParam param;
  int i, failures = 0;

  if (argc > 3) {
    copy(dir, sizeof dir, argv[3]);
  } else {
    copy(dir, sizeof dir, "/tmp/ttustores.XXXXXX");
    if (!mkdtemp(dir)) {
      perror("mkdtemp");
      return 1;
    }
  }
  snprintf(sub, sizeof sub, "%s/evt", dir);
  mkdir(dir, 0755);
  mkdir(sub, 0755);
  snprintf(sub, sizeof sub, "%s/frz", dir);
  mkdir(sub, 0755);
  DBC_SetHistoryDir(dir);
  printf("history    %s\n", DBC_GetHistoryDir());

  memset(&param, 0, sizeof param);
  copy(param.szIpAddr, sizeof param.szIpAddr, broker);
  copy(param.szAppName, sizeof param.szAppName, app);
  DBC_mqtt_init(&param);
  for (i = 0; i < 500 && DBC_get_runningstate() != 1; ++i) Osl_Delay(1);
  if (step("connect to the data center", DBC_get_runningstate() == 1)) return 1;

  failures += report_values();
  failures += stores();
  failures += DBC_disconnect_wait(3000) != 1;
  printf("\n%s\n", failures == 0 ? "stores demo: all steps ok" : "stores demo: some steps FAILED");
  return failures == 0 ? 0 : 1;
}
