/* Example app: the SOE queues and their forwarding to the data center,
 * against ttusim. It starts the queues and the forwarding task
 * "t_saveSoe", adds a telesignal change (DI_EVT) and a protection trip with
 * two extra values (ACTION), reads both back through a reader of its own,
 * waits until the task has sent them, and asks the data center for the
 * records it now holds. It then stops the task: a record added afterwards
 * stays queued, unsent.
 * The library's console is routed to the app (ttuapp_set_console), which
 * shows the library's lines marked "  lib| ".
 * Usage: soe_demo [BROKER_URI] [APP_NAME] */
#include <stdio.h>
#include <string.h>

#include <ttuapp/dbc.h>
#include <ttuapp/hdb.h>
#include <ttuapp/osl.h>

#define DEV "soeDemoFeeder_1"

/* Large records live outside the stack. */
static TSoe s_soe, s_read;
static TDbcSoeQueryList s_query;
static TDbcSoeList s_list;

static int s_failures;
static int s_before; /* records the data center held for DEV at the start */

static int step(const char *what, int ok) {
  printf("%-44s %s\n", what, ok ? "ok" : "FAILED");
  if (!ok) ++s_failures;
  return ok;
}

/* The library's console. It runs on whichever thread prints (here also
 * "t_saveSoe" and the client's receive thread), one call at a time; a call
 * may hand over part of a line, so the mark goes only before a line's
 * first part. */
static void console(const char *text, void *ctx) {
  int *atLineStart = (int *)ctx;
  size_t n = strlen(text);
  if (n == 0) return;
  printf("%s%s", *atLineStart ? "  lib| " : "", text);
  *atLineStart = text[n - 1] == '\n';
}

static void fill(TSoe *soe, uint8_t kind, const char *name, uint8_t value) {
  memset(soe, 0, sizeof *soe);
  soe->kind = kind;
  Osl_Get_Real_Clock(&soe->clock);
  snprintf(soe->dev, sizeof soe->dev, "%s", DEV);
  snprintf(soe->name, sizeof soe->name, "%s", name);
  soe->value = value;
}

static void add_ext(TSoe *soe, const char *name, const char *val) {
  TSoeExtData *x = &soe->ext[soe->extCount++];
  x->type = 1;
  snprintf(x->name, sizeof x->name, "%s", name);
  snprintf(x->val, sizeof x->val, "%s", val);
  x->clock = soe->clock;
}

static int unsent(void) {
  return RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_DI_EVT) +
         RTDB_SOE_GetUnreadSoeCount(g_SOE_DB.zxdbHandle, SOE_QUEUE_ACTION);
}

/* The records the data center holds for DEV, into s_list; -1 when the
 * query failed. */
static int stored(void) {
  memset(&s_query, 0, sizeof s_query);
  snprintf(s_query.szStartTime, sizeof s_query.szStartTime, "2000-01-01T00:00:00");
  snprintf(s_query.szEndTime, sizeof s_query.szEndTime, "2099-12-31T23:59:59");
  snprintf(s_query.szTotal, sizeof s_query.szTotal, "0");
  s_query.nCount = 1;
  snprintf(s_query.szNames[0], sizeof s_query.szNames[0], "%s", DEV);
  memset(&s_list, 0, sizeof s_list);
  return DBC_get_SOE1(&s_query, &s_list, 2000) == 0 ? s_list.nCount : -1;
}

static void add_and_read(void) {
  uint16_t reader = RTDB_SOE_OpenDatabase("soeDemo");
  int n;

  s_before = stored();
  printf("\n1. two records are added\n");
  fill(&s_soe, SOE_KIND_DI_EVT, "breaker", 1);
  step("add DI_EVT  breaker -> 1", RTDB_SOE_AddSoeItem(&s_soe) == 1);
  fill(&s_soe, SOE_KIND_ACTION, "overcurrentTrip", 1);
  add_ext(&s_soe, "Ia", "612.5");
  add_ext(&s_soe, "duration", "40");
  step("add ACTION  overcurrentTrip -> 1 (Ia, duration)", RTDB_SOE_AddSoeItem(&s_soe) == 1);

  printf("\n2. the app's own reader sees them, in the order added\n");
  if (!step("open the reader \"soeDemo\"", reader != SOE_READER_NONE))
    return;
  printf("  unread: DI_EVT %d, ACTION %d, all %d\n",
         (int)RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_DI_EVT),
         (int)RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_ACTION),
         (int)RTDB_SOE_GetUnreadSoeCount(reader, SOE_QUEUE_ALL));
  for (n = 0; RTDB_SOE_GetNextSoeItem(reader, SOE_QUEUE_ALL, &s_read) == 1 && n < 8; ++n)
    printf("  %s %.64s %.64s = %d, %d extra values\n",
           s_read.kind == SOE_KIND_ACTION ? "ACTION" : "DI_EVT", s_read.dev, s_read.name,
           s_read.value, s_read.kind == SOE_KIND_ACTION ? s_read.extCount : 0);
  step("both read back", n == 2);
  RTDB_SOE_CloseDatabase(reader);
}

static void forwarded(void) {
  int i;

  printf("\n3. \"t_saveSoe\" forwards them to the data center\n");
  for (i = 0; i < 300 && unsent() > 0; ++i)
    Osl_Delay(1);
  step("both forwarded", unsent() == 0);

  if (step("the data center holds them", stored() == s_before + 2))
    for (i = s_before; i < s_list.nCount; ++i)
      printf("  %.64s %.64s at %.32s\n", s_list.events[i].szDev, s_list.events[i].szEvent,
             s_list.events[i].szTimestamp);
}

static void stop(void) {
  printf("\n4. the task stops; a later record stays queued\n");
  step("RDB_SOE_Stop", RDB_SOE_Stop(2000) == 1);
  fill(&s_soe, SOE_KIND_DI_EVT, "door", 1);
  step("door -> 1 added", RTDB_SOE_AddSoeItem(&s_soe) == 1);
  Osl_Delay(20);
  step("door still queued, not sent", unsent() == 1 && stored() == s_before + 2);
}

int main(int argc, char **argv) {
  const char *broker = argc > 1 ? argv[1] : "tcp://localhost:1883";
  const char *app = argc > 2 ? argv[2] : "soeDemo";
  TDbcInitParam init;
  static int atLineStart = 1;
  int i;

  printf("SOE queue demo (%s as %s)\n", broker, app);
  ttuapp_set_console(console, &atLineStart);
  memset(&init, 0, sizeof init);
  snprintf(init.szIpAddr, sizeof init.szIpAddr, "%s", broker);
  snprintf(init.szAppName, sizeof init.szAppName, "%s", app);
  DBC_mqtt_init(&init);
  for (i = 0; i < 500 && DBC_get_runningstate() != 1; ++i)
    Osl_Delay(1);
  if (!step("connect to the data center", DBC_get_runningstate() == 1))
    return 1;
  if (step("start the queues and \"t_saveSoe\"", RDB_SOE_Init(0) == 1)) {
    add_and_read();
    forwarded();
    stop();
  }

  step("disconnect", DBC_disconnect_wait(3000) == 1);
  ttuapp_set_console(NULL, NULL);
  printf("\nsoe demo %s\n", s_failures == 0 ? "finished: every step ok" : "finished with failures");
  return s_failures == 0 ? 0 : 1;
}
