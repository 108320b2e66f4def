/* Example app: composite signals computed in the local real-time database.
 * It builds one device instance from composite_points.json, reads the
 * composite signals of composite.cfg (a GBK file: a trip signal
 * (breakerA OR breakerB) AND NOT blocked, the average of two voltages, an
 * overvoltage flag on that average and a power factor P / S), then sets the
 * inputs of a few scenes, evaluates and prints the targets next to the
 * values expected. It needs no broker: the first argument is accepted for
 * the demo runner and not used.
 * Usage: composite_demo [BROKER_URI] [APP_NAME] [DIR_OF_composite.cfg] */
#include <stdio.h>
#include <string.h>

#include <ttuapp/rdb.h>

#define DEV_NO 1
#define INST_NO 1

static int s_failures;

/* One scene: inputs, and the targets they should give. */
typedef struct Scene {
  const char *what;
  float ua, ub, p, s;
  uint8_t breakerA, breakerB, blocked;
  uint8_t trip, overvoltage;
  float uavg, pf;
} Scene;

static const Scene kScenes[] = {
    {"all quiet", 230.0f, 231.0f, 40.0f, 50.0f, 0, 0, 0, 0, 0, 230.5f, 0.8f},
    {"breaker A trips", 230.0f, 231.0f, 40.0f, 50.0f, 1, 0, 0, 1, 0, 230.5f, 0.8f},
    {"both trip, blocked", 230.0f, 231.0f, 40.0f, 50.0f, 1, 1, 1, 0, 0, 230.5f, 0.8f},
    {"overvoltage", 245.0f, 243.0f, 45.0f, 50.0f, 0, 1, 0, 1, 1, 244.0f, 0.9f},
    {"no load (S = 0)", 238.0f, 239.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 238.5f, 0.0f},
};

static void path_join(char *dst, size_t width, const char *dir, const char *name) {
  snprintf(dst, width, "%s/%s", dir, name);
}

static int near(float a, float b, double tolerance) {
  const double d = (double)a - (double)b;
  return d < tolerance && -d < tolerance;
}

static int check(const char *what, int ok) {
  if (!ok) {
    printf("  %-12s FAILED\n", what);
    ++s_failures;
  }
  return ok;
}

static void run_scene(const Scene *sc) {
  float uavg, pf;
  int trip, over;
  RTDB_SetYcValueByID(DEV_NO, INST_NO, 1, 0, sc->ua);
  RTDB_SetYcValueByID(DEV_NO, INST_NO, 2, 0, sc->ub);
  RTDB_SetYcValueByID(DEV_NO, INST_NO, 3, 0, sc->p);
  RTDB_SetYcValueByID(DEV_NO, INST_NO, 4, 0, sc->s);
  RTDB_SetYxValueByID(DEV_NO, INST_NO, 1, 0, sc->breakerA);
  RTDB_SetYxValueByID(DEV_NO, INST_NO, 2, 0, sc->breakerB);
  RTDB_SetYxValueByID(DEV_NO, INST_NO, 3, 0, sc->blocked);

  EXP_ProcessComposite();

  uavg = RTDB_GetYcValueByID(DEV_NO, INST_NO, 10, 0);
  pf = RTDB_GetYcValueByID(DEV_NO, INST_NO, 11, 0);
  trip = RTDB_GetYxValueByID(DEV_NO, INST_NO, 10, 0);
  over = RTDB_GetYxValueByID(DEV_NO, INST_NO, 11, 0);
  printf("%-20s A=%d B=%d blocked=%d -> trip=%d | Ua=%g Ub=%g -> Uavg=%g overvoltage=%d"
         " | P=%g S=%g -> pf=%g\n",
         sc->what, sc->breakerA, sc->breakerB, sc->blocked, trip, (double)sc->ua,
         (double)sc->ub, (double)uavg, over, (double)sc->p, (double)sc->s, (double)pf);
  check("trip", trip == sc->trip);
  check("overvoltage", over == sc->overvoltage);
  check("Uavg", near(uavg, sc->uavg, 1e-3));
  check("pf", near(pf, sc->pf, 1e-6));
}

int main(int argc, char **argv) {
  const char *dir = argc > 3 ? argv[3] : "examples";
  char points[512], config[512];
  size_t i;
  path_join(points, sizeof points, dir, "composite_points.json");
  path_join(config, sizeof config, dir, "composite.cfg");

  RDB_CreateLocalDB(1);
  if (RDB_CreateDevInst(&g_localDB.items[0], DEV_NO, INST_NO, "demoComposite",
                        "demoComposite_1", points, NULL) != 0) {
    printf("cannot build the local database from %s\n", points);
    return 1;
  }
  printf("local database: %d telemetry (YC), %d telesignal (YX)\n",
         (int)g_localDB.items[0].ycCount, (int)g_localDB.items[0].yxCount);

  /* No reference database: every operand of this file is a local point. */
  if (EXP_Init(config, NULL) != 1) {
    printf("cannot read the composite signals of %s\n", config);
    return 1;
  }
  printf("\n");
  for (i = 0; i < sizeof kScenes / sizeof kScenes[0]; ++i) run_scene(&kScenes[i]);

  if (s_failures) {
    printf("composite demo finished: %d checks FAILED\n", s_failures);
    return 1;
  }
  printf("composite demo finished: every step ok\n");
  return 0;
}
