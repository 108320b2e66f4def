/* An app that starts everything the library runs and stops it again, for a
 * run under valgrind: the data-center connection, the framework connection,
 * the SOE queues with their journal and forwarding task, and the event
 * store. One exchange on each connection, one SOE record forwarded, one
 * event stored and found; then every task is stopped by the calls that
 * wait for it, no thread is left but main's, and main returns. Any step failing gives exit status 2.
 * Usage: start_stop BROKER_URI HISTORY_DIR */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <ttuapp/dbc.h>
#include <ttuapp/hdb.h>
#include <ttuapp/mqtt.h>
#include <ttuapp/osl.h>

static int s_failures;

static void step(const char *what, int ok) {
  printf("start_stop: %-28s %s\n", what, ok ? "ok" : "FAILED");
  if (!ok) ++s_failures;
}

/* The app's logger: the library's console lines are counted here. */
static int s_consoleLines;
static void console(const char *line, void *ctx) {
  (void)ctx;
  if (strchr(line, '\n')) ++s_consoleLines;
}

static int wait_for(int (*cond)(void), int ms) {
  int i;
  for (i = 0; i < ms / 10 && !cond(); ++i) Osl_Delay(10);
  return cond();
}

static int dbc_up(void) { return DBC_get_runningstate() == 1; }
static int framework_up(void) { return MQTT_GetConnectionStatus() == 1; }
static int soe_sent(void) {
  return RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT) == 0;
}

/* Threads of the process, from /proc (valgrind runs each on a thread of
 * its own too); -1 when unknown. */
static int threads(void) {
  char line[128];
  int n = -1;
  FILE *f = fopen("/proc/self/status", "r");
  if (!f) return -1;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "Threads: %d", &n) == 1) break;
  fclose(f);
  return n;
}

static int count_row(TEvent *event, void *arg) {
  (void)event;
  ++*(int *)arg;
  return 0;
}

int main(int argc, char **argv) {
  TDbcInitParam init;
  TDbcVersion version;
  char journal[256];
  char events[256];
  TSoe soe;
  TEvent event;
  uint16_t reader;
  int rows = 0;

  if (argc < 3) {
    fprintf(stderr, "usage: start_stop BROKER_URI HISTORY_DIR\n");
    return 2;
  }
  ttuapp_set_console(console, NULL);

  memset(&init, 0, sizeof init);
  snprintf(init.szIpAddr, sizeof init.szIpAddr, "%s", argv[1]);
  snprintf(init.szAppName, sizeof init.szAppName, "%s", "vgApp");
  DBC_mqtt_init(&init);
  step("data-center connection", wait_for(dbc_up, 10000));
  step("data-center version", DBC_get_version(&version, 3000) == 0);

  /* The framework's connection needs a client id of its own. */
  snprintf(init.szAppName, sizeof init.szAppName, "%s", "vgFrame");
  step("framework start", MQTT_Init(&init) != NULL);
  step("framework connection", wait_for(framework_up, 10000));
  step("device information", MQTT_GetDeviceInfo2(3000) == 1);

  DBC_SetHistoryDir(argv[2]);
  snprintf(events, sizeof events, "%s/evt", argv[2]);
  mkdir(events, 0755);
  snprintf(journal, sizeof journal, "%s/soe.db", argv[2]);
  step("SOE journal", RDB_SOE_SetJournal(journal) == 1);
  step("SOE queues and forwarding", RDB_SOE_Init(0) == 1);
  reader = RTDB_SOE_OpenDatabase("vgReader");
  step("SOE reader", reader != SOE_READER_NONE);
  memset(&soe, 0, sizeof soe);
  soe.kind = SOE_KIND_DI_EVT;
  Osl_Get_Real_Clock(&soe.clock);
  snprintf(soe.dev, sizeof soe.dev, "%s", "vgDev");
  snprintf(soe.name, sizeof soe.name, "%s", "yx1");
  soe.value = 1;
  step("SOE record added", RTDB_SOE_AddSoeItem(&soe) == 1);
  step("SOE record forwarded", wait_for(soe_sent, 10000));

  memset(&event, 0, sizeof event);
  event.eventId = 0x3001;
  Osl_Get_Real_Clock(&event.clock);
  event.body = cJSON_CreateObject();
  cJSON_AddStringToObject(event.body, "Ua", "231.5");
  step("event stored", HDB_InsertEventItem(&event, "vg") == 1);
  cJSON_Delete(event.body);
  step("event found", HDB_Event_Search("vg", 0x3001, NULL, NULL, count_row, &rows) == 1 &&
                          rows == 1);

  step("SOE reader closed", RTDB_SOE_CloseDatabase(reader) == 1);
  step("SOE forwarding stopped", RDB_SOE_Stop(3000) == 1);
  step("framework stopped", MQTT_Disconnect_wait(3000) == 1);
  step("data-center stopped", DBC_disconnect_wait(3000) == 1);
  /* The receive threads of the MQTT client end with their connections. */
  for (rows = 0; rows < 100 && threads() != 1; ++rows) Osl_Delay(10);
  step("no thread left but main", threads() == 1);
  step("console lines reached the sink", s_consoleLines > 0);
  ttuapp_set_console(NULL, NULL);
  printf("start_stop: %s\n", s_failures == 0 ? "every step ok" : "steps FAILED");
  return s_failures == 0 ? 0 : 2;
}
