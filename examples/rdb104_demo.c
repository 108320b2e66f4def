/* Example app: a 104 station configuration against ttusim.
 * It loads station104.json (station settings, three devices and their
 * telemetry, telesignal, counter, control and parameter points), tells the
 * data center the devices' models, registers the device list and learns a
 * device name per device, reads the point values by device and mask, writes
 * the current-transformer ratio, reads it back and lets the effective ratio
 * of every point that refers to it follow. Then it resolves the names of
 * the devices of station104_devices.json from the data center's listing of
 * attached devices and registers the one still unnamed.
 * Usage: rdb104_demo [BROKER_URI] [APP_NAME] [DIR_OF_station104.json] */
#include <stdio.h>
#include <string.h>

#include <ttuapp/dbc.h>
#include <ttuapp/osl.h>
#include <ttuapp/rdb.h>

#define MASK_ALL 7 /* val, quality and timestamp */
#define MASK_VAL 1

/* Large records live outside the stack. */
static T104Db s_db;
static TDevList s_list;
static TDbcModel s_model;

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
  printf("%-52s %s\n", what, ok ? "ok" : "FAILED");
  if (!ok) ++s_failures;
  return ok;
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

static const char *threshold_kind(uint8_t type) {
  return type == RDB104_THR_PERCENT ? "%" : type == RDB104_THR_ABSOLUTE ? "abs" : "none";
}

static void show_ratio(const char *what, TRatioRef r) {
  if (!r.set)
    return;
  if (r.paramAddr)
    printf(" %s parameter %04X", what, (unsigned)r.paramAddr);
  else
    printf(" %s %g", what, (double)r.factor);
}

static void show_station(void) {
  int i;
  printf("  station: main %.64s, reserve %.64s, common address %u (%u bytes), t0..t3 %u %u %u %u\n",
         s_db.mainIP, s_db.resIP, (unsigned)s_db.csuAddr, (unsigned)s_db.csuAddrLen,
         (unsigned)s_db.t0, (unsigned)s_db.t1, (unsigned)s_db.t2, (unsigned)s_db.t3);
  printf("  groups from YC %04X, YX %04X, DD %04X, YK %04X, parameters %04X\n",
         (unsigned)s_db.YCsAddr, (unsigned)s_db.YXsAddr, (unsigned)s_db.DDsAddr,
         (unsigned)s_db.YKsAddr, (unsigned)s_db.ParamsAddr);
  printf("  list %.64s: %d devices; %d YC, %d YX, %d DD, %d YK, %d parameters\n", s_db.devList,
         (int)s_db.devCount, (int)s_db.ycCount, (int)s_db.yxCount, (int)s_db.ymCount,
         (int)s_db.ykCount, (int)s_db.paramCount);
  for (i = 0; i < s_db.ycCount; ++i) {
    const T104YcItem *p = &s_db.ycItems[i];
    printf("  YC %04X dev %d %-3.64s threshold %g (%s", (unsigned)p->addr, (int)p->devNo, p->name,
           (double)p->threshold, threshold_kind(p->thrType));
    if (p->thrAddr)
      printf(", %04X, %u", (unsigned)p->thrAddr, (unsigned)p->thrArg);
    printf(") ratio %g:", (double)p->ratio);
    show_ratio("x", p->ratioNum);
    show_ratio("/", p->ratioDen);
    printf("\n");
  }
}

/* The model of a device, from the names of its points in the station file:
 * telemetry as float, telesignals as bool, counters as double. */
static int tell_model(const T104DevItem *dev) {
  int i, n = 0;
  memset(&s_model, 0, sizeof s_model);
  copy(s_model.szModel, sizeof s_model.szModel, dev->model);
#define ADD_POINTS(points, count, type)                                              \
  for (i = 0; i < (count) && n < DBC_MODEL_ITEMS_MAX; ++i)                           \
    if ((points)[i].devNo == (int16_t)dev->devNo) {                                  \
      copy(s_model.items[n].szName, sizeof s_model.items[n].szName, (points)[i].name); \
      copy(s_model.items[n].szType, sizeof s_model.items[n].szType, type);          \
      ++n;                                                                          \
    }
  ADD_POINTS(s_db.ycItems, s_db.ycCount, "float")
  ADD_POINTS(s_db.yxItems, s_db.yxCount, "bool")
  ADD_POINTS(s_db.ymItems, s_db.ymCount, "double")
#undef ADD_POINTS
  s_model.nCount = n;
  return DBC_set_model(&s_model, 2000) == 0;
}

static int tell_models(void) {
  int i, k, ok = 1;
  for (i = 0; i < s_db.devCount; ++i) {
    int seen = 0;
    for (k = 0; k < i; ++k)
      seen |= strcmp(s_db.devItems[k].model, s_db.devItems[i].model) == 0;
    if (!seen)
      ok &= tell_model(&s_db.devItems[i]);
  }
  return ok;
}

static void show_devices(void) {
  int i;
  for (i = 0; i < s_db.devCount; ++i)
    printf("  device %u %-14.64s %-8.64s %.64s -> %.68s\n", (unsigned)s_db.devItems[i].devNo,
           s_db.devItems[i].model, s_db.devItems[i].port, s_db.devItems[i].addr,
           s_db.devItems[i].devInst);
}

static void show_values(void) {
  int i;
  for (i = 0; i < s_db.ycCount; ++i) {
    const T104YcItem *p = &s_db.ycItems[i];
    printf("  YC %04X dev %d %-3.64s %-8g x ratio %-6g = %g\n", (unsigned)p->addr, (int)p->devNo,
           p->name, p->value, (double)p->realRatio, p->value * p->realRatio);
  }
  for (i = 0; i < s_db.yxCount; ++i)
    printf("  YX %04X dev %d %-8.64s %d\n", (unsigned)s_db.yxItems[i].addr,
           (int)s_db.yxItems[i].devNo, s_db.yxItems[i].name, (int)s_db.yxItems[i].value);
  for (i = 0; i < s_db.ymCount; ++i)
    printf("  DD %04X dev %d %-8.64s %g\n", (unsigned)s_db.ymItems[i].addr,
           (int)s_db.ymItems[i].devNo, s_db.ymItems[i].name, s_db.ymItems[i].value);
}

static int all_yc_read(void) {
  int i;
  for (i = 0; i < s_db.ycCount; ++i)
    if (s_db.ycItems[i].value == 0)
      return 0;
  return 1;
}

static void station(const char *dir) {
  char path[512];
  int16_t devNos[3] = {1, 2, 3};
  T104ParamItem *ct;
  T104ParamItem written;

  printf("\n1. the station configuration is loaded\n");
  snprintf(path, sizeof path, "%s/station104.json", dir);
  if (!step("load station104.json", RDB104_CreateDBFromFile(&s_db, path) == 1 && s_db.devCount == 3))
    return;
  show_station();

  printf("\n2. the data center learns the models; the device list registers\n");
  if (!step("set the models of the devices", tell_models()))
    return;
  printf("  (a list not registered before cannot be deleted: the data center refuses that)\n");
  if (!step("register the list (delete, then register)", RDB104_RegDevList(&s_db) == 1))
    return;
  show_devices();

  printf("\n3. point values by device and mask\n");
  step("telemetry of device 1 (val, quality, timestamp)",
       RDB104_GetRtYcValuesByDevNoMask(&s_db, 1, MASK_ALL) == 1);
  step("telemetry of device 2 (val only)", RDB104_GetRtYcValuesByDevNoMask(&s_db, 2, MASK_VAL) == 1);
  step("telesignals of devices 1, 2, 3 in one read",
       RDB104_GetRtYxValuesByDevNoArrayMask(&s_db, devNos, 3, MASK_VAL) == 1);
  step("counters of devices 1, 2 in one read",
       RDB104_GetRtYmValuesByDevNoArrayMask(&s_db, devNos, 2, MASK_ALL) == 1);
  step("every telemetry point has a value", all_yc_read());
  RDB104_UpdateRealRadio(&s_db, 1, 1.0f);
  show_values();

  printf("\n4. the current-transformer ratio changes at run time\n");
  ct = RDB104_GetParamItemByTag(&s_db, 1, "CTRatio");
  if (!step("find parameter CTRatio of device 1", ct != NULL))
    return;
  printf("  CTRatio (%04X) from the file: %.64s\n", (unsigned)ct->addr, ct->val);
  written = *ct;
  copy(written.val, sizeof written.val, "600");
  step("write CTRatio 600 to the data center", RDB104_SetParmItemValueToDB(&s_db, &written) == 1);
  step("read the parameters of device 1 back", RDB104_GetParmValuesByDevNo(&s_db, 1) == 1);
  printf("  CTRatio now %.64s\n", ct->val);
  RDB104_UpdateRealRadio(&s_db, 1, 1.0f);
  step("Ia of both meters follows: ratio 600",
       RDB104_GetYcItemByTag(&s_db, 1, "Ia")->realRatio == 600.0f &&
           RDB104_GetYcItemByTag(&s_db, 2, "Ia")->realRatio == 600.0f);
  show_values();
}

static void device_file(const char *dir) {
  char path[512];
  int i, named = 0;

  printf("\n5. a device file: names from the attached-device listing\n");
  snprintf(path, sizeof path, "%s/station104_devices.json", dir);
  if (!step("load station104_devices.json",
            RDB104_CreateDevListFrom104DevFile(&s_list, path) == 1 && s_list.count == 4))
    return;
  step("resolve names from the attached devices", RDB104_UpdateDevListDbByVt(&s_list, 2000) == 0);
  step("register the one still unnamed", RDB104_UpdateDevListDb(&s_list, 2000) == 1);
  for (i = 0; i < s_list.count; ++i) {
    const T104DevItem *d = &s_list.items[i];
    printf("  device %u %-14.64s manuID %-5.64s report %d -> %.68s\n", (unsigned)d->devNo,
           d->model, d->manuID, (int)d->isreport, d->devInst);
    named += d->devInst[0] != '\0';
  }
  step("every device of the file has a name", named == s_list.count);
}

int main(int argc, char **argv) {
  const char *broker = argc > 1 ? argv[1] : "tcp://localhost:1883";
  const char *app = argc > 2 ? argv[2] : "rdb104Demo";
  const char *dir = argc > 3 ? argv[3] : ".";

  printf("104 station demo (%s as %s)\n", broker, app);
  if (!step("connect to the data center", connect_client(broker, app)))
    return 1;
  DBC_SetGlobalTimeout(2000);
  station(dir);
  if (s_failures == 0)
    device_file(dir);

  if (DBC_disconnect_wait(3000) != 1)
    ++s_failures;
  printf("\nrdb104 demo %s\n", s_failures == 0 ? "finished: every step ok" : "finished with failures");
  return s_failures == 0 ? 0 : 1;
}
