/* Example app: what an app on the terminal does first, against ttusim.
 * It prints the library's version and a few runtime helpers, starts the
 * data-center client, asks for the data center's version, sets a model,
 * registers a device, reports three values and reads them back, stores and
 * reads a parameter, then starts the messaging framework and asks the
 * device service for the terminal's identity.
 * Usage: demo_app [BROKER_URI] [APP_NAME] */
#include <stdio.h>
#include <string.h>

#include <ttuapp/dbc.h>
#include <ttuapp/mqtt.h>
#include <ttuapp/osl.h>

/* Large records live outside the stack. */
static TDbcModel s_model;
static TDbcActiveReport s_report;
/* Static storage starts as zeros, so fields the demo does not set are 0 or empty text. */
static TDbcRtData s_rtReq, s_rtOut;
static TDbcParam s_param, s_paramOut;

/* Cuts a long text to width - 1 characters and always ends it with a zero byte. */
static void copy(char *dst, size_t width, const char *src) {
  snprintf(dst, width, "%s", src);
}

/* Returns rc unchanged, so a call can be printed, counted and tested in one expression. */
static int step(const char *what, int rc) {
  printf("%-34s %s (%d)\n", what, rc == 0 ? "ok" : "FAILED", rc);
  return rc;
}

static void show_helpers(void) {
  OslClock clock;
  OslTime time;
  /* Sized for the results below: 3 bytes give 6 hex digits or 4 base64 characters, and a 16-byte
     digest gives 32 hex digits, each plus a terminator. */
  char stamp[32], hex[16], b64[16], digestHex[33];
  const unsigned char bytes[3] = {'a', 'b', 'c'};
  unsigned char digest[16];

  Osl_Get_Real_Clock(&clock);
  Osl_CLOCK2TIME(&clock, &time);
  printf("clock      %04d-%02d-%02d %02d:%02d:%02d.%03d = %d s\n", clock.year, clock.month,
         clock.day, clock.hour, clock.minute, clock.second, clock.millisecond,
         (int)time.seconds);
  printf("timestamp  %s\n", GetTimestampString(stamp, 1));
  printf("hex        %s\n", encodeToHex(hex, bytes, 3, 0));
  base64_encode(bytes, 3, b64);
  printf("base64     %s\n", b64);
  printf("crc16      0x%04X (\"123456789\")\n", crc16((const unsigned char *)"123456789", 9));
  my_md5_string("abc", digest);
  printf("md5        %s (\"abc\")\n\n", encodeToHex(digestHex, digest, 16, 1));
}

/* Returns 0 when every step worked. Failures are counted and the run goes on, except after the
   version and GUID steps, which end it at once. */
static int data_center(void) {
  static const char *const names[3] = {"Ua", "Ia", "P"};
  static const char *const units[3] = {"V", "A", "kW"};
  static const char *const values[3] = {"231.5", "12.04", "2.78"};
  TDbcVersion version;
  TDbcDevInfo dev;
  TDbcGuid guid;
  char modelDev[128];
  char stamp[32];
  int i, rc, failures = 0;

  memset(&version, 0, sizeof version);
  rc = step("dataCenter version", DBC_get_version(&version, 2000));
  if (rc != 0) return 1;
  /* The precision limits the read to the field's 16 bytes, even if no terminator is in them. */
  printf("  version %.16s, compatible %.16s\n", version.szVersion, version.szCompatible);

  copy(s_model.szModel, sizeof s_model.szModel, "demoMeter");
  s_model.nCount = 3;
  for (i = 0; i < 3; ++i) {
    TDbcModelItem *item = &s_model.items[i];
    copy(item->szName, sizeof item->szName, names[i]);
    copy(item->szType, sizeof item->szType, "float");
    copy(item->szUnit, sizeof item->szUnit, units[i]);
    item->fDeadzone = 0.5f;
    item->fRatio = 1.0f;
    item->bIsReport = 1;
  }
  /* "!=" binds tighter than "+=", so this adds 1 for any error code, not the code itself. */
  failures += step("set model demoMeter (3 points)", DBC_set_model(&s_model, 2000)) != 0;

  memset(&dev, 0, sizeof dev);
  copy(dev.szModel, sizeof dev.szModel, "demoMeter");
  copy(dev.szPort, sizeof dev.szPort, "RS485-1");
  copy(dev.szAddr, sizeof dev.szAddr, "000000000001");
  copy(dev.szDesc, sizeof dev.szDesc, "feeder 1 meter");
  dev.nIsReport = 1;
  failures += step("register device", DBC_set_register(&dev, 2000)) != 0;
  memset(&guid, 0, sizeof guid);
  /* The record just registered also serves as the query. The device name returned in guid is
     needed by the report, the read and the parameter calls, so without it the function stops. */
  rc = step("device name and GUID", DBC_get_guid(&dev, &guid, 2000));
  if (rc != 0) return 1;
  printf("  device %.64s, guid %.64s\n", guid.szDev, guid.szGuid);

  memset(modelDev, 0, sizeof modelDev);
  copy(modelDev, 64, "demoMeter");
  /* The device half starts at byte 64 however short the model name is; this is the layout the
     topic builder splits for kIdReport. */
  memcpy(modelDev + 64, guid.szDev, 64);
  /* Taken once, so the three points carry the same time. */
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
  failures += step("report Ua, Ia, P", DBC_active_report(&s_report, modelDev, 2000)) != 0;

  s_rtReq.nCount = 1;
  copy(s_rtReq.devs[0].szKey, sizeof s_rtReq.devs[0].szKey, "dev");
  memcpy(s_rtReq.devs[0].szValue, guid.szDev, 64);
  copy(s_rtReq.devs[0].szTotalCall, sizeof s_rtReq.devs[0].szTotalCall, "1");
  rc = step("read real-time values back", DBC_get_realtimedata_mask(&s_rtReq, &s_rtOut, 0, 2000));
  failures += rc != 0;
  /* rc is tested first, so the output is read only after a successful call, and nCount > 0 guards
     devs[0]. */
  for (i = 0; rc == 0 && s_rtOut.nCount > 0 && i < s_rtOut.devs[0].nCount; ++i)
    printf("  %-4.64s = %.64s\n", s_rtOut.devs[0].points[i].szName,
           s_rtOut.devs[0].points[i].szVal);

  s_param.nCount = 1;
  memcpy(s_param.devs[0].szDev, guid.szDev, 64);
  s_param.devs[0].nCount = 1;
  copy(s_param.devs[0].params[0].szName, 64, "CT_ratio");
  copy(s_param.devs[0].params[0].szVal, 64, "200");
  copy(s_param.devs[0].params[0].szDataType, 16, "int");
  failures += step("set parameter CT_ratio = 200", DBC_set_parameter(&s_param, 2000)) != 0;
  /* The record used for the set becomes the read request; its device and parameter entries stay as
     they were. */
  copy(s_param.devs[0].szTotalCall, sizeof s_param.devs[0].szTotalCall, "1");
  rc = step("read parameters back", DBC_get_parameter(&s_param, &s_paramOut, 2000));
  failures += rc != 0;
  for (i = 0; rc == 0 && s_paramOut.nCount > 0 && i < s_paramOut.devs[0].nCount; ++i)
    printf("  %.64s = %.64s\n", s_paramOut.devs[0].params[i].szName,
           s_paramOut.devs[0].params[i].szVal);
  return failures;
}

int main(int argc, char **argv) {
  const char *broker = argc > 1 ? argv[1] : "tcp://localhost:1883";
  const char *app = argc > 2 ? argv[2] : "demoApp";
  TDbcInitParam init;
  int i, rc, failures;

  printf("ttuapp %s\n", ttuapp_version());
  show_helpers();

  memset(&init, 0, sizeof init);
  copy(init.szIpAddr, sizeof init.szIpAddr, broker);
  copy(init.szAppName, sizeof init.szAppName, app);
  DBC_mqtt_init(&init);
  /* Ends at the first sign of a connection or after 50 pauses. There is no check afterwards, so
     data_center() runs either way and its steps show a failed connection. */
  for (i = 0; i < 50 && DBC_get_runningstate() != 1; ++i) Osl_Delay(10);
  printf("\n");
  failures = data_center();

  /* The framework's connection needs a client id of its own. */
  printf("\nmessaging framework: device information from esdk\n");
  /* Only the name changes; the broker address set above is used again. */
  copy(init.szAppName, sizeof init.szAppName, "app1");
  if (MQTT_Init(&init) != NULL) {
    for (i = 0; i < 500 && MQTT_GetConnectionStatus() != 1; ++i) Osl_Delay(1);
    /* Non-zero means success here, the reverse of the DBC calls, so step() would print the wrong
       word. */
    rc = MQTT_GetDeviceInfo2(2000);
    printf("%-34s %s\n", "device information", rc ? "ok" : "FAILED");
    if (rc)
      printf("  vendor %.64s, serial number %.64s\n", g_ESDK.vendorId, g_ESDK.serialNumber);
    else
      ++failures;
    /* Success is 1, so any other result counts as one failure. It stands inside this branch
       because without MQTT_Init there is nothing to disconnect. */
    failures += MQTT_Disconnect_wait(3000) != 1;
  } else {
    printf("MQTT_Init FAILED\n");
    ++failures;
  }

  failures += DBC_disconnect_wait(3000) != 1;
  printf("\ndemo %s\n", failures == 0 ? "finished: every step ok" : "finished with failures");
  /* Reduced to 0 or 1 because an exit status may keep only the low 8 bits, where a count of 256
     would read as success. */
  return failures == 0 ? 0 : 1;
}
