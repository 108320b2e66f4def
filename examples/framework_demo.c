/* Example app: the messaging framework against ttusim. It asks the device
 * service for the terminal's identity, the OS management service for the
 * routes of eth0, then monitors two frames of a meter exchange, which the
 * task "t_sendFrame" publishes to the frame log server, and asks ttusim how
 * many frames its log server holds.
 * Usage: framework_demo [BROKER_URI] [APP_NAME] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ttuapp/mqtt.h>
#include <ttuapp/osl.h>

static OslSem *s_lock;
static int s_framesLogged = -1; /* from ttusim's answer; under s_lock */

/* ttusim's control answers carry no TTU format level, so the framework
 * hands them over as bytes in hexadecimal ("data"). */
static int on_arrival(const char *topic, cJSON *json) {
  const cJSON *data;
  unsigned char *text;
  size_t n;
  cJSON *ack;
  const cJSON *count;
  if (strcmp(topic, "ttusim/control/ack") != 0) return 0;
  data = cJSON_GetObjectItem(json, "data");
  if (!cJSON_IsString(data)) return 1;
  n = strlen(data->valuestring) / 2;
  text = (unsigned char *)malloc(n + 1);
  if (!text) return 1;
  decodeFromHex(text, data->valuestring, (int)(n * 2));
  ack = cJSON_ParseWithLength((const char *)text, n);
  count = cJSON_GetObjectItem(ack, "count");
  if (cJSON_IsNumber(count)) {
    Osl_SemLock(s_lock);
    s_framesLogged = count->valueint;
    Osl_SemUnlock(s_lock);
  }
  cJSON_Delete(ack);
  free(text);
  return 1;
}

static int frames_logged(void) {
  int n;
  Osl_SemLock(s_lock);
  n = s_framesLogged;
  Osl_SemUnlock(s_lock);
  return n;
}

static int identity(void) {
  int rc = MQTT_GetDeviceInfo2(2000);
  printf("device information          %s\n", rc ? "ok" : "FAILED");
  if (!rc) return 1;
  printf("  vendor %.64s, model %.64s, hardware %.64s\n", g_ESDK.vendorId, g_ESDK.hardwareModel,
         g_ESDK.hardwareVersion);
  printf("  serial number %.64s, ESN %.32s\n", g_ESDK.serialNumber, GetTTU_ESN());
  return 0;
}

static int routes(void) {
  static TOssRouteList list;
  int i, rc;
  memset(&list, 0, sizeof list);
  snprintf(list.interface, sizeof list.interface, "eth0");
  rc = MQTT_OSS_GetRoute(&list, 2000);
  printf("routes of eth0              %s (statusCode %d)\n", rc ? "ok" : "FAILED", list.statusCode);
  for (i = 0; rc && i < list.count; ++i)
    printf("  %.32s/%.32s via %.32s\n", list.items[i].destIp, list.items[i].netMask,
           list.items[i].gateway);
  return rc ? 0 : 1;
}

static int frames(const char *app) {
  /* A meter read request and its answer. */
  static const unsigned char request[] = {0x68, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x68,
                                          0x11, 0x04, 0x33, 0x33, 0x34, 0x33, 0xB3, 0x16};
  static const unsigned char answer[] = {0x68, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x68, 0x91,
                                         0x08, 0x33, 0x33, 0x34, 0x33, 0x45, 0x67, 0x33, 0x33,
                                         0x1E, 0x16};
  static const char ask[] = "{\"cmd\":\"frames\"}";
  TFrameNode node;
  int i;
  if (!FrameM_Init(app, 16)) {
    printf("FrameM_Init FAILED\n");
    return 1;
  }
  FrameM_Enable(1);
  TFrameNode_Create(&node, "RS485-1", 0, sizeof request, request);
  if (!FrameM_AddFrame(&node)) free(node.data);
  TFrameNode_Create(&node, "RS485-1", 1, sizeof answer, answer);
  if (!FrameM_AddFrame(&node)) free(node.data);
  for (i = 0; i < 300 && TFrameQueue_Search(&g_FrameMonitor); ++i) Osl_Delay(1);
  printf("two frames monitored        %s\n", i < 300 ? "sent" : "NOT SENT");

  /* Frames are published without an answer; ttusim tells what it logged. */
  MQTT_AddSubscribe("ttusim/control/ack", 0);
  for (i = 0; i < 300 && frames_logged() < 2; ++i) {
    if (i % 50 == 0) mqtt_publish("ttusim/control", 0, ask, (int)strlen(ask));
    Osl_Delay(1);
  }
  printf("frames at the log server    %d\n", frames_logged());
  return frames_logged() >= 2 ? 0 : 1;
}

int main(int argc, char **argv) {
  const char *broker = argc > 1 ? argv[1] : "tcp://localhost:1883";
  const char *app = argc > 2 ? argv[2] : "frameDemo";
  TDbcInitParam init;
  int i, failures = 0;

  s_lock = Osl_SemBCreate(1);
  memset(&init, 0, sizeof init);
  snprintf(init.szIpAddr, sizeof init.szIpAddr, "%s", broker);
  snprintf(init.szAppName, sizeof init.szAppName, "%s", app);
  MQTT_SetMqttArrivedUserCb(on_arrival);
  if (MQTT_Init(&init) == NULL) {
    printf("MQTT_Init FAILED\n");
    return 1;
  }
  for (i = 0; i < 500 && MQTT_GetConnectionStatus() != 1; ++i) Osl_Delay(1);
  if (MQTT_GetConnectionStatus() != 1) {
    printf("framework did not connect to %s\n", broker);
    return 1;
  }

  failures += identity();
  failures += routes();
  failures += frames(app);

  /* Waits until "t_MQTT" has ended, so nothing of it runs while the
   * process exits. */
  failures += MQTT_Disconnect_wait(3000) != 1;
  printf("\nframework demo %s\n", failures == 0 ? "finished: every step ok" : "finished with failures");
  return failures == 0 ? 0 : 1;
}
