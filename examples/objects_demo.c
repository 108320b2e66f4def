/* Example app: the 698 object RAM and its A-XDR transfer, against ttusim.
 * It builds the RAM of the meter's 107 objects, writes the first energy
 * object's slot to the data center, spoils the local slot, and reads the
 * object back from the data center into it. The transfers are A-XDR frames
 * on the messaging framework's connection.
 * Usage: objects_demo [BROKER_URI] [APP_NAME] */
#include <stdio.h>
#include <string.h>

#include <ttuapp/hdb.h>
#include <ttuapp/mqtt.h>
#include <ttuapp/osl.h>

static int s_failures;

static int step(const char *what, int ok) {
  printf("%-40s %s\n", what, ok ? "ok" : "FAILED");
  if (!ok) ++s_failures;
  return ok;
}

static void show(const char *what, const uint8_t *v, int32_t n) {
  int32_t i;
  printf("  %-10s", what);
  for (i = 0; i < n && i < 12; ++i) printf(" %02X", v[i]);
  printf("%s\n", n > 12 ? " ..." : "");
}

static void transfer(void) {
  const TObjValDesc *row = &g_objValDesc[0];
  uint8_t value[68], back[68];
  int32_t n = 0;
  int32_t i;

  printf("\n1. the RAM: %d objects\n", (int)g_objValDescCount);
  printf("  first energy object: OAD %08X, type 0x%02X, scaler %d, %u bytes\n",
         (unsigned)row->oad, row->type, row->scaler, row->len);

  for (i = 0; i < row->len; ++i) value[i] = (uint8_t)(0x10 + i);
  step("set the slot locally", OOP_SetObjValue(row->oad, value, row->len) == 1);
  step("write the object to the data center", OOP_WriteSingleToDB(row->oad) == 1);

  printf("\n2. the local slot is cleared, then read back from the data center\n");
  memset(back, 0, sizeof back);
  OOP_SetObjValue(row->oad, back, row->len);
  step("read the object from the data center", OOP_ReadSingleFromDB(row->oad) == 1);
  step("slot holds the value written",
       OOP_GetObjValue(row->oad, back, &n) == 1 && n == row->len && memcmp(back, value, n) == 0);
  show("value", back, n);
  step("an OAD outside the table is refused", OOP_FindObjValItem(0xFFFFFFFFu) == NULL &&
                                                   OOP_WriteSingleToDB(0xFFFFFFFFu) == 0);
}

int main(int argc, char **argv) {
  const char *broker = argc > 1 ? argv[1] : "tcp://localhost:1883";
  const char *app = argc > 2 ? argv[2] : "objectsDemo";
  TDbcInitParam init;
  int i;

  printf("698 object RAM demo (%s as %s)\n", broker, app);
  memset(&init, 0, sizeof init);
  snprintf(init.szIpAddr, sizeof init.szIpAddr, "%s", broker);
  snprintf(init.szAppName, sizeof init.szAppName, "%s", app);
  if (!step("start the framework", MQTT_Init(&init) != NULL))
    return 1;
  for (i = 0; i < 500 && MQTT_GetConnectionStatus() != 1; ++i)
    Osl_Delay(1);
  if (!step("framework connected", MQTT_GetConnectionStatus() == 1))
    return 1;
  if (step("build the RAM", OOP_InitScuRam() == 1 && g_pSCU_Ram->count == OOP_OBJ_COUNT))
    transfer();

  step("disconnect", MQTT_Disconnect_wait(3000) == 1);
  printf("\nobjects demo %s\n",
         s_failures == 0 ? "finished: every step ok" : "finished with failures");
  return s_failures == 0 ? 0 : 1;
}
